// The customer account windows as a person uses them: fund status, the
// ledger with payments, the refund dialog and list, the statement.
#include "accounts/customer_money_windows.h"
#include "accounts/money_dialogs.h"
#include "accounts/statement_window.h"
#include "workbench/app_context.h"
#include "app/commands.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "masterdata/customer_list_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

using namespace accounts;

namespace {

const QDate Today(2024, 3, 5);
const QString Admin = QStringLiteral("系统管理员");
const QString A = QStringLiteral("KH000001");
const QString B = QStringLiteral("KH000002");
const QString C = QStringLiteral("KH000003");

// Reads the customer's account row as "balance/debt" in plain money text, for example "70/0", or
// "none" when no zhuangwu row exists, so tests can tell a zeroed account from a removed one.
QString stored(Database& db, const QString& no)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = :no"), {{"no", no}});
    if (!q.next())
        return QStringLiteral("none");
    return Money::fromVariant(q.value(0)).toPlainString() + QLatin1Char('/') + Money::fromVariant(q.value(1)).toPlainString();
}

// Drains every lazily fetchable batch before scanning, so rows beyond the first batch are found
// too; returns -1 when no row's field matches.
int rowOf(kit::ListModel& m, const QString& field, const QString& value)
{
    while (m.canFetchMore({}))
        m.fetchMore({});
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, field).toString() == value)
            return r;
    return -1;
}

} // namespace

// Each slot builds fresh windows on a prepared database in a new temporary directory, with a fixed
// clock and recorded messages instead of real message boxes.
class CustomerFundsWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void fundStatusShowsAccountsAndRefunds();
    void ledgerPaysIntoAndDeletesPayments();
    void refundListDeletesAnyCustomersRefund();
    void statementFollowsTheChosenCustomer();
    void printing();
    void commandsAndCustomerListOpenTheWindows();

private:
    // Inserts a customer account in whole yuan; debt is the separate quankuanjine column, while a
    // negative balance stands for debt as well.
    void setAccount(const QString& no, qint64 balance, qint64 debt);
    // Switches the logged-in category; only Admin maps to the administrator's own name and number,
    // and every other category becomes the one staff member inserted in init.
    void login(const QString& category);
    AppContext& ctx() { return *ctx_; }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    // Held by value and passed into the AppContext, so it must live as long as ctx_.
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

void CustomerFundsWindowsTest::init()
{
    // A new temporary directory per test keeps each test's database and files apart.
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // A fixed day makes voucher numbers and printed dates predictable; the vouchers expected below
    // carry 240305 from this date.
    dm_->setClock([] { return Today; });
    login(Admin);
    // The company name set here is what the payment dialog's payee text and the report header
    // show.
    dm_->login().CompanyName = QStringLiteral("小店");
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // Three customers whose numbers match A, B and C, plus one staff member whose number ZY000001
    // is the handler used by refunds and payments.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 客户名称拼音间码) VALUES "
                             "('KH000001', '张三', 'zs'), ('KH000002', '李四', 'ls'), ('KH000003', '王五', 'ww')"));
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES ('ZY000001', '赵六')"));
}

void CustomerFundsWindowsTest::cleanup()
{
    // Torn down from the most dependent object to the least: the context uses dm_, dm_ uses db_,
    // and the database lives inside dir_.
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void CustomerFundsWindowsTest::login(const QString& category)
{
    LoginContext& l = dm_->login();
    l.UserCategory = category;
    l.UserName = category == Admin ? Admin : QStringLiteral("赵六");
    l.UserNo = category == Admin ? QStringLiteral("000001") : QStringLiteral("ZY000001");
}

void CustomerFundsWindowsTest::setAccount(const QString& no, qint64 balance, qint64 debt)
{
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:no, :b, :q, '客户')"),
              {{"no", no}, {"b", Money::fromYuan(balance).toVariant()}, {"q", Money::fromYuan(debt).toVariant()}});
}

void CustomerFundsWindowsTest::fundStatusShowsAccountsAndRefunds()
{
    // A has 100 balance, B 40 debt and C a balance of -60, which counts as 60 debt.
    setAccount(A, 100, 0);
    setAccount(B, 0, 40);
    setAccount(C, -60, 0);
    FundStatusWindow w(ctx());
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("kehu_zijin_frm"));
    QCOMPARE(w.title(), QStringLiteral("客户资金状况"));
    QCOMPARE(w.tree().topLevelItem(0)->text(0), QStringLiteral("存在结余或欠款的客户"));
    QCOMPARE(w.tree().topLevelItem(0)->childCount(), 3);
    kit::ListModel& m = w.model();
    QCOMPARE(m.totalRows(), 3);
    // A negative balance shows as debt, in the rows and in the footer.
    const int c = rowOf(m, QStringLiteral("编号"), C);
    QCOMPARE(Money::fromVariant(m.value(c, QStringLiteral("欠款金额"))), Money::fromYuan(60));
    // The balance footer adds only A's 100, since C's negative balance is moved to debt.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("结余金额"))), QStringLiteral("合计:￥100.00"));
    // The debt footer is B's 40 plus C's 60, coming to 100 as well.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("欠款金额"))), QStringLiteral("合计:￥100.00"));

    // No balance, no refund.
    w.grid().selectRow(c);
    // C has no positive balance, so the refund is refused before any dialog opens.
    w.refundCash();
    QCOMPARE(messages_->lastText(), NoRefundBalanceMessage);

    // The refund dialog: refused without a staff member, then done.
    w.grid().selectRow(rowOf(m, QStringLiteral("编号"), A));
    DialogScript script({[&](QWidget* d) {
        auto* dialog = qobject_cast<RefundDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("tuixianjin_frm"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("balance"))->text(), QStringLiteral("100"));
        QCOMPARE(dialog->voucherEdit()->text(), QStringLiteral("TK240305000001"));
        QVERIFY(dialog->staffEdit()->text().isEmpty());   // the administrator is nobody's handler
        QTest::keyClicks(dialog->amountEdit(), QStringLiteral("-x3"));
        // The edit starts at "0" and keyed text is appended unfiltered; validation happens only
        // when 确定 is clicked.
        QCOMPARE(dialog->amountEdit()->text(), QStringLiteral("0-x3"));   // as typed: refused on 确定, never rewritten
        dialog->amountEdit()->setText(QStringLiteral("130"));
        QVERIFY(clickButton(dialog, QStringLiteral("确定")));
        // The staff check comes before the amount check, so 130 over a balance of 100 is first
        // refused for the missing handler.
        QCOMPARE(messages_->lastText(), NoStaffMessage);
        dialog->takeStaff({QStringLiteral("ZY000001"), QStringLiteral("赵六")});
        QVERIFY(clickButton(dialog, QStringLiteral("确定")));
        // With a handler, 130 exceeds the 100 balance and is refused; 30 then passes.
        QCOMPARE(messages_->lastText(), RefundOverBalanceMessage);
        dialog->amountEdit()->setText(QStringLiteral("30"));
        QVERIFY(clickButton(dialog, QStringLiteral("确定")));
    }});
    w.refundCash();
    // Zero pending means the scripted handler ran for the one dialog refundCash opened.
    QCOMPARE(script.pending(), 0);
    QCOMPARE(messages_->lastText(), RefundDoneMessage);
    // 100 minus the 30 refund leaves 70 balance and no debt.
    QCOMPARE(stored(*db_, A), QStringLiteral("70/0"));
    // The grid then shows this customer's stored account only.
    QCOMPARE(m.totalRows(), 1);
    QCOMPARE(Money::fromVariant(m.value(0, QStringLiteral("结余金额"))), Money::fromYuan(70));

    // The tree: a customer node shows that customer, the root every account.
    w.chooseNode(w.tree().topLevelItem(0)->child(0));
    QCOMPARE(m.totalRows(), 1);
    w.chooseNode(w.tree().topLevelItem(0));
    QCOMPARE(m.totalRows(), 3);
}

void CustomerFundsWindowsTest::ledgerPaysIntoAndDeletesPayments()
{
    setAccount(A, 100, 0);
    // The refund is made through the data layer, with no dialog, so the ledger opens with exactly
    // one row.
    QVERIFY(refund(*dm_, {A, Today, QStringLiteral("30"), {}, QStringLiteral("ZY000001")}).ok());
    LedgerWindow w(ctx(), {}, nullptr);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("kehu_zijin_wanglai_frm"));
    kit::ListModel& m = w.model();
    QCOMPARE(m.totalRows(), 1);
    // A refund: shown without sign, red, on sky blue; the footer keeps the sign.
    const QModelIndex amount = m.index(0, m.columnOf(QStringLiteral("实际金额")));
    QCOMPARE(amount.data().toString(), QStringLiteral("￥30.00"));
    QVERIFY(amount.data(kit::ListModel::ReturnRowRole).toBool());
    QVERIFY(amount.data(kit::ListModel::RedRole).toBool());
    // The footer sums with signs, so the refund counts as -30 while its cell shows 30 unsigned.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("实际金额"))), QStringLiteral("合计:-￥30.00"));
    // A refund is deleted in its own list.
    w.grid().selectRow(0);
    w.deleteCurrentPayment();
    // Refund rows are refused here, because they can only be deleted in the refund list.
    QCOMPARE(messages_->lastText(), RefundRowHereMessage);

    // 李四 has no rows: choosing him empties the grid and makes him the payee.
    QTreeWidgetItem* root = w.tree().topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("全部客户"));
    QTreeWidgetItem* lisi = nullptr;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == QStringLiteral("李四"))
            lisi = root->child(i);
    QVERIFY(lisi);
    w.chooseNode(lisi);
    QCOMPARE(m.totalRows(), 0);
    // Choosing a customer node sets the payee even when that customer has no rows.
    QCOMPARE(w.currentCustomer().number, B);
    w.deleteCurrentPayment();
    QCOMPARE(messages_->lastText(), NothingToDeleteMessage);

    // A non-administrator login gives the payment dialog a prefilled handler, unlike the empty
    // handler the administrator got for the refund.
    login(QStringLiteral("管理人员"));
    DialogScript script({[&](QWidget* d) {
        auto* dialog = qobject_cast<PaymentDialog*>(d);
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("dakuan_frm"));
        QCOMPARE(dialog->payeeText(), QStringLiteral("小店--->所属：\n                      李四的帐户"));
        QCOMPARE(dialog->staffEdit()->text(), QStringLiteral("赵六"));
        QCOMPARE(dialog->voucherEdit()->text(), QStringLiteral("PZ240305000001"));
        dialog->amountEdit()->setText(QStringLiteral("0"));
        QVERIFY(clickButton(dialog, QStringLiteral("确定")));
        QCOMPARE(messages_->lastText(), PaymentNotPositiveMessage);
        dialog->amountEdit()->setText(QStringLiteral("100"));
        // Checks the dialog's amount-in-words text for 100.
        QCOMPARE(dialog->amountInWords(), QStringLiteral("壹佰零拾零元零角零分"));
        dialog->summaryEdit()->setPlainText(QStringLiteral(" 预存 "));
        // The summary " 预存 " is stored trimmed with a fixed prefix, as checked on the 摘要 column
        // below.
        QVERIFY(clickButton(dialog, QStringLiteral("确定")));
    }});
    w.payIn();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(messages_->lastText(), PaymentDoneMessage);
    // B had no account in this test, so the payment creates one with 100 balance.
    QCOMPARE(stored(*db_, B), QStringLiteral("100/0"));
    QCOMPARE(m.totalRows(), 1);
    QCOMPARE(m.value(0, QStringLiteral("摘要")).toString(), QStringLiteral("销售外打款预存"));
    QCOMPARE(m.value(0, QStringLiteral("经办人")).toString(), QStringLiteral("赵六"));

    // Deleting it takes the money back out.
    w.grid().selectRow(0);
    w.deleteCurrentPayment();
    QCOMPARE(messages_->lastText(), DeletedMessage);
    // Deleting B's only payment removes the account row entirely instead of leaving 0/0.
    QCOMPARE(stored(*db_, B), QStringLiteral("none"));
    QCOMPARE(m.totalRows(), 0);

    // Without a customer there is nobody to pay for.
    w.chooseNode(root);
    // A range of tomorrow to the day after matches no rows, so the grid empties while a range
    // stays set.
    w.setDates(Today.addDays(1), Today.addDays(2));
    w.queryRange();
    QCOMPARE(m.totalRows(), 0);
    QVERIFY(w.range().has_value());
    w.payIn();
    QCOMPARE(messages_->lastText(), NoCustomerForPaymentMessage);
    w.showAllRows();
    // Clearing the range brings back A's refund, the one row left after B's payment was deleted.
    QCOMPARE(m.totalRows(), 1);
}

void CustomerFundsWindowsTest::refundListDeletesAnyCustomersRefund()
{
    setAccount(A, 100, 0);
    setAccount(B, 50, 0);
    // After these refunds A stands at 70 and B at 45.
    for (const auto& [no, amount] : {std::pair{A, "10"}, std::pair{A, "20"}, std::pair{B, "5"}})
        QVERIFY(refund(*dm_, {no, Today, QString::fromLatin1(amount), {}, QStringLiteral("ZY000001")}).ok());
    FundStatusWindow status(ctx());
    // Opens on A's refunds with the status window as the one to refresh after a delete.
    RefundListWindow w(ctx(), A, &status);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("tuixianjin_m_frm"));
    kit::ListModel& m = w.model();
    QCOMPARE(m.totalRows(), 2);
    // A's two refunds, 10 and 20, sum to 30.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("退现金金额"))), QStringLiteral("合计:￥30.00"));
    QVERIFY(m.index(0, 0).data(kit::ListModel::ReturnRowRole).toBool());
    w.showAllCustomers();
    QCOMPARE(m.totalRows(), 3);
    // After "全部" the money goes back to the refund's own customer.
    w.grid().selectRow(rowOf(m, QStringLiteral("客户编号"), B));
    w.deleteCurrentRefund();
    QCOMPARE(messages_->lastText(), DeletedMessage);
    // Deleting B's 5 refund restores B to 50 and leaves A's 70 untouched, even though the list was
    // opened for A.
    QCOMPARE(stored(*db_, B), QStringLiteral("50/0"));
    QCOMPARE(stored(*db_, A), QStringLiteral("70/0"));
    QCOMPARE(m.totalRows(), 2);   // back to the opening customer's refunds
    // The status window is refreshed to show only the customer whose refund was deleted.
    QCOMPARE(status.model().totalRows(), 1);
    QCOMPARE(status.model().value(0, QStringLiteral("编号")).toString(), B);
    // Three days ago to yesterday holds none of today's refunds, so nothing is selected for
    // deletion.
    w.setDates(Today.addDays(-3), Today.addDays(-1));
    w.queryRange();
    QCOMPARE(m.totalRows(), 0);
    w.deleteCurrentRefund();
    QCOMPARE(messages_->lastText(), NothingToDeleteMessage);
}

void CustomerFundsWindowsTest::statementFollowsTheChosenCustomer()
{
    // Sells 2 units at 300000 each, so the payment of 600000 below covers the sale in the same
    // stored units.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, chanpinbianhao, xiaoshoudanjia, xiaoshoushuliang, weixiufei) "
                             "VALUES ('SF240301000001', '2024-03-01', 'KH000002', 'CP000001', 300000, 2, 0)"));
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                             "VALUES ('KH000002', '2024-03-01', 600000, '单据号SF240301000001第一次交费::全款结算方式', "
                             "'ZY000001', 'PZ240301000001')"));
    StatementWindow w(ctx(), B);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("Form1"));
    QCOMPARE(w.customers().currentText(), QStringLiteral("李四"));
    QCOMPARE(w.customerNo(), B);
    kit::ListModel& m = w.model();
    // The sale and its payment give B two statement rows.
    QCOMPARE(m.totalRows(), 2);
    QCOMPARE(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("应付"));
    // Index 0 in the customer box is A, who has no sales or payments, so the statement empties.
    w.customers().setCurrentIndex(0);
    QCOMPARE(w.customerNo(), A);
    QCOMPARE(m.totalRows(), 0);

    // An unknown customer number selects nothing and leaves the model unopened.
    StatementWindow unknown(ctx(), QStringLiteral("KH999999"));
    QCOMPARE(unknown.customers().currentIndex(), -1);
    QVERIFY(!unknown.model().isOpen());
    // An empty number falls back to the first customer in the box.
    StatementWindow first(ctx(), QString());
    QCOMPARE(first.customerNo(), A);
}

void CustomerFundsWindowsTest::printing()
{
    setAccount(A, 100, 0);
    FundStatusWindow status(ctx());
    kit::Report r = status.report();
    QCOMPARE(r.name, QStringLiteral("kehu_zijin"));
    QCOMPARE(r.title, QStringLiteral("客户资金状况"));
    QCOMPARE(r.texts[0].object, QStringLiteral("Memo4"));
    QCOMPARE(r.texts[0].text, QStringLiteral("小店"));
    // The print date comes from the fixed clock, not from the system date.
    QCOMPARE(r.texts[1].text, QStringLiteral("打印日期：2024年3月5日"));

    LedgerWindow ledger(ctx(), {}, nullptr);
    QCOMPARE(ledger.report().texts[1].object, QStringLiteral("Memo3"));
    // Before a range query the period text reads as all data; after one it matches kit::periodText
    // for that range.
    QCOMPARE(ledger.report().texts[1].text, QStringLiteral("(全部数据)"));
    ledger.setDates(QDate(2024, 3, 1), Today);
    ledger.queryRange();
    QCOMPARE(ledger.report().texts[1].text, kit::periodText(QDate(2024, 3, 1), Today));
    QCOMPARE(ledger.report().name, QStringLiteral("kehu_zijin_wanglai"));

    RefundListWindow refunds(ctx(), A, nullptr);
    QCOMPARE(refunds.report().name, QStringLiteral("tuixianjin_m"));
    QCOMPARE(refunds.report().title, QStringLiteral("向客户退现金明细"));

    // Ordinary staff may not print.
    login(QStringLiteral("普通职员"));
    for (auto print : {std::function<void()>([&] { status.print(); }), std::function<void()>([&] { ledger.print(); }),
                       std::function<void()>([&] { refunds.print(); })}) {
        // Clearing recorded messages before each call makes lastText reflect only that window's
        // print attempt.
        messages_->shown.clear();
        print();
        QCOMPARE(messages_->lastText(), QStringLiteral("您的权限不够，不能操作此项！"));
    }
}

void CustomerFundsWindowsTest::commandsAndCustomerListOpenTheWindows()
{
    setAccount(B, 10, 0);
    // Each command caption must open exactly the window with the given objectName; the script
    // closes it at once so the loop goes on.
    for (const auto& [caption, window] : {std::pair{"客户资金管理", "kehu_zijin_frm"}, std::pair{"客户资金往来", "kehu_zijin_wanglai_frm"}}) {
        DialogScript script({[](QWidget* d) { d->close(); }});
        QVERIFY(runCaption(ctx(), QString::fromUtf8(caption), nullptr));
        QCOMPARE(script.seen, QStringList{QString::fromUtf8(window)});
    }

    // From the fund status, the ledger starts with the current customer's
    // rows and the refund list with its refunds.
    QVERIFY(pay(*dm_, {B, Today, QStringLiteral("5"), {}, QStringLiteral("ZY000001")}).ok());
    QVERIFY(pay(*dm_, {A, Today, QStringLiteral("7"), {}, QStringLiteral("ZY000001")}).ok());
    FundStatusWindow status(ctx());
    status.grid().selectRow(rowOf(status.model(), QStringLiteral("编号"), B));
    DialogScript ledger({[](QWidget* d) {
        auto* w = qobject_cast<LedgerWindow*>(d);
        QVERIFY(w);
        // Only B's payment appears, so the ledger was opened on the selected customer's rows.
        QCOMPARE(w->model().totalRows(), 1);
        QCOMPARE(w->currentCustomer().number, B);
        d->close();
    }});
    status.showLedger();
    QCOMPARE(ledger.pending(), 0);

    // The customer list's "客户收支情况" shows the row's customer.
    CustomerListWindow list(ctx());
    list.show();
    // C is chosen as a customer with no account, to show that the statement follows the selected
    // list row.
    list.grid().selectRow(rowOf(list.model(), QStringLiteral("编号"), C));
    QAction* statement = nullptr;
    for (QAction* a : list.grid().contextMenu()->actions())
        if (a->text() == QStringLiteral("客户收支情况"))
            statement = a;
    QVERIFY(statement);
    DialogScript form({[](QWidget* d) {
        auto* w = qobject_cast<StatementWindow*>(d);
        QVERIFY(w);
        QCOMPARE(w->customerNo(), C);
        d->close();
    }});
    statement->trigger();
    // Form1 is the statement window's objectName, so exactly that window was opened.
    QCOMPARE(form.seen, QStringList{QStringLiteral("Form1")});
}

CHENGYAN_DB_GUI_TEST_MAIN(CustomerFundsWindowsTest)
#include "test_customer_funds_windows.moc"
