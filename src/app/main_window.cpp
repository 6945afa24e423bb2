#include "app/main_window.h"

#include "app/about_box.h"
#include "app/app_context.h"
#include "app/commands.h"
#include "app/company_window.h"
#include "app/first_start.h"
#include "app/login_window.h"
#include "kit/messages.h"
#include "app/password_windows.h"
#include "data/data_module.h"
#include "maintenance/backup.h"
#include "maintenance/maintenance_windows.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QColor groupColor(int group)
{
    static const QColor colors[] = {QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28), QColor(0x15, 0x65, 0xc0),
                                    QColor(0x6a, 0x1b, 0x9a), QColor(0xef, 0x6c, 0x00), QColor(0x00, 0x83, 0x8f),
                                    QColor(0x54, 0x6e, 0x7a)};
    return colors[group % int(std::size(colors))];
}

// A rounded tile in the group's colour with the caption's first character.
QIcon commandIcon(const QString& caption, const QColor& color)
{
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(2, 2, 44, 44), 10, 10);
    p.fillPath(path, color);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(24);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, caption.left(1).toUpper());
    return QIcon(pm);
}

} // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("main_frm"));
    setWindowTitle(ctx_.brand.info.caption());
    auto* pane = new QLabel(ctx_.brand.info.statusText(), this);
    pane->setObjectName(QStringLiteral("statusPane"));
    statusBar()->addWidget(pane);
    buildMenus();
    // The home panel comes after the login: nothing on it is of use before,
    // and the login appears sooner.
    auto* waiting = new QLabel(this);
    waiting->setAlignment(Qt::AlignCenter);
    waiting->setPixmap(ctx_.brand.about);
    setCentralWidget(waiting);

    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setObjectName(QStringLiteral("posShortcut"));
    connect(f2, &QShortcut::activated, this, [this] { startPosSale(ctx_, this); });
    ctx_.quitProgram = [this] { quitWithoutAsking(); };
}

void MainWindow::buildMenus()
{
    auto guarded = [this](const QString& right, std::function<void()> fn) {
        return [this, right, fn] {
            if (right.isEmpty() || checkRightWarn(ctx_, right, this)) {
                try {
                    fn();
                } catch (const DbError& e) {
                    msg::error(this, e.message());
                }
            }
        };
    };
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(QStringLiteral("修改公司名称"), this, guarded(QStringLiteral("修改公司名称"), [this] {
        CompanyWindow w(ctx_.dm.db(), this);
        w.exec();
    }));
    file->addSeparator();
    file->addAction(QStringLiteral("分配职员密码"), this, guarded(QStringLiteral("分配职员权限密码"), [this] {
        AssignPasswordWindow w(ctx_, this);
        w.exec();
    }));
    file->addAction(QStringLiteral("修改本人密码"), this, guarded(QString(), [this] {
        OwnPasswordWindow w(ctx_, this);
        w.exec();
    }));
    file->addSeparator();
    file->addAction(QStringLiteral("升级数据库"), this, guarded(QStringLiteral("升级数据库"), [this] {
        UpgradeWindow w(ctx_.dm.db(), this);
        w.exec();
    }));
    file->addAction(QStringLiteral("备份恢复"), this, guarded(QStringLiteral("备份恢复"), [this] {
        BackupWindow w(ctx_.dm.db(), ctx_.dataDir, [this] { loginAgain(); }, this);
        w.exec();
    }));
    file->addSeparator();
    QMenu* demo = file->addMenu(QStringLiteral("演示数据"));
    auto* modes = new QActionGroup(this);
    QAction* sample = demo->addAction(QStringLiteral("使用演示数据库"));
    QAction* user = demo->addAction(QStringLiteral("使用用户数据库"));
    for (QAction* a : {sample, user}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    user->setChecked(true);
    connect(sample, &QAction::triggered, this, [this, user] {
        msg::information(this, NotYetMessage);
        user->setChecked(true);
    });
    file->addSeparator();
    file->addAction(QStringLiteral("换班"), this, [this] { changeShift(ctx_, this); });
    file->addSeparator();
    file->addAction(QStringLiteral("退出系统"), this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QStringLiteral("使用说明"), this, [this] { runCaption(ctx_, QStringLiteral("说明"), this); });
    help->addAction(QStringLiteral("关于"), this, [this] {
        AboutBox box(ctx_.brand.about, this);
        box.exec();
    });
}

QWidget* MainWindow::buildHome()
{
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("homePanel"));
    area->setWidgetResizable(true);
    auto* page = new QWidget(area);
    auto* layout = new QVBoxLayout(page);
    const QStringList groups = commandGroups();
    for (int g = 0; g < groups.size(); ++g) {
        auto* box = new QGroupBox(groups[g], page);
        box->setObjectName(QStringLiteral("group_") + groups[g]);
        auto* grid = new QGridLayout(box);
        int i = 0;
        for (const Command& c : commandTable()) {
            if (c.group != groups[g])
                continue;
            auto* b = new QToolButton(box);
            b->setObjectName(c.name);
            b->setText(c.caption);
            b->setIcon(commandIcon(c.caption, groupColor(g)));
            b->setIconSize(QSize(40, 40));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setMinimumWidth(104);
            b->setAccessibleName(c.caption);
            const QString caption = c.caption;
            connect(b, &QToolButton::clicked, this, [this, caption] { runCaption(ctx_, caption, this); });
            grid->addWidget(b, i / 10, i % 10);
            ++i;
        }
        grid->setColumnStretch(10, 1);
        layout->addWidget(box);
    }
    layout->addStretch();
    area->setWidget(page);
    return area;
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
        const firststart::Report report = firststart::ensureRecords(ctx_.dm);
        if (report.companyMissing) {
            CompanyWindow w(ctx_.dm.db(), this);
            w.exec();
            firststart::loadCompanyName(ctx_.dm);
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    takeDailyBackup();
    LoginWindow login(ctx_, LoginWindow::Mode::Start, this);
    login.exec();
    if (login.ending() != LoginWindow::Ending::LoggedIn) {
        quitWithoutAsking();
        return;
    }
    setCentralWidget(buildHome());
}

void MainWindow::takeDailyBackup()
{
    // A failed automatic copy must not keep the shop from working: it is
    // said in the status bar, and the next start tries again.
    const Result<QString> r = maintenance::dailyBackup(ctx_.dm.db(), ctx_.dataDir, ctx_.dm.today());
    if (!r)
        statusBar()->showMessage(QStringLiteral("自动备份失败：") + r.message());
}

void MainWindow::loginAgain()
{
    if (!ctx_.dm.db().isOpen()) {
        msg::error(this, QStringLiteral("数据库没有打开，程序将退出。"));
        quitWithoutAsking();
        return;
    }
    try {
        if (const Outcome prepared = firststart::prepareDatabase(ctx_.dm); !prepared) {
            msg::error(this, prepared.message());
            quitWithoutAsking();
            return;
        }
        firststart::ensureRecords(ctx_.dm);
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    setCentralWidget(new QWidget(this));
    LoginWindow login(ctx_, LoginWindow::Mode::Start, this);
    login.exec();
    if (login.ending() != LoginWindow::Ending::LoggedIn) {
        quitWithoutAsking();
        return;
    }
    setCentralWidget(buildHome());
}

void MainWindow::quitWithoutAsking()
{
    quitting_ = true;
    close();
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (quitting_ || msg::yesNo(this, ExitQuestion, ExitQuestionTitle))
        event->accept();
    else
        event->ignore();
}
