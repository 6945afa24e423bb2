// The shared services: numbering, average cost, barcodes, customer
// accounts, counter-sale groups and rights, on both engines.
#include "data/customer_accounts.h"
#include "data/data_module.h"
#include "data/numbering.h"
#include "data/permissions.h"
#include "support/test_db.h"

#include <QThread>
#include <QtTest>
#include <barrier>

// Each test function runs against a freshly prepared database and a DataModule whose clock is
// fixed, so daily numbers carry the date segment 060405 unless a test moves the clock.
class DataServicesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void dailyNumbers_data();
    void dailyNumbers();
    void masterNumbers_data();
    void masterNumbers();
    void numbersAreNeverHandedOutTwice();
    void proposalRecordsNothing();
    void exhaustedSeriesIsRefused_data();
    void exhaustedSeriesIsRefused();
    void twoTillsNeverShareANumber_data();
    void twoTillsNeverShareANumber();

    void averageCostOfAPurchaseLine();
    void averageCostOfAMissingProductIsRefused();
    void costFromLatestPurchaseLine();
    void repairTouchesOnlyProductsWithoutCost();
    void barcodeLookups();

    void accountNetting_data();
    void accountNetting();
    void clearingRemovesOnlyEmptyRows();
    void walkInCustomerIsCreatedOnce();

    void posGroupsFollowTheHighestNumber();

    void permissionTablesCreatedWithTheTree();
    void permissionTablesLeftAloneWhenPromiseExists();
    void permissionTablesRolledBackOnFailure();
    void rightsOfAStaffMember();
    void rightInTwoPlacesGrantedFromEither_data();
    void rightInTwoPlacesGrantedFromEither();

private:
    // A null cost (QString() rather than "0") stores NULL in AvgPrice. The repair and average
    // tests depend on that difference.
    void addProduct(const QString& no, const QString& cost, double stock, const QString& barcode = {});
    // Every purchase line shares one liushuihao; only product, date, price and kind vary between
    // them.
    void addPurchaseLine(const QString& no, const QDate& day, const QString& price, const QString& kind = QStringLiteral("进货"));
    Money costOf(const QString& no);
    // An enabled right is stored as −1 in Enabled and a disabled one as 0.
    void setRights(int userId, const QList<QPair<int, bool>>& rights);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    // dm_ is built on *db_, and cleanup() releases it before the database.
    std::unique_ptr<DataModule> dm_;
};

void DataServicesTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Fixes the date used for daily numbers, so they carry the date segment 060405.
    dm_->setClock([] { return QDate(2006, 4, 5); });
}

void DataServicesTest::cleanup()
{
    dm_.reset();
    db_.reset();
}

void DataServicesTest::addProduct(const QString& no, const QString& cost, double stock, const QString& barcode)
{
    // A null QString yields a null QVariant, so AvgPrice is stored as NULL instead of zero.
    const QVariant avg = cost.isNull() ? QVariant() : Money::parse(cost)->toVariant();
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, AvgPrice, kucun, tiaoxingma) "
                             "VALUES (:no, :name, :avg, :stock, :code)"),
              {{"no", no}, {"name", QStringLiteral("中性笔")}, {"avg", avg}, {"stock", stock}, {"code", barcode}});
}

void DataServicesTest::addPurchaseLine(const QString& no, const QDate& day, const QString& price, const QString& kind)
{
    // Dialect::date turns the QDate into the date value that the current engine expects.
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                             "VALUES ('GSJH060405000001', :no, :d, 1, :p, :k)"),
              {{"no", no}, {"d", Dialect::date(day)}, {"p", Money::parse(price)->toVariant()}, {"k", kind}});
}

Money DataServicesTest::costOf(const QString& no)
{
    return Money::fromVariant(db_->scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", no}}));
}

void DataServicesTest::dailyNumbers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("next");
    // A daily number is prefix, date segment and a six-digit counter. The next number is one past
    // the highest well-formed number of today with this prefix: from 000007, 000123 and 000009 it
    // is 000124, not one past the last row inserted.
    QTest::newRow("first of the day") << "xf" << "luishuihao" << "SF" << QStringList{} << "SF060405000001";
    QTest::newRow("after the day's highest")
        << "xf" << "luishuihao" << "SF" << QStringList{"SF060405000007", "SF060405000123", "SF060405000009"}
        << "SF060405000124";
    QTest::newRow("yesterday does not count") << "xf" << "luishuihao" << "SF" << QStringList{"SF060404000500"}
                                              << "SF060405000001";
    QTest::newRow("other prefix in the same column")
        << "xf" << "luishuihao" << "SF" << QStringList{"KHTH060405000900"} << "SF060405000001";
    // Numbers with a non-digit, or a counter shorter or longer than six digits, are skipped, so
    // the seven-digit 9999991 does not push the series to 9999992.
    QTest::newRow("malformed number stepped over")
        << "xf" << "luishuihao" << "SF"
        << QStringList{"SF060405000123", "SF06040512345X", "SF0604050001", "SF0604050002000", "SF0604059999991"}
        << "SF060405000124";
    // The upper-case SZ row with counter 000050 is not counted, so the lower-case series continues
    // from sz…000002.
    QTest::newRow("lower-case company bookings") << "gongshizijin" << "bianhao" << "sz"
                                                 << QStringList{"sz060405000002", "SZ060405000050"} << "sz060405000003";
}

void DataServicesTest::dailyNumbers()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, prefix);
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    for (const QString& no : existing)
        db_->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:no)").arg(table, field), {{"no", no}});
    // Proposing first must not consume the number, so NewDateBillNo returns the same text.
    QCOMPARE(dm_->ProposeDateBillNo(field, table, prefix), next);
    QCOMPARE(dm_->NewDateBillNo(field, table, prefix), next);
}

void DataServicesTest::masterNumbers_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("next");
    // With an empty prefix, ZY000005 is not a number of the series, so the users series starts at
    // 000001.
    QTest::newRow("users without prefix, empty") << "users" << "bianhao" << "" << QStringList{} << "000001";
    QTest::newRow("users without prefix beside staff numbers")
        << "users" << "bianhao" << "" << QStringList{"ZY000005"} << "000001";
    QTest::newRow("products") << "spinfo" << "bianhao" << "CP" << QStringList{"CP000009", "CP000010"} << "CP000011";
    QTest::newRow("customers") << "khinfo" << "编号" << "KH" << QStringList{"KH000001"} << "KH000002";
    // The counter stays six digits even with a one-letter prefix: T000041 is followed by T000042.
    QTest::newRow("categories use one letter") << "sptype" << "CataID" << "T" << QStringList{"T000041"} << "T000042";
}

void DataServicesTest::masterNumbers()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QString, prefix);
    QFETCH(QStringList, existing);
    QFETCH(QString, next);
    for (const QString& no : existing)
        db_->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (:no)").arg(table, field), {{"no", no}});
    // Unlike the daily numbers there is no date segment, so these series never restart.
    QCOMPARE(dm_->NewBillNo(field, table, prefix), next);
}

void DataServicesTest::numbersAreNeverHandedOutTwice()
{
    // A customer deleted with its payments left behind: its number must not
    // go to the next customer.
    for (int i = 0; i < 2; ++i) {
        Transaction tx(*db_);
        // Each customer is created in its own committed transaction, so both draws are recorded.
        const QString no = dm_->NewBillNo(QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH"));
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, :n)"), {{"no", no}, {"n", no}});
        tx.commit();
    }
    db_->exec(QStringLiteral("DELETE FROM khinfo WHERE 编号 = 'KH000002'"));
    // The table now holds only KH000001, yet the next number is KH000003. The series therefore
    // remembers numbers already drawn, not just the highest number left in the table.
    QCOMPARE(dm_->NewBillNo(QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH")), QStringLiteral("KH000003"));

    // A number drawn in a transaction that is rolled back was never saved.
    {
        // tx is destroyed without commit, so the draw inside it is rolled back.
        Transaction tx(*db_);
        QCOMPARE(dm_->NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")),
                 QStringLiteral("SF060405000001"));
    }
    // The rolled-back draw left no trace, so 000001 is given again. It is drawn outside any
    // transaction, so the next call moves on to 000002 even though no xf row was written.
    QCOMPARE(dm_->NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")),
             QStringLiteral("SF060405000001"));
    QCOMPARE(dm_->NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")),
             QStringLiteral("SF060405000002"));
    // The next day starts again.
    dm_->setClock([] { return QDate(2006, 4, 6); });
    // On the next day the counter restarts at 000001 under the new date segment.
    QCOMPARE(dm_->NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF")),
             QStringLiteral("SF060406000001"));
}

void DataServicesTest::proposalRecordsNothing()
{
    const QString first = dm_->ProposeBillNo(QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP"));
    QCOMPARE(first, QStringLiteral("CP000001"));
    // A second proposal returns the same number, and only NewBillNo moves the series to CP000002.
    QCOMPARE(dm_->ProposeBillNo(QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP")), first);
    QCOMPARE(dm_->NewBillNo(QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP")), first);
    QCOMPARE(dm_->ProposeBillNo(QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP")),
             QStringLiteral("CP000002"));
}

namespace {

// The three ways a save draws its number: alone, with its INSERT, and with
// its INSERT and the commit.
enum class DrawnBy { Itself, Insert, InsertAndCommit };

// Every way runs inside a Transaction. If a step throws, tx leaves scope without commit, which
// undoes the draw, as numbersAreNeverHandedOutTwice shows.
QString drawFor(Database& db, DrawnBy how, const QString& product)
{
    const numbering::Series series =
        numbering::daily(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"), QDate(2006, 4, 5));
    // Builds the INSERT around whatever text it is given for the number. Itself passes the ":no"
    // placeholder, while drawInto and drawIntoAndCommit pass their own text.
    const auto insert = [](const QString& number) {
        return QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao) VALUES (%1, :cp)").arg(number);
    };
    Transaction tx(db);
    QString no;
    switch (how) {
    case DrawnBy::Itself:
        no = numbering::draw(db, series);
        db.exec(insert(QStringLiteral(":no")), {{"no", no}, {"cp", product}});
        break;
    case DrawnBy::Insert:
        no = numbering::drawInto(db, numbering::ahead(db, series), insert, {{"cp", product}});
        break;
    case DrawnBy::InsertAndCommit:
        // Returns straight away: drawIntoAndCommit commits tx itself, so the commit further down
        // must not run for this way.
        return numbering::drawIntoAndCommit(db, tx, numbering::ahead(db, series), insert, {{"cp", product}});
    }
    tx.commit();
    return no;
}

} // namespace

// Registers DrawnBy as a metatype so it can be used as a QTest column type.
Q_DECLARE_METATYPE(DrawnBy)

void DataServicesTest::exhaustedSeriesIsRefused_data()
{
    QTest::addColumn<QString>("highest");   // in the table
    QTest::addColumn<QString>("lastGiven"); // drawn before the refusal; empty for none
    QTest::addColumn<DrawnBy>("how");
    const struct {
        const char* name;
        DrawnBy how;
    } ways[] = {{"drawn alone", DrawnBy::Itself}, {"drawn by the insert", DrawnBy::Insert},
                {"drawn by the insert with the commit", DrawnBy::InsertAndCommit}};
    // Every exhaustion case is run under each of the three ways of drawing.
    for (const auto& w : ways) {
        // With 999999 already in the table, the very first draw must be refused. With 999998, the
        // draw hands out 999999 and only the draw after it is refused.
        QTest::addRow("last number already used, %s", w.name) << "SF060405999999" << "" << w.how;
        QTest::addRow("last number itself given out, %s", w.name) << "SF060405999998" << "SF060405999999" << w.how;
    }
}

void DataServicesTest::exhaustedSeriesIsRefused()
{
    QFETCH(QString, highest);
    QFETCH(QString, lastGiven);
    QFETCH(DrawnBy, how);
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao) VALUES (:no)"), {{"no", highest}});
    if (!lastGiven.isEmpty()) {
        try {
            // Handing out the last number must succeed. A DbError here fails the row and reports
            // its message instead of escaping.
            QCOMPARE(drawFor(*db_, how, QStringLiteral("CP000001")), lastGiven);
        } catch (const DbError& e) {
            QFAIL(qPrintable(QStringLiteral("the last number itself was refused: ") + e.message()));
        }
    }
    // The row count is taken before the refused draw, so the checks below can show that the
    // refused draw added nothing.
    const int rows = testdb::count(*db_, QStringLiteral("xf"));
    try {
        const QString beyond = drawFor(*db_, how, QStringLiteral("CP000002"));
        QFAIL(qPrintable(QStringLiteral("a used-up series must be refused, not give %1").arg(beyond)));
    } catch (const DbError& e) {
        // The refusal message names the prefix and date segment of the used-up series.
        QCOMPARE(e.message(), QStringLiteral("编号“SF060405”已用完，无法再生成新编号"));
    }
    // After the refusal no transaction may remain open, even on the way that commits inside the
    // call, and no row for CP000002 may exist.
    QVERIFY(!db_->inTransaction());
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), rows);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("chanpinbianhao = 'CP000002'")), 0);
}

namespace {

// One till: its own connection, drawing and saving documents. The tills
// meet at the barrier before each document, so that their draws overlap
// instead of one till finishing before the other has connected.
class Till : public QThread {
public:
    // Both tills share one std::barrier. numbers and error are read by the test thread only after
    // wait() returns.
    Till(ConnectionSettings s, int documents, std::barrier<>& together, DrawnBy how)
        : settings_(std::move(s))
        , documents_(documents)
        , together_(together)
        , how_(how)
    {
    }
    QStringList numbers;
    QString error;

protected:
    void run() override
    {
        // Each till opens its own Database from the shared settings, so the two draw over separate
        // connections.
        Database db(settings_);
        if (const Outcome o = db.open(); !o) {
            error = o.message();
            // If the connection fails, the till leaves the barrier so the other till's
            // arrive_and_wait calls do not block forever.
            together_.arrive_and_drop();
            return;
        }
        DataModule dm(db);
        // Uses the same fixed clock as the fixture, so both tills draw from the series with date
        // segment 060405.
        dm.setClock([] { return QDate(2006, 4, 5); });
        try {
            for (int i = 0; i < documents_; ++i) {
                // Both tills wait here before each document, so their draws are interleaved rather
                // than run one after the other.
                together_.arrive_and_wait();
                numbers << drawFor(db, how_, QStringLiteral("CP000001"));
            }
        } catch (const DbError& e) {
            error = e.message();
            // After an error the till stops drawing and drops out of the barrier, which lowers the
            // expected count so its partner can finish alone.
            together_.arrive_and_drop();
        }
    }

private:
    ConnectionSettings settings_;
    int documents_;
    std::barrier<>& together_;
    DrawnBy how_;
};

} // namespace

void DataServicesTest::twoTillsNeverShareANumber_data()
{
    QTest::addColumn<DrawnBy>("first");
    QTest::addColumn<DrawnBy>("second");
    // Pairs different ways of drawing, so a till drawing on its own competes with one that draws
    // inside its INSERT.
    QTest::newRow("both alone") << DrawnBy::Itself << DrawnBy::Itself;
    QTest::newRow("alone beside with the insert and commit") << DrawnBy::Itself << DrawnBy::InsertAndCommit;
    QTest::newRow("with the insert beside with the insert and commit") << DrawnBy::Insert << DrawnBy::InsertAndCommit;
}

void DataServicesTest::twoTillsNeverShareANumber()
{
    QFETCH(DrawnBy, first);
    QFETCH(DrawnBy, second);
    const ConnectionSettings s = testdb::settings(dir_);
    // Expects two arrivals per phase, one from each till.
    std::barrier together(2);
    Till a(s, 40, together, first);
    Till b(s, 40, together, second);
    a.start();
    b.start();
    // Each till gets up to 60 seconds before the row fails.
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY2(b.error.isEmpty(), qPrintable(b.error));
    QStringList all = a.numbers + b.numbers;
    all.sort();
    all.removeDuplicates();
    // Two tills times 40 documents gives 80 numbers, and after duplicates are removed all 80
    // remain. Running from 000001 to 000080, they leave no gap and no number was given twice.
    QCOMPARE(all.size(), 80);
    QCOMPARE(all.first(), QStringLiteral("SF060405000001"));
    QCOMPARE(all.last(), QStringLiteral("SF060405000080"));
    // Each number on the row saved with it.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 80);
    // Every draw saved exactly one xf row, and no two rows hold the same number.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT COUNT(DISTINCT luishuihao) FROM xf")).toInt(), 80);
}

void DataServicesTest::averageCostOfAPurchaseLine()
{
    addProduct(QStringLiteral("CP000001"), QStringLiteral("10"), 5);
    // Stock 5 at cost 10 plus 5 more at 16 is expected to give 13, which matches (5×10 + 5×16) /
    // (5 + 5).
    dm_->UpdateAvgPrice(QStringLiteral("CP000001"), 5, *Money::parse(QStringLiteral("16")));
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(13));

    addProduct(QStringLiteral("CP000002"), QString(), 3); // null cost reads as none
    dm_->UpdateAvgPrice(QStringLiteral("CP000002"), 2, *Money::parse(QStringLiteral("4.25")));
    // With a NULL cost, the price of the new line becomes the cost as it stands, rather than being
    // averaged with zero.
    QCOMPARE(costOf(QStringLiteral("CP000002")), *Money::parse(QStringLiteral("4.25")));

    addProduct(QStringLiteral("CP000003"), QStringLiteral("10"), 5);
    dm_->UpdateAvgPrice(QStringLiteral("CP000003"), -5, *Money::parse(QStringLiteral("16")));
    // A quantity of −5 against stock 5 leaves a total of zero. The cost stays 10 and is not
    // written as NULL.
    QCOMPARE(costOf(QStringLiteral("CP000003")), Money::fromYuan(10)); // never null
    QVERIFY(!db_->scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = 'CP000003'")).isNull());
}

void DataServicesTest::averageCostOfAMissingProductIsRefused()
{
    // An unknown product number throws DbError and leaves no transaction open.
    QVERIFY_THROWS_EXCEPTION(DbError, dm_->UpdateAvgPrice(QStringLiteral("CP999999"), 1, Money::fromYuan(1)));
    QVERIFY(!db_->inTransaction());
}

void DataServicesTest::costFromLatestPurchaseLine()
{
    addProduct(QStringLiteral("CP000001"), QStringLiteral("1"), 0);
    addPurchaseLine(QStringLiteral("CP000001"), QDate(2006, 3, 1), QStringLiteral("5.5"));
    addPurchaseLine(QStringLiteral("CP000001"), QDate(2006, 4, 1), QStringLiteral("6.125"), QStringLiteral("退货"));
    // The line with the latest date wins. It was inserted second and is of the other kind, and its
    // price 6.125 is kept in full, not the 9 of the last row inserted.
    addPurchaseLine(QStringLiteral("CP000001"), QDate(2006, 2, 1), QStringLiteral("9"));
    dm_->ResetAvgPriceFromLastPurchase(QStringLiteral("CP000001"));
    // The latest line of either kind, at its full price.
    QCOMPARE(costOf(QStringLiteral("CP000001")), *Money::parse(QStringLiteral("6.125")));

    addProduct(QStringLiteral("CP000002"), QStringLiteral("7"), 0);
    // A product with no purchase lines keeps its existing cost of 7.
    dm_->ResetAvgPriceFromLastPurchase(QStringLiteral("CP000002"));
    QCOMPARE(costOf(QStringLiteral("CP000002")), Money::fromYuan(7));
}

void DataServicesTest::repairTouchesOnlyProductsWithoutCost()
{
    addProduct(QStringLiteral("CP000001"), QString(), 0);
    addProduct(QStringLiteral("CP000002"), QStringLiteral("0"), 0);
    addProduct(QStringLiteral("CP000003"), QStringLiteral("3"), 0);
    addProduct(QStringLiteral("CP000004"), QStringLiteral("0"), 0); // never bought
    for (const char* no : {"CP000001", "CP000002", "CP000003"})
        addPurchaseLine(QString::fromLatin1(no), QDate(2006, 1, 1), QStringLiteral("8"));
    // Returns 3, while only the NULL-cost and zero-cost products that have a purchase line end at
    // 8.
    QCOMPARE(dm_->RepairAvgPrices(), 3);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(8));
    QCOMPARE(costOf(QStringLiteral("CP000002")), Money::fromYuan(8));
    // A product that already has a nonzero cost keeps it, even though it has a purchase line at 8.
    QCOMPARE(costOf(QStringLiteral("CP000003")), Money::fromYuan(3));
    // A product without cost and without purchases stays at zero.
    QCOMPARE(costOf(QStringLiteral("CP000004")), Money());
}

void DataServicesTest::barcodeLookups()
{
    addProduct(QStringLiteral("CP000001"), QStringLiteral("1"), 0, QStringLiteral("6901234567892"));
    addProduct(QStringLiteral("CP000002"), QStringLiteral("1"), 0, QStringLiteral("A'1"));
    // Spaces around the barcode are ignored when matching.
    QVERIFY(dm_->BarcodeExists(QStringLiteral(" 6901234567892 ")));
    QVERIFY(dm_->BarcodeExists(QStringLiteral("A'1")));
    // A prefix of a stored barcode does not match, so the comparison is on the whole code.
    QVERIFY(!dm_->BarcodeExists(QStringLiteral("690123456789")));
    // Quote characters are compared as part of the barcode value, so this text matches no row.
    QVERIFY(!dm_->BarcodeExists(QStringLiteral("' OR '1'='1")));
    QCOMPARE(dm_->ProductByBarcode(QStringLiteral("6901234567892")), QStringLiteral("CP000001"));
    QCOMPARE(dm_->ProductByBarcode(QStringLiteral("A'1")), QStringLiteral("CP000002"));
    // An unknown barcode yields a null QString.
    QCOMPARE(dm_->ProductByBarcode(QStringLiteral("0000")), QString());
}

void DataServicesTest::accountNetting_data()
{
    QTest::addColumn<QString>("credit");
    QTest::addColumn<QString>("debt");
    QTest::addColumn<QString>("newCredit");
    QTest::addColumn<QString>("newDebt");
    // Credit and debt net against each other: credit 100 with debt 30 leaves 70 and 0, and debt
    // 100.5 against credit 30 leaves 0 and 70.5.
    QTest::newRow("credit covers the debt") << "100" << "30" << "70" << "0";
    QTest::newRow("debt exceeds the credit") << "30" << "100.5" << "0" << "70.5";
    QTest::newRow("equal amounts") << "50" << "50" << "0" << "0";
    QTest::newRow("no credit") << "0" << "30" << "0" << "30";
    QTest::newRow("no debt") << "30" << "0" << "30" << "0";
    // A negative credit is left as it is and does not add to the debt.
    QTest::newRow("negative credit left alone") << "-5" << "30" << "-5" << "30";
    // Netting works to four decimal places: 0.0003 against 0.0001 leaves 0.0002.
    QTest::newRow("to the ten-thousandth") << "0.0003" << "0.0001" << "0.0002" << "0";
}

void DataServicesTest::accountNetting()
{
    QFETCH(QString, credit);
    QFETCH(QString, debt);
    QFETCH(QString, newCredit);
    QFETCH(QString, newDebt);
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES ('KH000002', :c, :d, '客户')"),
              {{"c", Money::parse(credit)->toVariant()}, {"d", Money::parse(debt)->toVariant()}});
    dm_->OffsetCustomerAccount(QStringLiteral("KH000002"));
    // A customer without an account row gets no row created, so the count below stays at 1.
    dm_->OffsetCustomerAccount(QStringLiteral("KH000404")); // no account: nothing happens
    QSqlQuery q = db_->query(QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = 'KH000002'"));
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(0)), *Money::parse(newCredit));
    QCOMPARE(Money::fromVariant(q.value(1)), *Money::parse(newDebt));
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 1);
}

void DataServicesTest::clearingRemovesOnlyEmptyRows()
{
    const char* rows[][3] = {{"KH000002", "0", "0"}, {"KH000003", "0", "0"}, {"KH000003", "5", "0"}, {"KH000004", "0", "2"}};
    for (const auto& r : rows)
        db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine) VALUES (:u, :c, :d)"),
                  {{"u", QString::fromLatin1(r[0])}, {"c", Money::parse(QString::fromLatin1(r[1]))->toVariant()},
                   {"d", Money::parse(QString::fromLatin1(r[2]))->toVariant()}});
    // Only rows with both amounts zero are removed: KH000002 and the empty KH000003 row, giving 2.
    QCOMPARE(dm_->ClearZeroAccounts(), 2);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 2);
    // The customer's row that still holds money survives its empty twin.
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("unitbianhao = 'KH000003'")), 1);

    db_->exec(QStringLiteral("UPDATE zhuangwu SET jieyujine = :c WHERE unitbianhao = 'KH000004'"),
              {{"c", Money::fromYuan(2).toVariant()}});
    // Credit 2 against debt 2 nets to 0 and 0, so the next clearing pass removes that row.
    dm_->OffsetCustomerAccount(QStringLiteral("KH000004"));
    QCOMPARE(dm_->ClearZeroAccounts(), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu"), QStringLiteral("unitbianhao = 'KH000004'")), 0);
}

void DataServicesTest::walkInCustomerIsCreatedOnce()
{
    // Creates the default customer and fills the login's default customer number and name.
    dm_->EnsureDefaultCustomer();
    QCOMPARE(dm_->login().DefaultCustomerNo, QStringLiteral("KH000001"));
    QCOMPARE(dm_->login().DefaultCustomerName, QStringLiteral("普通客户"));
    // A second call adds no row.
    dm_->EnsureDefaultCustomer();
    QCOMPARE(testdb::count(*db_, QStringLiteral("khinfo")), 1);
    QSqlQuery q = db_->query(QStringLiteral("SELECT 客户名称拼音间码, 联系电话 FROM khinfo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("ptkh"));
    // The phone field holds an empty string.
    QCOMPARE(q.value(1).toString(), QString());
}

void DataServicesTest::posGroupsFollowTheHighestNumber()
{
    // The first call returns 1 and creates groups with IDs 1 to 101, named by their number, none
    // of them marked used.
    QCOMPARE(dm_->CreatePosGroups(), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("PosCustomer")), 101);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT Name FROM PosCustomer WHERE ID = 1")).toString(), QStringLiteral("第1组"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT Name FROM PosCustomer WHERE ID = 101")).toString(), QStringLiteral("第101组"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("PosCustomer"), QStringLiteral("IsUsed <> 0")), 0);
    // The second call continues after the highest existing ID: it returns 102 and extends the
    // table to 202.
    QCOMPARE(dm_->CreatePosGroups(), 102);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT MAX(ID) FROM PosCustomer")).toInt(), 202);
}

void DataServicesTest::permissionTablesCreatedWithTheTree()
{
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise")), 66);
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise"), QStringLiteral("ID BETWEEN 2 AND 4")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise"), QStringLiteral("ParentID = 0")), 7);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT ParentID FROM Promise WHERE PromiseName = 'pos销售'")).toInt(), 49);
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise"), QStringLiteral("PromiseName = '营业汇总'")), 2);
    QVERIFY(db_->hasTable(QStringLiteral("UserPromis")));
    // A second connection finds the tables and adds nothing.
    QVERIFY(dm_->EnsurePermissionTables().ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise")), 66);
    // Items added later get keys after the tree.
    db_->exec(QStringLiteral("INSERT INTO Promise (ParentID, PromiseName) VALUES (59, 'x')"));
    // An item inserted after the tree is given a key above every key of the tree.
    QVERIFY(db_->scalar(QStringLiteral("SELECT ID FROM Promise WHERE PromiseName = 'x'")).toInt() > 69);
}

void DataServicesTest::permissionTablesLeftAloneWhenPromiseExists()
{
    // Releases the fixture database so a fresh one can be created in dir_.
    cleanup();
    auto db = testdb::fresh(dir_);
    db->exec(QStringLiteral("CREATE TABLE Promise (ID INTEGER, ParentID INTEGER, PromiseName TEXT, Description TEXT)"));
    DataModule dm(*db);
    // An existing Promise table, even an empty one, makes the call do nothing: UserPromis is not
    // created and Promise gets no rows.
    QVERIFY(dm.EnsurePermissionTables().ok());
    QVERIFY(!db->hasTable(QStringLiteral("UserPromis")));
    QCOMPARE(testdb::count(*db, QStringLiteral("Promise")), 0);
    // Handed back to db_ so that the fixture's cleanup() releases it.
    db_ = std::move(db);
}

void DataServicesTest::permissionTablesRolledBackOnFailure()
{
    cleanup();
    auto db = testdb::fresh(dir_);
    // An index name already taken makes the last step of the creation fail.
    db->exec(QStringLiteral("CREATE TABLE other (ParentID INTEGER)"));
    db->exec(QStringLiteral("CREATE INDEX ix_UserPromis_UserID_PromiseID ON other (ParentID)"));
    DataModule dm(*db);
    // The taken index name makes the creation fail. The whole step is rolled back: neither table
    // remains, no transaction is left open, and the call returns the error text.
    const Outcome o = dm.EnsurePermissionTables();
    QVERIFY(!o.ok());
    QCOMPARE(o.message(), QStringLiteral("更新权限表出错!"));
    QVERIFY(!db->hasTable(QStringLiteral("Promise")));
    QVERIFY(!db->hasTable(QStringLiteral("UserPromis")));
    QVERIFY(!db->inTransaction());
    db_ = std::move(db);
}

void DataServicesTest::setRights(int userId, const QList<QPair<int, bool>>& rights)
{
    for (const auto& r : rights)
        db_->exec(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (:u, :p, :e)"),
                  {{"u", userId}, {"p", r.first}, {"e", r.second ? -1 : 0}});
}

void DataServicesTest::rightsOfAStaffMember()
{
    // 56 客户销售单据 on; 55 客户销售列表 off; 营业汇总 occurs as 25 (off)
    // and 34 (on); 65 pos销售 on.
    setRights(7, {{56, true}, {55, false}, {25, false}, {34, true}, {65, true}});
    // User 8's right must not show up in user 7's rights.
    setRights(8, {{48, true}});
    dm_->login().UserCategory = QStringLiteral("普通职员");
    // Only ordinary staff are checked against loaded rights. This call reads user 7's rows.
    dm_->LoadUserRights(7);
    QVERIFY(dm_->CheckRight(QStringLiteral("客户销售单据")));
    QVERIFY(!dm_->CheckRight(QStringLiteral("客户销售列表")));
    QVERIFY(!dm_->CheckRight(QStringLiteral("库存管理"))); // another user's right
    QVERIFY(dm_->CheckRight(QStringLiteral("营业汇总")));
    // The name in the tree is written with lower-case pos, so names are matched without regard to
    // case.
    QVERIFY(dm_->CheckRight(QStringLiteral("POS销售")));
    QVERIFY(!dm_->CheckRight(QStringLiteral("换班"))); // not an item of the tree
    // Five rows give four entries, because the two keys of the right that appears twice merge into
    // one entry.
    QCOMPARE(dm_->rights().entries().size(), 4);

    // Loading a user with no rows replaces the earlier rights, so everything is refused.
    dm_->LoadUserRights(9); // never given rights
    QVERIFY(!dm_->CheckRight(QStringLiteral("客户销售单据")));

    dm_->login().UserCategory = QStringLiteral("系统管理员");
    // With the administrator category a right is granted even if it is not in the tree, without
    // reloading rights.
    QVERIFY(dm_->CheckRight(QStringLiteral("换班")));
    QCOMPARE(permissions::refusalText(QStringLiteral("库存管理")), QStringLiteral("您没有权限执行 \"库存管理\" 功能!"));
}

void DataServicesTest::rightInTwoPlacesGrantedFromEither_data()
{
    // The tree holds these rights twice; the rows are read in the tree's
    // order, so the first key's row comes before the second's.
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("firstOn");
    QTest::addColumn<bool>("secondOn");
    QTest::addColumn<bool>("granted");
    const struct {
        const char* name;
        int first, second;
    } twice[] = {{"营业汇总", 25, 34}, {"客户资金管理", 19, 50}, {"职员经办统计", 24, 36}};
    for (const auto& t : twice) {
        QTest::addRow("%s on, then off", t.name) << QString::fromUtf8(t.name) << t.first << t.second << true << false << true;
        QTest::addRow("%s off, then on", t.name) << QString::fromUtf8(t.name) << t.first << t.second << false << true << true;
        QTest::addRow("%s off twice", t.name) << QString::fromUtf8(t.name) << t.first << t.second << false << false << false;
    }
}

void DataServicesTest::rightInTwoPlacesGrantedFromEither()
{
    QFETCH(QString, right);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, firstOn);
    QFETCH(bool, secondOn);
    QFETCH(bool, granted);
    // First confirms that both keys name the same right in the tree.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT PromiseName FROM Promise WHERE ID = :id"), {{"id", first}}).toString(), right);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT PromiseName FROM Promise WHERE ID = :id"), {{"id", second}}).toString(), right);
    setRights(7, {{first, firstOn}, {second, secondOn}});
    dm_->login().UserCategory = QStringLiteral("普通职员");
    dm_->LoadUserRights(7);
    // If either of the two rows is enabled the right is granted, whichever row is read first. Both
    // rows merge into one entry.
    QCOMPARE(dm_->CheckRight(right), granted);
    QCOMPARE(dm_->rights().entries().size(), 1);
}

CHENGYAN_DB_TEST_MAIN(DataServicesTest)
#include "test_data_services.moc"
