// The start of the program as a person sees it: branding, the first start
// on a new database with the company prompt, and the exit question.
#include "app/app_shell.h"
#include "shop/branding.h"
#include "app/main_window.h"
#include "data/data_module.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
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

};


void StartupWindowTest::brandingDefaultsAreWrittenOnce()
{
    QTemporaryDir dir;
    const auto first = branding::load(dir.path());
    QVERIFY2(first.ok(), qPrintable(first.message()));
    QCOMPARE(first->info.caption(), QStringLiteral("澄砚文具销售管理系统 v6.11"));
    QVERIFY(!first->about.isNull());
    QVERIFY(!first->pass.isNull());
    const QString info = dir.filePath(QStringLiteral("branding/oeminfo.txt"));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("branding/about.png"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("branding/pass.png"))));
    // The shop's own text stays as it wrote it.
    QFile f(info);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("softname=小店\nsoftver=1.0\ncompany=某公司\n");
    f.close();
    const auto second = branding::load(dir.path());
    QVERIFY(second.ok());
    QCOMPARE(second->info.caption(), QStringLiteral("小店1.0"));
    QCOMPARE(second->info.statusText(), QStringLiteral("某公司"));
}

void StartupWindowTest::unreadableBrandingStopsTheStart()
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("branding")));
    QFile f(dir.filePath(QStringLiteral("branding/about.png")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();

    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(!shell.start());
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].title, QStringLiteral("※※错误 :-)"));
    QVERIFY2(messages.shown[0].text.startsWith(QStringLiteral("致命错误(34)：\"")), qPrintable(messages.shown[0].text));
    QVERIFY(messages.shown[0].text.endsWith(QStringLiteral("\", 程序将退出！")));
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
    f.write(QByteArray(2048, 'x'));
    f.close();
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(!shell.start());
    QVERIFY(messages.lastText().contains(QStringLiteral("无法打开数据库")));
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
        main.runFirstShow();
        QCOMPARE(script.pending(), 0);
        QCOMPARE(messages.lastText(), QStringLiteral("数据已保存."));
        DataModule& dm = shell.dataModule();
        QCOMPARE(dm.login().CompanyName, QStringLiteral("澄砚文具店"));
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
    QCOMPARE(script.seen, QStringList{QStringLiteral("denglu_frm")});
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(shell.dataModule().login().CompanyName, QStringLiteral("澄砚文具店"));
    QCOMPARE(shell.dataModule().db().scalar(QStringLiteral("SELECT COUNT(*) FROM khinfo")).toInt(), 1);
}

void StartupWindowTest::companyPromptRefusesAnEmptyName()
{
    QTemporaryDir dir;
    RecordingMessages messages;
    AppShell shell(dir.path());
    QVERIFY(shell.start());
    DialogScript script({[&](QWidget* w) {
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
    messages.answers << false << true;
    QVERIFY(!main.close());
    QVERIFY(main.isVisible());
    QCOMPARE(messages.shown.last().kind, msg::Kind::YesNo);
    QCOMPARE(messages.shown.last().title, QStringLiteral("「询问」"));
    QCOMPARE(messages.shown.last().text, QStringLiteral("您真的要退出系统吗？"));
    QVERIFY(main.close());
    QVERIFY(!main.isVisible());
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupWindowTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_startup_window.moc"
