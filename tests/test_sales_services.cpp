// Customer returns, deleting documents and returns, and the statements of
// the sales lists, on both engines.
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "sales/customer_return.h"
#include "sales/sales_deletion.h"
#include "sales/sales_document.h"
#include "sales/sales_lists.h"
#include "sales/texts.h"
#include "support/test_db.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QtTest>

using namespace sales;

namespace {

// Tests the sales services on a fresh test database: deleting sales and repair documents, saving
// and deleting customer returns, the list queries, and the money summary. Before each test, init
// builds a new Database and DataModule with a fixed clock, two customers, one staff member and two
// products stocked at 100 and 50. Documents are made in two ways. settle writes rows directly, as
// settlement leaves them, and settleForReal goes through the settlement service. Both record each
// document's amount due in due_. Most tests end by calling stockPlusSold and checkAccounts, which
// recompute stock and accounts from the stored lines and ledger rows and compare them.
const QString Customer = QStringLiteral("KH000001");
const QString Other = QStringLiteral("KH000002");
const QString Staff = QStringLiteral("ZY000001");
// The clock is fixed to this day, so numbers built from the date are predictable; the numbers the
// tests write and expect carry it as 061211.
const QDate Day(2006, 12, 11);

// Pos is the only kind that settle writes without a ledger row or account move, matching a counter
// sale.
enum class Settle { Full, Discount, Credit, Balance, Pos };
// Account state before the document under test: no account, a prepaid 200, or a debt booked as a
// refund of -30.
enum class Start { NoAccount, Balance, Debt };
enum class Then { DeleteOnce, DeleteTwice, PaymentThenDelete };

} // namespace

// These declarations let QTest::addColumn and QFETCH carry the enums and CustomerReturn through
// data-driven rows.
Q_DECLARE_METATYPE(Settle)
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Then)
Q_DECLARE_METATYPE(sales::CustomerReturn)

class SalesServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each row starts from a newly prepared
    // database.
    void init();
    // Releases the DataModule before the Database it was built from, since init constructs it over
    // *db_.
    void cleanup();

    // Each _data slot feeds rows to the slot of the same name without the suffix.
    void deletionReversesSettlement_data();
    void deletionReversesSettlement();
    void deletionTouchesOnlyItsOwnLedgerRow();
    void deletionRights();
    void secondTillFindsTheDocumentGone();

    void returnBooksLineLedgerStockAndCredit();
    void returnNetsAgainstDebt();
    void returnRefusals_data();
    void returnRefusals();
    void returnNumbersFollowEachOther();
    void deletingAReturnUndoesIt();
    void deletingAReturnWithoutLedgerRowKeepsTheAccount();

    void salesAndRepairLists();
    void returnList();
    void realSalesAndTopTen();
    void realSalesInARange();
    void twoConnectionsSeeTheirOwnDetails();
    void moneySummary();

private:
    void addProduct(const QString& no, double stock);
    void addCustomer(const QString& no, const QString& name);
    // Writes a settled document as settlement leaves it: lines with the head
    // fields, stock lowered, one ledger row and the account moved.
    QString settle(const QString& no, const QString& customer, Settle how, int labourFee = 0,
                   const QDate& day = Day, const QList<QPair<QString, double>>& lines = {});
    // Settles a document of two lines (30 + 20, plus the labour fee) through
    // the settlement service; empty with the refusal in *refusal.
    QString settleForReal(Settle how, int labourFee, bool hasBalance, QString* refusal);
    // An empty voucher gets a generated one; the account is moved by the effect of the summary's
    // class with no amount due.
    void bookLedger(const QString& customer, Money amount, const QString& summary, const QString& voucher = {});
    // Stock plus the quantities of every line: unchanged by saving and deleting.
    double stockPlusSold(const QString& product);
    // Every account equals the sum of its ledger rows' effects, is netted,
    // and has no zero row.
    void checkAccounts();
    double stockOf(const QString& no);
    QList<QVariantMap> rows(const ListQuery& q);

    // Holds the test database; testdb::settings(dir_) lets a second Database open the same data.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    // checkAccounts reads this to price first-payment ledger rows, whose effect depends on the
    // document's due.
    QHash<QString, Money> due_; // document number → amount due
    // Counter behind generated vouchers; init does not reset it.
    int sequence_ = 0;
};

void SalesServicesTest::init()
{
    // A new database for every test, so document numbers and counts can be asserted from 000001
    // and zero.
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return Day; });
    // Administrator login, so rights checks pass; deletionRights changes it within its own test.
    dm_->login().UserName = QStringLiteral("系统管理员");
    dm_->login().UserCategory = QStringLiteral("系统管理员");
    // Document numbers repeat across tests, so the dues of a previous test must not leak into
    // checkAccounts.
    due_.clear();
    addCustomer(Customer, QStringLiteral("张三"));
    addCustomer(Other, QStringLiteral("李四"));
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", Staff}, {"name", QStringLiteral("王五")}});
    // returnRefusals asserts this 100 is untouched; return tests expect 102 after two units come
    // back.
    addProduct(QStringLiteral("CP000001"), 100);
    addProduct(QStringLiteral("CP000002"), 50);
}

void SalesServicesTest::cleanup()
{
    // dm_ goes first because it was built from *db_.
    dm_.reset();
    db_.reset();
}

void SalesServicesTest::addProduct(const QString& no, double stock)
{
    // Cost 4 goes into both AvgPrice and jinjia; returns are expected to copy the 4 onto their
    // line. The barcode is "69" plus the number's last six characters, for example CP000001 gives
    // 69000001.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, AvgPrice, jinjia, cptype, tiaoxingma) "
                             "VALUES (:no, :name, :stock, :cost, :cost, :kind, :code)"),
              {{"no", no}, {"name", QStringLiteral("产品") + no}, {"stock", stock}, {"cost", Money::fromYuan(4).toVariant()},
               {"kind", StockProductKind}, {"code", QStringLiteral("69") + no.right(6)}});
}

void SalesServicesTest::addCustomer(const QString& no, const QString& name)
{
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, :name)"), {{"no", no}, {"name", name}});
}

void SalesServicesTest::bookLedger(const QString& customer, Money amount, const QString& summary, const QString& voucher)
{
    // A generated voucher is "PZ061211" plus the counter padded to six digits, so the first one is
    // PZ061211000001.
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                             "VALUES (:kh, :riqi, :amount, :zy, :staff, :pz)"),
              {{"kh", customer}, {"riqi", Dialect::date(Day)}, {"amount", amount.toVariant()}, {"zy", summary},
               {"staff", Staff}, {"pz", voucher.isEmpty() ? QStringLiteral("PZ061211%1").arg(++sequence_, 6, 10, QChar('0')) : voucher}});
    // Keeps the stored account in step with the new row, so checkAccounts can recompute it from
    // ledger rows alone.
    ledger::moveAccount(*db_, customer, ledger::accountEffect(ledger::classify(summary), amount));
}

QString SalesServicesTest::settle(const QString& no, const QString& customer, Settle how, int labourFee, const QDate& day,
                                  const QList<QPair<QString, double>>& given)
{
    // Defaults to 3 × CP000001 and 2 × CP000002, each at 10, so goods are 50 and, with a labour
    // fee of 20, due is 70.
    const QList<QPair<QString, double>> lines =
        given.isEmpty() ? QList<QPair<QString, double>>{{QStringLiteral("CP000001"), 3}, {QStringLiteral("CP000002"), 2}} : given;
    Money goods;
    for (const auto& l : lines)
        goods += Money::fromYuan(10).times(l.second);
    const Money due = goods + Money::fromYuan(labourFee);
    Money received = due;
    QString remark, summary;
    const QString head = ledger::settlementSummaryPrefix(no);
    // Received per kind: Full and Balance take the whole due, Discount takes due − 5 (45 or 65),
    // Credit takes 10, and Pos keeps due but books nothing.
    switch (how) {
    case Settle::Full:
        remark = QStringLiteral("全款结算::现金结算");
        summary = head + QStringLiteral("::全款结算方式");
        break;
    case Settle::Discount:
        received = due - Money::fromYuan(5);
        remark = QStringLiteral("优惠结算::现金结算  实收：%1,").arg(received.toPlainString());
        summary = head + QStringLiteral("::优惠结算方式");
        break;
    case Settle::Credit:
        received = Money::fromYuan(10);
        remark = QStringLiteral("欠款结算::");
        summary = head + QStringLiteral("::欠款结算方式");
        break;
    case Settle::Balance:
        remark = QStringLiteral("全款结算;;冲减结余金额");
        // Only this summary starts with 单据号 and the document number, which is the form
        // checkAccounts' pattern matches to look up the due.
        summary = QStringLiteral("单据号") + no + QStringLiteral("第一次交费,全款结算方式;;冲减结余金额");
        break;
    case Settle::Pos:
        remark = QStringLiteral("pos结算");
        break;
    }
    for (const auto& l : lines) {
        // Every line carries the document's received amount in bdss and the labour fee in
        // weixiufei; salesAndRepairLists expects the fee reported once per document.
        db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, xiaoshoudanjia, "
                                 "xiaoshoushuliang, xiaojijine, bdss, beizhu, weixiufei, AvgPrice) "
                                 "VALUES (:no, :riqi, :kh, :zy, :cp, :price, :q, :amount, :bdss, :bz, :fee, :cost)"),
                  {{"no", no}, {"riqi", Dialect::date(day)}, {"kh", customer}, {"zy", Staff}, {"cp", l.first},
                   {"price", Money::fromYuan(10).toVariant()}, {"q", l.second},
                   {"amount", Money::fromYuan(10).times(l.second).toVariant()}, {"bdss", received.toVariant()},
                   {"bz", remark}, {"fee", labourFee}, {"cost", Money::fromYuan(4).toVariant()}});
        // Lowering stock by each line's quantity keeps stockPlusSold constant; a negative
        // quantity, as in a counter return, raises stock.
        db_->exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = :no"), {{"q", l.second}, {"no", l.first}});
    }
    // Recorded even for Pos, where no ledger row refers to it.
    due_.insert(no, due);
    if (how != Settle::Pos) {
        db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                                 "VALUES (:kh, :riqi, :amount, :zy, :staff, :pz)"),
                  {{"kh", customer}, {"riqi", Dialect::date(day)}, {"amount", received.toVariant()}, {"zy", summary},
                   {"staff", Staff}, {"pz", QStringLiteral("PZ061211%1").arg(++sequence_, 6, 10, QChar('0'))}});
        // The due is passed alongside received, so a credit settlement of 10 against 50 moves the
        // account by an effect that depends on both.
        ledger::moveAccount(*db_, customer, ledger::accountEffect(ledger::classify(summary), received, due));
    }
    return no;
}

QString SalesServicesTest::settleForReal(Settle how, int labourFee, bool hasBalance, QString* refusal)
{
    // A non-zero labour fee selects repair mode; this is how the deletion rows with fee 20 become
    // repair documents.
    Draft d = newDraft(*dm_, labourFee ? Mode::Repair : Mode::Sale);
    d.customerNo = Customer;
    d.customerName = QStringLiteral("张三");
    d.staffNo = Staff;
    d.staffName = QStringLiteral("王五");
    d.labourFee = labourFee;
    for (const auto& [product, quantity] : {qMakePair(QStringLiteral("CP000001"), QStringLiteral("3")),
                                            qMakePair(QStringLiteral("CP000002"), QStringLiteral("2"))})
        if (const Outcome added = addLine(*db_, d, product, QStringLiteral("10"), quantity); !added) {
            *refusal = added.message();
            return {};
        }
    SettleRequest r;
    // Cash is used only when the customer holds a balance, and Direct otherwise; the Balance kind
    // overrides both below.
    r.method = hasBalance ? Method::Cash : Method::Direct;
    switch (how) {
    case Settle::Full:
        r.settlement = Settlement::Full;
        break;
    case Settle::Discount:
        r.settlement = Settlement::Discount;
        // Mirrors settle's discount: the received text is the draft's due less 5.
        r.receivedText = (amountDue(d) - Money::fromYuan(5)).toPlainString();
        break;
    case Settle::Credit:
        r.settlement = Settlement::Credit;
        r.receivedText = QStringLiteral("10");
        break;
    case Settle::Balance:
        r.settlement = Settlement::Full;
        r.method = Method::Balance;
        break;
    // Leaves the request at its defaults; the deletion test writes Pos documents with settle
    // instead.
    case Settle::Pos:
        break;
    }
    const Result<Settled> settled = sales::settle(*dm_, d, r);
    if (!settled) {
        *refusal = settled.message();
        return {};
    }
    // Stores the due computed by the service, not by this test, so checkAccounts uses what
    // settlement used.
    due_.insert(settled->documentNo, settled->due);
    return settled->documentNo;
}

double SalesServicesTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

double SalesServicesTest::stockPlusSold(const QString& product)
{
    // COALESCE makes a product without lines yield 0 sold instead of null, so the sum is just the
    // stock.
    const double sold = db_->scalar(QStringLiteral("SELECT COALESCE(SUM(xiaoshoushuliang), 0) FROM xf WHERE chanpinbianhao = :no"),
                                    {{"no", product}})
                            .toDouble();
    return stockOf(product) + sold;
}

void SalesServicesTest::checkAccounts()
{
    // Captures the document number of a settlement's first-payment summary.
    static const QRegularExpression docNo(QStringLiteral("^单据号(.*)第一次交费"));
    QHash<QString, Money> expected;
    QSqlQuery q = db_->query(QStringLiteral("SELECT kehubianhao, zhaiyao, shijijine FROM khjiaofei_m"));
    while (q.next()) {
        const QString summary = q.value(1).toString();
        // A row whose summary matches gets its document's due from due_, and any other row gets a
        // zero Money. For example, a Balance settlement of 50 is priced with due 50.
        const auto m = docNo.match(summary);
        expected[q.value(0).toString()] += ledger::accountEffect(ledger::classify(summary), Money::fromVariant(q.value(2)),
                                                                 m.hasMatch() ? due_.value(m.captured(1)) : Money());
    }
    // Releases the result set before accountNet runs its own queries on the same connection.
    q.finish();
    // Only the two customers created in init are compared.
    for (const QString& c : {Customer, Other})
        QCOMPARE(ledger::accountNet(*db_, c).format(), expected.value(c).format());
    // No account row may hold zero in both jieyujine and quankuanjine.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("jieyujine = 0 AND quankuanjine = 0")), 0);
    // No account row may hold positive amounts in both, so balance and debt are always netted.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("jieyujine > 0 AND quankuanjine > 0")), 0);
}

// Turns a list query into maps keyed by column name for lookup by name.
QList<QVariantMap> SalesServicesTest::rows(const ListQuery& lq)
{
    QSqlQuery q = db_->query(lq.sql, lq.params);
    QList<QVariantMap> out;
    while (q.next()) {
        QVariantMap m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i).toLower(), q.value(i)); // PostgreSQL folds unquoted names
        out << m;
    }
    return out;
}

// ---- deleting sales and repair documents ----------------------------------------

void SalesServicesTest::deletionReversesSettlement_data()
{
    QTest::addColumn<Settle>("how");
    QTest::addColumn<int>("fee");
    QTest::addColumn<Start>("start");
    QTest::addColumn<Then>("then");
    const QList<QPair<const char*, Settle>> kinds{{"full", Settle::Full}, {"discount", Settle::Discount},
                                                  {"credit", Settle::Credit}, {"balance", Settle::Balance},
                                                  {"pos", Settle::Pos}};
    const QList<QPair<const char*, Start>> starts{{"no account", Start::NoAccount}, {"balance", Start::Balance},
                                                  {"debt", Start::Debt}};
    const QList<QPair<const char*, Then>> thens{{"deleted once", Then::DeleteOnce}, {"deleted twice", Then::DeleteTwice},
                                                {"payment then delete", Then::PaymentThenDelete}};
    // 5 kinds × 3 starts × 3 follow-ups × 2 fees gives 90 rows, named for example "credit, debt,
    // deleted twice, fee 20".
    for (const auto& k : kinds)
        for (const auto& s : starts)
            for (const auto& t : thens)
                for (int fee : {0, 20})
                    QTest::addRow("%s, %s, %s, fee %d", k.first, s.first, t.first, fee) << k.second << fee << s.second << t.second;
}

void SalesServicesTest::deletionReversesSettlement()
{
    QFETCH(Settle, how);
    QFETCH(int, fee);
    QFETCH(Start, start);
    QFETCH(Then, then);
    if (start == Start::Balance)
        bookLedger(Customer, Money::fromYuan(200), ledger::PaymentPrefix + QStringLiteral("预存"));
    else if (start == Start::Debt)
        bookLedger(Customer, Money::fromYuan(-30), ledger::RefundPrefix);
    // Another customer's account and a document of the same customer stay untouched.
    bookLedger(Other, Money::fromYuan(15), ledger::PaymentPrefix);
    // A credit document of the same customer, settled before the snapshots, whose two lines must
    // still exist at the end.
    settle(QStringLiteral("SF061211000009"), Customer, Settle::Credit);
    // Snapshots of the account, stock-plus-sold, stock and ledger-row count, which the deletion
    // must restore exactly.
    const ledger::Account before = ledger::readAccount(*db_, Customer);
    const double p1 = stockPlusSold(QStringLiteral("CP000001")), p2 = stockPlusSold(QStringLiteral("CP000002"));
    const double stock1 = stockOf(QStringLiteral("CP000001"));
    const int ledgerRows = testdb::count(*db_, QStringLiteral("khjiaofei_m"));

    // Through the settlement service; counter sales are written as the POS
    // writes them (no ledger row).
    QString no;
    if (how == Settle::Pos) {
        no = settle(QStringLiteral("SF061211000010"), Customer, how, fee);
    } else {
        QString refusal;
        // A balance is on hand only in the Start::Balance rows, so that is the only start where a
        // Balance settlement can succeed.
        no = settleForReal(how, fee, start == Start::Balance, &refusal);
        // The earlier credit document leaves a debt rather than a balance, so a Balance settlement
        // is refused whenever no balance was prepaid.
        if (how == Settle::Balance && start != Start::Balance) {
            // No balance to take it off: refused, nothing written.
            QCOMPARE(refusal, BalanceTooSmallMessage);
            QCOMPARE(stockOf(QStringLiteral("CP000001")), stock1);
            QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), ledgerRows);
            checkAccounts();
            return;
        }
        QVERIFY2(!no.isEmpty(), qPrintable(refusal));
    }
    // Three units of CP000001 are on every document settled here.
    QCOMPARE(stockOf(QStringLiteral("CP000001")), stock1 - 3);
    QCOMPARE(stockPlusSold(QStringLiteral("CP000001")), p1);
    QCOMPARE(stockPlusSold(QStringLiteral("CP000002")), p2);
    checkAccounts();

    Money paid;
    // A payment booked after the settlement and before the deletion must survive it, adding one
    // ledger row and 50 to the net.
    if (then == Then::PaymentThenDelete) {
        paid = Money::fromYuan(50);
        bookLedger(Customer, paid, ledger::PaymentPrefix + QStringLiteral("现金"));
    }
    QVERIFY(deleteSalesDocument(*db_, no).ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = :no"), {{"no", no}}), 0);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), stock1);
    QCOMPARE(stockPlusSold(QStringLiteral("CP000001")), p1);
    QCOMPARE(stockPlusSold(QStringLiteral("CP000002")), p2);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), ledgerRows + (paid.isZero() ? 0 : 1));
    checkAccounts();
    // Exactly the account before the document, plus a later payment.
    const ledger::Account after = ledger::readAccount(*db_, Customer);
    // Compares the net (balance − debt) rather than its parts, because the earlier credit and a
    // later payment may be netted differently.
    QCOMPARE((after.balance - after.debt).format(), (before.balance - before.debt + paid).format());

    if (then == Then::DeleteTwice) {
        // A second deletion must fail with DocumentGoneMessage and move neither stock nor account.
        const Outcome again = deleteSalesDocument(*db_, no);
        QVERIFY(!again.ok());
        QCOMPARE(again.message(), DocumentGoneMessage);
        QCOMPARE(stockPlusSold(QStringLiteral("CP000001")), p1);
        QCOMPARE(stockOf(QStringLiteral("CP000001")), stock1);
        const ledger::Account twice = ledger::readAccount(*db_, Customer);
        QCOMPARE(twice.balance, after.balance);
        QCOMPARE(twice.debt, after.debt);
        checkAccounts();
    }
    // The other customer's 15 stays untouched.
    QCOMPARE(ledger::accountNet(*db_, Other), Money::fromYuan(15));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = :no"), {{"no", QStringLiteral("SF061211000009")}}), 2);
}

void SalesServicesTest::deletionTouchesOnlyItsOwnLedgerRow()
{
    // A summary that merely mentions the number elsewhere, and the same
    // number's summary for another customer, are not the settlement row.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Credit);
    // The prefix keeps this payment's summary from starting with the document number, so it only
    // mentions it.
    bookLedger(Customer, Money::fromYuan(5), ledger::PaymentPrefix + QStringLiteral("单据号SF061211000001第一次交费"));
    // An amount of 0 books nothing into the other customer's account, which leaves the net
    // comparison to Customer's rows alone.
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, pingzhenghao) "
                             "VALUES (:kh, :riqi, 0, :zy, 'PZ1')"),
              {{"kh", Other}, {"riqi", Dialect::date(Day)}, {"zy", ledger::settlementSummaryPrefix(QStringLiteral("SF061211000001")) + QStringLiteral("::全款结算方式")}});
    QVERIFY(deleteSalesDocument(*db_, QStringLiteral("SF061211000001")).ok());
    // Of the three rows, only the credit settlement's row goes. The payment and the other
    // customer's row remain, and the account keeps only the payment of 5.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 2);
    QCOMPARE(ledger::accountNet(*db_, Customer), Money::fromYuan(5));
}

void SalesServicesTest::deletionRights()
{
    LoginContext& login = dm_->login();
    login.UserName = QStringLiteral("赵六");
    // A clerk is refused with the generic message.
    login.UserCategory = LoginContext::ClerkCategory;
    QCOMPARE(mayDelete(*dm_, QStringLiteral("客户销售列表")).message(), NoRightMessage);
    login.UserCategory = LoginContext::ManagerCategory;
    // A manager without the list's right is told which one.
    const Outcome refused = mayDelete(*dm_, QStringLiteral("客户销售列表"));
    QVERIFY(!refused.ok());
    QVERIFY(refused.message().contains(QStringLiteral("客户销售列表")));
    // Both fields are set to AdministratorName to make the user count as administrator here.
    login.UserName = LoginContext::AdministratorName;
    login.UserCategory = LoginContext::AdministratorName;
    QVERIFY(mayDelete(*dm_, QStringLiteral("客户销售列表")).ok());
}

void SalesServicesTest::secondTillFindsTheDocumentGone()
{
    QString refusal;
    // A credit settlement through the service, without a prepaid balance.
    const QString no = settleForReal(Settle::Credit, 0, false, &refusal);
    QVERIFY2(!no.isEmpty(), qPrintable(refusal));
    // A second connection to the same database deletes the document first.
    Database other(testdb::settings(dir_));
    QVERIFY(other.open().ok());
    QVERIFY(deleteSalesDocument(other, no).ok());
    const double stock = stockOf(QStringLiteral("CP000001"));
    // The first connection must find the document gone and change nothing.
    const Outcome again = deleteSalesDocument(*db_, no);
    QCOMPARE(again.message(), DocumentGoneMessage);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), stock);
    // The account row created by the credit settlement was netted back to zero, so no account row
    // remains.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    checkAccounts();
}

// ---- customer returns ------------------------------------------------------------

namespace {
// One return of CP000001 by the first customer on the fixed day, with price and quantity as
// entered text.
CustomerReturn aReturn(const QString& price, const QString& quantity)
{
    return {Customer, QStringLiteral("张三"), Staff, QStringLiteral("王五"), QStringLiteral("CP000001"), Day, price, quantity};
}
} // namespace

void SalesServicesTest::returnBooksLineLedgerStockAndCredit()
{
    // Price 15 × quantity 2 credits 30. It is the first return of the day, so it gets number
    // 000001.
    const Result<QString> saved = saveCustomerReturn(*dm_, aReturn(QStringLiteral("15"), QStringLiteral("2")));
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    QCOMPARE(*saved, QStringLiteral("KHTH061211000001"));
    // Returned goods go back into stock: 100 + 2.
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 102.0);
    const auto line = rows({QStringLiteral("SELECT * FROM xf WHERE luishuihao = :no"), {{"no", *saved}}});
    QCOMPARE(line.size(), 1);
    // The line is stored with a negative quantity and the product's average cost of 4.
    QCOMPARE(line[0].value(QStringLiteral("xiaoshoushuliang")).toDouble(), -2.0);
    QCOMPARE(Money::fromVariant(line[0].value(QStringLiteral("xiaoshoudanjia"))), Money::fromYuan(15));
    QCOMPARE(Money::fromVariant(line[0].value(QStringLiteral("avgprice"))), Money::fromYuan(4));
    QCOMPARE(line[0].value(QStringLiteral("beizhu")).toString(), QStringLiteral("客户退货"));
    QCOMPARE(line[0].value(QStringLiteral("kehubianhao")).toString(), Customer);
    QCOMPARE(line[0].value(QStringLiteral("zhiyuanbianhao")).toString(), Staff);
    // The ledger row's voucher is the return number, which is how it is found again.
    const auto booked = rows({QStringLiteral("SELECT * FROM khjiaofei_m WHERE pingzhenghao = :no"), {{"no", *saved}}});
    QCOMPARE(booked.size(), 1);
    // A ledger amount of -30 leaves the account with a balance of 30 and no debt.
    QCOMPARE(Money::fromVariant(booked[0].value(QStringLiteral("shijijine"))), Money::fromYuan(-30));
    QCOMPARE(booked[0].value(QStringLiteral("zhaiyao")).toString(), QStringLiteral("客户退货"));
    const ledger::Account a = ledger::readAccount(*db_, Customer);
    QCOMPARE(a.balance, Money::fromYuan(30));
    QCOMPARE(a.debt, Money());
    checkAccounts();
}

void SalesServicesTest::returnNetsAgainstDebt()
{
    // A refund of -50 leaves a debt of 50; the return's 30 then lowers it to 20 rather than adding
    // a balance.
    bookLedger(Customer, Money::fromYuan(-50), ledger::RefundPrefix);
    QVERIFY(saveCustomerReturn(*dm_, aReturn(QStringLiteral("15"), QStringLiteral("2"))).ok());
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(20));
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money());
    // A fractional quantity and price are kept exactly.
    QVERIFY(saveCustomerReturn(*dm_, aReturn(QStringLiteral("2.5"), QStringLiteral("0.5"))).ok());
    // 2.5 × 0.5 = 1.25 off a debt of 20 leaves 18.75, expressed here in Money units.
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromUnits(187500));
    checkAccounts();
}

void SalesServicesTest::returnRefusals_data()
{
    QTest::addColumn<CustomerReturn>("input");
    QTest::addColumn<QString>("message");
    CustomerReturn r = aReturn(QStringLiteral("15"), QStringLiteral("2"));
    // Copies the valid return and applies one change, so each row breaks exactly one field.
    auto with = [&](auto change) {
        CustomerReturn c = r;
        change(c);
        return c;
    };
    // A name of only spaces counts as missing.
    QTest::newRow("no customer") << with([](CustomerReturn& c) { c.customerName = QStringLiteral("  "); }) << NoCustomerMessage;
    QTest::newRow("unknown customer") << with([](CustomerReturn& c) { c.customerNo = QStringLiteral("KH999999"); })
                                      << UnknownCustomerMessage;
    QTest::newRow("no staff") << with([](CustomerReturn& c) { c.staffName.clear(); }) << NoStaffMessage;
    QTest::newRow("no product") << with([](CustomerReturn& c) { c.productNo.clear(); }) << NoReturnProductMessage;
    // An unknown product gets the same message as none.
    QTest::newRow("unknown product") << with([](CustomerReturn& c) { c.productNo = QStringLiteral("CP999999"); })
                                     << NoReturnProductMessage;
    // Zero, zero with decimals, negative, non-numeric, empty and two-dot texts are each refused
    // for price and for quantity, with that field's message.
    for (const char* bad : {"0", "0.0", "-2", "abc", "", "1.2.3"}) {
        QTest::addRow("price '%s'", bad) << with([&](CustomerReturn& c) { c.priceText = QString::fromUtf8(bad); })
                                         << ReturnPriceMessage;
        QTest::addRow("quantity '%s'", bad) << with([&](CustomerReturn& c) { c.quantityText = QString::fromUtf8(bad); })
                                            << ReturnQuantityMessage;
    }
    QTest::newRow("quantity inf") << with([](CustomerReturn& c) { c.quantityText = QStringLiteral("inf"); })
                                  << ReturnQuantityMessage;
    // Both the customer and the price are invalid, and the customer message wins, so the customer
    // is checked before the numbers.
    QTest::newRow("customer checked first") << with([](CustomerReturn& c) {
        c.customerName.clear();
        c.priceText = QStringLiteral("0");
    }) << NoCustomerMessage;
}

void SalesServicesTest::returnRefusals()
{
    QFETCH(CustomerReturn, input);
    QFETCH(QString, message);
    const Result<QString> saved = saveCustomerReturn(*dm_, input);
    QVERIFY(!saved.ok());
    QCOMPARE(saved.message(), message);
    // A refused return writes no line, no ledger row and no account row, and leaves the stock at
    // 100.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 100.0);
}

void SalesServicesTest::returnNumbersFollowEachOther()
{
    // A sale numbered 000001 already exists, yet the first return number is also 000001, so return
    // numbers are counted apart from sale numbers.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Full);
    QCOMPARE(proposeReturnNumber(*dm_), QStringLiteral("KHTH061211000001"));
    // Saving takes the proposed number, and the next save gets the following number.
    QCOMPARE(*saveCustomerReturn(*dm_, aReturn(QStringLiteral("1"), QStringLiteral("1"))), QStringLiteral("KHTH061211000001"));
    QCOMPARE(*saveCustomerReturn(*dm_, aReturn(QStringLiteral("1"), QStringLiteral("1"))), QStringLiteral("KHTH061211000002"));
}

void SalesServicesTest::deletingAReturnUndoesIt()
{
    // Payment of 10 plus the return's 30 gives the 40 balance checked below.
    bookLedger(Customer, Money::fromYuan(10), ledger::PaymentPrefix);
    const double p1 = stockPlusSold(QStringLiteral("CP000001"));
    const QString no = *saveCustomerReturn(*dm_, aReturn(QStringLiteral("15"), QStringLiteral("2")));
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money::fromYuan(40));
    // The credit is paid out in cash before the return is deleted: taking
    // it back leaves a debt.
    bookLedger(Customer, Money::fromYuan(-40), ledger::RefundPrefix);
    // Deletion restores the stock to 100 and removes the line and the ledger row that has the
    // return number as voucher. It also takes the 30 back, and with the balance already refunded
    // to zero that leaves a debt of 30.
    QVERIFY(deleteCustomerReturn(*db_, no).ok());
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 100.0);
    QCOMPARE(stockPlusSold(QStringLiteral("CP000001")), p1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m"), QStringLiteral("pingzhenghao = :no"), {{"no", no}}), 0);
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(30));
    checkAccounts();
    // Deleting again reports the return gone and neither the debt nor the stock moves a second
    // time.
    const Outcome again = deleteCustomerReturn(*db_, no);
    QCOMPARE(again.message(), DocumentGoneMessage);
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(30));
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 100.0);
}

void SalesServicesTest::deletingAReturnWithoutLedgerRowKeepsTheAccount()
{
    // A counter return: a negative line, no ledger row.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Pos, 0, Day, {{QStringLiteral("CP000001"), -2}});
    bookLedger(Customer, Money::fromYuan(7), ledger::PaymentPrefix);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 102.0);
    // Deleting a return that has no ledger row still restores stock but leaves the account at the
    // payment of 7.
    QVERIFY(deleteCustomerReturn(*db_, QStringLiteral("SF061211000001")).ok());
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 100.0);
    QCOMPARE(ledger::accountNet(*db_, Customer), Money::fromYuan(7));
    checkAccounts();
}

// ---- lists -------------------------------------------------------------------------

void SalesServicesTest::salesAndRepairLists()
{
    // Setup: a credit sale today of 5 units for 50, received 10; another customer's sale
    // yesterday; a repair today with parts and a fee of 20; a repair without parts; and one
    // return.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Credit);
    settle(QStringLiteral("SF061210000001"), Other, Settle::Full, 0, Day.addDays(-1), {{QStringLiteral("CP000001"), 1}});
    settle(QStringLiteral("SF061211000002"), Customer, Settle::Full, 20); // repair with parts
    // A repair without parts: one row carrying the fee.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, beizhu, weixiufei, weixiuxiangmu, "
                             "weixiubeizhu) VALUES ('SF061211000003', :d, :kh, :zy, '维修::', 35, '换墨盒', '急')"),
              {{"d", Dialect::date(Day)}, {"kh", Customer}, {"zy", Staff}});
    saveCustomerReturn(*dm_, aReturn(QStringLiteral("1"), QStringLiteral("1")));

    // Only the credit sale qualifies with the flag set; it is summed over its two lines, 3 + 2
    // units at 10 each.
    const auto opening = rows(salesDocuments(DateRange{Day, Day}, true));
    QCOMPARE(opening.size(), 1);
    QCOMPARE(opening[0].value(QStringLiteral("流水号")).toString(), QStringLiteral("SF061211000001"));
    QCOMPARE(opening[0].value(QStringLiteral("客户名称")).toString(), QStringLiteral("张三"));
    QCOMPARE(opening[0].value(QStringLiteral("经办职员")).toString(), QStringLiteral("王五"));
    QCOMPARE(opening[0].value(QStringLiteral("总数量")).toDouble(), 5.0);
    QCOMPARE(Money::fromVariant(opening[0].value(QStringLiteral("总金额"))), Money::fromYuan(50));
    QCOMPARE(Money::fromVariant(opening[0].value(QStringLiteral("本单实收金额"))), Money::fromYuan(10));

    // Clearing the flag adds the repair with parts; the parts-less repair and the return are not
    // counted.
    QCOMPARE(rows(salesDocuments(DateRange{Day, Day}, false)).size(), 2);   // with the repair's parts
    // Without a range the documents of both days are listed: today's two plus yesterday's one.
    QCOMPARE(rows(salesDocuments(std::nullopt, false)).size(), 3);
    QCOMPARE(rows(salesDocuments(DateRange{Day.addDays(-1), Day.addDays(-1)}, false)).size(), 1);

    // Both repairs are listed, the one without parts with a null quantity.
    const auto repairs = rows(repairDocuments(std::nullopt));
    QCOMPARE(repairs.size(), 2);
    for (const QVariantMap& r : repairs) {
        if (r.value(QStringLiteral("流水号")).toString() == QStringLiteral("SF061211000003")) {
            QVERIFY(r.value(QStringLiteral("总数量")).isNull());
            QCOMPARE(r.value(QStringLiteral("维修工时费")).toInt(), 35);
            QCOMPARE(r.value(QStringLiteral("维修项目")).toString(), QStringLiteral("换墨盒"));
        } else {
            // The fee of 20 is stored on each of the repair's two lines but reported once.
            QCOMPARE(r.value(QStringLiteral("维修工时费")).toInt(), 20);
            QCOMPARE(r.value(QStringLiteral("总数量")).toDouble(), 5.0);
        }
    }
    const auto lines = rows(documentLines(QStringLiteral("SF061211000001")));
    QCOMPARE(lines.size(), 2);
}

void SalesServicesTest::returnList()
{
    // A sale of the same customer exists, so the return list is shown to hold returns only.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Full);
    const QString a = *saveCustomerReturn(*dm_, aReturn(QStringLiteral("15"), QStringLiteral("2")));
    CustomerReturn other = aReturn(QStringLiteral("3"), QStringLiteral("1"));
    other.customerNo = Other;
    other.customerName = QStringLiteral("李四");
    other.date = Day.addDays(-3);
    // A return by the other customer three days earlier, which the day range below excludes.
    saveCustomerReturn(*dm_, other);

    const auto all = rows(customerReturns(std::nullopt));
    QCOMPARE(all.size(), 2);
    const auto mine = rows(customerReturns(std::nullopt, QStringLiteral("张三")));
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine[0].value(QStringLiteral("流水号")).toString(), a);
    // The quantity is reported as positive 2 and the amount as 30, although the line stores -2.
    QCOMPARE(mine[0].value(QStringLiteral("退货数量")).toDouble(), 2.0);
    QCOMPARE(Money::fromVariant(mine[0].value(QStringLiteral("退货金额"))), Money::fromYuan(30));
    QCOMPARE(mine[0].value(QStringLiteral("产品编号")).toString(), QStringLiteral("CP000001"));
    QCOMPARE(rows(customerReturns(DateRange{Day, Day})).size(), 1);
    // The other customer appears although it only has a return.
    QCOMPARE(customersWithSales(*db_), (QStringList{QStringLiteral("张三"), QStringLiteral("李四")}));
}

void SalesServicesTest::realSalesAndTopTen()
{
    // Twelve customers: KH1xx bought i+1, the 10th and 11th tie.
    for (int i = 0; i < 12; ++i) {
        // Customers KH100000 to KH100011, with documents SF061211000100 to SF061211000111.
        const QString no = QStringLiteral("KH1000%1").arg(i, 2, 10, QChar('0'));
        addCustomer(no, QStringLiteral("客户%1").arg(i));
        const double q = (i == 1) ? 3 : i + 1; // customer 1 ties with customer 2 at 3
        settle(QStringLiteral("SF0612110001%1").arg(i, 2, 10, QChar('0')), no, Settle::Full, 0, Day,
               {{QStringLiteral("CP000001"), q}});
    }
    // Customer with 10 bought, 3 returned.
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Full, 0, Day, {{QStringLiteral("CP000002"), 10}});
    // The first customer bought 10 and returns 3, so the real quantity is 7.
    saveCustomerReturn(*dm_, aReturn(QStringLiteral("10"), QStringLiteral("3")));
    // Returns only.
    CustomerReturn back = aReturn(QStringLiteral("10"), QStringLiteral("4"));
    back.customerNo = Other;
    back.customerName = QStringLiteral("李四");
    saveCustomerReturn(*dm_, back);

    QHash<QString, QVariantMap> byNo;
    for (const QVariantMap& r : rows(realSales(std::nullopt, false)))
        byNo.insert(r.value(QStringLiteral("编号")).toString(), r);
    // 12 new customers plus the two from init.
    QCOMPARE(byNo.size(), 14);
    QCOMPARE(byNo[Customer].value(QStringLiteral("实际销售数量")).toDouble(), 7.0);
    QCOMPARE(byNo[Customer].value(QStringLiteral("销售数量")).toDouble(), 10.0);
    // In this list the returned quantity keeps its negative sign.
    QCOMPARE(byNo[Customer].value(QStringLiteral("退货数量")).toDouble(), -3.0);
    QCOMPARE(byNo[Other].value(QStringLiteral("销售数量")).toDouble(), 0.0);
    // A customer with only a return shows 0 sold and a negative real quantity.
    QCOMPARE(byNo[Other].value(QStringLiteral("实际销售数量")).toDouble(), -4.0);

    // Real quantities 12,11,10,9,8,7,7,6,5,4,3,3,1,-4; three more for the
    // first customer make a second 4, tied at the tenth place.
    settle(QStringLiteral("SF061211000099"), QStringLiteral("KH100000"), Settle::Full, 0, Day, {{QStringLiteral("CP000001"), 3}});
    const auto top = rows(realSales(std::nullopt, true));
    QList<double> ranked;
    for (const QVariantMap& r : top)
        ranked << r.value(QStringLiteral("实际销售数量")).toDouble();
    // Both customers tied at 4 are kept, giving 11 rows for a top ten.
    QCOMPARE(ranked, (QList<double>{12, 11, 10, 9, 8, 7, 7, 6, 5, 4, 4}));
}

void SalesServicesTest::realSalesInARange()
{
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Full, 0, Day, {{QStringLiteral("CP000001"), 5}});
    settle(QStringLiteral("SF061201000001"), Customer, Settle::Full, 0, Day.addDays(-10), {{QStringLiteral("CP000001"), 2}});
    // A range of one day excludes the sale of ten days earlier.
    const auto day = rows(realSales(DateRange{Day, Day}, false));
    QCOMPARE(day.size(), 1);
    QCOMPARE(day[0].value(QStringLiteral("销售数量")).toDouble(), 5.0);
    // The wider range sums 5 + 2 = 7 for the customer.
    QCOMPARE(rows(realSales(DateRange{Day.addDays(-10), Day}, true))[0].value(QStringLiteral("实际销售数量")).toDouble(), 7.0);
    // A range with no sales gives no rows.
    QCOMPARE(rows(realSales(DateRange{Day.addDays(1), Day.addDays(2)}, true)).size(), 0);
}

void SalesServicesTest::twoConnectionsSeeTheirOwnDetails()
{
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Full);
    settle(QStringLiteral("SF061211000002"), Other, Settle::Full, 0, Day, {{QStringLiteral("CP000001"), 1}});
    saveCustomerReturn(*dm_, aReturn(QStringLiteral("1"), QStringLiteral("1")));
    Database second(testdb::settings(dir_));
    QVERIFY(second.open().ok());
    // Both built at once, read interleaved: neither sees the other's lines.
    const ListQuery mine = salesDetails(false, std::nullopt, Customer);
    const ListQuery theirs = salesDetails(false, std::nullopt, Other);
    // Each query runs on its own connection, and the loop below advances both in turn until both
    // are exhausted.
    QSqlQuery a = db_->query(mine.sql, mine.params);
    QSqlQuery b = second.query(theirs.sql, theirs.params);
    QStringList seenA, seenB;
    bool more = true;
    while (more) {
        more = false;
        if (a.next()) {
            seenA << a.value(QStringLiteral("客户名称")).toString();
            more = true;
        }
        if (b.next()) {
            seenB << b.value(QStringLiteral("客户名称")).toString();
            more = true;
        }
    }
    // The first customer has two lines from the default sale, and the other customer has one.
    QCOMPARE(seenA, (QStringList{QStringLiteral("张三"), QStringLiteral("张三")}));
    QCOMPARE(seenB, QStringList{QStringLiteral("李四")});
    // With the flag set the details list the return alone, at 1 × -1 = -1.
    const auto returns = rows(salesDetails(true, std::nullopt));
    QCOMPARE(returns.size(), 1);
    QCOMPARE(Money::fromVariant(returns[0].value(QStringLiteral("总金额"))), Money::fromYuan(-1));
}

void SalesServicesTest::moneySummary()
{
    // A refund of -8 gives the other customer a debt of 8.
    bookLedger(Other, Money::fromYuan(-8), ledger::RefundPrefix);
    settle(QStringLiteral("SF061211000001"), Customer, Settle::Credit);  // 50 due, 10 paid
    saveCustomerReturn(*dm_, aReturn(QStringLiteral("15"), QStringLiteral("2")));
    // Due nets the credit sale's 50 against the return's 30.
    const MoneySummary s = sales::moneySummary(*db_, DateRange{Day, Day});
    QCOMPARE(s.due, Money::fromYuan(20));       // 50 - 30
    // Money that changed hands: the refund and the part paid; the return
    // was credited to the account and paid nothing out.
    QCOMPARE(s.received, Money::fromYuan(2));   // -8 + 10
    QCOMPARE(s.returned, Money::fromYuan(30));
    // The first customer's debt is 40 from the sale, less 30 from the return, giving 10, and the
    // other customer adds 8.
    QCOMPARE(s.debt, Money::fromYuan(18));      // 40 - 30 and 8
    QCOMPARE(s.balance, Money());
    // A stored negative balance (an old database) adds to the debt, not to the balance.
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES ('KH9', :b, 0, '客户')"),
              {{"b", Money::fromYuan(-5).toVariant()}});
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES ('KH8', :b, 0, '客户')"),
              {{"b", Money::fromYuan(12).toVariant()}});
    const MoneySummary old = sales::moneySummary(*db_, DateRange{Day, Day});
    // 18 + 5 = 23, and the positive row alone makes the balance 12.
    QCOMPARE(old.debt, Money::fromYuan(23));
    QCOMPARE(old.balance, Money::fromYuan(12));
    // A day with no documents yields zero due and returned.
    const MoneySummary none = sales::moneySummary(*db_, DateRange{Day.addDays(1), Day.addDays(1)});
    QCOMPARE(none.due, Money());
    QCOMPARE(none.returned, Money());
}

CHENGYAN_DB_TEST_MAIN(SalesServicesTest)
#include "test_sales_services.moc"
