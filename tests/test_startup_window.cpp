// The start of the program as a person sees it: branding, the first start
// on a new database with the company prompt, and the exit question.
#include "app/app_shell.h"
#include "shop/branding.h"
#include "app/main_window.h"
#include "data/data_module.h"
#include "maintenance/backup.h"
#include "maintenance/daily_backup_job.h"
#include "support/dialogs.h"
#include "support/window_names.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

class StartupWindowTest : public QObject {
    Q_OBJECT
private slots:
    void brandingDefaultsAreWrittenOnce();
    void unreadableBrandingStopsTheStart();
    void unreadableDatabaseStopsTheStart();
    void firstStartAsksForTheCompany();
    void companyPromptRefusesAnEmptyName();
    void exitAsksFirst();
    void dailyBackupRunsBehindTheLogin_data();
    void dailyBackupRunsBehindTheLogin();
    void quittingDuringTheBackupLeavesNoHalfFile();
};

namespace {

// The first start of a new data folder: the company, then the login.
DialogScript firstStartScript()
{
    // Each function answers one modal window, in the order they open: the company prompt, then the
    // login.
    return DialogScript({[](QWidget* w) {
                             w->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QStringLiteral("澄砚文具店"));
                             // The button is found by its full text, mnemonic included, so the
                             // text must match exactly.
                             clickButton(w, QStringLiteral("确定(&Y)"));
                         },
                         [](QWidget* w) {
                             QCOMPARE(w->objectName(), QStringLiteral("denglu_frm"));
                             // With adminLogin ticked, the login goes through without a user name
                             // being typed.
                             w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
                             clickButton(w, QStringLiteral("确定"));
                         }});
}

// What the status bar said at each signal of today's backup.
struct BackupWatch {
    // Hooks the main window's backup job and the label that shows its state. If either is missing,
    // QVERIFY fails and returns only from this constructor, so nothing is connected.
    explicit BackupWatch(MainWindow& main)
    {
        auto* job = main.findChild<maintenance::DailyBackupJob*>();
        auto* state = main.findChild<QLabel*>(QStringLiteral("backupState"));
        QVERIFY(job && state);
        // The job is the context object, so these handlers go away with the job when the window is
        // destroyed.
        QObject::connect(job, &maintenance::DailyBackupJob::started, job, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // Records the object name of the modal window showing when the copy began, or
            // "nothing" if none was. An empty value means started never fired.
            startedUnder = w && w->isVisible() ? w->objectName() : QStringLiteral("nothing");
        });
        // The label is read after each signal, so shown holds what a user saw, in order.
        QObject::connect(job, &maintenance::DailyBackupJob::progressed, job, [this, state] { shown << state->text(); });
        QObject::connect(job, &maintenance::DailyBackupJob::finished, job, [this, state] {
            shown << state->text();
            // Set after the last text is recorded, so a test waiting on done finds shown complete.
            done = true;
        });
    }
    QString startedUnder;
    QStringList shown;
    bool done = false;
};

// Only messages of the Error kind count. Questions and notices are allowed.
bool noErrorShown(const RecordingMessages& messages)
{
    return std::none_of(messages.shown.begin(), messages.shown.end(),
                        [](const RecordingMessages::Shown& s) { return s.kind == msg::Kind::Error; });
}

} // namespace


void StartupWindowTest::brandingDefaultsAreWrittenOnce()
{
    QTemporaryDir dir;
    // On an empty folder, load writes the defaults into branding/ and returns them.
    const auto first = branding::load(dir.path());
    QVERIFY2(first.ok(), qPrintable(first.message()));
    QCOMPARE(first->info.caption(), QStringLiteral("澄砚文具销售管理系统 v6.11"));
    QVERIFY(!first->about.isNull());
    QVERIFY(!first->pass.isNull());
    const QString info = dir.filePath(QStringLiteral("branding/oeminfo.txt"));
    // The default pictures are written out as files, so a shop can replace them.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("branding/about.png"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("branding/pass.png"))));
    // The shop's own text stays as it wrote it.
    QFile f(info);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // softname and softver make up the caption, and company makes up the status text.
    f.write("softname=小店\nsoftver=1.0\ncompany=某公司\n");
    f.close();
    const auto second = branding::load(dir.path());
    QVERIFY(second.ok());
    // "小店" and "1.0" are joined with no space between them.
    QCOMPARE(second->info.caption(), QStringLiteral("小店1.0"));
    QCOMPARE(second->info.statusText(), QStringLiteral("某公司"));
}

void StartupWindowTest::unreadableBrandingStopsTheStart()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("branding")));
    QFile f(dir.filePath(QStringLiteral("branding/about.png")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // A file that exists under the picture's name but does not decode as an image.
    f.write("this is not a picture");
    f.close();

    RecordingMessages messages;
    AppShell shell(dir.path());
    // start returns false instead of running with a picture missing.
    QVERIFY(!shell.start());
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("※※错误 :-)"));
    QVERIFY2(messages.shown[0].text.startsWith(QStringLiteral("致命错误(34)：\"")), qPrintable(messages.shown[0].text));
    QVERIFY(messages.shown[0].text.endsWith(QStringLiteral("\", 程序将退出！")));
    // The message names the file that failed.
    QVERIFY(messages.shown[0].text.contains(QStringLiteral("about.png")));
    // Nothing else was created.
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("data"))));
}

void StartupWindowTest::unreadableDatabaseStopsTheStart()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    QFile f(dir.filePath(QStringLiteral("data/data.db")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 2048 bytes that are not a database file.
    f.write(QByteArray(2048, 'x'));
    f.close();
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(!shell.start());
    QVERIFY(messages.lastText().contains(QStringLiteral("无法打开数据库")));
    // The file keeps its size, so the failed open did not truncate or replace it.
    QCOMPARE(QFileInfo(f).size(), 2048);
}

void StartupWindowTest::firstStartAsksForTheCompany()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    {
        AppShell shell(dir.path());
        QVERIFY(shell.start());
        MainWindow& main = shell.mainWindow();
        QCOMPARE(main.objectName(), QStringLiteral("main_frm"));
        QCOMPARE(main.windowTitle(), QStringLiteral("澄砚文具销售管理系统 v6.11"));
        // Before any login, the status pane shows the default company text from branding.
        QCOMPARE(main.findChild<QLabel*>(QStringLiteral("statusPane"))->text(), QStringLiteral("澄砚软件"));

        DialogScript script({[&](QWidget* w) {
                                 QCOMPARE(w->objectName(), QStringLiteral("userunit_frm"));
                                 QCOMPARE(w->windowTitle(), QStringLiteral("请输入本软件使用单位的名称"));
                                 w->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QStringLiteral("澄砚文具店"));
                                 w->findChild<QLineEdit*>(QStringLiteral("Phone"))->setText(QStringLiteral("0571-88888888"));
                                 clickButton(w, QStringLiteral("确定(&Y)"));
                             },
                             [&](QWidget* w) {
                                 QCOMPARE(w->objectName(), QStringLiteral("denglu_frm"));
                                 w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
                                 clickButton(w, QStringLiteral("确定"));
                             }});
        // runFirstShow drives the whole first start: the company prompt, its saving, then the
        // login.
        main.runFirstShow();
        // Both scripted windows were answered.
        QCOMPARE(script.pending(), 0);
        QCOMPARE(messages.lastText(), QStringLiteral("数据已保存."));
        DataModule& dm = shell.dataModule();
        QCOMPARE(dm.login().CompanyName, QStringLiteral("澄砚文具店"));
        // The first start also makes the default customer KH000001 and one administrator user.
        QCOMPARE(dm.login().DefaultCustomerNo, QStringLiteral("KH000001"));
        QCOMPARE(dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM users WHERE mingc = '系统管理员'")).toInt(), 1);
    }
    // A second start asks for nothing.
    messages.shown.clear();
    AppShell shell(dir.path());
    QVERIFY(shell.start());
    DialogScript script({[&](QWidget* w) {
        // Only the login comes; no company prompt.
        QCOMPARE(w->objectName(), QStringLiteral("denglu_frm"));
        w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
        clickButton(w, QStringLiteral("确定"));
    }});
    shell.mainWindow().runFirstShow();
    // seen lists the object name of each window answered. Here the list holds the login alone.
    QCOMPARE(script.seen, QStringList{QStringLiteral("denglu_frm")});
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(shell.dataModule().login().CompanyName, QStringLiteral("澄砚文具店"));
    // Still one customer, so the second start did not add another.
    QCOMPARE(shell.dataModule().db().scalar(QStringLiteral("SELECT COUNT(*) FROM khinfo")).toInt(), 1);
}

void StartupWindowTest::companyPromptRefusesAnEmptyName()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(shell.start());
    DialogScript script({[&](QWidget* w) {
                             // With the name left empty, OK shows one message and keeps the prompt
                             // open.
                             clickButton(w, QStringLiteral("确定(&Y)"));
                             // Still open after the refusal; leave with Cancel.
                             QVERIFY(w->isVisible());
                             clickButton(w, QStringLiteral("取消(&C)"));
                         },
                         [&](QWidget* w) {
                             w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
                             clickButton(w, QStringLiteral("确定"));
                         }});
    shell.mainWindow().runFirstShow();
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, QStringLiteral("请输入公司名称!"));
    // Cancel saves nothing: no company name in memory and no userunit row.
    QCOMPARE(shell.dataModule().login().CompanyName, QString());
    QCOMPARE(shell.dataModule().db().scalar(QStringLiteral("SELECT COUNT(*) FROM userunit")).toInt(), 0);
}

void StartupWindowTest::exitAsksFirst()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("data")));
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(shell.start());
    MainWindow& main = shell.mainWindow();
    main.show();
    // Answers are used by the next questions in turn: first No, then Yes.
    messages.answers << false << true;
    // On No, close returns false and the window stays shown.
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    QCOMPARE(messages.shown.last().kind, msg::Kind::YesNo);
    QCOMPARE(messages.shown.last().title, QStringLiteral("「询问」"));
    QCOMPARE(messages.shown.last().text, QStringLiteral("您真的要退出系统吗？"));
    // The second question gets Yes, so the window closes.
    QVERIFY(main.close());
    QVERIFY(!main.isVisible());
}

void StartupWindowTest::dailyBackupRunsBehindTheLogin_data()
{
    QTest::addColumn<bool>("folderBlocked");
    QTest::newRow("taken") << false;
    QTest::newRow("backup folder blocked") << true;
}

// The owner logs in while today's copy is taken behind the login; the
// status bar follows it to its end, and a copy that fails says so there
// without keeping anyone from working.
void StartupWindowTest::dailyBackupRunsBehindTheLogin()
{
    QFETCH(bool, folderBlocked);
    QTemporaryDir dir;
    if (folderBlocked) {
        // A file where the backup folder belongs.
        QFile blocker(dir.filePath(QStringLiteral("backup")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
    }
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(shell.start());
    MainWindow& main = shell.mainWindow();
    // Connected before runFirstShow, so that the started signal is not missed.
    BackupWatch watch(main);
    DialogScript script = firstStartScript();
    main.runFirstShow();
    QCOMPARE(script.pending(), 0);
    // Neither before the company prompt nor with it: once the login is up.
    QCOMPARE(watch.startedUnder, QStringLiteral("denglu_frm"));
    // The copy goes on after the login. The test waits up to a minute for finished.
    QTRY_VERIFY_WITH_TIMEOUT(watch.done, 60000);
    // Logged in, the home panel up, no message in the way.
    QVERIFY(!shell.dataModule().login().UserName.isEmpty());
    QVERIFY(!qobject_cast<QLabel*>(main.centralWidget()));
    QVERIFY(noErrorShown(messages));
    if (folderBlocked) {
        // When the folder cannot be made, the status shows one line naming the folder and no
        // progress at all.
        QCOMPARE(watch.shown, QStringList{QStringLiteral("自动备份失败：无法创建备份文件夹“%1”").arg(maintenance::backupFolder(dir.path()))});
        return;
    }
    // At least one progress line, then the check, then the completion.
    QVERIFY(watch.shown.size() >= 3);
    QCOMPARE(watch.shown.last(), QStringLiteral("自动备份完成"));
    QCOMPARE(watch.shown[watch.shown.size() - 2], QStringLiteral("正在检查自动备份…"));
    // Every line before the last two must be a percentage.
    static const QRegularExpression copying(QStringLiteral("^正在自动备份… \\d+%$"));
    for (int i = 0; i < watch.shown.size() - 2; ++i)
        QVERIFY2(copying.match(watch.shown[i]).hasMatch(), qPrintable(watch.shown[i]));
    // Copying ends at 100% before the check begins.
    QCOMPARE(watch.shown[watch.shown.size() - 3], QStringLiteral("正在自动备份… 100%"));
    const ConnectionSettings settings = shell.database().settings();
    // The day's file name comes from the connection settings, the data folder and the program's
    // current date.
    const QString file = maintenance::dailyBackupFile(settings, dir.path(), shell.dataModule().today());
    // The written file passes verifyBackup.
    QVERIFY(maintenance::verifyBackup(settings, file).ok());
}

// The program ends while the copy may still be under way: it ends at once,
// and no half copy carries a backup's name; the next start takes it.
void StartupWindowTest::quittingDuringTheBackupLeavesNoHalfFile()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    QString file;
    {
        AppShell shell(dir.path());
        QVERIFY(shell.start());
        // Some megabytes, so that the copy takes a while.
        Database& db = shell.database();
        db.exec(QStringLiteral("CREATE TABLE filler (x TEXT)"));
        {
            Transaction tx(db);
            // 400 rows of 20000 characters each, about 8 MB of text, committed together in one
            // transaction.
            for (int i = 0; i < 400; ++i)
                db.exec(QStringLiteral("INSERT INTO filler (x) VALUES (:x)"), {{"x", QString(20000, QLatin1Char(char('a' + i % 26)))}});
            tx.commit();
        }
        DialogScript script = firstStartScript();
        shell.mainWindow().runFirstShow();
        QCOMPARE(script.pending(), 0);
        // Read before the block ends. Leaving it destroys the shell, which may happen while the
        // copy still runs.
        file = maintenance::dailyBackupFile(db.settings(), dir.path(), shell.dataModule().today());
    }
    const QDir folder(maintenance::backupFolder(dir.path()));
    // Partial copies carry a .part- suffix. None may remain, hidden ones included.
    QCOMPARE(folder.entryList({QStringLiteral("*.part-*")}, QDir::Files | QDir::Hidden), QStringList());
    // The copy may have finished before the shell closed. If it did, the file must be complete.
    if (QFileInfo::exists(file))
        QVERIFY(maintenance::verifyBackup(ConnectionSettings::forDataDir(dir.path()), file).ok());

    AppShell again(dir.path());
    QVERIFY(again.start());
    BackupWatch watch(again.mainWindow());
    DialogScript login({[](QWidget* w) {
        w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
        clickButton(w, QStringLiteral("确定"));
    }});
    again.mainWindow().runFirstShow();
    // If the first run finished, the second start may take no new copy. The test waits only when
    // started fired.
    if (!watch.startedUnder.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(watch.done, 60000);
    // Either way, after the second start the day's file exists and verifies.
    QVERIFY(maintenance::verifyBackup(again.database().settings(), file).ok());
    QVERIFY(noErrorShown(messages));
}

int main(int argc, char** argv)
{
    // Set before QApplication is built, so that windows open without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupWindowTest tc;
    return windownames::exec(&tc, argc, argv);
}
#include "test_startup_window.moc"
