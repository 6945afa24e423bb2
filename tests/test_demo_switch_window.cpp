// 文件 › 演示数据 as a person uses it: the first use builds the
// demonstration database, each switch asks for a new login, the caption
// says which database is in use, and a refused switch changes nothing.
#include "workbench/app_context.h"
#include "app/app_shell.h"
#include "app/main_window.h"
#include "data/data_module.h"
#include "maintenance/demo_data.h"
#include "maintenance/demo_switch.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressDialog>
#include <QtTest>

// Each test starts a fresh AppShell in its own temporary data folder and logs in as administrator,
// so tests share nothing. DialogScript answers dialogs with its steps in the order they appear,
// and RecordingMessages collects every message shown.
class DemoSwitchWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstUseBuildsThenSwitchesThereAndBack();
    void refusedSwitchChangesNothing();
    void leavingTheLoginAfterASwitchEndsTheProgram();
    void lostShopDatabaseEndsTheProgram();

private:
    void startAsAdministrator();
    // Answers the login dialog: it must be denglu_frm, the administrator box is ticked and it is
    // confirmed without typing a password.
    static DialogScript::Step adminLogin()
    {
        return [](QWidget* w) {
            QCOMPARE(w->objectName(), QStringLiteral("denglu_frm"));
            w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
            clickButton(w, QStringLiteral("确定"));
        };
    }
    // Actions are found by object name, so renaming one in MainWindow breaks these lookups.
    QAction* action(const char* name)
    {
        return shell_->mainWindow().findChild<QAction*>(QString::fromLatin1(name));
    }
    AppContext& ctx() { return shell_->context(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingMessages> messages_;
    std::unique_ptr<AppShell> shell_;
    // Set by the replacement quitProgram, so a quit request is recorded instead of ending the test
    // process.
    bool quit_ = false;
};

void DemoSwitchWindowTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    messages_ = std::make_unique<RecordingMessages>();
    shell_ = std::make_unique<AppShell>(dir_->path());
    QVERIFY(shell_->start());
    startAsAdministrator();
}

void DemoSwitchWindowTest::cleanup()
{
    // Released in reverse order of creation, so the program is gone before the temporary folder
    // holding its database is deleted.
    shell_.reset();
    messages_.reset();
    dir_.reset();
}

void DemoSwitchWindowTest::startAsAdministrator()
{
    // First show asks for the company name, set here to the one the tests check later, then for a
    // login.
    DialogScript script({[](QWidget* w) {
                             w->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QStringLiteral("小店"));
                             clickButton(w, QStringLiteral("确定(&Y)"));
                         },
                         adminLogin()});
    shell_->mainWindow().runFirstShow();
    // Zero pending steps means both dialogs really appeared.
    QCOMPARE(script.pending(), 0);
    quit_ = false;
    // Replaced only after the first show, so from here a quit request sets quit_ instead of
    // closing the program.
    ctx().quitProgram = [this] { quit_ = true; };
    // Cleared so each test sees only the messages its own actions cause.
    messages_->shown.clear();
}

void DemoSwitchWindowTest::firstUseBuildsThenSwitchesThereAndBack()
{
    MainWindow& main = shell_->mainWindow();
    const QString caption = main.windowTitle();
    const QString userFile = ctx().dm.db().settings().sqliteFile;
    const QString demoFile = maintenance::demoDatabaseFile(ctx().dataDir);
    // No demo file exists yet, so the first switch must build it.
    QVERIFY(!QFile::exists(demoFile));
    QVERIFY(action("useUserDatabase")->isChecked());

    bool progressShown = false;
    // On first use the build's progress dialog must come first, followed by the new login.
    DialogScript there({[&](QWidget* w) { progressShown = qobject_cast<QProgressDialog*>(w) != nullptr; },
                        adminLogin()});
    action("useSampleDatabase")->trigger();
    QCOMPARE(there.pending(), 0);
    QVERIFY(progressShown);
    QVERIFY(QFile::exists(demoFile));
    QCOMPARE(ctx().dm.db().settings().sqliteFile, demoFile);
    QCOMPARE(main.windowTitle(), caption + QStringLiteral("  [演示数据, 学习模式]"));
    // The other windows' titles end with the same name, suffix included.
    QCOMPARE(QGuiApplication::applicationDisplayName(), main.windowTitle());
    QVERIFY(action("useSampleDatabase")->isChecked());
    QVERIFY(!action("useUserDatabase")->isChecked());
    QVERIFY(main.demoMode());
    QCOMPARE(messages_->lastText(), QStringLiteral("当前使用演示数据库, 处于学习模式!"));
    // The login context now comes from the demonstration data.
    QCOMPARE(ctx().dm.login().CompanyName, QStringLiteral("澄砚文具店（演示）"));
    QCOMPARE(ctx().dm.login().UserName, QStringLiteral("系统管理员"));

    // No backups of the demonstration data among the shop's.
    messages_->shown.clear();
    DialogScript none;
    // Triggers every action titled "备份恢复". In demo mode each must answer with NoBackupInDemo.
    for (QAction* a : main.findChildren<QAction*>())
        if (a->text() == QStringLiteral("备份恢复"))
            a->trigger();
    QCOMPARE(messages_->lastText(), maintenance::NoBackupInDemo);

    DialogScript back({adminLogin()});
    action("useUserDatabase")->trigger();
    QCOMPARE(back.pending(), 0);
    QCOMPARE(ctx().dm.db().settings().sqliteFile, userFile);
    QCOMPARE(main.windowTitle(), caption);
    QCOMPARE(QGuiApplication::applicationDisplayName(), caption);
    QVERIFY(action("useUserDatabase")->isChecked());
    QVERIFY(!main.demoMode());
    QCOMPARE(messages_->lastText(), QStringLiteral("当前使用用户数据库!"));
    QCOMPARE(ctx().dm.login().CompanyName, QStringLiteral("小店"));
    QVERIFY(!quit_);

    // The second use takes the file already built.
    const QDateTime built = QFileInfo(demoFile).lastModified();
    DialogScript again({adminLogin()});
    action("useSampleDatabase")->trigger();
    QCOMPARE(again.pending(), 0);
    QCOMPARE(ctx().dm.db().settings().sqliteFile, demoFile);
    QVERIFY(main.windowTitle().endsWith(maintenance::DemoCaptionSuffix));
    // Switching twice must not append the suffix twice.
    QVERIFY(!main.windowTitle().endsWith(maintenance::DemoCaptionSuffix + maintenance::DemoCaptionSuffix));
    // The second switch uses the existing file, whose modification time must not be older than
    // after the first build.
    QVERIFY(QFileInfo(demoFile).lastModified() >= built);
}

void DemoSwitchWindowTest::refusedSwitchChangesNothing()
{
    MainWindow& main = shell_->mainWindow();
    const QString caption = main.windowTitle();
    const QString userFile = ctx().dm.db().settings().sqliteFile;
    const QString demoFile = maintenance::demoDatabaseFile(ctx().dataDir);
    {
        QFile f(demoFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Garbage in place of the demo file makes the switch refuse it.
        f.write(QByteArray("not a database, only some bytes").repeated(100));
    }
    DialogScript noLogin;  // a refused switch asks for no login
    action("useSampleDatabase")->trigger();
    QVERIFY(noLogin.seen.isEmpty());
    QCOMPARE(main.windowTitle(), caption);
    QVERIFY(action("useUserDatabase")->isChecked());
    QVERIFY(!action("useSampleDatabase")->isChecked());
    QVERIFY(!main.demoMode());
    QCOMPARE(ctx().dm.db().settings().sqliteFile, userFile);
    QVERIFY(ctx().dm.db().exists(QStringLiteral("SELECT 1 FROM userunit WHERE UserunitName = '小店'")));
    // At least the reason plus a final error message saying the current database stays in use.
    QVERIFY(messages_->shown.size() >= 2);
    QCOMPARE(messages_->shown.last().text, QStringLiteral("程序仍使用现在的数据库!"));
    QCOMPARE(messages_->shown.last().title, QStringLiteral("※※错误 :-)"));
    QVERIFY(!quit_);
    QCOMPARE(ctx().dm.login().UserName, QStringLiteral("系统管理员"));  // still logged in
}

void DemoSwitchWindowTest::leavingTheLoginAfterASwitchEndsTheProgram()
{
    // A small, prebuilt demo file means the switch opens it directly, so the login is the only
    // dialog that appears.
    QVERIFY(maintenance::buildDemoDatabase(maintenance::demoDatabaseFile(ctx().dataDir), {QDate::currentDate(), 5}).ok());
    DialogScript leave({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("denglu_frm"));
        clickButton(w, QStringLiteral("退出"));
    }});
    action("useSampleDatabase")->trigger();
    QCOMPARE(leave.pending(), 0);
    // Leaving the login after a switch must request the program's end.
    QVERIFY(quit_);
    // The home panel is not offered again: the program ends.
    QVERIFY(shell_->mainWindow().centralWidget()->objectName() != QStringLiteral("homePanel"));
    // No "now in learning mode" after the program was told to end.
    for (const RecordingMessages::Shown& s : messages_->shown)
        QVERIFY(s.text != maintenance::DemoInUseMessage);
}

void DemoSwitchWindowTest::lostShopDatabaseEndsTheProgram()
{
    // The demo file is built beforehand, as above, so only the login dialog needs an answer.
    QVERIFY(maintenance::buildDemoDatabase(maintenance::demoDatabaseFile(ctx().dataDir), {QDate::currentDate(), 5}).ok());
    DialogScript there({adminLogin()});
    action("useSampleDatabase")->trigger();
    QCOMPARE(there.pending(), 0);
    QVERIFY(shell_->mainWindow().demoMode());

    // Meanwhile the shop's database has become unreachable: its settings now
    // name a folder where the file should be.
    QVERIFY(QDir(ctx().dataDir).mkpath(QStringLiteral("gone.db")));
    {
        // The switch back must take its settings from this file, which now names a folder where
        // the shop's database file should be.
        QFile ini(QDir(ctx().dataDir).filePath(QStringLiteral("chengyan.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[database]\nengine=sqlite\nfile=gone.db\n");
    }
    messages_->shown.clear();
    DialogScript noLogin;
    action("useUserDatabase")->trigger();
    // An unreachable shop database ends in an error without offering a login.
    QVERIFY(noLogin.seen.isEmpty());
    QVERIFY(!messages_->shown.isEmpty());
    QVERIFY(messages_->shown.first().text.startsWith(QStringLiteral("发生错误: \"")));
    QVERIFY(messages_->shown.first().text.endsWith(QStringLiteral(" 程序将关闭,请重新启动程序!")));
    // Not left running on the demonstration data in the belief it is the shop's.
    QVERIFY(!ctx().dm.db().isOpen());
    QVERIFY(quit_);
    // UserInUseMessage must never be shown, since the switch back did not happen.
    for (const RecordingMessages::Shown& s : messages_->shown)
        QVERIFY(s.text != maintenance::UserInUseMessage);
}

QTEST_MAIN(DemoSwitchWindowTest)
#include "test_demo_switch_window.moc"
