/*
 * Startup of the GUI program. start loads the branding and shows a splash. It then builds, in this
 * order, the database object, data module, context and main window, and installs the openers
 * through which one module's windows reach another. Finally it opens the database and prepares its
 * tables. The destructor tears these down in reverse.
 */
#include "app/app_shell.h"

#include "app/commands.h"
#include "workbench/app_context.h"
#include "shop/first_start.h"
#include "app/main_window.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "masterdata/staff_list_window.h"
#include "masterdata/product_list_window.h"
#include "purchasing/line_list_windows.h"
#include "sales/sales_document_window.h"
#include "sales/sales_list_windows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace {

// Borderless picture shown while the database opens.
std::unique_ptr<QLabel> showSplash(const QPixmap& picture)
{
    // Fixed at 368×224 with the picture scaled to fit. repaint and processEvents draw it at once,
    // because the caller keeps working without returning to the event loop until the splash is
    // dropped.
    auto splash = std::make_unique<QLabel>(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    splash->setObjectName(QStringLiteral("splash"));
    splash->setFixedSize(368, 224);
    splash->setScaledContents(true);
    splash->setPixmap(picture);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        splash->move(screen->availableGeometry().center() - splash->rect().center());
    splash->show();
    splash->repaint();
    QApplication::processEvents();
    return splash;
}

} // namespace

AppShell::AppShell(QString dataDir)
    : dataDir_(std::move(dataDir))
{
}

AppShell::~AppShell()
{
    // The main window goes before the context, and the context before the data module it refers
    // to. The login is cleared while the data module still exists, and the database goes last.
    main_.reset();
    ctx_.reset();
    if (dm_)
        dm_->login().clear();
    dm_.reset();
    db_.reset();
}

bool AppShell::start()
{
    auto brand = branding::load(dataDir_);
    if (!brand) {
        msg::error(nullptr, branding::fatalMessage(brand.message()));
        return false;
    }
    brand_ = brand.value();
    QApplication::setApplicationDisplayName(brand_.info.caption());
    QApplication::setWindowIcon(QIcon(brand_.about));

    auto splash = showSplash(brand_.about);
    db_ = std::make_unique<Database>(ConnectionSettings::forDataDir(dataDir_));
    dm_ = std::make_unique<DataModule>(*db_);
    ctx_ = std::make_unique<AppContext>(AppContext{*dm_, dataDir_, brand_, {}, openCommandByName});
    main_ = std::make_unique<MainWindow>(*ctx_);
    documents::setStaffListOpener(openStaffPicker);
    documents::setProductListOpener(masterdata::openProductPicker);
    sales::setDocumentViewer(sales::openDocumentView);
    purchasing::installListWindows();

    // The splash is dropped before the message box so it cannot cover it. A failed open stops the
    // program.
    if (const Outcome opened = db_->open(); !opened) {
        splash.reset();
        msg::error(nullptr, opened.message() + QStringLiteral("\n程序将退出！"));
        return false;
    }
    // A failed preparation is only reported; start still returns true and the program continues.
    if (const Outcome prepared = firststart::prepareDatabase(*dm_); !prepared) {
        // The permission check runs again at the next start.
        splash.reset();
        msg::information(nullptr, prepared.message());
    }
    splash.reset();
    return true;
}
