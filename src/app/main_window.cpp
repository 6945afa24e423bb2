#include "app/main_window.h"

#include "app/company_window.h"
#include "app/first_start.h"
#include "app/messages.h"
#include "data/data_module.h"

#include <QCloseEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

MainWindow::MainWindow(DataModule& dm, const branding::Resources& brand, QWidget* parent)
    : QMainWindow(parent)
    , dm_(dm)
    , brand_(brand)
{
    setObjectName(QStringLiteral("main_frm"));
    setWindowTitle(brand_.info.caption());
    auto* pane = new QLabel(brand_.info.statusText(), this);
    pane->setObjectName(QStringLiteral("statusPane"));
    statusBar()->addWidget(pane);
    auto* home = new QLabel(this);
    home->setAlignment(Qt::AlignCenter);
    home->setPixmap(brand_.about);
    setCentralWidget(home);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!firstShowDone_)
        QTimer::singleShot(0, this, &MainWindow::runFirstShow);
}

void MainWindow::runFirstShow()
{
    if (firstShowDone_)
        return;
    firstShowDone_ = true;
    try {
        const firststart::Report report = firststart::ensureRecords(dm_);
        if (report.companyMissing) {
            CompanyWindow w(dm_.db(), this);
            w.exec();
            firststart::loadCompanyName(dm_);
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (msg::yesNo(this, ExitQuestion, ExitQuestionTitle))
        event->accept();
    else
        event->ignore();
}
