// Payments, cash refunds and their deletion against the customer's account,
// the fund status and ledger lists, and the customer statement; both engines.
#include "accounts/customer_funds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "support/test_db.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace accounts;

namespace {

// The two customers and the staff member are inserted by init; Today feeds the module's clock,
// which is why vouchers carry 061211.
const QString A = QStringLiteral("KH000001");
const QString B = QStringLiteral("KH000002");
const QString Staff = QStringLiteral("ZY000001");
const QDate Today(2006, 12, 11);

Money yuan(const char* text)
{
    // Parsing returns an optional that is dereferenced without a check, so only valid literals may
    // be passed here.
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

class CustomerFundsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void movements_data();
    void movements();
    void paymentAndRefundRows();
    void deletionMatchesVoucherAndCustomer();
    void refundDeletionCreditsTheRefundsOwnCustomer();
    void failureBetweenWritesLeavesNothing_data();
    void failureBetweenWritesLeavesNothing();
    void twoTillsNeverRefundMoreThanHeld_data();
    void twoTillsNeverRefundMoreThanHeld();
    void fundStatusShowsNegativeBalanceAsDebt();
    void ledgerAndRefundLists();
    void statementTotals();
    void statementOfUnknownCustomerIsEmpty();

private:
    // Inserts an account row directly, without a ledger row, to set up a starting balance and
    // debt.
    void setAccount(const QString& no, const char* balance, const char* debt, const QString& kind = QStringLiteral("客户"));
    // "none" when the customer has no row, else "balance/debt" in plain form.
    QString account(const QString& no);
    MoneyEntry entry(const QString& amount, const QString& customer = A, const QString& summary = {});
    void addXf(const QString& doc, const QString& customer, const QDate& day, const QString& product, const char* price,
               double quantity, int fee);
    void addLedger(const QString& customer, const QDate& day, const char* amount, const QString& zhaiyao,
                   const QString& voucher);
    void injectFailure(const QString& table, const QString& event);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

void CustomerFundsTest::init()
{
    // A database that already has the schema; a fresh one for each test.
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // A fixed clock makes voucher numbers predictable.
    dm_->setClock([] { return Today; });
    for (const auto& [no, name] : {std::pair{A, QStringLiteral("张三")}, std::pair{B, QStringLiteral("李四")}})
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 客户名称拼音间码) VALUES (:no, :mc, 'x')"),
                  {{"no", no}, {"mc", name}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, '王五')"), {{"no", Staff}});
}

void CustomerFundsTest::cleanup()
{
    dm_.reset();
    db_.reset();
}

void CustomerFundsTest::setAccount(const QString& no, const char* balance, const char* debt, const QString& kind)
{
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:no, :b, :q, :k)"),
              {{"no", no}, {"b", yuan(balance).toVariant()}, {"q", yuan(debt).toVariant()}, {"k", kind}});
}

QString CustomerFundsTest::account(const QString& no)
{
    // Amounts are read back through Money, so the text matches what toPlainString gives.
    QSqlQuery q = db_->query(QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = :no"), {{"no", no}});
    if (!q.next())
        return QStringLiteral("none");
    const QString s = Money::fromVariant(q.value(0)).toPlainString() + QLatin1Char('/') + Money::fromVariant(q.value(1)).toPlainString();
    // A second row for the same customer adds a marker, so any duplicated account row makes the
    // comparison fail.
    return q.next() ? s + QStringLiteral(" (twice)") : s;
}

MoneyEntry CustomerFundsTest::entry(const QString& amount, const QString& customer, const QString& summary)
{
    // The entry is dated Today and handled by Staff; customer and summary are optional.
    return MoneyEntry{customer, Today, amount, summary, Staff};
}

void CustomerFundsTest::addXf(const QString& doc, const QString& customer, const QDate& day, const QString& product,
                              const char* price, double quantity, int fee)
{
    const Money p = yuan(price);
    // An empty product writes NULL for product, price, quantity and total, which is a fee-only
    // repair row. The note text depends on whether a fee is charged.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, xiaoshoudanjia, "
                             "xiaoshoushuliang, xiaojijine, beizhu, weixiufei) "
                             "VALUES (:doc, :riqi, :kh, :zy, :cp, :price, :q, :sum, :bz, :fee)"),
              {{"doc", doc}, {"riqi", Dialect::date(day)}, {"kh", customer}, {"zy", Staff},
               {"cp", product.isEmpty() ? QVariant() : QVariant(product)},
               {"price", product.isEmpty() ? QVariant() : p.toVariant()}, {"q", product.isEmpty() ? QVariant() : quantity},
               {"sum", product.isEmpty() ? QVariant() : p.times(quantity).toVariant()},
               {"bz", fee > 0 ? QStringLiteral("维修::") : QStringLiteral("全款结算::")}, {"fee", fee}});
}

void CustomerFundsTest::addLedger(const QString& customer, const QDate& day, const char* amount, const QString& zhaiyao,
                                  const QString& voucher)
{
    // Writes a ledger row directly; the account row is not touched.
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                             "VALUES (:kh, :riqi, :amount, :zy, :staff, :v)"),
              {{"kh", customer}, {"riqi", Dialect::date(day)}, {"amount", yuan(amount).toVariant()}, {"zy", zhaiyao},
               {"staff", Staff}, {"v", voucher}});
}

// Steps: "pay:X", "refund:X", "delpay" (the last voucher), "delrefund" (the
// last voucher), "spend:X" (a sale taking X off the balance), "drop" (the
// account row removed), "settled" (a settlement row becomes the last voucher).
void CustomerFundsTest::movements_data()
{
    QTest::addColumn<QString>("start");   // "none" or "balance/debt"
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("message"); // of the last step; empty for success
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("ledgerRows");
    QTest::addColumn<int>("refundRows");

    // Each row gives the starting account, the steps, the expected last message and account, and
    // the expected row counts in the ledger and refund tables.
    auto row = [](const char* name, const char* start, QStringList steps, const QString& message, const char* after,
                  int ledgerRows, int refundRows) {
        QTest::newRow(name) << QString::fromLatin1(start) << steps << message << QString::fromLatin1(after) << ledgerRows
                            << refundRows;
    };
    const QString ok;
    row("pay, no account", "none", {"pay:100"}, ok, "100/0", 1, 0);
    row("pay, balance", "50/0", {"pay:25.5"}, ok, "75.5/0", 1, 0);
    // 100 paid against a debt of 80 clears the debt and leaves 20 as balance.
    row("pay over debt", "0/80", {"pay:100"}, ok, "20/0", 1, 0);
    // 50 against 80 of debt leaves 30 owed.
    row("pay under debt", "0/80", {"pay:50"}, ok, "0/30", 1, 0);
    // A payment equal to the debt brings both amounts to zero, and the account row is removed.
    row("pay equal to debt", "0/80", {"pay:80"}, ok, "none", 1, 0);
    row("pay 0", "100/0", {"pay:0"}, PaymentNotPositiveMessage, "100/0", 0, 0);
    row("pay negative", "none", {"pay:-5"}, PaymentNotPositiveMessage, "none", 0, 0);
    row("pay garbled", "none", {"pay:1..2"}, AmountNotNumberMessage, "none", 0, 0);
    row("delete payment, balance", "10/0", {"pay:100", "delpay"}, ok, "10/0", 0, 0);
    row("delete payment, debt", "0/30", {"pay:100", "delpay"}, ok, "0/30", 0, 0);
    // Paying 100 gives 100/0, spending 70 leaves 30/0, and deleting the payment takes back 100, so
    // the resulting −70 is held as debt.
    row("delete used payment", "none", {"pay:100", "spend:70", "delpay"}, ok, "0/70", 0, 0);
    // With the account row gone, deleting the payment creates a row carrying the 100 as debt.
    row("delete payment, row gone", "none", {"pay:100", "drop", "delpay"}, ok, "0/100", 0, 0);
    // A settlement's ledger row cannot be deleted as a payment, and it stays.
    row("delete settlement here", "none", {"settled", "delpay"}, DocumentRowHereMessage, "none", 1, 0);
    // The refund's TK voucher is refused by the payment deletion; the refund stands.
    row("delete refund here", "100/0", {"refund:30", "delpay"}, RefundRowHereMessage, "70/0", 1, 1);
    row("refund part", "100/0", {"refund:30"}, ok, "70/0", 1, 1);
    // A refund of the whole balance removes the account row.
    row("refund all", "100/0", {"refund:100"}, ok, "none", 1, 1);
    // One cent over the balance is refused.
    row("refund over balance", "100/0", {"refund:100.01"}, RefundOverBalanceMessage, "100/0", 0, 0);
    row("refund with debt", "0/50", {"refund:10"}, RefundOverBalanceMessage, "0/50", 0, 0);
    row("refund, no account", "none", {"refund:10"}, RefundOverBalanceMessage, "none", 0, 0);
    row("refund 0", "100/0", {"refund:0"}, RefundNotPositiveMessage, "100/0", 0, 0);
    row("refund garbled", "100/0", {"refund:abc"}, AmountNotNumberMessage, "100/0", 0, 0);
    row("delete refund", "100/0", {"refund:40", "delrefund"}, ok, "100/0", 0, 0);
    // Deleting a refund recreates the account row that the refund had emptied.
    row("delete refund that emptied", "100/0", {"refund:100", "delrefund"}, ok, "100/0", 0, 0);
    row("delete refund twice", "100/0", {"refund:40", "delrefund", "delrefund"}, RefundGoneMessage, "100/0", 0, 0);
    // The payment creates 60/0 and the refund empties it. Both write ledger rows, and only the
    // refund writes a refund row.
    row("refund of a payment", "none", {"pay:60", "refund:60"}, ok, "none", 2, 1);
}

void CustomerFundsTest::movements()
{
    QFETCH(QString, start);
    QFETCH(QStringList, steps);
    QFETCH(QString, message);
    QFETCH(QString, after);
    QFETCH(int, ledgerRows);
    QFETCH(int, refundRows);

    if (start != QLatin1String("none")) {
        const QStringList parts = start.split(QLatin1Char('/'));
        // The start text is "balance/debt", split into the two amounts.
        setAccount(A, parts[0].toLatin1().constData(), parts[1].toLatin1().constData());
    }
    QString voucher;
    Outcome last = Outcome::success();
    for (const QString& step : std::as_const(steps)) {
        // Everything after the first colon is the amount; for steps without a colon it is empty.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("pay:"))) {
            const auto r = pay(*dm_, entry(arg));
            last = r.outcome();
            // The voucher is kept only from successful steps, so a later delpay or delrefund acts
            // on the last voucher created.
            if (r)
                voucher = r.value();
        } else if (step.startsWith(QLatin1String("refund:"))) {
            const auto r = refund(*dm_, entry(arg));
            last = r.outcome();
            if (r)
                voucher = r.value();
        } else if (step == QLatin1String("delpay")) {
            last = deletePayment(*db_, voucher, A);
        } else if (step == QLatin1String("delrefund")) {
            last = deleteRefund(*db_, voucher);
        } else if (step.startsWith(QLatin1String("spend:"))) {
            // Spending moves the account by the negative amount and writes no ledger row.
            ledger::moveAccount(*db_, A, -*Money::parse(arg));
        } else if (step == QLatin1String("drop")) {
            // Removes every account row, A's included.
            db_->exec(QStringLiteral("DELETE FROM zhuangwu"));
        } else if (step == QLatin1String("settled")) {
            // From here on, delpay targets a settlement row.
            voucher = QStringLiteral("PZ061211000077");
            addLedger(A, Today, "50", QStringLiteral("单据号SF061211000001第一次交费::全款结算方式"), voucher);
        } else {
            QFAIL(qPrintable(step));
        }
    }
    QCOMPARE(last.message(), message);
    // A step succeeds exactly when no message is expected.
    QCOMPARE(last.ok(), message.isEmpty());
    QCOMPARE(account(A), after);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), ledgerRows);
    QCOMPARE(testdb::count(*db_, QStringLiteral("tuixianjin")), refundRows);
    // Customer B never has an account, whatever happened to A.
    QCOMPARE(account(B), QStringLiteral("none"));
}

void CustomerFundsTest::paymentAndRefundRows()
{
    // The entry is dated the 9th, yet the voucher carries 061211 from the clock. The padded
    // summary is stored trimmed, after a fixed prefix.
    const auto paid = pay(*dm_, MoneyEntry{A, QDate(2006, 12, 9), QStringLiteral("120.5"), QStringLiteral("  预存  "), Staff});
    QVERIFY2(paid.ok(), qPrintable(paid.message()));
    QCOMPARE(paid.value(), QStringLiteral("PZ061211000001"));   // the day of saving
    const auto back = refund(*dm_, MoneyEntry{A, QDate(2006, 12, 10), QStringLiteral("20"), QStringLiteral(" 取回 "), Staff});
    QVERIFY2(back.ok(), qPrintable(back.message()));
    // Refunds draw numbers from their own TK series.
    QCOMPARE(back.value(), QStringLiteral("TK061211000001"));
    // The PZ series is shared with settlements: the next payment follows.
    QCOMPARE(pay(*dm_, entry(QStringLiteral("1"))).value(), QStringLiteral("PZ061211000002"));

    QSqlQuery q = db_->query(QStringLiteral("SELECT pingzhenghao, kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao "
                                            "FROM khjiaofei_m ORDER BY pingzhenghao"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("PZ061211000001"));
    QCOMPARE(q.value(1).toString(), A);
    QCOMPARE(Dialect::toDate(q.value(2)), QDate(2006, 12, 9));
    QCOMPARE(Money::fromVariant(q.value(3)), yuan("120.5"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("销售外打款预存"));
    QCOMPARE(q.value(5).toString(), Staff);
    // In voucher order the second row is the later payment PZ061211000002, and the refund's TK row
    // comes third.
    QVERIFY(q.next());
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("TK061211000001"));
    // In the ledger the refund is stored as a negative amount; the refund table below keeps it
    // positive.
    QCOMPARE(Money::fromVariant(q.value(3)), yuan("-20"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("从该客户帐户退现金取回"));
    q = db_->query(QStringLiteral("SELECT pingzhenghao, kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao FROM tuixianjin"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("TK061211000001"));
    QCOMPARE(Dialect::toDate(q.value(2)), QDate(2006, 12, 10));
    QCOMPARE(Money::fromVariant(q.value(3)), yuan("20"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("取回"));
    // 120.5 − 20 + 1 = 101.5.
    QCOMPARE(account(A), QStringLiteral("101.5/0"));

    // Refusals before anything is written.
    MoneyEntry noStaff = entry(QStringLiteral("5"));
    // A staff number of only spaces counts as missing.
    noStaff.staffNo = QStringLiteral("  ");
    QCOMPARE(pay(*dm_, noStaff).message(), NoStaffMessage);
    QCOMPARE(refund(*dm_, noStaff).message(), NoStaffMessage);
    QCOMPARE(pay(*dm_, entry(QStringLiteral("5"), QString())).message(), NoCustomerForPaymentMessage);
    QCOMPARE(pay(*dm_, entry(QStringLiteral("5"), QStringLiteral("KH999999"))).message(), UnknownCustomerMessage);
    // A summary of 101 characters is refused.
    QCOMPARE(pay(*dm_, entry(QStringLiteral("5"), A, QString(101, QChar(0x5b57)))).message(), SummaryTooLongMessage);
    // None of the refused calls wrote a row or moved the account.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 3);
    QCOMPARE(account(A), QStringLiteral("101.5/0"));
}

void CustomerFundsTest::deletionMatchesVoucherAndCustomer()
{
    // Two customers' rows under one voucher number (an imported book):
    // deleting A's payment leaves B's row and account alone.
    const QString v = QStringLiteral("PZ061201000001");
    addLedger(A, Today, "100", QStringLiteral("销售外打款"), v);
    addLedger(B, Today, "70", QStringLiteral("销售外打款"), v);
    setAccount(A, "100", "0");
    setAccount(B, "70", "0");
    QVERIFY(deletePayment(*db_, v, A).ok());
    // A's 100 − 100 leaves nothing, so A's account row is removed.
    QCOMPARE(account(A), QStringLiteral("none"));
    QCOMPARE(account(B), QStringLiteral("70/0"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m"), QStringLiteral("kehubianhao = :k"), {{"k", B}}), 1);
    // A voucher of the other customer is not A's to delete.
    QCOMPARE(deletePayment(*db_, v, A).message(), DocumentRowHereMessage);
    // An empty voucher is refused before any lookup.
    QCOMPARE(deletePayment(*db_, QString(), A).message(), NothingToDeleteMessage);
    QCOMPARE(account(B), QStringLiteral("70/0"));

    // An old row whose summary starts with a space is still a payment: the
    // row that moved the account back is the row that goes.
    addLedger(B, Today, "20", QStringLiteral(" 销售外打款旧帐"), QStringLiteral("PZ061201000002"));
    QVERIFY(deletePayment(*db_, QStringLiteral("PZ061201000002"), B).ok());
    // B's account was 70 and the direct ledger insert did not move it, so deleting the 20 brings
    // it to 50.
    QCOMPARE(account(B), QStringLiteral("50/0"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m"), QStringLiteral("kehubianhao = :k"), {{"k", B}}), 1);
}

void CustomerFundsTest::refundDeletionCreditsTheRefundsOwnCustomer()
{
    setAccount(A, "100", "0");
    setAccount(B, "50", "0");
    // B's refund voucher; A's refund is added after it, so a deletion that took the last refund
    // would hit A's.
    const QString vb = refund(*dm_, entry(QStringLiteral("20"), B)).value();
    QVERIFY(refund(*dm_, entry(QStringLiteral("10"), A)).ok());
    QCOMPARE(account(B), QStringLiteral("30/0"));
    QVERIFY(deleteRefund(*db_, vb).ok());
    QCOMPARE(account(B), QStringLiteral("50/0"));
    QCOMPARE(account(A), QStringLiteral("90/0"));
    // A's refund keeps its own ledger and refund rows.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("tuixianjin")), 1);
}

void CustomerFundsTest::injectFailure(const QString& table, const QString& event)
{
    if (db_->engine() == Database::Engine::Sqlite) {
        // SQLite aborts the statement from a trigger with RAISE(ABORT); PostgreSQL needs a plpgsql
        // function that raises, attached as a row trigger.
        db_->exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'injected'); END")
                      .arg(event, table));
    } else {
        db_->exec(QStringLiteral("CREATE OR REPLACE FUNCTION injected_failure() RETURNS trigger AS $$ "
                                 "BEGIN RAISE EXCEPTION 'injected'; END $$ LANGUAGE plpgsql"));
        db_->exec(QStringLiteral("CREATE TRIGGER injected_failure BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION injected_failure()")
                      .arg(event, table));
    }
}

void CustomerFundsTest::failureBetweenWritesLeavesNothing_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("event");
    // The refund writes the account, the ledger row, then the refund row;
    // its deletion removes the ledger row, the refund row, then moves the
    // account; a payment writes the ledger row, then the account.
    QTest::newRow("refund, refund row fails") << "refund" << "tuixianjin" << "INSERT";
    QTest::newRow("refund deletion, refund row fails") << "delrefund" << "tuixianjin" << "DELETE";
    QTest::newRow("refund deletion, account fails") << "delrefund" << "zhuangwu" << "UPDATE";
    QTest::newRow("payment, account fails") << "pay" << "zhuangwu" << "UPDATE";
    QTest::newRow("payment deletion, account fails") << "delpay" << "zhuangwu" << "UPDATE";
}

void CustomerFundsTest::failureBetweenWritesLeavesNothing()
{
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, event);
    setAccount(A, "100", "0");
    const QString paid = pay(*dm_, entry(QStringLiteral("50"))).value();
    const QString refunded = refund(*dm_, entry(QStringLiteral("30"))).value();
    // 100 + 50 − 30 = 120. The trigger is added only after this setup, so the setup itself
    // succeeds.
    QCOMPARE(account(A), QStringLiteral("120/0"));
    injectFailure(table, event);

    Outcome done = Outcome::success();
    if (action == QLatin1String("refund"))
        done = refund(*dm_, entry(QStringLiteral("40"))).outcome();
    else if (action == QLatin1String("delrefund"))
        done = deleteRefund(*db_, refunded);
    else if (action == QLatin1String("pay"))
        done = pay(*dm_, entry(QStringLiteral("40"))).outcome();
    else
        done = deletePayment(*db_, paid, A);
    QVERIFY(!done.ok());
    // The engine's error text reaches the returned message.
    QVERIFY2(done.message().contains(QLatin1String("injected")), qPrintable(done.message()));
    QCOMPARE(account(A), QStringLiteral("120/0"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 2);
    QCOMPARE(testdb::count(*db_, QStringLiteral("tuixianjin")), 1);
    // No voucher was used up by the failed action.
    db_->exec(QStringLiteral("DROP TRIGGER injected_failure") +
              (db_->engine() == Database::Engine::Sqlite ? QString() : QStringLiteral(" ON ") + table));
    if (action == QLatin1String("refund"))
        QCOMPARE(refund(*dm_, entry(QStringLiteral("40"))).value(), QStringLiteral("TK061211000002"));
    if (action == QLatin1String("pay"))
        QCOMPARE(pay(*dm_, entry(QStringLiteral("40"))).value(), QStringLiteral("PZ061211000002"));
}

void CustomerFundsTest::twoTillsNeverRefundMoreThanHeld_data()
{
    QTest::addColumn<bool>("holdFirst");
    // The first till's refund is still uncommitted when the second asks.
    QTest::newRow("second waits for the first") << true;
    QTest::newRow("both at once") << false;
}

void CustomerFundsTest::twoTillsNeverRefundMoreThanHeld()
{
    QFETCH(bool, holdFirst);
    setAccount(A, "100", "0");
    // The second connection opens the same database with the same settings.
    const ConnectionSettings settings = testdb::settings(dir_);

    // Each side increments ready and then spins until both have arrived, so the two refunds start
    // as close together as possible.
    std::atomic<int> ready{0};
    Outcome second = Outcome::success();
    auto otherTill = [&] {
        Database db(settings);
        // If the connection fails, ready is still incremented, so the main thread is not left
        // waiting forever.
        if (!db.open()) {
            second = Outcome::failure(QStringLiteral("no connection"));
            ++ready;
            return;
        }
        DataModule dm(db);
        dm.setClock([] { return Today; });
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        second = refund(dm, entry(QStringLiteral("100"))).outcome();
    };

    Outcome first = Outcome::success();
    if (holdFirst) {
        // The first refund of 80 runs inside a transaction that stays open while the other till
        // starts and asks for 100.
        Transaction tx(*db_);
        first = refund(*dm_, entry(QStringLiteral("80"))).outcome();
        QVERIFY2(first.ok(), qPrintable(first.message()));
        std::thread till(otherTill);
        ++ready;
        QTest::qSleep(400);   // the other till is waiting on the lock now
        // Once the commit lands, the waiting refund sees only 20 left.
        tx.commit();
        till.join();
    } else {
        std::thread till(otherTill);
        ++ready;
        while (ready.load() < 2)
            std::this_thread::yield();
        first = refund(*dm_, entry(QStringLiteral("80"))).outcome();
        till.join();
    }
    // 80 + 100 is more than the 100 held, so exactly one refund may succeed, whichever it is.
    QVERIFY2(first.ok() != second.ok(), qPrintable(first.message() + QLatin1Char('|') + second.message()));
    QCOMPARE((first.ok() ? second : first).message(), RefundOverBalanceMessage);
    // If the 80 went through, 20 is left; if the 100 did, the account emptied and its row was
    // removed.
    QCOMPARE(account(A), first.ok() ? QStringLiteral("20/0") : QStringLiteral("none"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("tuixianjin")), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 1);
}

void CustomerFundsTest::fundStatusShowsNegativeBalanceAsDebt()
{
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES ('KH000003', '王五'), ('KH000004', '赵六')"));
    setAccount(A, "-60", "0");
    setAccount(B, "100", "0");
    // A balance of −10 with 5 owed is shown as 15 of debt.
    setAccount(QStringLiteral("KH000003"), "-10", "5");
    // A supplier's account is left out of the Customers scope but counted among all accounts.
    setAccount(QStringLiteral("KH000004"), "7", "0", QStringLiteral("供应商"));

    auto rows = [this](const ListQuery& q) {
        QMap<QString, QString> out;
        // The list query is wrapped as a subselect and read through its Chinese column aliases.
        QSqlQuery r = db_->query(QStringLiteral("SELECT 编号, 结余金额, 欠款金额 FROM (%1) s").arg(q.sql), q.params);
        while (r.next())
            out.insert(r.value(0).toString(), Money::fromVariant(r.value(1)).toPlainString() + QLatin1Char('/')
                                                  + Money::fromVariant(r.value(2)).toPlainString());
        return out;
    };
    const QMap<QString, QString> customers = rows(fundStatus(StatusScope::Customers));
    QCOMPARE(customers, (QMap<QString, QString>{{A, "0/60"}, {B, "100/0"}, {"KH000003", "0/15"}}));
    QCOMPARE(rows(fundStatus(StatusScope::AllAccounts)).size(), 4);
    QCOMPARE(rows(fundStatus(StatusScope::ByName, QStringLiteral("张三"))), (QMap<QString, QString>{{A, "0/60"}}));
    QStringList names = namesWithAccounts(*db_);
    names.sort();
    QStringList expected{"张三", "李四", "王五", "赵六"};
    expected.sort();
    QCOMPARE(names, expected);

    // The footer adds the shown values: a negative balance counts as debt.
    const ListQuery q = fundStatus(StatusScope::Customers);
    QSqlQuery sums = db_->query(QStringLiteral("SELECT SUM(结余金额), SUM(欠款金额) FROM (%1) s").arg(q.sql), q.params);
    QVERIFY(sums.next());
    QCOMPARE(Money::fromVariant(sums.value(0)), yuan("100"));
    // Balances: only B's 100 is positive. Debt: 60 from A plus 15 from KH000003 makes 75.
    QCOMPARE(Money::fromVariant(sums.value(1)), yuan("75"));

    // After a refund the stored amounts show as they are.
    const ListQuery stored = storedAccount(A);
    QSqlQuery s = db_->query(stored.sql, stored.params);
    QVERIFY(s.next());
    // The stored account still holds the raw −60 that the status list shows as debt.
    QCOMPARE(Money::fromVariant(s.value(QStringLiteral("结余金额"))), yuan("-60"));
}

void CustomerFundsTest::ledgerAndRefundLists()
{
    setAccount(A, "100", "0");
    setAccount(B, "100", "0");
    // A pays 10 and refunds 30, B refunds 5, and B then gets a direct ledger row of 8. That makes
    // four ledger rows in all.
    pay(*dm_, MoneyEntry{A, QDate(2006, 12, 1), QStringLiteral("10"), {}, Staff});
    refund(*dm_, MoneyEntry{A, QDate(2006, 12, 5), QStringLiteral("30"), {}, Staff});
    refund(*dm_, MoneyEntry{B, QDate(2006, 12, 9), QStringLiteral("5"), {}, Staff});
    // A row whose handler left the staff list still shows.
    addLedger(B, QDate(2006, 12, 9), "8", QStringLiteral("销售外打款"), QStringLiteral("PZ061209000001"));
    // ZY999999 is not in zyinfo, yet the row is still one of the four counted.
    db_->exec(QStringLiteral("UPDATE khjiaofei_m SET jingbanrenbianhao = 'ZY999999' WHERE pingzhenghao = 'PZ061209000001'"));

    auto count = [this](const ListQuery& q) {
        QSqlQuery r = db_->query(QStringLiteral("SELECT COUNT(*), SUM(x) FROM (SELECT 1 AS x FROM (%1) s) t").arg(q.sql), q.params);
        r.next();
        return r.value(0).toInt();
    };
    QCOMPARE(count(ledgerRows({})), 4);
    QCOMPARE(count(ledgerRows({A, {}, {}})), 2);
    QCOMPARE(count(ledgerRows({{}, QStringLiteral("李四"), {}})), 2);
    // Only A's payment on the 1st and A's refund on the 5th fall in this range.
    QCOMPARE(count(ledgerRows({{}, {}, DateRange{QDate(2006, 12, 1), QDate(2006, 12, 5)}})), 2);
    QCOMPARE(count(ledgerRows({B, {}, DateRange{QDate(2006, 12, 1), QDate(2006, 12, 5)}})), 0);
    const ListQuery q = ledgerRows({B, {}, {}});
    QSqlQuery r = db_->query(QStringLiteral("SELECT SUM(实际金额) FROM (%1) s").arg(q.sql), q.params);
    QVERIFY(r.next());
    // B's rows add up to −5 + 8 = 3.
    QCOMPARE(Money::fromVariant(r.value(0)), yuan("3"));

    QCOMPARE(count(refundRows({}, {})), 2);
    QCOMPARE(count(refundRows(A, {})), 1);
    QCOMPARE(count(refundRows(A, DateRange{QDate(2006, 12, 6), QDate(2006, 12, 11)})), 0);
    // Only B's refund on the 9th falls between the 6th and the 11th; A's was on the 5th.
    QCOMPARE(count(refundRows({}, DateRange{QDate(2006, 12, 6), QDate(2006, 12, 11)})), 1);

    QCOMPARE(customerByName(*db_, QStringLiteral("李四")).number, B);
    QVERIFY(customerByName(*db_, QStringLiteral("无名")).number.isEmpty());
    QCOMPARE(allCustomerNames(*db_).size(), 2);
}

void CustomerFundsTest::statementTotals()
{
    const QDate d1(2006, 12, 1), d3(2006, 12, 3), d5(2006, 12, 5), d6(2006, 12, 6);
    // A sale of two lines (30 and 2 × 10), paid in full.
    addXf(QStringLiteral("SF061201000001"), A, d1, QStringLiteral("CP000001"), "30", 1, 0);
    addXf(QStringLiteral("SF061201000001"), A, d1, QStringLiteral("CP000002"), "10", 2, 0);
    addLedger(A, d1, "50", QStringLiteral("单据号SF061201000001第一次交费::全款结算方式"), QStringLiteral("PZ061201000001"));
    // A payment into the account.
    addLedger(A, d3, "100", QStringLiteral("销售外打款"), QStringLiteral("PZ061203000001"));
    // Two repairs on one day with a fee of 15 each: one with parts 40 and
    // 5 (every row carries the fee), one fee only; the first paid in cash,
    // the second taken off the balance.
    addXf(QStringLiteral("SF061205000001"), A, d5, QStringLiteral("CP000003"), "40", 1, 15);
    addXf(QStringLiteral("SF061205000001"), A, d5, QStringLiteral("CP000004"), "5", 1, 15);
    addLedger(A, d5, "60", QStringLiteral("单据号SF061205000001第一次交费::全款结算方式"), QStringLiteral("PZ061205000001"));
    addXf(QStringLiteral("SF061205000002"), A, d5, {}, "0", 0, 15);
    addLedger(A, d5, "15", QStringLiteral("单据号SF061205000002第一次交费,全款结算方式;;冲减结余金额"),
              QStringLiteral("PZ061205000002"));
    // A return and a cash refund: negative, not in the statement.
    addXf(QStringLiteral("KHTH061206000001"), A, d6, QStringLiteral("CP000001"), "30", -1, 0);
    addLedger(A, d6, "-30", QStringLiteral("客户退货"), QStringLiteral("KHTH061206000001"));
    addLedger(A, d6, "-20", QStringLiteral("从该客户帐户退现金"), QStringLiteral("TK061206000001"));
    // A counter line of 7.99 × 3 charged 23.976 (its discount rounded to
    // the ten-thousandth): the statement shows what was charged.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, chanpinbianhao, xiaoshoudanjia, xiaoshoushuliang, "
                             "xiaojijine, beizhu) VALUES ('POS061206000001', :riqi, :kh, 'CP000005', 79900, 3, 239760, '')"),
              {{"riqi", Dialect::date(d6)}, {"kh", A}});
    // A settlement off the balance whose summary came with a leading space
    // is still no payment.
    addLedger(A, d6, "7", QStringLiteral(" 单据号SF061206000009第一次交费,全款结算方式;;冲减结余金额"),
              QStringLiteral("PZ061206000009"));
    // Another customer's sale.
    addXf(QStringLiteral("SF061205000003"), B, d5, QStringLiteral("CP000001"), "99", 1, 15);
    addLedger(B, d5, "99", QStringLiteral("销售外打款"), QStringLiteral("PZ061205000003"));

    const ListQuery q = statement(A);
    QSqlQuery r = db_->query(q.sql, q.params);
    Money owed, paid;
    QMap<QDate, QList<Money>> owedByDay;
    int rows = 0;
    while (r.next()) {
        ++rows;
        const Money yf = Money::fromVariant(r.value(QStringLiteral("YiFu")));
        owed += yf;
        paid += Money::fromVariant(r.value(QStringLiteral("ShiShou")));
        // Only positive amounts owed are grouped by day, to check how the repairs are split.
        if (yf > Money())
            owedByDay[Dialect::toDate(r.value(QStringLiteral("OpDate")))] << yf;
    }
    QCOMPARE(owed, yuan("148.976"));   // 30 + 20 + 40 + 5 + 15 + 15 + 23.976
    QCOMPARE(paid, yuan("210"));       // 50 + 100 + 60; what was taken off the balance is no payment
    QCOMPARE(rows, 10);
    QList<Money> day5 = owedByDay.value(d5);
    std::sort(day5.begin(), day5.end());
    // The fee of 15 appears once per repair document, not once per row, even though both rows of
    // the first repair carry it.
    QCOMPARE(day5, (QList<Money>{yuan("5"), yuan("15"), yuan("15"), yuan("40")}));
    QCOMPARE(owedByDay.value(d1).size(), 2);
}

void CustomerFundsTest::statementOfUnknownCustomerIsEmpty()
{
    addLedger(A, Today, "100", QStringLiteral("销售外打款"), QStringLiteral("PZ061211000001"));
    const ListQuery q = statement(QStringLiteral("KH999999"));
    // A customer number that does not exist gives no statement rows at all.
    QVERIFY(!db_->query(q.sql, q.params).next());
    const QList<CustomerRef> all = statementCustomers(*db_);
    // Both customers are listed although only A has a ledger row, and A comes first.
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.first().number, A);
}

CHENGYAN_DB_TEST_MAIN(CustomerFundsTest)
#include "test_customer_funds.moc"
