// Sales and repair documents: the draft's bounds and settlement's rows,
// stock and customer account, on both engines.
#include "data/amount_bounds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "sales/customer_return.h"
#include "sales/sales_document.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QtTest>
#include <thread>

using namespace sales;

namespace {
// The login's default customer: draftLines expects every new draft to start with it.
const QString Walkin = QStringLiteral("KH000001");
// The customer used by saleOf and by every account row the tests insert, so account checks always
// look up this number.
const QString Customer = QStringLiteral("KH000002");
const QString Staff = QStringLiteral("ZY000001");
const QString P1 = QStringLiteral("CP000001");
const QString P2 = QStringLiteral("CP000002");
const QString Free = QStringLiteral("CP000009"); // not kept in stock
// A fixed clock lets the tests compare exact document numbers, row dates and stored dates.
const QDate Today(2006, 12, 11);

// Turns a decimal literal into Money through the same parser the tests compare against. It is used
// only with literals written in this file.
Money yuan(const char* text) { return *Money::parse(QString::fromLatin1(text)); }
} // namespace

// Qt Test calls init before and cleanup after each private slot, so every test starts from a
// freshly prepared database with three products and the login set below.
class SalesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void settlementTable_data();
    void settlementTable();
    void settlementTexts_data();
    void settlementTexts();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void inputBounds_data();
    void inputBounds();
    void draftLines();
    void lineDialogFacts();
    void failureMidwayWritesNothingAndRetryBooksOnce_data();
    void failureMidwayWritesNothingAndRetryBooksOnce();
    void twoTillsGetDistinctNumbers();
    void twoTillsCreatingOneAccountKeepOneRow();
    void exactBalanceIsAcceptedAndClearsTheAccount();
    void repairDocuments();

private:
    // Inserts one product row. The name is the fixed prefix plus the number, and the reference
    // price is 50 for every product.
    void addProduct(const QString& no, double stock, const char* cost, const QString& kind = StockProduct);
    // Inserts a customer account row with a balance and a debt, both given as decimal text.
    void setAccount(const QString& customer, const char* balance, const char* debt);
    // Builds a draft for Customer from (product, price text, quantity) triples. It stops the whole
    // run if any line is refused, because a helper returning a value cannot use QVERIFY.
    Draft saleOf(std::initializer_list<std::tuple<QString, const char*, double>> lines, Mode mode = Mode::Sale);
    double stockOf(const QString& no);
    // Runs a query and returns each row as a map keyed by lower-cased column name, so checks read
    // the same keys on both engines.
    QList<QVariantMap> rows(const QString& sql, const Params& p = {});
    // Installs triggers that abort every insert and update on the given table.
    void failWritesTo(const QString& table);
    void dropFailure(const QString& table);

    // Holds the database files. testdb::prepared and testdb::settings both use it, so the threads
    // in the two-till tests reach the same database as db_.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    // Built over *db_, so it must not outlive db_.
    std::unique_ptr<DataModule> dm_;
};

void SalesTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Every date the sales code asks for is Today, which makes the document numbers predictable.
    dm_->setClock([] { return Today; });
    dm_->login().UserNo = Staff;
    dm_->login().UserName = QStringLiteral("张三");
    // The clerk category matters: draftLines shows that with the administrator's category newDraft
    // leaves staffNo empty.
    dm_->login().UserCategory = LoginContext::ClerkCategory;
    dm_->login().DefaultCustomerNo = Walkin;
    dm_->login().DefaultCustomerName = QStringLiteral("普通客户");
    // P1 has 10 in stock at cost 3.25 and P2 has 2 at cost 1. Free has no stock and a kind that
    // stockText reports as zero stock.
    addProduct(P1, 10, "3.25");
    addProduct(P2, 2, "1");
    addProduct(Free, 0, "0", QStringLiteral("不计库存产品"));
}

void SalesTest::cleanup()
{
    // dm_ refers to *db_, so it is destroyed first.
    dm_.reset();
    db_.reset();
}

void SalesTest::addProduct(const QString& no, double stock, const char* cost, const QString& kind)
{
    // The name, model, spec and description set here are what lineDialogFacts expects
    // lineProduct's text() to join.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, xinghao, guige, miaoshu, kucun, AvgPrice, "
                             "cankaoshoujia, cptype) VALUES (:no, :name, 'X1', 'A4', 'blue', :stock, :cost, :ref, :kind)"),
              {{"no", no}, {"name", QStringLiteral("产品") + no}, {"stock", stock}, {"cost", yuan(cost).toVariant()},
               {"ref", Money::fromYuan(50).toVariant()}, {"kind", kind}});
}

void SalesTest::setAccount(const QString& customer, const char* balance, const char* debt)
{
    // The category text is checked by settlementTable to survive the account update.
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:c, :b, :d, '客户')"),
              {{"c", customer}, {"b", yuan(balance).toVariant()}, {"d", yuan(debt).toVariant()}});
}

Draft SalesTest::saleOf(std::initializer_list<std::tuple<QString, const char*, double>> lines, Mode mode)
{
    Draft d = newDraft(*dm_, mode);
    // Every sale built here goes to Customer, not the walk-in default, so account effects land on
    // a known row.
    d.customerNo = Customer;
    d.customerName = QStringLiteral("王五");
    // The surrounding spaces are there to show that the stored remark is trimmed to the bare text.
    d.remark = QStringLiteral(" 备注 ");
    for (const auto& [no, price, quantity] : lines) {
        // Quantity goes through QString::number, so 2 becomes "2" and 0.5 becomes "0.5", the same
        // text a user would type.
        const Outcome o = addLine(*db_, d, no, QString::fromLatin1(price), QString::number(quantity));
        if (!o)
            qFatal("addLine: %s", qPrintable(o.message()));
    }
    return d;
}

double SalesTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

QList<QVariantMap> SalesTest::rows(const QString& sql, const Params& p)
{
    QList<QVariantMap> out;
    QSqlQuery q = db_->query(sql, p);
    while (q.next()) {
        QVariantMap m;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            m.insert(r.fieldName(i).toLower(), q.value(i));
        out << m;
    }
    return out;
}

// Makes every insert into the table fail, as a full disk or a broken
// constraint would in the middle of settlement.
void SalesTest::failWritesTo(const QString& table)
{
    // PostgreSQL needs a trigger function first. One trigger then covers both insert and update.
    if (db_->engine() == Database::Engine::Postgres) {
        db_->exec(QStringLiteral("CREATE FUNCTION boom() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'boom'; END $$ "
                                 "LANGUAGE plpgsql"));
        db_->exec(QStringLiteral("CREATE TRIGGER boom BEFORE INSERT OR UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION boom()")
                      .arg(table));
    } else {
        // SQLite takes one event per trigger, so two triggers are made with the event in their
        // names. dropFailure removes them by those names.
        for (const char* event : {"INSERT", "UPDATE"})
            db_->exec(QStringLiteral("CREATE TRIGGER boom_%1 BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'boom'); END")
                          .arg(QLatin1String(event), table));
    }
}

// Must be called with the table given to failWritesTo. On SQLite the drop goes by trigger name
// alone.
void SalesTest::dropFailure(const QString& table)
{
    if (db_->engine() == Database::Engine::Postgres) {
        db_->exec(QStringLiteral("DROP TRIGGER boom ON %1").arg(table));
        db_->exec(QStringLiteral("DROP FUNCTION boom()"));
    } else {
        db_->exec(QStringLiteral("DROP TRIGGER boom_INSERT"));
        db_->exec(QStringLiteral("DROP TRIGGER boom_UPDATE"));
    }
}

// ---- settlement kinds × customer accounts ----

void SalesTest::settlementTable_data()
{
    // Enum values travel as int so the data columns need no registered metatypes.
    QTest::addColumn<int>("settlement");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("account");   // "" none, "b:200" balance, "d:30" debt
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("beizhu");
    QTest::addColumn<QString>("zhaiyao");   // after the document number
    QTest::addColumn<QString>("balance");   // "" = no account row afterwards
    QTest::addColumn<QString>("debt");

    // In every row an empty "typed" lets a full settlement take the whole amount due.
    const int full = int(Settlement::Full), disc = int(Settlement::Discount), credit = int(Settlement::Credit);
    const int direct = int(Method::Direct), cash = int(Method::Cash), bal = int(Method::Balance);
    // The document: 2 × 50 of P1 and 1 × 0.5 of P2, due 100.5.
    QTest::newRow("全款, no account") << full << direct << "" << "" << "100.5" << "全款结算::备注"
                                      << "第一次交费::全款结算方式" << "" << "";
    // A discount with no account: 90 is received against 100.5 due, and no account row is created.
    QTest::newRow("优惠, no account") << disc << direct << "" << "90" << "90" << "优惠结算::备注"
                                      << "第一次交费::优惠结算方式" << "" << "";
    // Credit with no account: 40 paid of 100.5 creates a row with debt 60.5 and balance 0.
    QTest::newRow("欠款, no account") << credit << direct << "" << "40" << "40" << "欠款结算::备注"
                                      << "第一次交费::欠款结算方式" << "0" << "60.5";
    // An existing debt of 30 plus 100.5 unpaid gives 130.5.
    QTest::newRow("欠款 nothing paid, debt") << credit << direct << "d:30" << "0" << "0" << "欠款结算::备注"
                                            << "第一次交费::欠款结算方式" << "0" << "130.5";
    // Paying in full leaves the earlier debt of 30 as it was.
    QTest::newRow("全款, debt") << full << direct << "d:30" << "" << "100.5" << "全款结算::备注"
                                << "第一次交费::全款结算方式" << "0" << "30";
    QTest::newRow("优惠, debt") << disc << direct << "d:30" << "100" << "100" << "优惠结算::备注"
                                << "第一次交费::优惠结算方式" << "0" << "30";
    // Cash settlement leaves the balance of 200 untouched.
    QTest::newRow("全款 现金, balance") << full << cash << "b:200" << "" << "100.5" << "全款结算::现金结算备注"
                                        << "第一次交费::全款结算方式" << "200" << "0";
    QTest::newRow("优惠 现金, balance") << disc << cash << "b:200" << "90.25" << "90.25"
                                        << "优惠结算::现金结算  实收：90.25,备注" << "第一次交费::优惠结算方式" << "200"
                                        << "0";
    // Drawing on the balance: 200 − 100.5 leaves 99.5.
    QTest::newRow("全款 冲减, balance") << full << bal << "b:200" << "" << "100.5" << "全款结算;;冲减结余金额备注"
                                        << "第一次交费,全款结算方式;;冲减结余金额" << "99.5" << "0";
    // A discount drawn from the balance takes only the 90 received: 200 − 90 = 110.
    QTest::newRow("优惠 冲减, balance") << disc << bal << "b:200" << "90" << "90"
                                        << "优惠结算;;冲减结余金额  实收：90,备注"
                                        << "第一次交费,优惠结算方式;;冲减结余金额" << "110" << "0";
    // Taking 0 from a balance of 50 leaves it at 50.
    QTest::newRow("优惠 冲减 nothing, small balance") << disc << bal << "b:50" << "0" << "0"
                                                      << "优惠结算;;冲减结余金额  实收：0,备注"
                                                      << "第一次交费,优惠结算方式;;冲减结余金额" << "50" << "0";
    // A balance of exactly 100.5 used up leaves no account row at all.
    QTest::newRow("全款 冲减 whole balance") << full << bal << "b:100.5" << "" << "100.5"
                                             << "全款结算;;冲减结余金额备注"
                                             << "第一次交费,全款结算方式;;冲减结余金额" << "" << "";
    // Credit against a balance: the 60.5 unpaid comes off 200, leaving 139.5 and no debt.
    QTest::newRow("欠款 against a balance nets") << credit << direct << "b:200" << "40" << "40" << "欠款结算::备注"
                                                 << "第一次交费::欠款结算方式" << "139.5" << "0";
    // An account holding both 10 balance and 30 debt is netted to debt 20. The full payment then
    // leaves 20 owed.
    QTest::newRow("欠款 unnetted account is netted") << credit << direct << "b:10;d:30" << "100.5" << "100.5"
                                                     << "欠款结算::备注" << "第一次交费::欠款结算方式" << "0" << "20";
}

// For one settlement kind, method and starting account, checks the sale rows, stock, the one
// ledger row, the account row and the stored amount due.
void SalesTest::settlementTable()
{
    QFETCH(int, settlement);
    QFETCH(int, method);
    QFETCH(QString, account);
    QFETCH(QString, typed);
    QFETCH(QString, received);
    QFETCH(QString, beizhu);
    QFETCH(QString, zhaiyao);
    QFETCH(QString, balance);
    QFETCH(QString, debt);

    // Parses the account code. "b:10;d:30" sets b to "10" and d to "30"; mid(2) drops the letter
    // and colon.
    QByteArray b = "0", d = "0";
    for (const QString& part : account.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        (part.startsWith(QLatin1Char('b')) ? b : d) = part.mid(2).toLatin1();
    // An empty code means the customer starts with no account row.
    if (!account.isEmpty())
        setAccount(Customer, b.constData(), d.constData());

    // 2 × 50 + 1 × 0.5 = 100.5 due.
    const Draft draft = saleOf({{P1, "50", 2}, {P2, "0.5", 1}});
    QCOMPARE(amountDue(draft), yuan("100.5"));
    const auto s = settle(*dm_, draft, {Settlement(settlement), Method(method), typed});
    QVERIFY2(s.ok(), qPrintable(s.message()));
    // On a fresh database the first document and the first voucher both end in 000001.
    QCOMPARE(s->documentNo, QStringLiteral("SF061211000001"));
    QCOMPARE(s->voucherNo, QStringLiteral("PZ061211000001"));
    // The amount received is the typed amount, or the amount due when none was typed.
    QCOMPARE(s->received, *Money::parse(received));

    // Ordering by product number puts P1 first, which the index checks below rely on.
    const auto lines = rows(QStringLiteral("SELECT chanpinbianhao, riqi, kehubianhao, zhiyuanbianhao, xiaoshoudanjia, "
                                           "xiaoshoushuliang, xiaojijine, bdss, beizhu, weixiufei, AvgPrice FROM xf "
                                           "WHERE luishuihao = :no ORDER BY chanpinbianhao"),
                            {{"no", s->documentNo}});
    QCOMPARE(lines.size(), 2);
    // The whole table holds just these two rows, so settlement wrote no extra lines.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 2);
    for (const QVariantMap& l : lines) {
        QCOMPARE(Dialect::toDate(l["riqi"]), Today);
        QCOMPARE(l["kehubianhao"].toString(), Customer);
        QCOMPARE(l["zhiyuanbianhao"].toString(), Staff);
        // Each line carries the document's whole received amount, not its own share.
        QCOMPARE(Money::fromVariant(l["bdss"]), *Money::parse(received));
        QCOMPARE(l["beizhu"].toString(), beizhu);
        QCOMPARE(l["weixiufei"].toInt(), 0);
    }
    QCOMPARE(Money::fromVariant(lines[0]["xiaojijine"]), Money::fromYuan(100));
    // The line stores the product's cost at saving time, 3.25 for P1.
    QCOMPARE(Money::fromVariant(lines[0]["avgprice"]), yuan("3.25"));
    QCOMPARE(lines[0]["xiaoshoushuliang"].toDouble(), 2.0);
    QCOMPARE(Money::fromVariant(lines[1]["xiaojijine"]), yuan("0.5"));
    // Stock drops by the quantities sold: 10 − 2 and 2 − 1.
    QCOMPARE(stockOf(P1), 8.0);
    QCOMPARE(stockOf(P2), 1.0);

    const auto ledgerRows = rows(QStringLiteral("SELECT kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, "
                                                "pingzhenghao FROM khjiaofei_m"));
    QCOMPARE(ledgerRows.size(), 1);
    QCOMPARE(ledgerRows[0]["kehubianhao"].toString(), Customer);
    QCOMPARE(Dialect::toDate(ledgerRows[0]["riqi"]), Today);
    QCOMPARE(Money::fromVariant(ledgerRows[0]["shijijine"]), *Money::parse(received));
    // The summary is the fixed prefix, the document number, then the expected text.
    QCOMPARE(ledgerRows[0]["zhaiyao"].toString(), QStringLiteral("单据号SF061211000001") + zhaiyao);
    QCOMPARE(ledgerRows[0]["jingbanrenbianhao"].toString(), Staff);
    QCOMPARE(ledgerRows[0]["pingzhenghao"].toString(), s->voucherNo);

    const auto acc = rows(QStringLiteral("SELECT jieyujine, quankuanjine, leibie FROM zhuangwu WHERE unitbianhao = :c"),
                          {{"c", Customer}});
    // An empty expected balance means the account row must be absent afterwards.
    if (balance.isEmpty()) {
        QCOMPARE(acc.size(), 0);
    } else {
        QCOMPARE(acc.size(), 1);
        QCOMPARE(Money::fromVariant(acc[0]["jieyujine"]), *Money::parse(balance));
        QCOMPARE(Money::fromVariant(acc[0]["quankuanjine"]), *Money::parse(debt));
        QCOMPARE(acc[0]["leibie"].toString(), QStringLiteral("客户"));
    }
    // The amount due read back from the stored rows matches the draft's 100.5.
    QCOMPARE(storedAmountDue(*db_, s->documentNo), yuan("100.5"));
}

// The seven settlement texts, exactly as the lists and deletion read them.
void SalesTest::settlementTexts_data()
{
    QTest::addColumn<int>("settlement");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("beizhu");
    QTest::addColumn<QString>("zhaiyao");
    // Converts the UTF-8 literals and the enums into one data row.
    const auto row = [](const char* name, Settlement s, Method m, const char* bz, const char* zy) {
        QTest::newRow(name) << int(s) << int(m) << QString::fromUtf8(bz) << QString::fromUtf8(zy);
    };
    row("全款", Settlement::Full, Method::Direct, "全款结算::R", "单据号N第一次交费::全款结算方式");
    row("优惠", Settlement::Discount, Method::Direct, "优惠结算::R", "单据号N第一次交费::优惠结算方式");
    row("欠款", Settlement::Credit, Method::Direct, "欠款结算::R", "单据号N第一次交费::欠款结算方式");
    row("全款 现金", Settlement::Full, Method::Cash, "全款结算::现金结算R", "单据号N第一次交费::全款结算方式");
    row("优惠 现金", Settlement::Discount, Method::Cash, "优惠结算::现金结算  实收：A,R", "单据号N第一次交费::优惠结算方式");
    row("全款 冲减", Settlement::Full, Method::Balance, "全款结算;;冲减结余金额R",
        "单据号N第一次交费,全款结算方式;;冲减结余金额");
    row("优惠 冲减", Settlement::Discount, Method::Balance, "优惠结算;;冲减结余金额  实收：A,R",
        "单据号N第一次交费,优惠结算方式;;冲减结余金额");
}

void SalesTest::settlementTexts()
{
    QFETCH(int, settlement);
    QFETCH(int, method);
    QFETCH(QString, beizhu);
    QFETCH(QString, zhaiyao);
    // "A" stands for the received text, which appears only in discount remarks. " R " shows that
    // the remark is trimmed.
    QCOMPARE(settlementRemark(Settlement(settlement), Method(method), QStringLiteral("A"), QStringLiteral(" R ")), beizhu);
    const QString summary = settlementSummary(Settlement(settlement), Method(method), QStringLiteral("N"));
    QCOMPARE(summary, zhaiyao);
    // The account effect of the row is told by its summary alone.
    const ledger::Kind kind = ledger::classify(summary);
    // Balance-method rows classify as balance settlements whatever their kind. Otherwise credit
    // stands apart from the two cash kinds.
    QCOMPARE(kind, Method(method) == Method::Balance ? ledger::Kind::BalanceSettlement
                   : Settlement(settlement) == Settlement::Credit ? ledger::Kind::CreditSettlement
                                                                  : ledger::Kind::CashSettlement);
}

// ---- refusals: a message and nothing written ----

void SalesTest::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("settlement");
    QTest::addColumn<int>("method");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    const int full = int(Settlement::Full), disc = int(Settlement::Discount), credit = int(Settlement::Credit);
    const int direct = int(Method::Direct), bal = int(Method::Balance);
    // The change code is read by refusalsWriteNothing to spoil the draft or set up the account
    // before settling.
    QTest::newRow("no lines") << "nolines" << full << direct << "" << EmptySaleMessage;
    QTest::newRow("repair without lines or fee") << "emptyrepair" << full << direct << "" << EmptyRepairMessage;
    QTest::newRow("no customer") << "nocustomer" << full << direct << "" << NoCustomerMessage;
    QTest::newRow("no staff") << "nostaff" << full << direct << "" << NoStaffMessage;
    // Text that is not a number, including empty and "nan", gets the amount message. Numbers
    // outside 0…due get the range message.
    QTest::newRow("amount not a number") << "" << disc << direct << "abc" << AmountMessage;
    QTest::newRow("amount empty") << "" << credit << direct << "" << AmountMessage;
    QTest::newRow("amount nan") << "" << credit << direct << "nan" << AmountMessage;
    QTest::newRow("amount negative") << "" << disc << direct << "-1" << AmountRangeMessage;
    // The draft here is 2 × 50 = 100, so 100.0001 is just above the amount due.
    QTest::newRow("amount above due") << "" << credit << direct << "100.0001" << AmountRangeMessage;
    // A full settlement of 100 cannot be drawn from 99.99.
    QTest::newRow("take more than the balance") << "balance:99.99" << full << bal << "" << BalanceTooSmallMessage;
    // An account holding only debt has no balance, so even 1 is refused.
    QTest::newRow("take from a debt") << "debt:10" << disc << bal << "1" << BalanceTooSmallMessage;
    QTest::newRow("product deleted meanwhile") << "gone" << full << direct << "" << ProductGoneMessage.arg(P2);
}

void SalesTest::refusalsWriteNothing()
{
    QFETCH(QString, change);
    QFETCH(int, settlement);
    QFETCH(int, method);
    QFETCH(QString, typed);
    QFETCH(QString, message);

    // Due 100. Each case changes one thing and must still find nothing written.
    Draft draft = saleOf({{P1, "50", 2}});
    if (change == QLatin1String("nolines"))
        draft.lines.clear();
    if (change == QLatin1String("emptyrepair")) {
        draft.mode = Mode::Repair;
        draft.lines.clear();
    }
    if (change == QLatin1String("nocustomer"))
        draft.customerNo = QStringLiteral("  ");
    if (change == QLatin1String("nostaff"))
        draft.staffNo.clear();
    if (change.startsWith(QLatin1String("balance:")))
        setAccount(Customer, change.mid(8).toLatin1().constData(), "0");
    if (change.startsWith(QLatin1String("debt:")))
        setAccount(Customer, "0", change.mid(5).toLatin1().constData());
    if (change == QLatin1String("gone")) {
        // The line is added while P2 exists, then the product is deleted, so only settle can see
        // it is gone.
        QVERIFY(addLine(*db_, draft, P2, QStringLiteral("1"), QStringLiteral("1")).ok());
        db_->exec(QStringLiteral("DELETE FROM spinfo WHERE bianhao = :no"), {{"no", P2}});
    }
    // Counted after setup, so account rows inserted by the case itself are not taken for writes by
    // settle.
    const int accounts = testdb::count(*db_, QStringLiteral("zhuangwu"));
    const Draft before = draft;

    const auto s = settle(*dm_, draft, {Settlement(settlement), Method(method), typed});
    QVERIFY(!s.ok());
    QCOMPARE(s.message(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), accounts);
    QCOMPARE(stockOf(P1), 10.0);
    // A refused settlement leaves the draft's lines as they were.
    QCOMPARE(draft.lines.size(), before.lines.size());
}

// ---- what may be typed ----

void SalesTest::inputBounds_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("message"); // empty: the field's own refusal
    // Quantity refuses non-numbers, zero, negatives, non-finite values, overflow, blanks and text
    // with two dots.
    for (const char* t : {"abc", "0", "-2", "nan", "inf", "1e400", "", " ", "1.2.3"})
        QTest::addRow("quantity '%s'", t) << "quantity" << QString::fromLatin1(t) << false << QString();
    // 2000000 parses as a number but is beyond the quantity bound, so it gets the bounds message
    // instead.
    QTest::addRow("quantity '2000000'") << "quantity" << QStringLiteral("2000000") << false
                                        << bounds::QuantityOutOfRangeMessage;
    // Padding spaces and exponent notation are accepted.
    for (const char* t : {"1", "0.5", " 3 ", "1e3"})
        QTest::addRow("quantity '%s'", t) << "quantity" << QString::fromLatin1(t) << true << QString();
    // Price refuses thousands separators and any negative value. The test expects "0.00005", which
    // needs a fifth decimal digit, to be refused, while "0.10000", with only zeros past the
    // fourth, is accepted.
    for (const char* t : {"abc", "-2", "nan", "", "1,000", "1.2.3", "-0.0001", "0.00005"})
        QTest::addRow("price '%s'", t) << "price" << QString::fromLatin1(t) << false << QString();
    for (const char* t : {"0", "12.3456", "0.10000"})
        QTest::addRow("price '%s'", t) << "price" << QString::fromLatin1(t) << true << QString();
    // The labour fee must be a whole non-negative number, and empty is accepted.
    for (const char* t : {"1.5", "-1", "abc", "3yuan"})
        QTest::addRow("fee '%s'", t) << "fee" << QString::fromLatin1(t) << false << QString();
    for (const char* t : {"", "0", "30"})
        QTest::addRow("fee '%s'", t) << "fee" << QString::fromLatin1(t) << true << QString();
}

void SalesTest::inputBounds()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    // The fee is checked by parseLabourFee alone, without a draft.
    if (field == QLatin1String("fee")) {
        QCOMPARE(parseLabourFee(text).ok(), accepted);
        if (!accepted)
            QCOMPARE(parseLabourFee(text).message(), LabourFeeMessage);
        return;
    }
    Draft d = newDraft(*dm_, Mode::Sale);
    const bool quantity = field == QLatin1String("quantity");
    // The field under test gets the text, and the other field is held at "1".
    const Outcome o = quantity ? addLine(*db_, d, P1, QStringLiteral("1"), text) : addLine(*db_, d, P1, text, QStringLiteral("1"));
    QCOMPARE(o.ok(), accepted);
    // A refused line must not be added.
    QCOMPARE(d.lines.size(), accepted ? 1 : 0);
    if (!accepted)
        QCOMPARE(o.message(), !message.isEmpty() ? message : quantity ? QuantityMessage : PriceMessage);
}

void SalesTest::draftLines()
{
    // A new draft takes the staff, the default customer and the clock's date from the data module.
    Draft d = newDraft(*dm_, Mode::Sale);
    QCOMPARE(d.staffNo, Staff);
    QCOMPARE(d.customerNo, Walkin);
    QCOMPARE(d.date, Today);
    // proposedNo is the number the first settlement on a fresh database receives.
    QCOMPARE(d.proposedNo, QStringLiteral("SF061211000001"));
    // Removing a line from an empty draft is refused with a message.
    QCOMPARE(removeLine(d, P1).message(), NoLineToRemoveMessage);

    QVERIFY(addLine(*db_, d, P1, QStringLiteral("0.333"), QStringLiteral("1.5")).ok());   // 0.4995
    QVERIFY(addLine(*db_, d, P2, QStringLiteral("0.0001"), QStringLiteral("0.5")).ok());  // 0.00005 → 0.0001
    // A product can appear once per draft, even at a different price.
    QCOMPARE(addLine(*db_, d, P1, QStringLiteral("1"), QStringLiteral("1")).message(), DuplicateLineMessage);
    QCOMPARE(addLine(*db_, d, QStringLiteral("CP999999"), QStringLiteral("1"), QStringLiteral("1")).message(),
             ProductGoneMessage.arg(QStringLiteral("CP999999")));
    QCOMPARE(d.lines[0].amount(), yuan("0.4995"));
    QCOMPARE(d.lines[1].amount(), yuan("0.0001"));
    // 0.4995 + 0.0001 = 0.4996.
    QCOMPARE(goodsTotal(d), yuan("0.4996"));
    d.labourFee = 30;
    QCOMPARE(amountDue(d), yuan("0.4996"));   // a sale carries no fee
    // Switching to repair adds the fee: 30 + 0.4996.
    d.mode = Mode::Repair;
    QCOMPARE(amountDue(d), yuan("30.4996"));
    QVERIFY(removeLine(d, P1).ok());
    QCOMPARE(d.lines.size(), 1);
    QCOMPARE(d.lines[0].productNo, P2);
    // The draft wrote nothing.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(stockOf(P1), 10.0);

    // The category is set to the administrator's name as well, and that combination leaves staffNo
    // empty.
    dm_->login().UserName = LoginContext::AdministratorName;
    dm_->login().UserCategory = LoginContext::AdministratorName;
    QVERIFY(newDraft(*dm_, Mode::Sale).staffNo.isEmpty());
    // checkHead refuses a draft without staff, as settle does.
    QCOMPARE(checkHead(newDraft(*dm_, Mode::Sale)).message(), NoStaffMessage);
}

void SalesTest::lineDialogFacts()
{
    Draft d = newDraft(*dm_, Mode::Sale);
    d.customerNo = Customer;
    // lineProduct reads the facts the line dialog shows for one product in this draft.
    auto p = lineProduct(*db_, d, P1);
    QVERIFY(p.ok());
    QCOMPARE(p->referencePrice, Money::fromYuan(50));
    QCOMPARE(p->stockText(), QStringLiteral("库存数量：10"));
    // Name, model, spec and description joined by carriage returns.
    QCOMPARE(p->text(), QStringLiteral("产品CP000001\rX1\rA4\rblue"));
    QVERIFY(addLine(*db_, d, P1, QStringLiteral("1"), QStringLiteral("2.5")).ok());
    // Shown stock is stored stock less this draft's quantity: 10 − 2.5 = 7.5.
    QCOMPARE(lineProduct(*db_, d, P1)->shownStock, 7.5);   // stored stock less the draft's
    QCOMPARE(lineProduct(*db_, d, P1)->storedStock, 10.0);
    // A product of the kind that is not kept in stock shows this text instead of a count.
    QCOMPARE(lineProduct(*db_, d, Free)->stockText(), QStringLiteral("库存为0"));
    // The dialog's own add: the facts already read, the same refusals.
    QCOMPARE(addLine(d, *p, QStringLiteral("1"), QStringLiteral("1")).message(), DuplicateLineMessage);
    const auto p2 = lineProduct(*db_, d, P2);
    QCOMPARE(addLine(d, *p2, QStringLiteral("-1"), QStringLiteral("1")).message(), PriceMessage);
    QVERIFY(addLine(d, *p2, QStringLiteral("3"), QStringLiteral("1")).ok());
    // The line takes P2's cost of 1 from the facts read.
    QCOMPARE(d.lines.last().avgPrice, Money::fromYuan(1));
    QVERIFY(removeLine(d, P2).ok());
    QVERIFY(!lineProduct(*db_, d, QStringLiteral("CP999999")).ok());

    // Other prices come from SpJianGe rows for the product, and there are none yet.
    QVERIFY(otherPrices(*db_, P1).isEmpty());
    db_->exec(QStringLiteral("INSERT INTO SpJianGe (GoodsID, price, Notes) VALUES (:g, :p, :n)"),
              {{"g", P1}, {"p", yuan("1234.5").toVariant()}, {"n", QStringLiteral("批发")}});
    db_->exec(QStringLiteral("INSERT INTO SpJianGe (GoodsID, price, Notes) VALUES (:g, :p, :n)"),
              {{"g", P1}, {"p", yuan("9").toVariant()}, {"n", QStringLiteral("会员")}});
    const auto prices = otherPrices(*db_, P1);
    QCOMPARE(prices.size(), 2);
    // The caption shows the price with a currency sign, thousands separator and two decimals, then
    // spaces and the note.
    QCOMPARE(prices[0].caption(), QStringLiteral("￥1,234.50   批发"));
    QCOMPARE(prices[1].price, Money::fromYuan(9));

    // The cost stored is the one of the moment of saving.
    db_->exec(QStringLiteral("UPDATE spinfo SET AvgPrice = :c WHERE bianhao = :no"),
              {{"c", yuan("4.5").toVariant()}, {"no", P1}});
    // Price history: this customer's earlier prices of this product only.
    const auto saved = settle(*dm_, d, {Settlement::Full, Method::Direct, {}});
    // The saved sale is P1 at price 1, quantity 2.5.
    QVERIFY(saved.ok());
    QCOMPARE(Money::fromVariant(db_->scalar(QStringLiteral("SELECT AvgPrice FROM xf WHERE luishuihao = :no"),
                                            {{"no", saved->documentNo}})),
             yuan("4.5"));
    // The same product sold to another customer at 2 must not appear in Customer's history.
    Draft other = saleOf({{P1, "2", 1}});
    other.customerNo = QStringLiteral("KH000003");
    QVERIFY(settle(*dm_, other, {Settlement::Full, Method::Direct, {}}).ok());
    const ListQuery h = customerPriceHistory(Customer, P1);
    const auto history = rows(h.sql, h.params);
    QCOMPARE(history.size(), 1);
    // Only the price 1 from Customer's own sale is listed.
    QCOMPARE(Money::fromVariant(history[0][QStringLiteral("成交价格")]), Money::fromYuan(1));
}

// ---- failure in the middle, then a retry ----

void SalesTest::failureMidwayWritesNothingAndRetryBooksOnce_data()
{
    QTest::addColumn<QString>("table");
    // Each row blocks writes to one table that settlement writes after the sale lines.
    QTest::newRow("account write fails") << "zhuangwu";
    QTest::newRow("ledger write fails") << "khjiaofei_m";
}

void SalesTest::failureMidwayWritesNothingAndRetryBooksOnce()
{
    QFETCH(QString, table);
    // Due 2 × 50 + 1 = 101, with 40 paid on credit.
    const Draft draft = saleOf({{P1, "50", 2}, {P2, "1", 1}});
    const SettleRequest credit{Settlement::Credit, Method::Direct, QStringLiteral("40")};
    failWritesTo(table);
    const auto failed = settle(*dm_, draft, credit);
    // The trigger's message reaches the outcome, and the sale rows, ledger row and stock changes
    // are all absent afterwards.
    QVERIFY(!failed.ok());
    QVERIFY2(failed.message().contains(QLatin1String("boom")), qPrintable(failed.message()));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    QCOMPARE(stockOf(P1), 10.0);
    QCOMPARE(stockOf(P2), 2.0);
    QCOMPARE(draft.lines.size(), 2);

    dropFailure(table);
    const auto retried = settle(*dm_, draft, credit);
    QVERIFY2(retried.ok(), qPrintable(retried.message()));
    // The failed attempt used up no document number, so the retry gets the first one.
    QCOMPARE(retried->documentNo, QStringLiteral("SF061211000001"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 2);
    // 101 − 40 = 61 owed, booked once.
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(61));
    QCOMPARE(stockOf(P1), 8.0);
}

// ---- two tills on one database ----

void SalesTest::twoTillsGetDistinctNumbers()
{
    constexpr int PerTill = 8;
    // Both threads open their own connections from the same settings, since a Qt SQL connection
    // belongs to the thread that made it.
    const ConnectionSettings settings = testdb::settings(dir_);
    // Each thread writes only its own slot, so no lock is needed.
    QStringList errors[2];
    const auto till = [&](int index, QString customer) {
        Database db(settings);
        if (const Outcome o = db.open(); !o) {
            errors[index] << o.message();
            return;
        }
        DataModule dm(db);
        dm.setClock([] { return Today; });
        dm.login().UserNo = Staff;
        dm.login().UserName = QStringLiteral("张三");
        for (int i = 0; i < PerTill; ++i) {
            Draft d = newDraft(dm, Mode::Sale);
            d.customerNo = customer;
            const Outcome a = addLine(db, d, P1, QStringLiteral("1"), QStringLiteral("1"));
            const Outcome b = addLine(db, d, P2, QStringLiteral("2"), QStringLiteral("1"));
            // Credit with nothing paid: each document adds 1 + 2 = 3 to the till customer's debt.
            const auto s = settle(dm, d, {Settlement::Credit, Method::Direct, QStringLiteral("0")});
            if (!a || !b || !s)
                errors[index] << (s ? a.message() + b.message() : s.message());
        }
    };
    std::thread first(till, 0, QStringLiteral("KH000010"));
    std::thread second(till, 1, QStringLiteral("KH000020"));
    first.join();
    second.join();
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable((errors[0] + errors[1]).join(QLatin1Char('\n'))));

    // 2 × 8 = 16 documents, each with its own number and its own voucher.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(DISTINCT luishuihao) FROM xf")).toInt(), 2 * PerTill);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(DISTINCT pingzhenghao) FROM khjiaofei_m")).toInt(), 2 * PerTill);
    // Each document's rows belong to one till's customer, two rows each.
    QCOMPARE(testdb::count(*db_, QStringLiteral("(SELECT luishuihao FROM xf GROUP BY luishuihao "
                                                 "HAVING COUNT(*) = 2 AND COUNT(DISTINCT kehubianhao) = 1) t")),
             2 * PerTill);
    // Each document sells one P1, so stock ends at 10 − 16 = −6.
    QCOMPARE(stockOf(P1), 10.0 - 2 * PerTill);
    // Eight documents of 3 each: 24 owed per customer.
    QCOMPARE(ledger::readAccount(*db_, QStringLiteral("KH000010")).debt, Money::fromYuan(3 * PerTill));
    QCOMPARE(ledger::readAccount(*db_, QStringLiteral("KH000020")).debt, Money::fromYuan(3 * PerTill));
}

// A customer without an account row: a return on one till and a credit sale
// on another, each held at its product's stock row by a third till's
// purchase and let go together. Each finds no account row; the account must still end as one
// row holding both effects.
void SalesTest::twoTillsCreatingOneAccountKeepOneRow()
{
    // Without two writers at once the case cannot occur, so it is skipped.
    if (db_->engine() != Database::Engine::Postgres)
        QSKIP("SQLite lets one writer in at a time; the tills cannot meet here");
    // The customer exists but has no account row yet.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, '王五')"), {{"no", Customer}});
    const ConnectionSettings settings = testdb::settings(dir_);
    QString errors[2];
    const auto till = [&](int index) {
        Database db(settings);
        if (const Outcome o = db.open(); !o) {
            errors[index] = o.message();
            return;
        }
        DataModule dm(db);
        dm.setClock([] { return Today; });
        dm.login().UserNo = Staff;
        if (index == 0) {
            // A return of P1 that credits the customer 10 and adds 2.5 to P1's stock, as the
            // checks below show.
            const CustomerReturn r{Customer, QStringLiteral("王五"), Staff, QStringLiteral("张三"), P1, Today,
                                   QStringLiteral("4"), QStringLiteral("2.5")};
            errors[index] = saveCustomerReturn(dm, r).message();
        } else {
            Draft d = newDraft(dm, Mode::Sale);
            d.customerNo = Customer;
            const Outcome a = addLine(db, d, P2, QStringLiteral("25"), QStringLiteral("1"));
            // An empty message means the settlement succeeded.
            errors[index] = a ? settle(dm, d, {Settlement::Credit, Method::Direct, QStringLiteral("0")}).message() : a.message();
        }
    };

    // A third connection stands in for the till making the purchase.
    Database holder(settings);
    QVERIFY(holder.open());
    int waiting = 0;
    {
        Transaction hold(holder);
        // A purchase of both products on a third till, not yet committed.
        holder.query(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao IN (:a, :b) FOR UPDATE"), {{"a", P1}, {"b", P2}});
        std::thread first(till, 0), second(till, 1);
        // Both tills wait on the stock row before it is let go (the clock
        // only bounds a broken run).
        QElapsedTimer clock;
        clock.start();
        // Polls until two sessions wait on a lock, or 30 seconds pass.
        while (waiting < 2 && clock.elapsed() < 30000) {
            QTest::qWait(20);
            // Asked outside the holder's transaction: inside one the
            // server shows the same snapshot of its activity every time.
            waiting = db_->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                   "WHERE datname = current_database() AND wait_event_type = 'Lock'"))
                          .toInt();
        }
        // Committing releases both rows at once, so the tills continue together.
        hold.commit();
        first.join();
        second.join();
    }
    // Two waiting sessions show the tills really met at the locks.
    QVERIFY2(waiting == 2, qPrintable(QStringLiteral("%1 waiting; %2|%3").arg(waiting).arg(errors[0], errors[1])));
    QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + QLatin1Char('|') + errors[1]));
    // Return credits 10, the sale on credit owes 25: one row, netted.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("unitbianhao = :c"), {{"c", Customer}}), 1);
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money());
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(15));
    // A later payment moves the one row once.
    ledger::moveAccount(*db_, Customer, Money::fromYuan(20));
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money::fromYuan(5));
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money());
    QCOMPARE(stockOf(P1), 10.0 + 2.5);
    QCOMPARE(stockOf(P2), 2.0 - 1);
}

void SalesTest::exactBalanceIsAcceptedAndClearsTheAccount()
{
    // A balance of exactly 0.30 against 0.10 + 0.20 due.
    setAccount(Customer, "0.30", "0");
    const Draft d = saleOf({{P1, "0.10", 1}, {P2, "0.20", 1}});
    const auto s = settle(*dm_, d, {Settlement::Full, Method::Balance, {}});
    QVERIFY2(s.ok(), qPrintable(s.message()));
    QCOMPARE(s->received, yuan("0.3"));
    // A balance used up exactly removes the account row.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    QCOMPARE(Money::fromVariant(db_->scalar(QStringLiteral("SELECT shijijine FROM khjiaofei_m"))), yuan("0.3"));
}

void SalesTest::repairDocuments()
{
    // Labour only: one row without a product carries the whole document.
    Draft labour = newDraft(*dm_, Mode::Repair);
    labour.customerNo = Customer;
    // Fee 30 on credit with 10 paid leaves 20 owed.
    labour.labourFee = 30;
    labour.repairItem = QStringLiteral(" 换墨盒 ");
    labour.repairRemark = QStringLiteral("加急");
    labour.remark = QStringLiteral("R");
    const auto first = settle(*dm_, labour, {Settlement::Credit, Method::Direct, QStringLiteral("10")});
    QVERIFY2(first.ok(), qPrintable(first.message()));
    auto r = rows(QStringLiteral("SELECT chanpinbianhao, bdss, weixiufei, weixiuxiangmu, weixiubeizhu, beizhu, kehubianhao "
                                 "FROM xf WHERE luishuihao = :no"),
                  {{"no", first->documentNo}});
    QCOMPARE(r.size(), 1);
    // The engines differ in whether the missing product reads as NULL or empty text.
    QVERIFY(r[0]["chanpinbianhao"].isNull() || r[0]["chanpinbianhao"].toString().isEmpty());
    QCOMPARE(Money::fromVariant(r[0]["bdss"]), Money::fromYuan(10));
    QCOMPARE(r[0]["weixiufei"].toInt(), 30);
    QCOMPARE(r[0]["weixiuxiangmu"].toString(), QStringLiteral("换墨盒"));
    QCOMPARE(r[0]["weixiubeizhu"].toString(), QStringLiteral("加急"));
    // A repair remark carries the repair prefix in place of the settlement kind.
    QCOMPARE(r[0]["beizhu"].toString(), QStringLiteral("维修::R"));
    QCOMPARE(r[0]["kehubianhao"].toString(), Customer);
    QCOMPARE(storedAmountDue(*db_, first->documentNo), Money::fromYuan(30));
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(20));

    // Parts and labour: every row carries the fee; the fee counts once.
    Draft parts = saleOf({{P1, "50", 2}, {P2, "0", 1}}, Mode::Repair);
    parts.labourFee = 25;
    const auto second = settle(*dm_, parts, {Settlement::Full, Method::Direct, {}});
    QVERIFY2(second.ok(), qPrintable(second.message()));
    QCOMPARE(second->received, Money::fromYuan(125));
    r = rows(QStringLiteral("SELECT weixiufei, bdss, beizhu FROM xf WHERE luishuihao = :no"), {{"no", second->documentNo}});
    QCOMPARE(r.size(), 2);
    for (const QVariantMap& row : r) {
        QCOMPARE(row["weixiufei"].toInt(), 25);
        QCOMPARE(Money::fromVariant(row["bdss"]), Money::fromYuan(125));
        QCOMPARE(row["beizhu"].toString(), QStringLiteral("维修::备注"));
    }
    // The stored amount due is 125, not 100 + 2 × 25, so the fee is counted once.
    QCOMPARE(storedAmountDue(*db_, second->documentNo), Money::fromYuan(125));

    // A repair whose parts total 0 still writes its lines, not a labour-only row.
    Draft zero = saleOf({{P2, "0", 1}}, Mode::Repair);
    zero.labourFee = 5;
    const auto third = settle(*dm_, zero, {Settlement::Full, Method::Direct, {}});
    QVERIFY(third.ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = :no AND chanpinbianhao = :p"),
                           {{"no", third->documentNo}, {"p", P2}}),
             1);
    // Only the P2 line is written, with no extra labour row.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = :no"), {{"no", third->documentNo}}), 1);
    // Three settlements in this test, one ledger row each.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 3);
}

// Expands to the test program's main for SalesTest.
CHENGYAN_DB_TEST_MAIN(SalesTest)
#include "test_sales.moc"
