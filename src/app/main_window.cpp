/*
 * Builds and drives the main frame. The constructor sets up the status bar, menus, a waiting
 * picture and the F2 shortcut, and showEvent queues runFirstShow, which ensures first-start
 * records, asks for the company name and requires a login before the home panel of command tiles
 * replaces the picture. Menu commands pass a right check and report DbError. Switching databases
 * or restoring a backup leads to loginAgain, and a refused login ends the program through
 * endProgram. The daily backup runs in the background and is stopped around restores and on
 * destruction.
 */
#include "app/main_window.h"

#include "app/about_box.h"
#include "workbench/app_context.h"
#include "app/commands.h"
#include "app/company_window.h"
#include "shop/first_start.h"
#include "app/login_window.h"
#include "kit/messages.h"
#include "app/password_windows.h"
#include "data/data_module.h"
#include "labels/label_layouts.h"
#include "labels/labels.h"
#include "maintenance/backup.h"
#include "maintenance/daily_backup_job.h"
#include "maintenance/demo_data.h"
#include "maintenance/demo_switch.h"
#include "maintenance/maintenance_windows.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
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
#include <climits>
#include <functional>

namespace {

QColor groupColor(int group)
{
    // Seven colours cycled by group index: group 8 gets 8 % 7 = 1, the second colour.
    static const QColor colors[] = {QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28), QColor(0x15, 0x65, 0xc0),
                                    QColor(0x6a, 0x1b, 0x9a), QColor(0xef, 0x6c, 0x00), QColor(0x00, 0x83, 0x8f),
                                    QColor(0x54, 0x6e, 0x7a)};
    return colors[group % int(std::size(colors))];
}

// A rounded tile in the group's colour with the caption's first character.
QIcon commandIcon(const QString& caption, const QColor& color)
{
    // A 48-pixel pixmap with a 2-pixel transparent border around the 44-pixel tile.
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
    // An empty caption draws no letter and leaves a plain tile.
    p.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, caption.left(1).toUpper());
    return QIcon(pm);
}

} // namespace

MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("main_frm"));
    auto* pane = new QLabel(this);
    pane->setObjectName(QStringLiteral("statusPane"));
    statusBar()->addWidget(pane);
    backupState_ = new QLabel(this);
    backupState_->setObjectName(QStringLiteral("backupState"));
    statusBar()->addPermanentWidget(backupState_);
    backup_ = new maintenance::DailyBackupJob(this);
    connect(backup_, &maintenance::DailyBackupJob::started, backupState_, [this] {
        backupState_->setText(QStringLiteral("正在自动备份…"));
    });
    connect(backup_, &maintenance::DailyBackupJob::progressed, backupState_, [this](int percent, bool checking) {
        // While the job reports checking, the percentage is not shown.
        backupState_->setText(checking ? QStringLiteral("正在检查自动备份…") : QStringLiteral("正在自动备份… %1%").arg(percent));
    });
    // A failed automatic copy must not keep the shop from working: it is
    // said here, and the next start tries again.
    connect(backup_, &maintenance::DailyBackupJob::finished, backupState_, [this](bool ok, const QString& fileOrReason) {
        // A success with an empty file name clears the label; a success with a file shows the
        // completion text.
        if (!ok)
            backupState_->setText(QStringLiteral("自动备份失败：") + fileOrReason);
        else
            backupState_->setText(fileOrReason.isEmpty() ? QString() : QStringLiteral("自动备份完成"));
    });
    // showIdentity finds the status pane by its object name, so the pane must be added first, as
    // it is above.
    showIdentity();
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
    // The context's quit hook points back here, so endProgram and other code holding the context
    // can leave without the exit question.
    ctx_.quitProgram = [this] { quitWithoutAsking(); };
}

MainWindow::~MainWindow()
{
    // Before any window goes: the copy's thread ends within a step.
    backup_->stop();
}

void MainWindow::buildMenus()
{
    // An empty right skips the check. A DbError thrown by the command is shown to the user instead
    // of escaping into the event loop.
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
    // The right checked here is 分配职员权限密码, not the menu caption.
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
        // The demonstration data must never land among the shop's backups,
        // nor a backup of the shop over the demonstration file.
        if (demoMode_) {
            msg::information(this, maintenance::NoBackupInDemo);
            return;
        }
        // A restore needs the file to itself: today's copy, if still being
        // taken, is stopped meanwhile and taken again afterwards.
        const bool resume = backup_->stop();
        if (resume)
            backupState_->clear();
        // The backup window is handed loginAgain to call, so a restored database gets a fresh
        // login.
        BackupWindow w(ctx_.dm.db(), ctx_.dataDir, [this] { loginAgain(); }, this);
        w.exec();
        // No new copy is started when the program is quitting, for example after a refused login
        // following a restore.
        if (resume && !quitting_)
            takeDailyBackup();
    }));
    file->addSeparator();
    QMenu* demo = file->addMenu(QStringLiteral("演示数据"));
    // The group makes the two actions exclusive, so exactly one is checked; afterSwitch relies on
    // this to put the mark back.
    auto* modes = new QActionGroup(this);
    QAction* sample = demo->addAction(QStringLiteral("使用演示数据库"));
    QAction* user = demo->addAction(QStringLiteral("使用用户数据库"));
    for (QAction* a : {sample, user}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    // The shop's database is checked at start, matching demoMode_ being false.
    user->setChecked(true);
    sample->setObjectName(QStringLiteral("useSampleDatabase"));
    user->setObjectName(QStringLiteral("useUserDatabase"));
    sampleAction_ = sample;
    userAction_ = user;
    connect(sample, &QAction::triggered, this, &MainWindow::useSampleDatabase);
    connect(user, &QAction::triggered, this, &MainWindow::useUserDatabase);
    file->addSeparator();
    file->addAction(QStringLiteral("换班"), this, [this] { changeShift(ctx_, this); });
    file->addSeparator();
    // close runs closeEvent, so this menu item asks the exit question.
    file->addAction(QStringLiteral("退出系统"), this, &QWidget::close);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QStringLiteral("使用说明"), this, [this] { runCaption(ctx_, QStringLiteral("说明"), this); });
    help->addAction(QStringLiteral("关于"), this, [this] {
        AboutBox box(ctx_.brand.about, ctx_.dataDir, this);
        box.exec();
    });
}

// The home panel: every command as a tile, the groups side by side in as
// many columns as keep the whole panel shortest, so that on a 1366×768
// screen nothing lies below the fold. Narrower windows get fewer columns
// and scroll.
class HomePanel : public QWidget {
public:
    explicit HomePanel(QWidget* parent) : QWidget(parent) {}

    QGroupBox* addGroup(const QString& title)
    {
        auto* box = new QGroupBox(title, this);
        box->setObjectName(QStringLiteral("group_") + title);
        groups_.append(Group{box, {}});
        return box;
    }
    void addTile(QToolButton* tile) { groups_.last().tiles << tile; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    void showEvent(QShowEvent*) override { arrange(); }

private:
    struct Group {
        QGroupBox* box;
        QList<QToolButton*> tiles;
    };
    static constexpr int Gap = 6;

    // Every tile takes the largest size hint of all tiles, at least 88 wide, so the tiles line up
    // across groups.
    QSize tileSize() const
    {
        QSize s(0, 0);
        for (const Group& g : groups_)
            for (QToolButton* t : g.tiles)
                s = s.expandedTo(t->sizeHint());
        return s.expandedTo(QSize(88, 0));
    }

    int groupHeight(const Group& g, int perRow, QSize tile) const
    {
        const QMargins m = g.box->contentsMargins();
        // Rows round up: 10 tiles at 4 per row give (10 + 3) / 4 = 3 rows. The added 8 covers the
        // 4-pixel inset arrange puts above the tiles and as much below.
        const int rows = (int(g.tiles.size()) + perRow - 1) / perRow;
        return m.top() + m.bottom() + rows * tile.height() + 8;
    }

    // Groups in reading order, split into `columns` runs; returns the run
    // starts that make the tallest column shortest, and that height.
    std::pair<QList<int>, int> split(int columns, int perRow, QSize tile) const
    {
        const int n = int(groups_.size());
        QList<int> heights;
        for (const Group& g : groups_)
            heights << groupHeight(g, perRow, tile);
        QList<int> best;
        int bestHeight = INT_MAX;
        QList<int> starts{0};
        // Tries every way of cutting the groups, in order, into non-empty runs. With 5 groups and
        // 2 columns, the second run starts at 1, 2, 3 or 4. Each column's height sums its groups'
        // heights plus Gap, and the split with the lowest tallest column is kept. On a tie, the
        // first split found wins.
        std::function<void(int, int)> walk = [&](int from, int left) {
            if (left == 1) {
                // The end index n closes the last run, so starts[c + 1] bounds every column; it is
                // removed again before returning.
                starts << n;
                int tallest = 0;
                for (int c = 0; c + 1 < starts.size(); ++c) {
                    int h = 0;
                    for (int i = starts[c]; i < starts[c + 1]; ++i)
                        h += heights[i] + Gap;
                    tallest = std::max(tallest, h);
                }
                if (tallest < bestHeight) {
                    bestHeight = tallest;
                    best = starts;
                }
                starts.removeLast();
                return;
            }
            // The upper bound leaves at least one group for each of the columns still to come.
            for (int next = from + 1; next <= n - left + 1; ++next) {
                starts << next;
                walk(next, left - 1);
                starts.removeLast();
            }
        };
        walk(0, columns);
        return {best, bestHeight};
    }

    void arrange()
    {
        if (groups_.isEmpty())
            return;
        const QSize tile = tileSize();
        const int margin = 8;
        // The width never drops below one tile plus 40, so a narrow window keeps one column and
        // the scroll area scrolls.
        const int width = std::max(this->width() - 2 * margin, tile.width() + 40);
        // The first box's margins stand for every box when counting tiles per row.
        const QMargins bm = groups_.first().box->contentsMargins();
        int columns = 1, perRow = 1, height = INT_MAX;
        QList<int> starts;
        for (int k = 1; k <= std::min<int>(3, int(groups_.size())); ++k) {
            // Tries one to three columns, never more than there are groups. For a 1000-pixel
            // width, 2 columns give (1000 − 6) / 2 = 497 each. With 9-pixel box margins and
            // 88-pixel tiles, (497 − 18 − 8) / 88 = 5 tiles per row.
            const int columnWidth = (width - (k - 1) * Gap) / k;
            const int fit = (columnWidth - bm.left() - bm.right() - 8) / tile.width();
            // A multi-column layout with fewer than four tiles per row ends the search, since
            // wider counts would fit even fewer.
            if (fit < (k == 1 ? 1 : 4))
                break;
            const auto [s, h] = split(k, fit, tile);
            // Only a strictly lower height wins, so on a tie the layout with fewer columns stays.
            if (h < height) {
                columns = k;
                perRow = fit;
                height = h;
                starts = s;
            }
        }
        const int columnWidth = (width - (columns - 1) * Gap) / columns;
        for (int c = 0; c < columns; ++c) {
            int y = margin;
            const int x = margin + c * (columnWidth + Gap);
            for (int i = starts[c]; i < starts[c + 1]; ++i) {
                const Group& g = groups_[i];
                const int h = groupHeight(g, perRow, tile);
                g.box->setGeometry(x, y, columnWidth, h);
                const QMargins m = g.box->contentsMargins();
                // Tiles fill rows left to right, with positions relative to their box: tile 6 at 4
                // per row sits in column 2 of row 1.
                for (int t = 0; t < g.tiles.size(); ++t)
                    g.tiles[t]->setGeometry(m.left() + 4 + (t % perRow) * tile.width(),
                                            m.top() + 4 + (t / perRow) * tile.height(), tile.width(), tile.height());
                y += h + Gap;
            }
        }
        const int wanted = height + 2 * margin;
        // The minimum height makes the resizable scroll area scroll rather than squeeze the panel;
        // it is set only when it changes.
        if (minimumHeight() != wanted)
            setMinimumHeight(wanted);
    }

    QList<Group> groups_;
};

QWidget* MainWindow::buildHome()
{
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("homePanel"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* page = new HomePanel(area);
    const QStringList groups = commandGroups();
    // One box per group in commandGroups order, filled with the table's commands of that group;
    // the index g picks the group's colour.
    for (int g = 0; g < groups.size(); ++g) {
        QGroupBox* box = page->addGroup(groups[g]);
        for (const Command& c : commandTable()) {
            if (c.group != groups[g])
                continue;
            auto* b = new QToolButton(box);
            b->setObjectName(c.name);
            b->setText(c.caption);
            b->setIcon(commandIcon(c.caption, groupColor(g)));
            b->setIconSize(QSize(32, 32));
            b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            b->setAutoRaise(true);
            b->setAccessibleName(c.caption);
            // The caption is copied so the click handler holds its own string and runs the command
            // by caption.
            const QString caption = c.caption;
            connect(b, &QToolButton::clicked, this, [this, caption] { runCaption(ctx_, caption, this); });
            page->addTile(b);
        }
    }
    area->setWidget(page);
    return area;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The zero-delay timer lets the frame appear before the modal steps start. showEvent can come
    // again, so firstShowDone_ is checked both here and in runFirstShow.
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
        labels::ensureLayouts(ctx_.dm.db());
        if (report.companyMissing) {
            CompanyWindow w(ctx_.dm.db(), this);
            w.exec();
            // Reloads the company name just entered.
            firststart::loadCompanyName(ctx_.dm);
        }
    } catch (const DbError& e) {
        // A database error here is reported, but the login still follows.
        msg::error(this, e.message());
    }
    LoginWindow login(ctx_, LoginWindow::Mode::Start, this);
    // Only once the login is up: the owner never waits for the copy.
    QTimer::singleShot(0, this, &MainWindow::takeDailyBackup);
    login.exec();
    // Any ending but a login leaves without the exit question.
    if (login.ending() != LoginWindow::Ending::LoggedIn) {
        quitWithoutAsking();
        return;
    }
    // The home panel replaces the waiting picture only after a login.
    setCentralWidget(buildHome());
}

void MainWindow::showIdentity()
{
    // demoMode_ must already hold the mode now in use, which is why afterSwitch sets it first.
    const QString caption = ctx_.brand.info.caption() + (demoMode_ ? maintenance::DemoCaptionSuffix : QString());
    // Every window's title ends with the program's name; in learning mode
    // with the suffix, so that no window can be taken for the shop's data.
    QApplication::setApplicationDisplayName(caption);
    setWindowTitle(caption);
    if (auto* pane = findChild<QLabel*>(QStringLiteral("statusPane")))
        pane->setText(ctx_.brand.info.statusText());
}

void MainWindow::useSampleDatabase()
{
    const QString file = maintenance::demoDatabaseFile(ctx_.dataDir);
    // The demonstration file is built only when missing. The progress dialog has no cancel button,
    // because its cancel text is empty.
    if (!QFileInfo::exists(file)) {
        // Built at its first use, from today's date, in a few seconds.
        QProgressDialog progress(maintenance::DemoBuildingText, QString(), 0, 100, this);
        progress.setWindowTitle(QStringLiteral("演示数据"));
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setMinimumWidth(360);
        progress.setValue(0);
        const Outcome built = maintenance::buildDemoDatabase(file, {}, [&progress](int done, int all) {
            // Converts steps to percent: 3 of 12 done shows 25.
            progress.setValue(done * 100 / all);
        });
        progress.reset();
        if (!built)
            msg::error(this, built.message());
    }
    // The switch is tried whether or not the build succeeded; its own outcome decides what
    // follows.
    afterSwitch(true, maintenance::useSampleDatabase(ctx_.dm.db(), file));
}

void MainWindow::useUserDatabase()
{
    afterSwitch(false, maintenance::useUserDatabase(ctx_.dm.db(), ConnectionSettings::forDataDir(ctx_.dataDir)));
}

void MainWindow::afterSwitch(bool toDemo, const maintenance::SwitchOutcome& r)
{
    // Messages are shown before anything else. A fatal outcome ends the program.
    for (const QString& m : r.messages)
        msg::error(this, m);
    if (r.fatal) {
        endProgram();
        return;
    }
    if (!r.switched) {
        (demoMode_ ? sampleAction_ : userAction_)->setChecked(true);
        return;
    }
    demoMode_ = toDemo;
    (demoMode_ ? sampleAction_ : userAction_)->setChecked(true);
    showIdentity();
    // A false result means the program is ending, so no notice follows.
    if (!loginAgain())
        return;
    msg::information(this, toDemo ? maintenance::DemoInUseMessage : maintenance::UserInUseMessage);
}

void MainWindow::takeDailyBackup()
{
    // No copy is taken in demonstration mode, while quitting, or without an open database.
    if (demoMode_ || quitting_ || !ctx_.dm.db().isOpen())
        return;
    const ConnectionSettings& settings = ctx_.dm.db().settings();
    // A later start of the day has nothing to do.
    if (!QFileInfo::exists(maintenance::dailyBackupFile(settings, ctx_.dataDir, ctx_.dm.today())))
        backup_->start(settings, ctx_.dataDir, ctx_.dm.today());
}

bool MainWindow::loginAgain()
{
    if (!ctx_.dm.db().isOpen()) {
        msg::error(this, QStringLiteral("数据库没有打开，程序将退出。"));
        endProgram();
        return false;
    }
    try {
        // A database that cannot be prepared ends the program; a DbError while ensuring records is
        // only reported, and the login still follows.
        if (const Outcome prepared = firststart::prepareDatabase(ctx_.dm); !prepared) {
            msg::error(this, prepared.message());
            endProgram();
            return false;
        }
        firststart::ensureRecords(ctx_.dm);
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    // The old home panel goes before the login, and a new one is built only after a successful
    // login.
    setCentralWidget(new QWidget(this));
    LoginWindow login(ctx_, LoginWindow::Mode::Start, this);
    login.exec();
    if (login.ending() != LoginWindow::Ending::LoggedIn) {
        endProgram();
        return false;
    }
    setCentralWidget(buildHome());
    return true;
}

void MainWindow::endProgram()
{
    // Goes through the context's hook when it is set; the constructor points it at
    // quitWithoutAsking.
    if (ctx_.quitProgram)
        ctx_.quitProgram();
    else
        quitWithoutAsking();
}

void MainWindow::quitWithoutAsking()
{
    // Set first so closeEvent skips the question and takeDailyBackup and the restore's resume do
    // nothing.
    quitting_ = true;
    close();
    QCoreApplication::exit(0);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without quitting_, the user's answer decides; "no" keeps the window open.
    if (quitting_ || msg::yesNo(this, ExitQuestion, ExitQuestionTitle))
        event->accept();
    else
        event->ignore();
}
