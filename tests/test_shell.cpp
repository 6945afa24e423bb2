// The shell as a person uses it: logging in, shift change, guarded
// commands, F2, the rights editor, the company window and the notes.
#include "app/app_context.h"
#include "app/app_shell.h"
#include "app/commands.h"
#include "app/company_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/notes.h"
#include "app/notes_window.h"
#include "app/password_windows.h"
#include "app/rights_editor_window.h"
#include "app/user_rights.h"
#include "app/users.h"
#include "data/data_module.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QAbstractButton>
#include <QTimer>
#include <QtTest>

class ShellTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void administratorLogsInWithEmptyPassword();
    void staffLoginLoadsRights();
    void thirdFailureEndsTheProgram();
    void shiftChangeBackKeepsTheUser();
    void guardedCommandsFollowTheRights();
    void everyCommandIsOnTheHomePanel();
    void f2NeedsAStaffLoginWithThePosRight();
    void rightsEditorStoresGroupsAndItems();
    void staffPasswordsThroughTheWindows();
    void companyWindowInsertsThenUpdates();
    void notesSearchAndSave();

private:
    // Starts the program on a new data folder, past the company prompt, with
    // the administrator logged in.
    void startAsAdministrator();
    int addStaffWithLogin(const QString& no, const QString& name, const QString& password,
                          const QList<QPair<int, bool>>& rights);
    void logInThroughWindow(LoginWindow::Mode mode, const QString& name, const QString& password);
    AppContext& ctx() { return shell_->context(); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingMessages> messages_;
    std::unique_ptr<AppShell> shell_;
    bool quit_ = false;
};

void ShellTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    messages_ = std::make_unique<RecordingMessages>();
    shell_ = std::make_unique<AppShell>(dir_->path());
    QVERIFY(shell_->start());
    quit_ = false;
}

void ShellTest::cleanup()
{
    shell_.reset();
    messages_.reset();
    dir_.reset();
}

void ShellTest::startAsAdministrator()
{
    DialogScript script({[](QWidget* w) {
                             w->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QStringLiteral("小店"));
                             clickButton(w, QStringLiteral("确定(&Y)"));
                         },
                         [](QWidget* w) {
                             w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
                             clickButton(w, QStringLiteral("确定"));
                         }});
    shell_->mainWindow().runFirstShow();
    QCOMPARE(script.pending(), 0);
    ctx().quitProgram = [this] { quit_ = true; };
    messages_->shown.clear();
}

int ShellTest::addStaffWithLogin(const QString& no, const QString& name, const QString& password,
                                 const QList<QPair<int, bool>>& rights)
{
    Database& db = ctx().dm.db();
    db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", no}, {"name", name}});
    const int id = db.scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :no"), {{"no", no}}).toInt();
    if (!users::assignPassword(db, no, QStringLiteral("普通职员"), password).ok())
        qFatal("assign password");
    QList<userrights::Saved> saved;
    for (const auto& r : rights)
        saved << userrights::Saved{r.first, r.second};
    userrights::save(db, id, saved);
    return id;
}

void ShellTest::logInThroughWindow(LoginWindow::Mode mode, const QString& name, const QString& password)
{
    LoginWindow login(ctx(), mode, &shell_->mainWindow());
    DialogScript script({[&](QWidget* w) {
        w->findChild<QComboBox*>(QStringLiteral("userName"))->setEditText(name);
        auto* pw = w->findChild<QLineEdit*>(QStringLiteral("password"));
        pw->setText(password);
        QTest::keyClick(pw, Qt::Key_Return); // Enter in the password acts as 确定
    }});
    login.exec();
    QCOMPARE(login.ending(), LoginWindow::Ending::LoggedIn);
}

void ShellTest::administratorLogsInWithEmptyPassword()
{
    startAsAdministrator();
    QCOMPARE(ctx().dm.login().UserName, QStringLiteral("系统管理员"));
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("系统管理员"));
    QCOMPARE(ctx().dm.login().CompanyName, QStringLiteral("小店"));
    QVERIFY(!quit_);
}

void ShellTest::staffLoginLoadsRights()
{
    startAsAdministrator();
    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("pw1"), {{56, true}});
    LoginWindow login(ctx(), LoginWindow::Mode::ShiftChange, &shell_->mainWindow());
    DialogScript script({[&](QWidget* w) {
        auto* names = w->findChild<QComboBox*>(QStringLiteral("userName"));
        QCOMPARE(names->count(), 1); // staff with a login
        QCOMPARE(names->itemText(0), QStringLiteral("张三"));
        names->setCurrentIndex(0);
        w->findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("pw1"));
        clickButton(w, QStringLiteral("确定"));
    }});
    login.exec();
    QCOMPARE(login.ending(), LoginWindow::Ending::LoggedIn);
    QCOMPARE(ctx().dm.login().UserNo, QStringLiteral("ZY000001"));
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("普通职员"));
    QVERIFY(ctx().dm.CheckRight(QStringLiteral("客户销售单据")));
    QVERIFY(!ctx().dm.CheckRight(QStringLiteral("产品资料")));
}

void ShellTest::thirdFailureEndsTheProgram()
{
    startAsAdministrator();
    const LoginContext before = ctx().dm.login();
    DialogScript script({[&](QWidget* w) {
        auto* pw = w->findChild<QLineEdit*>(QStringLiteral("password"));
        w->findChild<QComboBox*>(QStringLiteral("userName"))->setEditText(QStringLiteral("系统管理员"));
        for (int i = 0; i < 2; ++i) {
            pw->setText(QStringLiteral("wrong"));
            clickButton(w, QStringLiteral("确定"));
            QVERIFY(w->isVisible());
        }
        pw->setText(QStringLiteral("wrong"));
        clickButton(w, QStringLiteral("确定"));
    }});
    QVERIFY(!changeShift(ctx(), &shell_->mainWindow()));
    QVERIFY(quit_);
    QCOMPARE(messages_->shown.size(), 3);
    for (const auto& m : messages_->shown)
        QCOMPARE(m.text, QStringLiteral("对不起，密码输入错误！"));
    QCOMPARE(ctx().dm.login().UserName, before.UserName);
}

void ShellTest::shiftChangeBackKeepsTheUser()
{
    startAsAdministrator();
    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("pw1"), {});
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("张三"), QStringLiteral("pw1"));
    DialogScript script({[&](QWidget* w) {
        QVERIFY(!w->findChild<QCheckBox*>()->isChecked());
        QVERIFY(!clickButton(w, QStringLiteral("退出"))); // hidden at a shift change
        w->close();                                       // the title bar cannot end it either
        QVERIFY(w->isVisible());
        clickButton(w, QStringLiteral("返回"));
    }});
    QVERIFY(changeShift(ctx(), &shell_->mainWindow()));
    QVERIFY(!quit_);
    QCOMPARE(ctx().dm.login().UserName, QStringLiteral("张三"));
    QCOMPARE(ctx().dm.login().UserNo, QStringLiteral("ZY000001"));
}

void ShellTest::guardedCommandsFollowTheRights()
{
    startAsAdministrator();
    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("pw1"),
                      {{56, true}, {48, false}, {19, false}, {50, true}});
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("张三"), QStringLiteral("pw1"));
    messages_->shown.clear();
    QWidget* main = &shell_->mainWindow();

    // The one right granted: the command opens the sales document.
    QString opened;
    QTimer::singleShot(50, [&opened] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            w->close();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("取消"))
                    b->click();
        }
    });
    QVERIFY(runCaption(ctx(), QStringLiteral("客户销售单据"), main));
    QCOMPARE(opened, QStringLiteral("sf_frm"));
    QCOMPARE(ctx().salesMode, QStringLiteral("销售"));

    struct Refused {
        const char* caption;
        const char* right;
    } refused[] = {{"库存管理", "库存管理"}, {"进货明细", "进货明细"}, {"维修单据", "维修单据"},
                   {"保质期", "保质期"}, {"营业汇总", "营业汇总"}, {"进货汇总", "进货汇总[排行]"}};
    for (const Refused& r : refused) {
        messages_->shown.clear();
        QVERIFY(!runCaption(ctx(), QString::fromUtf8(r.caption), main));
        QCOMPARE(messages_->shown.size(), 1);
        QCOMPARE(messages_->shown[0].title, QStringLiteral("权限检查"));
        QCOMPARE(messages_->shown[0].text, QStringLiteral("您没有权限执行 \"%1\" 功能!").arg(QString::fromUtf8(r.right)));
    }
    QCOMPARE(ctx().salesMode, QStringLiteral("销售")); // a refused 维修单据 changed nothing
    // 客户资金管理 runs the first command of that caption, guarded by 50.
    messages_->shown.clear();
    QVERIFY(runCaption(ctx(), QStringLiteral("客户资金管理"), main));
    QCOMPARE(messages_->lastText(), NotYetMessage);
    // Captions are matched without regard to case; unknown ones are ignored.
    QCOMPARE(findCommand(QStringLiteral("POS"))->name, QStringLiteral("qit_pos"));
    QVERIFY(!runCaption(ctx(), QStringLiteral("无此命令"), main));

    // Unguarded commands stay open: the notes window opens and closes.
    DialogScript notes({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("bianqian_frm"));
        w->close();
    }});
    QVERIFY(runCaption(ctx(), QStringLiteral("便签"), main));
    QCOMPARE(notes.pending(), 0);
}

void ShellTest::everyCommandIsOnTheHomePanel()
{
    startAsAdministrator();
    MainWindow& main = shell_->mainWindow();
    QCOMPARE(commandTable().size(), 54);
    for (const Command& c : commandTable()) {
        auto* b = main.findChild<QToolButton*>(c.name);
        QVERIFY2(b, qPrintable(c.name));
        QCOMPARE(b->text(), c.caption);
        QVERIFY(!b->icon().isNull());
    }
    QCOMPARE(commandGroups(), (QStringList{"基本数据", "销售管理", "采购进货", "统计查询", "日常收支", "经理查看", "其他"}));
    // A button runs its command: the administrator passes the guard.
    main.findChild<QToolButton*>(QStringLiteral("jingl_mltj"))->click();
    QCOMPARE(messages_->lastText(), NotYetMessage);
}

void ShellTest::f2NeedsAStaffLoginWithThePosRight()
{
    startAsAdministrator();
    MainWindow& main = shell_->mainWindow();
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto pressF2 = [&] {
        messages_->shown.clear();
        main.findChild<QShortcut*>(QStringLiteral("posShortcut"))->activated();
        return messages_->lastText();
    };
    QCOMPARE(pressF2(), QStringLiteral("只有职员登陆才能进行POS销售。"));

    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("a"), {{56, true}});
    addStaffWithLogin(QStringLiteral("ZY000002"), QStringLiteral("李四"), QStringLiteral("b"), {{65, true}});
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("张三"), QStringLiteral("a"));
    QCOMPARE(pressF2(), QStringLiteral("您没有权限执行 \"pos销售\" 功能!"));
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("李四"), QStringLiteral("b"));
    QCOMPARE(pressF2(), NotYetMessage);
    messages_->answers << true;
    main.close();
}

void ShellTest::rightsEditorStoresGroupsAndItems()
{
    startAsAdministrator();
    const int id = addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("a"), {});
    Database& db = ctx().dm.db();
    {
        RightsEditorWindow editor(db, id, QStringLiteral("张三"), &shell_->mainWindow());
        QCOMPARE(editor.windowTitle(), QStringLiteral("更改用户权限, 当前用户:张三"));
        QTreeWidget* tree = editor.tree();
        QCOMPARE(tree->topLevelItemCount(), 7);
        QTreeWidgetItem* sales = tree->topLevelItem(5);
        QCOMPARE(sales->text(0), QStringLiteral("销售管理"));
        QVERIFY(sales->font(0).bold());
        sales->setCheckState(0, Qt::Checked); // the whole group
        QTreeWidgetItem* purchase = tree->topLevelItem(4);
        purchase->child(0)->setCheckState(0, Qt::Checked); // one item: mixed group
        QCOMPARE(purchase->checkState(0), Qt::PartiallyChecked);
        editor.show();
        clickButton(&editor, QStringLiteral("确定(&Y)"));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    auto enabled = [&](int promise) {
        return db.scalar(QStringLiteral("SELECT Enabled FROM UserPromis WHERE UserID = :u AND PromiseID = :p"),
                         {{"u", id}, {"p", promise}})
            .toInt();
    };
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserPromis WHERE UserID = :u"), {{"u", id}}).toInt(), 63);
    for (int item : {49, 50, 56, 58, 65, 66})
        QCOMPARE(enabled(item), -1);
    QCOMPARE(enabled(38), 0);  // mixed group
    QCOMPARE(enabled(39), -1); // its checked item
    QCOMPARE(enabled(40), 0);
    QCOMPARE(enabled(1), 0);

    // Closing without saving keeps what was stored.
    RightsEditorWindow again(db, id, QStringLiteral("张三"), &shell_->mainWindow());
    QCOMPARE(again.tree()->topLevelItem(5)->checkState(0), Qt::Checked);
    QCOMPARE(again.tree()->topLevelItem(4)->checkState(0), Qt::PartiallyChecked);
    again.tree()->topLevelItem(5)->setCheckState(0, Qt::Unchecked);
    again.show();
    clickButton(&again, QStringLiteral("关闭(&C)"));
    QCOMPARE(enabled(56), -1);
}

void ShellTest::staffPasswordsThroughTheWindows()
{
    startAsAdministrator();
    Database& db = ctx().dm.db();
    db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000001', '张三'), ('ZY000002', '李四')"));
    {
        AssignPasswordWindow w(ctx(), &shell_->mainWindow());
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("staffGrid"));
        QCOMPARE(grid->rowCount(), 2);
        grid->selectRow(1);
        w.findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText(QStringLiteral("管理人员"));
        w.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("li4"));
        w.show();
        clickButton(&w, QStringLiteral("确定"));
        QCOMPARE(messages_->lastText(), QStringLiteral("本次分配密码成功"));
    }
    QVERIFY(users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("li4")).ok());
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("管理人员"));
    {
        StaffPasswordWindow w(ctx(), &shell_->mainWindow());
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("staffGrid"));
        QCOMPARE(grid->rowCount(), 1); // only staff with a login
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("category"))->currentText(), QStringLiteral("管理人员"));
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->text(), QString());
        w.findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText(QStringLiteral("普通职员"));
        w.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("new"));
        w.show();
        clickButton(&w, QStringLiteral("确定"));
        QCOMPARE(messages_->lastText(), QStringLiteral("本次修改密码成功"));
    }
    QVERIFY(!users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("li4")).ok());
    QVERIFY(users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("new")).ok());
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("普通职员"));
    {
        OwnPasswordWindow w(ctx(), &shell_->mainWindow());
        w.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("mine"));
        w.show();
        clickButton(&w, QStringLiteral("确定"));
        QCOMPARE(messages_->lastText(), QStringLiteral("修改成功。"));
    }
    QVERIFY(users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("mine")).ok());
}

void ShellTest::companyWindowInsertsThenUpdates()
{
    Database& db = ctx().dm.db();
    for (const char* name : {"甲店", "乙店"}) {
        CompanyWindow w(db, &shell_->mainWindow());
        DialogScript script({[&](QWidget* d) {
            d->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QString::fromUtf8(name));
            d->findChild<QLineEdit*>(QStringLiteral("Contact"))->setText(QStringLiteral("王"));
            clickButton(d, QStringLiteral("确定(&Y)"));
        }});
        QCOMPARE(w.exec(), int(QDialog::Accepted));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM userunit")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT UserunitName FROM userunit")).toString(), QString::fromUtf8(name));
    }
    // The window opens on the stored row.
    CompanyWindow w(db, &shell_->mainWindow());
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->text(), QStringLiteral("乙店"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("Contact"))->text(), QStringLiteral("王"));
}

void ShellTest::notesSearchAndSave()
{
    const QString path = notes::filePath(dir_->path());
    {
        NotesWindow w(dir_->path());
        QVERIFY(w.loaded());
        QCOMPARE(w.windowTitle(), QStringLiteral("便签"));
        w.editor()->setPlainText(QStringLiteral("进货 铅笔\n卖出 铅笔\n铅"));
        QVERIFY(w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(w.editor()->textCursor().selectionStart(), 3);
        QVERIFY(w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(w.editor()->textCursor().selectionStart(), 9);
        messages_->shown.clear();
        QVERIFY(!w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(messages_->lastText(), QStringLiteral("找不到“铅笔”"));
        QVERIFY(!w.findNext(QStringLiteral("鉛筆"))); // exact match only
        w.close();
    }
    QCOMPARE(notes::load(path).value(), QStringLiteral("进货 铅笔\n卖出 铅笔\n铅"));
    QCOMPARE(notes::stamp(QDateTime(QDate(2006, 4, 5), QTime(14, 5))), QStringLiteral("★★★2006年4月5日  时间为：14时5分★★★"));
    {
        NotesWindow w(dir_->path());
        w.editor()->clear();
        w.close();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), 0); // an empty note leaves an empty file
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_shell.moc"
