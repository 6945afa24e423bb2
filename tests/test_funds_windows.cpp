// The funds windows as a person uses them: items and accounts with their
// choosers, the booking and transfer dialogs, balances, totals per item and
// the details with delete and print.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "data/data_module.h"
#include "data/text_ops.h"
#include "funds/balance_windows.h"
#include "funds/booking_dialogs.h"
#include "funds/funds.h"
#include "funds/item_windows.h"
#include "kit/grid.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

using namespace funds;

namespace {

const QDate Today(2024, 3, 5);
const QString Admin = QStringLiteral("系统管理员");
const QString StaffNo = QStringLiteral("ZY000001");
const QString StaffName = QStringLiteral("张三");

// Collects the caption of the first top-level node and then the captions of its direct children,
// in child order. Deeper levels and any other top-level nodes are left out, and a tree without
// nodes gives an empty list. The tree checks therefore read as the root caption followed by one
// entry per category node.
QStringList treeTexts(QTreeWidget& tree)
{
    QStringList out;
    QTreeWidgetItem* root = tree.topLevelItem(0);
    if (!root)
        return out;
    out << root->text(0);
    for (int i = 0; i < root->childCount(); ++i)
        out << root->child(i)->text(0);
    return out;
}

// Reads one field, as text, from every row the model holds at the moment. A filtered model
// therefore yields only the rows that pass the filter, in model order.
QStringList column(kit::ListModel& m, const QString& field)
{
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.value(r, field).toString();
    return out;
}

// A step that fails half-way must not leave its modal window open.
DialogScript::Step closing(DialogScript::Step step)
{
    // The step is moved into the lambda, so each script step owns its own copy. A failing QVERIFY
    // or QCOMPARE returns only from the inner step, so the close below still runs and the modal
    // call in the test body can come back. The QPointer turns null if the step deleted the window,
    // so a window the step already closed or destroyed is not touched again.
    return [step = std::move(step)](QWidget* w) {
        QPointer<QWidget> window(w);
        step(w);
        if (window && window->isVisible())
            window->close();
    };
}

// Chinese text typed as one key press, as an input method delivers it.
void typeText(QWidget* w, const QString& text)
{
    // The key code is 0 and the whole string is the event text, so the widget gets the text in a
    // single event. QTest::keyClicks would instead send one key event per character.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Returns the first row whose field text equals the value exactly, or -1 when no row matches.
int rowOf(kit::ListModel& m, const QString& field, const QString& value)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, field).toString() == value)
            return r;
    return -1;
}

} // namespace

// Every slot runs against a fresh temporary database that init builds and cleanup tears down.
// commandsOpenTheWindows runs once for each row that commandsOpenTheWindows_data adds.
class FundsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void itemWindowAddsEditsAndDeletes();
    void accountWindowAddsEditsAndDeletes();
    void choosersListTheDirectionAndCheckRights();
    void bookingDialogSavesAnExpense();
    void amountFieldTakesOnlyAnAmount();
    void transferFromTheBalancesWindow();
    void detailsDeleteATransferAndBalancesFollow();
    void detailsAddChecksRightAndReloads();
    void clerkMayListButNotDeleteOrPrint();
    void printingSaysWhatWasListed();
    void fundsByItemTreeQueryAndColours();
    void commandsOpenTheWindows_data();
    void commandsOpenTheWindows();

private:
    // Replaces the login and all granted rights; see the definition below.
    void login(const QString& category, const QStringList& rights = {});
    // Counts the rows of gongshizijin and returns the count as text, so it compares directly with
    // literals such as "0" and "1".
    QString bookingCount() { return QString::number(testdb::count(*db_, QStringLiteral("gongshizijin"))); }
    AppContext& ctx() { return *ctx_; }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
    // Numbers of the accounts, items and transfer item that init creates and the tests select rows
    // by.
    QString cash_, bank_, rent_, office_, transferItem_;
};

// Builds the same fixture for every slot. After it there are three item rows (transfer item, rent,
// office), two accounts (cash, bank) and one staff member. That is why a new item later expects
// the number SZ000004.
void FundsWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // The clock is pinned to 2024-03-05, so every date-based value in the tests is fixed, such as
    // the booking number sz240305000001.
    dm_->setClock([] { return Today; });
    login(Admin);
    // Set before the context is built. The booking dialog later shows 小店 as the company.
    dm_->login().CompanyName = QStringLiteral("小店");
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // With this staff row, StaffNo resolves to StaffName in the lists, as the 经办职员 check in
    // detailsAddChecksRightAndReloads shows.
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", StaffNo}, {"name", StaffName}});
    // The transfer item is inserted straight into the table, without a category, unlike the two
    // items added through funds::addItem.
    transferItem_ = dm_->NewBillNo(QStringLiteral("bianhao"), QStringLiteral("item"), QStringLiteral("SZ"));
    db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES (:no, :name)"),
              {{"no", transferItem_}, {"name", TransferItemName}});
    rent_ = *funds::addItem(*dm_, {{}, QStringLiteral("房租收入"), QStringLiteral("fzsr"), IncomeKind});
    office_ = *funds::addItem(*dm_, {{}, QStringLiteral("办公费"), QStringLiteral("bgf"), ExpenseKind});
    cash_ = *funds::addAccount(*dm_, QStringLiteral("现金"));
    bank_ = *funds::addAccount(*dm_, QStringLiteral("银行"));
    // The staff list as picker: hands 张三 to the open document.
    documents::setStaffListOpener([](AppContext&, QWidget*, const documents::PickerLook&) {
        // Any findStaff call in a dialog therefore fills in 张三 without showing a list.
        documents::handStaff({StaffNo, StaffName});
    });
}

// Objects are released in reverse order of dependence: the context before the data module, the
// data module before the database, and the database before the directory that holds its file.
void FundsWindowsTest::cleanup()
{
    // Clearing the opener keeps a later test from inheriting this fixture's picker.
    documents::setStaffListOpener({});
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

// The administrator gets no staff number. Any other category is logged in as 张三 with StaffNo.
// Rights are cleared on every call, so a second login replaces the earlier rights instead of
// adding to them.
void FundsWindowsTest::login(const QString& category, const QStringList& rights)
{
    LoginContext& l = dm_->login();
    l.UserCategory = category;
    l.UserName = category == Admin ? Admin : StaffName;
    l.UserNo = category == Admin ? QString() : StaffNo;
    dm_->rights().clear();
    for (const QString& r : rights)
        dm_->rights().add(r, true);
}

void FundsWindowsTest::itemWindowAddsEditsAndDeletes()
{
    ItemListWindow w(ctx());
    QCOMPARE(w.windowTitle(), QStringLiteral("本公司收支项目设置"));
    // Only two category nodes appear under the root, one for expense and one for income. The
    // transfer item has no category and so has no node of its own.
    QCOMPARE(treeTexts(w.tree()), (QStringList{QStringLiteral("全部收支项目"), ExpenseKind, IncomeKind}));
    // All three items are counted, the transfer item included, and the footer in column 1 reports
    // the same count.
    QCOMPARE(w.model().rowCount(), 3);
    QCOMPARE(w.model().footerText(1), QStringLiteral("行数:3"));
    // Selecting the expense node narrows the list to expense items only, so only 办公费 remains.
    w.selectCategory(ExpenseKind);
    QCOMPARE(column(w.model(), QStringLiteral("收支项目名称")), QStringList{QStringLiteral("办公费")});

    // New: the name proposes the pinyin; a category typed by hand becomes a node.
    DialogScript add({closing([&](QWidget* d) {
        auto* dialog = qobject_cast<ItemDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增收入支出项目"));
        // Three items already exist, and the proposed number is SZ000004.
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("number"))->text(), QStringLiteral("SZ000004"));
        // Typing 工资 as a single text event is enough for the dialog to propose the pinyin gz.
        typeText(dialog->nameEdit(), QStringLiteral("工资"));
        QCOMPARE(dialog->pinyinEdit()->text(), QStringLiteral("gz"));
        dialog->categoryBox()->setEditText(QStringLiteral("其他"));
        QVERIFY(clickButton(dialog, QStringLiteral("保存")));
    })});
    w.addItem();
    // A pending count of 0 shows that the dialog opened and the step consumed it.
    QCOMPARE(add.pending(), 0);
    QCOMPARE(messages_->lastText(), AddedMessage);
    QVERIFY(treeTexts(w.tree()).contains(QStringLiteral("其他")));
    QCOMPARE(w.model().rowCount(), 4);

    // Edit without renaming: accepted.
    const int row = rowOf(w.model(), QStringLiteral("编号"), rent_);
    // The edit acts on the selected row, so the rent item is selected first.
    w.grid().selectRow(row);
    DialogScript edit({closing([&](QWidget* d) {
        auto* dialog = qobject_cast<ItemDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->nameEdit()->text(), QStringLiteral("房租收入"));
        dialog->pinyinEdit()->setText(QStringLiteral("FZ"));
        QVERIFY(clickButton(dialog, QStringLiteral("保存")));
    })});
    w.editItem();
    QCOMPARE(messages_->lastText(), EditedMessage);
    // The database is read directly to confirm that the new pinyin FZ was saved.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT py FROM item WHERE bianhao = :no"), {{"no", rent_}}).toString(),
             QStringLiteral("FZ"));

    // The transfer item cannot be deleted; an unused item can, after OK.
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), transferItem_));
    // Refused with its own message, with no confirmation asked.
    w.deleteItem();
    QCOMPARE(messages_->lastText(), TransferItemUndeletable);
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), office_));
    // A queued false declines the next confirmation question, so the office item survives and the
    // list still has four rows.
    messages_->answers << false;
    w.deleteItem();
    // The question names the field caption, and its text shows the item number and name on two
    // lines.
    QCOMPARE(messages_->shown.last().title, QStringLiteral("询问：要删除此\"收支项目名称\"吗？"));
    QCOMPARE(messages_->shown.last().text, office_ + QStringLiteral("\n办公费"));
    QCOMPARE(w.model().rowCount(), 4);
    // The row is selected again before the second attempt, which has no false answer queued and
    // ends with the deleted message.
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), office_));
    w.deleteItem();
    QCOMPARE(messages_->lastText(), DeletedMessage);
    QCOMPARE(w.model().rowCount(), 3);
}

void FundsWindowsTest::accountWindowAddsEditsAndDeletes()
{
    // One income booking on cash makes cash an account in use, so deleting it is refused below.
    funds::book(*dm_, {Direction::Income, Today, cash_, rent_, StaffNo, QStringLiteral("5"), {}});
    AccountListWindow w(ctx());
    QCOMPARE(w.windowTitle(), QStringLiteral("本公司收支帐号管理"));
    // The list shows only the two accounts from init.
    QCOMPARE(w.model().rowCount(), 2);
    DialogScript add({closing([&](QWidget* d) {
        auto* dialog = qobject_cast<AccountDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("新增本公司收入支出帐号"));
        // A name of another account, in any letter case, is refused; the dialog stays.
        dialog->nameEdit()->setText(QStringLiteral(" 现金 "));
        QVERIFY(clickButton(dialog, QStringLiteral("保存")));
        QCOMPARE(messages_->lastText(), DuplicateAccount);
        // The dialog stays open after the refusal, so the same dialog can be saved with a new
        // name.
        QVERIFY(dialog->isVisible());
        dialog->nameEdit()->setText(QStringLiteral("支付宝"));
        QVERIFY(clickButton(dialog, QStringLiteral("保存")));
    })});
    w.addAccount();
    QCOMPARE(messages_->lastText(), AddedMessage);
    // The new account makes three rows.
    QCOMPARE(w.model().rowCount(), 3);

    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), cash_));
    w.deleteAccount();
    // The booking made above is what blocks this deletion.
    QCOMPARE(messages_->lastText(), AccountHasBookings);
    DialogScript edit({closing([&](QWidget* d) {
        auto* dialog = qobject_cast<AccountDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("修改本公司收入支出帐号"));
        // Saving cash under its own name is accepted and is not treated as a duplicate.
        QVERIFY(clickButton(dialog, QStringLiteral("保存"))); // unchanged name
    })});
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), cash_));
    w.editAccount();
    QCOMPARE(messages_->lastText(), EditedMessage);
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("编号"), bank_));
    // Bank has no bookings, so deletion goes through and leaves two accounts.
    w.deleteAccount();
    QCOMPARE(messages_->lastText(), DeletedMessage);
    QCOMPARE(column(w.model(), QStringLiteral("收支帐号名称")).size(), 2);
}

void FundsWindowsTest::choosersListTheDirectionAndCheckRights()
{
    // Someone who may book expenses but not set items up.
    login(QStringLiteral("管理人员"), {QStringLiteral("公司支出")});
    // Opens the window as a chooser limited to the expense direction. The tree is hidden, and only
    // expense items are listed.
    ItemListWindow items(ctx(), {true, ExpenseKind});
    QCOMPARE(items.windowTitle(), QStringLiteral("选择收入支出项目"));
    QCOMPARE(items.statusText(), ChooserStatus);
    QVERIFY(items.tree().isHidden());
    QCOMPARE(column(items.model(), QStringLiteral("收支项目名称")), QStringList{QStringLiteral("办公费")});
    // Each action is called through a member pointer. Messages are cleared before each call, so
    // lastText comes from that action alone, and each must give the refusal for ItemRight.
    for (auto action : {&ItemListWindow::addItem, &ItemListWindow::editItem, &ItemListWindow::deleteItem}) {
        messages_->shown.clear();
        (items.*action)();
        QCOMPARE(messages_->lastText(), permissions::refusalText(ItemRight));
    }
    AccountListWindow accounts(ctx(), {true, std::nullopt});
    QCOMPARE(accounts.windowTitle(), QStringLiteral("选择收入支出帐号"));
    for (auto action : {&AccountListWindow::addAccount, &AccountListWindow::editAccount, &AccountListWindow::deleteAccount}) {
        messages_->shown.clear();
        (accounts.*action)();
        QCOMPARE(messages_->lastText(), permissions::refusalText(AccountRight));
    }
    // Both tables keep their row counts, so none of the refused actions wrote anything.
    QCOMPARE(testdb::count(*db_, QStringLiteral("item")), 3);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhanghao")), 2);

    // With the right, the new item of an expense chooser is an expense item.
    login(QStringLiteral("管理人员"), {QStringLiteral("公司支出"), ItemRight});
    DialogScript add({closing([&](QWidget* d) {
        auto* dialog = qobject_cast<ItemDialog*>(d);
        QVERIFY(dialog);
        // In an expense chooser the category is preset to expense and locked.
        QCOMPARE(dialog->categoryBox()->currentText(), ExpenseKind);
        QVERIFY(!dialog->categoryBox()->isEnabled());
        dialog->nameEdit()->setText(QStringLiteral("水电费"));
        dialog->pinyinEdit()->setText(QStringLiteral("sdf"));
        QVERIFY(clickButton(dialog, QStringLiteral("保存")));
    })});
    items.addItem();
    // The new item joins the expense list, so 水电费 and 办公费 give two rows.
    QCOMPARE(column(items.model(), QStringLiteral("收支项目名称")).size(), 2);
    // A double click hands the row back and closes the chooser.
    items.show();
    const int row = rowOf(items.model(), QStringLiteral("收支项目名称"), QStringLiteral("水电费"));
    // Emitting rowActivated directly stands for the double click.
    emit items.grid().rowActivated(row);
    QVERIFY(items.chosen().has_value());
    QCOMPARE(items.chosen()->name, QStringLiteral("水电费"));
    QCOMPARE(items.result(), int(QDialog::Accepted));
}

void FundsWindowsTest::bookingDialogSavesAnExpense()
{
    BookingDialog d(ctx(), Direction::Expense);
    // The caption appears both as the window title and in the title panel.
    QCOMPARE(d.windowTitle(), ExpenseCaption);
    QCOMPARE(d.findChild<QLabel*>(QStringLiteral("titlePanel"))->text(), ExpenseCaption);
    QStringList labels;
    for (QLabel* l : d.findChildren<QLabel*>())
        labels << l->text();
    // The labels name the expense account and expense item, and no income label appears.
    QVERIFY(labels.contains(QStringLiteral("公司支出帐号：")));
    QVERIFY(labels.contains(QStringLiteral("支出项目")));
    QVERIFY(!labels.contains(QStringLiteral("收入项目")));
    // The number carries the date of the pinned clock, 240305.
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("number"))->text(), QStringLiteral("sz240305000001"));
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("company"))->text(), QStringLiteral("小店"));
    // The administrator handles nothing himself: a member must be chosen.
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("staff"))->text(), QString());

    auto* amount = d.findChild<QLineEdit*>(QStringLiteral("amount"));
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("150.5"));
    // Return after 150.5 fills the words field. Money counts 10000 units per yuan, so 150.5 yuan
    // is fromUnits(1505000).
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("words"))->text(),
             *textops::amountInWords(Money::fromUnits(1505000)));
    d.findChild<QPlainTextEdit*>(QStringLiteral("summary"))->setPlainText(QStringLiteral(" 打印纸 "));

    // Checks run in a fixed order, account then staff then item, and each confirm stops at the
    // first missing field. No row is written while any field is missing.
    QVERIFY(!d.confirm());
    QCOMPARE(messages_->lastText(), ChooseAccount);
    d.setAccount(cash_, QStringLiteral("现金"));
    QVERIFY(!d.confirm());
    QCOMPARE(messages_->lastText(), ChooseStaff);
    // Through the opener set in init, this fills in 张三.
    d.findStaff(); // the staff list hands 张三 over
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("staff"))->text(), StaffName);
    QVERIFY(!d.confirm());
    QCOMPARE(messages_->lastText(), ChooseItem);
    QCOMPARE(bookingCount(), QStringLiteral("0"));

    // The item chooser offers expense items only; choosing closes it.
    DialogScript choose({closing([&](QWidget* w) {
        auto* list = qobject_cast<ItemListWindow*>(w);
        QVERIFY(list);
        QCOMPARE(column(list->model(), QStringLiteral("收支项目名称")), QStringList{QStringLiteral("办公费")});
        // Choosing row 0 closes the chooser and fills the item field in the booking dialog.
        list->chooseRow(0);
    })});
    d.findItem();
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("item"))->text(), QStringLiteral("办公费"));

    QSignalSpy saved(&d, &BookingDialog::saved);
    // Emits saved once and shows the saved message.
    QVERIFY(d.confirm());
    QCOMPARE(messages_->lastText(), SavedMessage);
    QCOMPARE(saved.size(), 1);
    QSqlQuery q = db_->query(QStringLiteral("SELECT bianhao, jine, leibie, zhaiyao, jingbanrenbianhao, itemnamebianhao, "
                                            "zhanghaobianhao FROM gongshizijin"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("sz240305000001"));
    // An expense is stored as a negative amount: 150.5 yuan becomes -1505000 units.
    QCOMPARE(Money::fromVariant(q.value(1)), -Money::fromUnits(1505000));
    QCOMPARE(q.value(2).toString(), ExpenseKind);
    // The summary was typed with spaces around it and is stored trimmed.
    QCOMPARE(q.value(3).toString(), QStringLiteral("打印纸"));
    QCOMPARE(q.value(4).toString(), StaffNo);
    QCOMPARE(q.value(5).toString(), office_);
    QCOMPARE(q.value(6).toString(), cash_);
    QVERIFY(!q.next());
}

void FundsWindowsTest::amountFieldTakesOnlyAnAmount()
{
    // A staff login makes the dialog preset the handling member, as checked on the next line.
    login(QStringLiteral("管理人员"));
    TransferDialog d(ctx());
    QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("staff"))->text(), StaffName); // preset for staff logins
    auto* amount = d.findChild<QLineEdit*>(QStringLiteral("amount"));
    amount->clear();
    // Each key is checked on its own. The '-', 'a', the second '.' and 'x' are refused, and the
    // '3' is refused as a third decimal, which leaves 50.12.
    QTest::keyClicks(amount, QStringLiteral("-5a0.1.2x3"));
    QCOMPARE(amount->text(), QStringLiteral("50.12"));
    // Pasted text goes through the same check.
    amount->clear();
    // The whole pasted string is refused, not just its minus sign, so the field stays empty
    // instead of showing 500.
    amount->insert(QStringLiteral("-500"));
    QCOMPARE(amount->text(), QString());
    d.setAccount(TransferDialog::Side::Paying, cash_, QStringLiteral("现金"));
    d.setAccount(TransferDialog::Side::Receiving, bank_, QStringLiteral("银行"));
    // The empty amount fails with BadAmount. The amount 0 then passes that check but fails as not
    // positive.
    QVERIFY(!d.confirm());
    QCOMPARE(messages_->lastText(), BadAmount);
    amount->setText(QStringLiteral("0"));
    QVERIFY(!d.confirm());
    QCOMPARE(messages_->lastText(), AmountNotPositive);
    QCOMPARE(bookingCount(), QStringLiteral("0"));
}

void FundsWindowsTest::transferFromTheBalancesWindow()
{
    funds::book(*dm_, {Direction::Income, Today, cash_, rent_, StaffNo, QStringLiteral("800"), {}});
    BalancesWindow w(ctx());
    QCOMPARE(w.windowTitle(), QStringLiteral("本公司帐号管理"));
    QCOMPARE(w.title(), QStringLiteral("本公司帐号状况"));
    // After the income booking only cash is listed.
    QCOMPARE(w.model().rowCount(), 1);
    DialogScript script({closing([&](QWidget* win) {
        auto* t = qobject_cast<TransferDialog*>(win);
        QVERIFY(t);
        QCOMPARE(t->windowTitle(), TransferItemName);
        // For transfers the paying account is checked first, then the receiving account.
        QVERIFY(!t->confirm());
        QCOMPARE(messages_->lastText(), ChooseFromAccount);
        t->setAccount(TransferDialog::Side::Paying, cash_, QStringLiteral("现金"));
        t->findStaff();
        QVERIFY(!t->confirm());
        QCOMPARE(messages_->lastText(), ChooseToAccount);
        t->setAccount(TransferDialog::Side::Receiving, bank_, QStringLiteral("银行"));
        t->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("500"));
        QVERIFY(t->confirm());
    })});
    w.openTransfer();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(messages_->lastText(), SavedMessage);
    // Reloaded: both accounts, the total unchanged.
    QCOMPARE(w.model().rowCount(), 2);
    QCOMPARE(Money::fromVariant(w.model().value(rowOf(w.model(), QStringLiteral("bianhao"), cash_), QStringLiteral("剩余金额"))),
             Money::fromYuan(300));
    QCOMPARE(w.model().footerText(1), QStringLiteral("合计:￥800.00"));
}

void FundsWindowsTest::detailsDeleteATransferAndBalancesFollow()
{
    funds::book(*dm_, {Direction::Income, Today, cash_, rent_, StaffNo, QStringLiteral("800"), {}});
    // Returns the transfer's number, which both of its rows share in the 收支编号 column.
    const QString moved = *funds::transfer(*dm_, {Today, cash_, bank_, StaffNo, QStringLiteral("500"), {}});
    BalancesWindow balances(ctx());
    QCOMPARE(balances.model().rowCount(), 2);
    // The bank's details: only its row of the transfer; deleting it deletes both.
    DialogScript script({closing([&](QWidget* win) {
        auto* d = qobject_cast<DetailsWindow*>(win);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), DetailsCaption);
        // A details window opened from the balances has no add button.
        QVERIFY(d->addButton()->isHidden());
        QCOMPARE(column(d->model(), QStringLiteral("收支编号")), QStringList{moved});
        // The bank's row of the transfer names the paying account in its summary.
        QCOMPARE(column(d->model(), QStringLiteral("摘要")), QStringList{QStringLiteral("付款帐号：现金")});
        // The first delete is declined and keeps the row. The second deletes it, and the third
        // finds nothing left.
        messages_->answers << false;
        d->deleteBooking();
        QCOMPARE(messages_->shown.last().title, QStringLiteral("询问：要删除此条收支明细吗？"));
        QCOMPARE(messages_->shown.last().text, QStringLiteral("真的要删除这条条收支明细吗？"));
        QCOMPARE(d->model().rowCount(), 1);
        d->deleteBooking();
        QCOMPARE(messages_->lastText(), QStringLiteral("删除成功！"));
        QCOMPARE(d->model().rowCount(), 0);
        d->deleteBooking();
        QCOMPARE(messages_->lastText(), QStringLiteral("没有记录可供删除！"));
        d->close();
    })});
    balances.openDetails(rowOf(balances.model(), QStringLiteral("bianhao"), bank_));
    QCOMPARE(script.pending(), 0);
    // Only the income booking is left, so deleting the bank row also removed the cash row of the
    // transfer.
    QCOMPARE(bookingCount(), QStringLiteral("1"));
    // Balances reload when the details close: cash is back to 800 and bank is no longer listed.
    QCOMPARE(balances.model().rowCount(), 1);
    QCOMPARE(balances.model().footerText(1), QStringLiteral("合计:￥800.00"));
}

void FundsWindowsTest::detailsAddChecksRightAndReloads()
{
    // The 收入明细 right is enough to open the list, but adding needs the right named IncomeCaption.
    login(QStringLiteral("管理人员"), {QStringLiteral("收入明细")});
    DetailsWindow w(ctx(), DetailsMode::Income);
    QCOMPARE(w.windowTitle(), IncomeDetailsCaption);
    QCOMPARE(w.addButton()->text(), QStringLiteral("新增收入"));
    QVERIFY(!w.addButton()->isHidden());
    w.addBooking();
    QCOMPARE(messages_->lastText(), permissions::refusalText(IncomeCaption));

    // The new login replaces the rights and adds IncomeCaption, so the booking dialog opens.
    login(QStringLiteral("管理人员"), {QStringLiteral("收入明细"), IncomeCaption});
    DialogScript script({closing([&](QWidget* win) {
        auto* d = qobject_cast<BookingDialog*>(win);
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), IncomeCaption);
        d->setAccount(cash_, QStringLiteral("现金"));
        d->setItem(rent_, QStringLiteral("房租收入"));
        d->findChild<QLineEdit*>(QStringLiteral("amount"))->setText(QStringLiteral("12.34"));
        // No staff is set, because the staff login presets it, and the list shows StaffName as
        // handling member.
        QVERIFY(d->confirm());
    })});
    w.addBooking();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(w.model().rowCount(), 1);
    QCOMPARE(w.model().value(0, QStringLiteral("经办职员")).toString(), StaffName);
    // The total sits in the footer of column 3.
    QCOMPARE(w.model().footerText(3), QStringLiteral("合计:￥12.34"));

    DetailsWindow expenses(ctx(), DetailsMode::Expense);
    QCOMPARE(expenses.windowTitle(), ExpenseDetailsCaption);
    QCOMPARE(expenses.addButton()->text(), QStringLiteral("新增支出"));
}

void FundsWindowsTest::clerkMayListButNotDeleteOrPrint()
{
    funds::book(*dm_, {Direction::Expense, Today, cash_, office_, StaffNo, QStringLiteral("3"), {}});
    // This clerk has no rights at all, yet may still open and read the expense details.
    login(QStringLiteral("普通职员"));
    DetailsWindow w(ctx(), DetailsMode::Expense);
    QCOMPARE(w.model().rowCount(), 1);
    w.deleteBooking();
    QCOMPARE(messages_->lastText(), NoRightMessage);
    w.print();
    QCOMPARE(messages_->lastText(), NoRightMessage);
    // The expense booking is still there after the refused delete.
    QCOMPARE(bookingCount(), QStringLiteral("1"));
    // Expense rows: the amount without sign, in red, on sky blue.
    const QModelIndex amount = w.grid().model()->index(0, 3);
    // Although it is stored as -3, the grid shows the amount unsigned.
    QCOMPARE(amount.data().toString(), QStringLiteral("￥3.00"));
    QVERIFY(w.model().data(w.model().index(0, 3), kit::ListModel::RedRole).toBool());
}

void FundsWindowsTest::printingSaysWhatWasListed()
{
    DetailsWindow w(ctx(), DetailsMode::Expense);
    // The report name depends on the mode. Text 0 is the company name, and text 1, object Memo14,
    // reads kit::AllDataText until a range is queried.
    kit::Report r = w.report();
    QCOMPARE(r.name, QStringLiteral("gongshi_sz_z_m"));
    QCOMPARE(r.title, ExpenseDetailsCaption);
    QCOMPARE(r.texts.size(), 3);
    QCOMPARE(r.texts[0].text, QStringLiteral("小店"));
    QCOMPARE(r.texts[1].object, QStringLiteral("Memo14"));
    QCOMPARE(r.texts[1].text, kit::AllDataText);
    w.setDates(QDate(2024, 3, 1), Today);
    // After queryRange with dates set, text 1 shows that period instead.
    w.queryRange();
    QCOMPARE(w.report().texts[1].text, kit::periodText(QDate(2024, 3, 1), Today));

    DetailsWindow income(ctx(), DetailsMode::Income);
    QCOMPARE(income.report().name, QStringLiteral("gongshi_sz_s_m"));
    // Account mode opens for one account number, uses the expense report name, and adds Memo13
    // with the details caption as its last text.
    DetailsWindow account(ctx(), DetailsMode::Account, cash_);
    const kit::Report a = account.report();
    QCOMPARE(a.name, QStringLiteral("gongshi_sz_z_m"));
    QCOMPARE(a.texts.last().object, QStringLiteral("Memo13"));
    QCOMPARE(a.texts.last().text, DetailsCaption);
}

void FundsWindowsTest::fundsByItemTreeQueryAndColours()
{
    funds::book(*dm_, {Direction::Income, QDate(2024, 3, 1), cash_, rent_, StaffNo, QStringLiteral("800"), {}});
    funds::book(*dm_, {Direction::Expense, Today, cash_, office_, StaffNo, QStringLiteral("30"), {}});
    // The transfer is booked under the transfer item, and the tests below check that the root view
    // leaves it out.
    funds::transfer(*dm_, {Today, cash_, bank_, StaffNo, QStringLiteral("500"), {}});
    FundsByItemWindow w(ctx());
    QCOMPARE(w.title(), QStringLiteral("本公司资金状况"));
    QCOMPARE(treeTexts(w.tree()), (QStringList{QStringLiteral("全部收支项目"), ExpenseKind, IncomeKind}));
    // At the root only rent and office are listed, without the transfer item.
    QCOMPARE(column(w.model(), QStringLiteral("收支项目名称")).size(), 2);
    const int expense = rowOf(w.model(), QStringLiteral("bianhao"), office_);
    const int income = rowOf(w.model(), QStringLiteral("bianhao"), rent_);
    QCOMPARE(w.grid().model()->index(expense, 1).data().toString(), QStringLiteral("￥30.00"));
    QVERIFY(w.model().data(w.model().index(expense, 1), kit::ListModel::RedRole).toBool());
    // The expense row is shown unsigned in red, and column 0 carries ReturnRowRole. The income row
    // is not red.
    QVERIFY(w.model().data(w.model().index(expense, 0), kit::ListModel::ReturnRowRole).toBool());
    QVERIFY(!w.model().data(w.model().index(income, 1), kit::ListModel::RedRole).toBool());
    // The total is 800 - 30 = 770, and the 500 transfer does not count toward it.
    QCOMPARE(w.model().footerText(1), QStringLiteral("合计:￥770.00"));

    w.selectDirection(ExpenseKind);
    // Under the expense node the transfer item is listed next to 办公费.
    QCOMPARE(w.model().rowCount(), 2);
    QVERIFY(rowOf(w.model(), QStringLiteral("bianhao"), transferItem_) >= 0);
    // "查询" under the root: only the range, the transfer still left out.
    w.selectDirection(QString());
    // The range is only 2024-03-05. Rent was booked on 2024-03-01, so only 办公费 remains, and the
    // transfer item is still left out at the root.
    w.setDates(Today, Today);
    w.queryRange();
    QCOMPARE(column(w.model(), QStringLiteral("收支项目名称")), QStringList{QStringLiteral("办公费")});

    DialogScript script({closing([&](QWidget* win) {
        auto* d = qobject_cast<DetailsWindow*>(win);
        QVERIFY(d);
        // The details open in item mode for the selected item and list only its bookings.
        QCOMPARE(d->mode(), DetailsMode::Item);
        QVERIFY(d->addButton()->isHidden());
        QCOMPARE(column(d->model(), QStringLiteral("收支项目名称")), QStringList{QStringLiteral("办公费")});
        d->close();
    })});
    w.grid().selectRow(0);
    w.openDetails();
    QCOMPARE(script.pending(), 0);
}

void FundsWindowsTest::commandsOpenTheWindows_data()
{
    // Columns: the command caption, the name the opened window is recorded under in script.seen,
    // and the window title expected.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("items") << "公司收支项目设置" << "gongshi_inout_set_frm" << "本公司收支项目设置";
    QTest::newRow("accounts") << "公司收支帐号设置" << "zhanghao_list_frm" << "本公司收支帐号管理";
    QTest::newRow("income") << "公司收入" << "gongshi_in_frm" << "公司收入";
    QTest::newRow("expense") << "公司支出" << "gongshi_in_frm" << "公司支出";
    QTest::newRow("funds") << "公司收支管理" << "gongshi_zijin_frm" << "本公司资金状况";
    QTest::newRow("balances") << "公司帐号管理" << "zhanghao_now_frm" << "本公司帐号管理";
    QTest::newRow("income details") << "收入明细" << "gongshi_sz_m_frm" << "本公司收入明细";
    QTest::newRow("expense details") << "支出明细" << "gongshi_sz_m_frm" << "本公司支出明细";
    QTest::newRow("daily funds") << "公司日常收支" << "gongshi_zijin_frm" << "本公司资金状况";
}

// Runs a command by its caption with no parent window. Exactly one window must open with the
// expected name and title, and no message may be shown.
void FundsWindowsTest::commandsOpenTheWindows()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(QString, title);
    QString shownTitle;
    DialogScript script({closing([&](QWidget* d) {
        shownTitle = d->windowTitle();
        d->close();
    })});
    QVERIFY(runCaption(ctx(), caption, nullptr));
    QCOMPARE(script.seen, QStringList{window});
    QCOMPARE(shownTitle, title);
    QVERIFY(messages_->shown.isEmpty());
}

CHENGYAN_DB_GUI_TEST_MAIN(FundsWindowsTest)
#include "test_funds_windows.moc"
