// The shell as a person uses it: logging in, shift change, guarded
// commands, F2, the rights editor, the company window and the notes.
#include "workbench/app_context.h"
#include "app/app_shell.h"
#include "app/commands.h"
#include "app/company_window.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "shop/notes.h"
#include "app/notes_window.h"
#include "app/password_windows.h"
#include "app/rights_editor_window.h"
#include "shop/user_rights.h"
#include "shop/users.h"
#include "data/data_module.h"
#include "support/dialogs.h"
#include "support/window_names.h"
#include "support/recording_messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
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

// Drives the program's shell through its real windows, the way a person would, and checks the
// results. Each test starts an AppShell on a fresh temporary data folder. Most tests then pass the
// first-show prompts as administrator and create staff logins straight in the database.
// DialogScript steps answer the modal windows in the order they appear, and RecordingMessages
// captures message boxes so their titles and texts can be compared and answers queued. Outcomes
// are read back from the data module's login state, its rights check and plain SQL on the tables
// the windows write.
class ShellTest : public QObject {
    Q_OBJECT
private slots:
    // Gives every test its own folder, message recorder and shell, so no data carries over between
    // tests; start() must succeed before any test body runs.
    void init();
    // Tears down in the reverse order of creation: the shell, which was built on the folder's
    // path, goes before the recorder and the folder.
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
    void answeringScriptFailsInsteadOfHanging();

private:
    // Starts the program on a new data folder, past the company prompt, with
    // the administrator logged in.
    void startAsAdministrator();
    // Writes the staff row, its login and its rights directly, bypassing the windows, and returns
    // the row ID that the rights are keyed on. Each right is a pair of right ID and enabled flag.
    int addStaffWithLogin(const QString& no, const QString& name, const QString& password,
                          const QList<QPair<int, bool>>& rights);
    // Logs in through the login window in the given mode and fails the test unless the window ends
    // as LoggedIn.
    void logInThroughWindow(LoginWindow::Mode mode, const QString& name, const QString& password);
    AppContext& ctx() { return shell_->context(); }

    // Owns the data folder for one test; cleanup destroys it last.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<RecordingMessages> messages_;
    std::unique_ptr<AppShell> shell_;
    // Set by the replaced quitProgram hook, so a test can see that the program would have ended
    // without the process exiting. The hook is only installed by startAsAdministrator.
    bool quit_ = false;
};

void ShellTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    messages_ = std::make_unique<RecordingMessages>();
    // The shell keeps its data under the temporary folder, so each test begins with an empty
    // store.
    shell_ = std::make_unique<AppShell>(dir_->path());
    QVERIFY(shell_->start());
    // Cleared here, but it only changes once startAsAdministrator has installed the hook.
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
    // The first step answers the company prompt with a name. The second ticks the administrator
    // box on the login window and confirms with no password typed.
    DialogScript script({[](QWidget* w) {
                             w->findChild<QLineEdit*>(QStringLiteral("UserUnitName"))->setText(QStringLiteral("小店"));
                             clickButton(w, QStringLiteral("确定(&Y)"));
                         },
                         [](QWidget* w) {
                             w->findChild<QCheckBox*>(QStringLiteral("adminLogin"))->setChecked(true);
                             clickButton(w, QStringLiteral("确定"));
                         }});
    // runFirstShow raises both windows in turn; pending() of 0 proves that both steps were used.
    shell_->mainWindow().runFirstShow();
    QCOMPARE(script.pending(), 0);
    // The hook is replaced only after the first show, so a forced end in any later step sets quit_
    // instead of closing the program.
    ctx().quitProgram = [this] { quit_ = true; };
    // Drops the messages raised during startup, so later checks count only the test's own.
    messages_->shown.clear();
}

int ShellTest::addStaffWithLogin(const QString& no, const QString& name, const QString& password,
                                 const QList<QPair<int, bool>>& rights)
{
    Database& db = ctx().dm.db();
    db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", no}, {"name", name}});
    // Reads the new ID back by 编号, so the number passed in must not already be in zyinfo.
    const int id = db.scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :no"), {{"no", no}}).toInt();
    // Every helper-made login gets category 普通职员; a failure aborts the whole run through qFatal
    // rather than a single test.
    if (!users::assignPassword(db, no, QStringLiteral("普通职员"), password).ok())
        qFatal("assign password");
    QList<userrights::Saved> saved;
    for (const auto& r : rights)
        saved << userrights::Saved{r.first, r.second};
    // Stored against the zyinfo ID, which is the key the rights editor is opened with later.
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
    // exec blocks until the script step has filled the fields and pressed Enter.
    login.exec();
    QCOMPARE(login.ending(), LoginWindow::Ending::LoggedIn);
}

void ShellTest::administratorLogsInWithEmptyPassword()
{
    startAsAdministrator();
    // With the administrator box ticked, the name and the category are both 系统管理员. The company
    // name is the one typed in the first step.
    QCOMPARE(ctx().dm.login().UserName, QStringLiteral("系统管理员"));
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("系统管理员"));
    QCOMPARE(ctx().dm.login().CompanyName, QStringLiteral("小店"));
    QVERIFY(!quit_);
}

void ShellTest::staffLoginLoadsRights()
{
    startAsAdministrator();
    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("pw1"), {{56, true}});
    // ShiftChange mode lists only staff who already have a login, which the count check below
    // relies on.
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
    // With right 56 as the only grant, the sales document check passes and the product data check
    // fails.
    QVERIFY(ctx().dm.CheckRight(QStringLiteral("客户销售单据")));
    QVERIFY(!ctx().dm.CheckRight(QStringLiteral("产品资料")));
}

void ShellTest::thirdFailureEndsTheProgram()
{
    startAsAdministrator();
    // Kept so the test can show that a failed shift change leaves the current login untouched.
    const LoginContext before = ctx().dm.login();
    DialogScript script({[&](QWidget* w) {
        auto* pw = w->findChild<QLineEdit*>(QStringLiteral("password"));
        w->findChild<QComboBox*>(QStringLiteral("userName"))->setEditText(QStringLiteral("系统管理员"));
        // The first two wrong passwords each raise a message but leave the window open. The third
        // one ends the window.
        for (int i = 0; i < 2; ++i) {
            pw->setText(QStringLiteral("wrong"));
            clickButton(w, QStringLiteral("确定"));
            QVERIFY(w->isVisible());
        }
        pw->setText(QStringLiteral("wrong"));
        clickButton(w, QStringLiteral("确定"));
    }});
    // changeShift reports failure and the quit hook fires, so three failures end the program
    // rather than returning to the old user.
    QVERIFY(!changeShift(ctx(), &shell_->mainWindow()));
    QVERIFY(quit_);
    // One error message per attempt, three in all, with identical text.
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
        // The administrator box starts unticked at a shift change.
        QVERIFY(!w->findChild<QCheckBox*>()->isChecked());
        QVERIFY(!clickButton(w, QStringLiteral("退出"))); // hidden at a shift change
        w->close();                                       // the title bar cannot end it either
        QVERIFY(w->isVisible());
        // 返回 is the only way out here; it keeps the user logged in before the window opened, so
        // changeShift still returns true.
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
    // Grants 56 and 50 and stores 48 and 19 as disabled; every other right is absent.
    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("pw1"),
                      {{56, true}, {48, false}, {19, false}, {50, true}});
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("张三"), QStringLiteral("pw1"));
    messages_->shown.clear();
    QWidget* main = &shell_->mainWindow();

    // The one right granted: the command opens the sales document.
    QString opened, title;
    // Fires after runCaption has opened its modal window. It records the window's object name and
    // title, closes it, and also clicks any 取消 button on it.
    QTimer::singleShot(50, [&opened, &title] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            opened = w->objectName();
            title = w->windowTitle();
            w->close();
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("取消"))
                    b->click();
        }
    });
    QVERIFY(runCaption(ctx(), QStringLiteral("客户销售单据"), main));
    QCOMPARE(opened, QStringLiteral("sf_frm"));
    QCOMPARE(title, QStringLiteral("销售单据")); // the command names the mode, nothing else does

    // Caption and right text differ only for 进货汇总, whose refusal names its guard 进货汇总[排行], the
    // same guard listed in the panel table below.
    struct Refused {
        const char* caption;
        const char* right;
    } refused[] = {{"库存管理", "库存管理"}, {"进货明细", "进货明细"}, {"维修单据", "维修单据"},
                   {"保质期", "保质期"}, {"营业汇总", "营业汇总"}, {"进货汇总", "进货汇总[排行]"}};
    // Each refused command returns false and shows exactly one message, titled 权限检查, naming the
    // guard.
    for (const Refused& r : refused) {
        messages_->shown.clear();
        QVERIFY(!runCaption(ctx(), QString::fromUtf8(r.caption), main));
        QCOMPARE(messages_->shown.size(), 1);
        QCOMPARE(messages_->shown[0].title, QStringLiteral("权限检查"));
        QCOMPARE(messages_->shown[0].text, QStringLiteral("您没有权限执行 \"%1\" 功能!").arg(QString::fromUtf8(r.right)));
    }
    // 客户资金管理 runs the first command of that caption, guarded by 50.
    messages_->shown.clear();
    DialogScript fundStatus({[](QWidget* w) { w->close(); }});
    QVERIFY(runCaption(ctx(), QStringLiteral("客户资金管理"), main));
    // seen lists the object names of the windows the script answered, so this proves that exactly
    // one window opened.
    QCOMPARE(fundStatus.seen, QStringList{QStringLiteral("kehu_zijin_frm")});
    QVERIFY(messages_->shown.isEmpty());
    // Captions are matched without regard to case; unknown ones are ignored.
    QCOMPARE(findCommand(QStringLiteral("POS"))->name, QStringLiteral("qit_pos"));
    // An unknown caption returns false without raising a message box of its own.
    QVERIFY(!runCaption(ctx(), QStringLiteral("无此命令"), main));

    // Unguarded commands stay open: the notes window opens and closes.
    DialogScript notes({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("bianqian_frm"));
        w->close();
    }});
    // 便签 has no guard in the table, so it opens even though this user holds no right for it.
    QVERIFY(runCaption(ctx(), QStringLiteral("便签"), main));
    QCOMPARE(notes.pending(), 0);
}

void ShellTest::everyCommandIsOnTheHomePanel()
{
    startAsAdministrator();
    MainWindow& main = shell_->mainWindow();
    // The table written out: name, caption and guard of each command, in the
    // order of the panel, so that a dropped, moved or renamed command shows.
    const QStringList expected = {
        // 基本数据
        "jib_zyzl 职员资料 职员资料",
        "jib_cpzl 产品资料 产品资料",
        "jib_khzl 客户资料 客户资料",
        "jib_gsszxmsz 公司收支项目设置 公司收支项目设置",
        "jib_gsszzhsz 公司收支帐号设置 公司收支帐号设置",
        // 销售管理
        "xiaos_khthdj 客户销售单据 客户销售单据",
        "xiaos_khxslb 客户销售列表 客户销售列表",
        "xiaos_khthlb 客户退货列表 客户退货列表",
        "xiaos_khthjj 客户退货单据 客户退货单据",
        "xiaos_khzjwl 客户资金往来 客户资金往来",
        "xiaos_khzjgl 客户资金管理 客户资金管理",
        "xiaos_khsjxs 实际销售 实际销售",
        "xiaos_wxdj 维修单据 维修单据",
        "xiaos_wxlb 维修列表 维修列表",
        // 采购进货
        "caig_gsjhdj 公司进货单据 公司进货单据",
        "caig_gsjhlb 公司进货列表 公司进货列表",
        "caig_gsthlb 公司退货列表 公司退货列表",
        "caig_gsthdj 公司退货单据 公司退货单据",
        "caig_kcgl 库存管理 库存管理",
        "caig_jhmx 进货明细 进货明细",
        "caig_jhhz 进货汇总 进货汇总[排行]",
        "caig_sjjh 实际进货 实际进货",
        "caig_thhz 退货汇总 退货汇总[排行]",
        "caig_thmx 退货明细 退货明细",
        "caig_bzq 保质期 保质期",
        "caig_kcpd 库存盘点 库存盘点",
        // 统计查询
        "tongj_khsjxs 客户实际销售 客户实际销售",
        "tongj_sjkc 实际库存 实际库存",
        "tongj_cpsjxs 产品实际销售 产品实际销售",
        "tongj_yyhz 营业汇总 营业汇总",
        "tongj_khxsmx 客户销售明细 客户销售明细",
        "tongj_khxshz 客户销售汇总 客户销售汇总[排行]",
        "tongj_zyjbhz 职员经办汇总 职员经办汇总[排行]",
        "tongj_cpxshz 产品销售汇总 产品销售汇总[排行]",
        "tongj_khthhz 客户退货汇总 客户退货汇总[排行]",
        "tongj_khthmx 客户退货明细 客户退货明细",
        // 日常收支
        "ric_gssr 公司收入 公司收入",
        "ric_gsszgl 公司收支管理 公司收支管理",
        "ric_gszhgl 公司帐号管理 公司帐号管理",
        "ric_gszc 公司支出 公司支出",
        "ric_srmx 收入明细 收入明细",
        "ric_zcmx 支出明细 支出明细",
        // 经理查看
        "jingl_sjxstj 实际销售统计 实际销售统计",
        "jingl_zyjbtj 职员经办统计 职员经办统计",
        "jingl_sjjhtj 实际进货统计 实际进货统计",
        "jingl_sxkcyj 上限库存预警 上限库存预警",
        "jingl_mltj 毛利统计 毛利统计",
        "jingl_xxkcyj 下限库存预警 下限库存预警",
        "jingl_cpsjxstj 产品实际销售统计 产品实际销售统计",
        "jingl_gsrcsz 公司日常收支 公司日常收支",
        // 其他
        "qit_pos pos pos销售",
        "qit_huanban 换班",
        "qit_bianqian 便签",
        "qit_shuoming 说明",
        "qit_tuichu 退出",
    };
    const QHash<QString, QString> groupOfPrefix = {
        {"jib", "基本数据"}, {"xiaos", "销售管理"}, {"caig", "采购进货"}, {"tongj", "统计查询"},
        {"ric", "日常收支"}, {"jingl", "经理查看"}, {"qit", "其他"}};
    QStringList table;
    for (const Command& c : commandTable()) {
        // A command with an empty guard, such as qit_huanban, formats as "qit_huanban 换班 ".
        // trimmed() drops that last space so it matches the expected row.
        table << QStringLiteral("%1 %2 %3").arg(c.name, c.caption, c.guard).trimmed();
        // The group comes from the text of the name before the first underscore. For example,
        // caig_kcgl gives caig, which maps to 采购进货. A prefix missing from the hash yields an empty
        // string and fails unless the group is empty too.
        QCOMPARE(c.group, groupOfPrefix.value(c.name.section(QLatin1Char('_'), 0, 0)));
    }
    QCOMPARE(table, expected);
    // Every command needs a tool button whose object name is the command name, whose text is the
    // caption and whose icon is set.
    for (const Command& c : commandTable()) {
        auto* b = main.findChild<QToolButton*>(c.name);
        QVERIFY2(b, qPrintable(c.name));
        QCOMPARE(b->text(), c.caption);
        QVERIFY(!b->icon().isNull());
    }
    // Groups are listed in panel order, the same order as the table above.
    QCOMPARE(commandGroups(), (QStringList{"基本数据", "销售管理", "采购进货", "统计查询", "日常收支", "经理查看", "其他"}));
    // A button runs its command: the administrator passes the guard.
    DialogScript script({[](QWidget* d) { d->close(); }});
    // A button click goes through the same guarded path as runCaption; the administrator passes,
    // and the 毛利统计 window opens.
    main.findChild<QToolButton*>(QStringLiteral("jingl_mltj"))->click();
    QCOMPARE(script.seen, QStringList{QStringLiteral("uqtx_frmQuery_MaoLi")});
}

void ShellTest::f2NeedsAStaffLoginWithThePosRight()
{
    startAsAdministrator();
    MainWindow& main = shell_->mainWindow();
    // The main window is shown and exposed before the shortcut is triggered.
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    auto pressF2 = [&] {
        messages_->shown.clear();
        // Emits the shortcut's activated signal directly instead of sending a key, so no keyboard
        // focus is needed.
        main.findChild<QShortcut*>(QStringLiteral("posShortcut"))->activated();
        return messages_->lastText();
    };
    // The administrator is refused before any rights check, because F2 needs a staff login.
    QCOMPARE(pressF2(), QStringLiteral("只有职员登陆才能进行POS销售。"));

    addStaffWithLogin(QStringLiteral("ZY000001"), QStringLiteral("张三"), QStringLiteral("a"), {{56, true}});
    // 张三 gets only 56 and 李四 gets only 65, so exactly one of them passes the 65-guarded POS check.
    addStaffWithLogin(QStringLiteral("ZY000002"), QStringLiteral("李四"), QStringLiteral("b"), {{65, true}});
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("张三"), QStringLiteral("a"));
    // The refusal names the POS guard, pos销售.
    QCOMPARE(pressF2(), QStringLiteral("您没有权限执行 \"pos销售\" 功能!"));
    logInThroughWindow(LoginWindow::Mode::ShiftChange, QStringLiteral("李四"), QStringLiteral("b"));
    // With the right the POS window opens; closing it asks first.
    DialogScript pos({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("pos_frm"));
        w->close();
    }});
    // The last message is the confirmation asked when the POS window closes, so it was opened and
    // then closed.
    QCOMPARE(pressF2(), QStringLiteral("确认要退出POS销售吗?"));
    QCOMPARE(pos.pending(), 0);
    // A yes answer is queued before the main window closes, so any question box raised on closing
    // gets an answer.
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
        // Seven top-level groups; the test addresses them by index, so reordering groups breaks
        // the checks below.
        QCOMPARE(tree->topLevelItemCount(), 7);
        QTreeWidgetItem* sales = tree->topLevelItem(5);
        QCOMPARE(sales->text(0), QStringLiteral("销售管理"));
        QVERIFY(sales->font(0).bold());
        // Checking a group checks all its children at once.
        sales->setCheckState(0, Qt::Checked); // the whole group
        QTreeWidgetItem* purchase = tree->topLevelItem(4);
        // Checking one child of group 4 leaves its siblings unchecked, and the group shows
        // PartiallyChecked.
        purchase->child(0)->setCheckState(0, Qt::Checked); // one item: mixed group
        QCOMPARE(purchase->checkState(0), Qt::PartiallyChecked);
        editor.show();
        // Confirming saves the tree and accepts the dialog.
        clickButton(&editor, QStringLiteral("确定(&Y)"));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
    }
    auto enabled = [&](int promise) {
        return db.scalar(QStringLiteral("SELECT Enabled FROM UserPromis WHERE UserID = :u AND PromiseID = :p"),
                         {{"u", id}, {"p", promise}})
            .toInt();
    };
    // The save wrote 66 rows for this user, unchecked ones included, since those appear with 0
    // below.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM UserPromis WHERE UserID = :u"), {{"u", id}}).toInt(), 66);
    // An enabled right is stored as -1 and a disabled one as 0.
    for (int item : {49, 50, 56, 58, 65, 66})
        QCOMPARE(enabled(item), -1);
    QCOMPARE(enabled(38), 0);  // mixed group
    QCOMPARE(enabled(39), -1); // its checked item
    QCOMPARE(enabled(40), 0);
    // Right 1 was never touched and is stored disabled.
    QCOMPARE(enabled(1), 0);

    // Closing without saving keeps what was stored.
    RightsEditorWindow again(db, id, QStringLiteral("张三"), &shell_->mainWindow());
    // Reopening rebuilds the check states from the stored rows, with a mixed group again
    // PartiallyChecked.
    QCOMPARE(again.tree()->topLevelItem(5)->checkState(0), Qt::Checked);
    QCOMPARE(again.tree()->topLevelItem(4)->checkState(0), Qt::PartiallyChecked);
    again.tree()->topLevelItem(5)->setCheckState(0, Qt::Unchecked);
    again.show();
    // 关闭 discards the unchecking done above, so right 56 stays enabled in the table.
    clickButton(&again, QStringLiteral("关闭(&C)"));
    QCOMPARE(enabled(56), -1);
}

void ShellTest::staffPasswordsThroughTheWindows()
{
    startAsAdministrator();
    Database& db = ctx().dm.db();
    // Two staff rows with no login yet, so both appear in the assignment grid.
    db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000001', '张三'), ('ZY000002', '李四')"));
    {
        AssignPasswordWindow w(ctx(), &shell_->mainWindow());
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("staffGrid"));
        QCOMPARE(grid->rowCount(), 2);
        // Row 1 is 李四, as the login with li4 below shows.
        grid->selectRow(1);
        w.findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText(QStringLiteral("管理人员"));
        w.findChild<QLineEdit*>(QStringLiteral("password"))->setText(QStringLiteral("li4"));
        w.show();
        clickButton(&w, QStringLiteral("确定"));
        QCOMPARE(messages_->lastText(), QStringLiteral("本次分配密码成功"));
    }
    // The login is by name, and it carries the chosen category 管理人员.
    QVERIFY(users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("li4")).ok());
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("管理人员"));
    {
        StaffPasswordWindow w(ctx(), &shell_->mainWindow());
        auto* grid = w.findChild<QTableWidget*>(QStringLiteral("staffGrid"));
        // The password-change grid lists only staff who have a login, here 李四 alone.
        QCOMPARE(grid->rowCount(), 1); // only staff with a login
        QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("category"))->currentText(), QStringLiteral("管理人员"));
        // The old password field starts empty; the change below succeeds without anything typed
        // there.
        QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("oldPassword"))->text(), QString());
        w.findChild<QComboBox*>(QStringLiteral("category"))->setCurrentText(QStringLiteral("普通职员"));
        w.findChild<QLineEdit*>(QStringLiteral("newPassword"))->setText(QStringLiteral("new"));
        w.show();
        clickButton(&w, QStringLiteral("确定"));
        QCOMPARE(messages_->lastText(), QStringLiteral("本次修改密码成功"));
    }
    // The old password no longer works, and the category change took effect with the new one.
    QVERIFY(!users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("li4")).ok());
    QVERIFY(users::logIn(ctx().dm, QStringLiteral("李四"), QStringLiteral("new")).ok());
    QCOMPARE(ctx().dm.login().UserCategory, QStringLiteral("普通职员"));
    {
        // Changes the password of whoever is logged in, which is 李四 after the login above.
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
    // Runs without startAsAdministrator, so the window works on the data set up by init alone.
    Database& db = ctx().dm.db();
    // The same window runs twice. The first pass inserts the company row; the second updates it,
    // so the count stays at 1 and the name is the latest typed.
    for (const char* name : {"甲店", "乙店"}) {
        CompanyWindow w(db, &shell_->mainWindow());
        DialogScript script({[&](QWidget* d) {
            // What is typed first goes into the name.
            QVERIFY(d->focusWidget());
            // The name field has focus when the window opens.
            QCOMPARE(d->focusWidget()->objectName(), QStringLiteral("UserUnitName"));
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
        // "进货 铅笔" takes five characters plus a newline, so the second line starts at 6 and its 铅笔
        // at 9. The first 铅笔 starts at 3, after "进货 ".
        w.editor()->setPlainText(QStringLiteral("进货 铅笔\n卖出 铅笔\n铅"));
        QVERIFY(w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(w.editor()->textCursor().selectionStart(), 3);
        QVERIFY(w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(w.editor()->textCursor().selectionStart(), 9);
        messages_->shown.clear();
        // A third search past the last match fails with a not-found message instead of wrapping to
        // the top; the trailing lone 铅 does not match.
        QVERIFY(!w.findNext(QStringLiteral("铅笔")));
        QCOMPARE(messages_->lastText(), QStringLiteral("找不到“铅笔”"));
        QVERIFY(!w.findNext(QStringLiteral("鉛筆"))); // exact match only
        // Closing the window writes the text to the notes file, which the load below reads back.
        w.close();
    }
    QCOMPARE(notes::load(path).value(), QStringLiteral("进货 铅笔\n卖出 铅笔\n铅"));
    // Month, day, hour and minute are written without leading zeros, between two runs of three
    // stars.
    QCOMPARE(notes::stamp(QDateTime(QDate(2006, 4, 5), QTime(14, 5))), QStringLiteral("★★★2006年4月5日  时间为：14时5分★★★"));
    {
        NotesWindow w(dir_->path());
        // Clearing and closing still saves, leaving a file of zero bytes rather than deleting it.
        w.editor()->clear();
        w.close();
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.size(), 0); // an empty note leaves an empty file
}

void ShellTest::answeringScriptFailsInsteadOfHanging()
{
    QDialog d;
    d.setObjectName(QStringLiteral("probe_frm"));
    d.setWindowTitle(QStringLiteral("确认"));
    auto* ok = new QPushButton(QStringLiteral("确定"), &d);
    connect(ok, &QPushButton::clicked, &d, &QDialog::accept);
    {
        // A renamed button: the window is closed at the deadline and named.
        DialogScript script({[](QWidget* w) { clickButton(w, QStringLiteral("保存")); }}, 300);
        script.failOnDeadline = false;
        // The step finds no 保存 button, so the window stays open until the deadline closes it, and
        // exec returns Rejected.
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(script.seen, QStringList{QStringLiteral("probe_frm")});
        // The overdue text names the window's title, its object name, the deadline and the button
        // the step looked for.
        QCOMPARE(script.overdue, QStringList{QStringLiteral("modal window \"确认\" (probe_frm) still open after 300 ms; "
                                                            "no button \"保存\" to click")});
    }
    {
        // A window no step answers.
        DialogScript script({}, 300);
        script.failOnDeadline = false;
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QCOMPARE(script.overdue, QStringList{QStringLiteral("modal window \"确认\" (probe_frm) still open after 300 ms; "
                                                            "no step answered it")});
    }
    // The right button answers long before the deadline.
    DialogScript script({[](QWidget* w) { QVERIFY(clickButton(w, QStringLiteral("确定"))); }});
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QVERIFY(script.overdue.isEmpty());
}

int main(int argc, char** argv)
{
    // Set before QApplication is built, so windows are created on the offscreen platform and need
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShellTest tc;
    // The test object and the command-line arguments are handed to windownames::exec, and its
    // return value becomes the process exit code.
    return windownames::exec(&tc, argc, argv);
}
#include "test_shell.moc"
