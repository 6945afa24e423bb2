// Stock-taking while the shop sells: scope, counting that adds up, the
// expected quantity read with each count, posting and deleting, on both engines.
#include "data/data_module.h"
#include "data/permissions.h"
#include "data/schema.h"
#include "maintenance/upgrade.h"
#include "purchasing/purchasing.h"
#include "reports/reports.h"
#include "stocktake/stocktake.h"
#include "support/test_db.h"

#include <QSemaphore>
#include <QtTest>
#include <thread>

using namespace stocktake;

// Qt Test fixture in which each private slot is one test. Qt Test runs init before every slot and
// cleanup after it, so each test starts from a freshly prepared database holding the same four
// products and three categories.
class StocktakeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startRecordsTheScope_data();
    void startRecordsTheScope();
    void numbersAreNeverReused();
    void countsAddUpAndScopeIsAsked();
    void badCountsChangeNothing_data();
    void badCountsChangeNothing();
    void salesDuringTheCountAreNotBookedTwice();
    void movementInTheSameInstantFollowsTheLock_data();
    void movementInTheSameInstantFollowsTheLock();
    void twoTillsCountingOneProductAddUp();
    void typedCountReplacesTheCountersOwnPart();
    void postingBooksEachDifferenceOnce();
    void postingRefusals_data();
    void postingRefusals();
    void failureDuringPostingLeavesNothing();
    void partsOfAPieceAreBooked();
    void deletingAPostedStocktakeTakesBackItsRows();
    void reportsSeeTheMovements();
    void olderDatabaseGainsTablesAndRights();

private:
    // The kind defaults to StockProduct, and the category defaults to none. Only P4 is given
    // another kind, which is what makes find and count refuse it as not a stock product.
    void addProduct(const QString& no, double stock, const QString& category = {}, const QString& kind = StockProduct);
    double stockOf(const QString& no);
    // Returns a default Line when the product has no line in the document, so callers can test its
    // empty counted value instead of failing.
    Line lineOf(const QString& doc, const QString& product);
    // Returns an empty string when start fails, so callers can check the result with isEmpty.
    QString startAll();
    void sell(const QString& product, int quantity);

    // The temporary directory is shared with the threaded tests, which open their own second
    // connection from testdb::settings(dir_).
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

// Fixture: P1 has 10 pieces in A, P2 has 5 in A's subcategory A1, P3 has 7 in B, and P4 has 0 in A
// with a non-stock kind. Every product costs 2 yuan, which is what the money totals below are
// multiplied from.
void StocktakeTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // A fixed date makes document numbers begin PD261214 and gives posted movements a known date.
    dm_->setClock([] { return QDate(2026, 12, 14); });
    db_->exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('A', '', '笔'), ('A1', 'A', '钢笔'), "
                             "('B', '', '纸')"));
    addProduct(QStringLiteral("P1"), 10, QStringLiteral("A"));
    addProduct(QStringLiteral("P2"), 5, QStringLiteral("A1"));
    addProduct(QStringLiteral("P3"), 7, QStringLiteral("B"));
    addProduct(QStringLiteral("P4"), 0, QStringLiteral("A"), QStringLiteral("不计库存产品"));
}

void StocktakeTest::cleanup()
{
    // The DataModule holds a reference to the Database it was built on, so it is destroyed first.
    dm_.reset();
    db_.reset();
}

void StocktakeTest::addProduct(const QString& no, double stock, const QString& category, const QString& kind)
{
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, AvgPrice, jinjia, cptype, pbianhao, tiaoxingma) "
                             "VALUES (:no, :name, :stock, :cost, :cost, :kind, :cat, :code)"),
              {{"no", no}, {"name", QStringLiteral("产品") + no}, {"stock", stock}, {"cost", Money::fromYuan(2).toVariant()},
               {"kind", kind}, {"cat", category}, {"code", QStringLiteral("690000") + no}});
}

double StocktakeTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

Line StocktakeTest::lineOf(const QString& doc, const QString& product)
{
    // lines() reads the document from the database on each call, so every lineOf sees the state
    // after the latest count or sale.
    for (const Line& l : lines(*db_, doc))
        if (l.productNo == product)
            return l;
    return {};
}

QString StocktakeTest::startAll()
{
    // With an empty spec start gives every stock product a line (three, P1 to P3), as
    // badCountsChangeNothing relies on.
    const Result<QString> r = start(*dm_, {});
    return r ? r.value() : QString();
}

// A movement that lowers the stock, as a sale does: a purchase return.
void StocktakeTest::sell(const QString& product, int quantity)
{
    // A return of the given quantity lowers the stock just as a sale would. QVERIFY2 leaves only
    // this helper on failure, but the failure is still recorded for the test.
    const Result<QString> r = purchasing::confirmReturn(*dm_, product, dm_->today(), QString::number(quantity), QStringLiteral("1"));
    QVERIFY2(r.ok(), qPrintable(r.message()));
}

void StocktakeTest::startRecordsTheScope_data()
{
    QTest::addColumn<int>("scope");
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("products");
    QTest::addColumn<QString>("shown"); // the scope as the list and the print show it
    // P4 sits in category A but is not a stock product, so no scope ever includes it.
    QTest::newRow("all stock products") << int(Scope::All) << QString() << QStringList{"P1", "P2", "P3"} << "全部库存产品";
    // Category A reaches P2 through its subcategory A1; a category below it (next row) does not
    // reach its parent's products.
    QTest::newRow("category with its subcategory") << int(Scope::Category) << "A" << QStringList{"P1", "P2"} << "类别：笔";
    QTest::newRow("subcategory only") << int(Scope::Category) << "A1" << QStringList{"P2"} << "类别：钢笔";
    // A scanned stock-take starts with no lines and gains them only through counts that add
    // products.
    QTest::newRow("only what is scanned") << int(Scope::Scanned) << QString() << QStringList{} << "扫描的产品";
}

void StocktakeTest::startRecordsTheScope()
{
    QFETCH(int, scope);
    QFETCH(QString, category);
    QFETCH(QStringList, products);
    QFETCH(QString, shown);
    const Result<QString> r = start(*dm_, {Scope(scope), category, {}});
    QVERIFY2(r.ok(), qPrintable(r.message()));
    // The number is "PD", then the date as yymmdd from the fixed clock, then six digits.
    QVERIFY(QRegularExpression(QStringLiteral("^PD261214\\d{6}$")).match(r.value()).hasMatch());
    QStringList got;
    for (const Line& l : lines(*db_, r.value())) {
        got << l.productNo;
        // No movement has happened since start, so each line's start quantity still equals the
        // current book stock.
        QCOMPARE(l.start, stockOf(l.productNo));
        QVERIFY(!l.counted);
    }
    QCOMPARE(got, products);
    const Result<Document> d = document(*db_, r.value());
    QVERIFY(d.ok());
    QCOMPARE(d->status, OpenStatus);
    QCOMPARE(int(d->scope), scope);
    QCOMPARE(scopeDescription(*db_, *d), shown);
    // Only one stock-take exists, so the first row of the list is the one just started.
    const ListQuery list = documentList();
    QSqlQuery l = db_->query(list.sql, list.params);
    QVERIFY(l.next());
    QCOMPARE(l.value(QStringLiteral("范围")).toString(), shown);

    // A category that is not there is refused and draws no number.
    const QString before = db_->scalar(QStringLiteral("SELECT MAX(last_value) FROM numbering_state")).toString();
    QCOMPARE(start(*dm_, {Scope::Category, QStringLiteral("ZZ"), {}}).message(), NoCategoryMessage);
    // An empty category is refused just like an unknown one.
    QCOMPARE(start(*dm_, {Scope::Category, QString(), {}}).message(), NoCategoryMessage);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT MAX(last_value) FROM numbering_state")).toString(), before);
}

void StocktakeTest::numbersAreNeverReused()
{
    const QString first = startAll();
    // Deleting an open stock-take does not give its number back to the counter.
    QVERIFY(remove(*db_, first).ok());
    const QString second = startAll();
    QVERIFY(!second.isEmpty());
    // Plain string comparison is enough here because both numbers share the date prefix and a
    // fixed width.
    QVERIFY2(second > first, qPrintable(second + QStringLiteral(" after ") + first));
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian")), 1);
    // A second delete of the same number finds nothing.
    QCOMPARE(remove(*db_, first).message(), UnknownDocumentMessage);
}

void StocktakeTest::countsAddUpAndScopeIsAsked()
{
    // Scope is category A, so P1 and P2 are in scope and P3 (category B) is outside it.
    const Result<QString> r = start(*dm_, {Scope::Category, QStringLiteral("A"), {}});
    const QString doc = r.value();
    // Scans of one product add one each; a second window adds its own.
    for (int i = 0; i < 3; ++i)
        QVERIFY(count(*db_, doc, QStringLiteral("P1"), 1).ok());
    // Three scans of 1 plus a delta of 4 make 7. The expected value stays at 10 because nothing
    // was sold.
    const Result<Counted> c = count(*db_, doc, QStringLiteral("P1"), 4);
    QVERIFY(c.ok());
    QCOMPARE(c->counted, 7.0);
    QCOMPARE(c->expected, 10.0);
    // A window setting its count lower sends the change.
    QCOMPARE(count(*db_, doc, QStringLiteral("P1"), -2)->counted, 5.0);

    // Found by barcode or number; outside the scope it is asked about.
    const Result<Product> p3 = find(*db_, doc, QStringLiteral("690000P3"));
    QVERIFY(p3.ok());
    QCOMPARE(p3->number, QStringLiteral("P3"));
    QVERIFY(!p3->inScope);
    QVERIFY(find(*db_, doc, QStringLiteral("P1"))->inScope);
    QCOMPARE(find(*db_, doc, QStringLiteral("690000P4")).message(), NotStockProductMessage);
    QCOMPARE(count(*db_, doc, QStringLiteral("P3"), 1).message(), OutOfScopeMessage);
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian_mx"), QStringLiteral("cpbh = 'P3'")), 0);
    // With the fifth argument true the product is added to the document, and its start is the
    // current book stock of 7.
    const Result<Counted> added = count(*db_, doc, QStringLiteral("P3"), 2, true);
    QVERIFY(added.ok());
    QCOMPARE(lineOf(doc, QStringLiteral("P3")).start, 7.0);
    QCOMPARE(*lineOf(doc, QStringLiteral("P3")).counted, 2.0);

    // The rest counted as 0 only when asked, each with its book stock.
    QVERIFY(!lineOf(doc, QStringLiteral("P2")).counted);
    // Only P2 is still uncounted here, so one line is set to 0; P1 and P3 already hold counts.
    QCOMPARE(countRestAsZero(*db_, doc).value(), 1);
    QCOMPARE(*lineOf(doc, QStringLiteral("P2")).counted, 0.0);
    // Difference is counted minus expected: 0 − 5 = −5.
    QCOMPARE(lineOf(doc, QStringLiteral("P2")).difference(), -5.0);
    const Totals t = totals(lines(*db_, doc));
    QCOMPARE(t.products, 3);
    QCOMPARE(t.counted, 3);
    QCOMPARE(t.loss, 5.0 + 5.0 + 5.0); // P1 5 of 10, P2 0 of 5, P3 2 of 7
    // 15 pieces lost at 2 yuan each give 30 yuan.
    QCOMPARE(t.lossValue, Money::fromYuan(30));
    QCOMPARE(t.gain, 0.0);
}

void StocktakeTest::badCountsChangeNothing_data()
{
    QTest::addColumn<QString>("doc");
    QTest::addColumn<QString>("product");
    QTest::addColumn<double>("delta");
    QTest::addColumn<QString>("message");
    // An empty doc column means the open stock-take started in the test. Every row runs with the
    // add flag, so scope is never the reason for a refusal.
    QTest::newRow("below zero") << "" << "P1" << -1.0 << QuantityMessage;
    QTest::newRow("not a number") << "" << "P1" << qQNaN() << QuantityMessage;
    QTest::newRow("too many") << "" << "P1" << 2e6 << QuantityMessage;
    // A well-formed number that no stock-take carries.
    QTest::newRow("no such stock-take") << "PD991231999999" << "P1" << 1.0 << UnknownDocumentMessage;
    QTest::newRow("not a stock product") << "" << "P4" << 1.0 << NotStockProductMessage;
    QTest::newRow("no such product") << "" << "P9" << 1.0 << NotStockProductMessage;
}

void StocktakeTest::badCountsChangeNothing()
{
    QFETCH(QString, doc);
    QFETCH(QString, product);
    QFETCH(double, delta);
    QFETCH(QString, message);
    const QString open = startAll();
    QVERIFY(count(*db_, open, QStringLiteral("P2"), 1).ok());
    // The sum works as a fingerprint of every line's count, with uncounted lines taken as −1. Here
    // P2 counts 1 and P1 and P3 are uncounted, so the sum is 1 − 1 − 1 = −1.
    const QString before = db_->scalar(QStringLiteral("SELECT SUM(COALESCE(shupan, -1)) FROM pandian_mx")).toString();
    QCOMPARE(count(*db_, doc.isEmpty() ? open : doc, product, delta, true).message(), message);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT SUM(COALESCE(shupan, -1)) FROM pandian_mx")).toString(), before);
    // Still three lines: even with the add flag, a refused product gains no line.
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian_mx")), 3);
    // parseQuantity refuses negatives and non-digits, and trims surrounding spaces before reading
    // a decimal.
    QVERIFY(!parseQuantity(QStringLiteral("-1")));
    QVERIFY(!parseQuantity(QStringLiteral("三")));
    QCOMPARE(*parseQuantity(QStringLiteral(" 2.5 ")), 2.5);
}

void StocktakeTest::salesDuringTheCountAreNotBookedTwice()
{
    // Book 10 at the start. 2 sold before the shelf is counted, 1 sold after.
    const QString doc = startAll();
    sell(QStringLiteral("P1"), 2);
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 8).ok()); // the shelf holds 8: nothing is missing
    sell(QStringLiteral("P1"), 1);
    const Line l = lineOf(doc, QStringLiteral("P1"));
    QCOMPARE(l.start, 10.0);
    // Expected is the start less what moved before the count: 10 − 2 = 8.
    QCOMPARE(l.expected, 8.0);
    QCOMPARE(l.difference(), 0.0); // counted − start would book the 2 sold a second time
    // post returns the number of movement rows it booked; here none.
    QCOMPARE(post(*dm_, doc).value(), 0);
    // The book stock already reflects both sales (10 − 2 − 1 = 7), and posting adds nothing to it.
    QCOMPARE(stockOf(QStringLiteral("P1")), 7.0);

    // One really missing: 2 sold before, shelf shows 7 of 8; 3 sold after.
    const QString next = startAll();
    sell(QStringLiteral("P2"), 2);
    // Expected is 5 − 2 = 3 and the shelf holds 2, so the difference is −1.
    QVERIFY(count(*db_, next, QStringLiteral("P2"), 2).ok());
    sell(QStringLiteral("P2"), 1);
    QCOMPARE(lineOf(next, QStringLiteral("P2")).difference(), -1.0);
    QCOMPARE(post(*dm_, next).value(), 1);
    QCOMPARE(stockOf(QStringLiteral("P2")), 1.0); // 5 − 2 − 1 − 1 lost, and the shelf after the sale holds 1
}

void StocktakeTest::movementInTheSameInstantFollowsTheLock_data()
{
    QTest::addColumn<bool>("countFirst");
    QTest::newRow("the sale holds the product first") << false;
    QTest::newRow("the count holds the product first") << true;
}

void StocktakeTest::movementInTheSameInstantFollowsTheLock()
{
    // Whoever holds the product's stock row first comes first; the other
    // waits. Dates and times are never compared, so the same second (or day)
    // is no question.
    QFETCH(bool, countFirst);
    const QString doc = startAll();
    // Released by the thread once it has written inside its still-open transaction, so the main
    // thread's write starts while the row is held.
    QSemaphore holding;
    Result<Counted> counted = Result<Counted>::failure({});
    std::thread first([&] {
        // Each thread needs its own connection; this one is opened from the same settings as the
        // fixture's.
        Database other(testdb::settings(dir_));
        QVERIFY(other.open().ok());
        DataModule otherDm(other);
        otherDm.setClock([] { return QDate(2026, 12, 14); });
        // The transaction stays open for 300 ms after the release, so the main thread's write on
        // P3 must wait for the commit.
        Transaction tx(other);
        if (countFirst)
            counted = count(other, doc, QStringLiteral("P3"), 6);
        else
            QVERIFY(purchasing::confirmReturn(otherDm, QStringLiteral("P3"), otherDm.today(), QStringLiteral("1"),
                                              QStringLiteral("1"))
                        .ok());
        holding.release();
        QThread::msleep(300);
        tx.commit();
    });
    // The 20-second limit keeps the test from hanging when the thread fails before it releases.
    QVERIFY(holding.tryAcquire(1, 20000));
    if (countFirst)
        sell(QStringLiteral("P3"), 1); // waits for the count
    else
        counted = count(*db_, doc, QStringLiteral("P3"), 6); // waits for the sale
    // The thread may assign counted, so it is joined before counted is read.
    first.join();
    QVERIFY2(counted.ok(), qPrintable(counted.message()));
    // Sale before the count: expected 6, shelf 6, nothing missing.
    // Count before the sale: expected 7, shelf 6, one missing (the shelf
    // was counted short before the sale took its piece).
    QCOMPARE(counted->expected, countFirst ? 7.0 : 6.0);
    QCOMPARE(lineOf(doc, QStringLiteral("P3")).difference(), countFirst ? -1.0 : 0.0);
    // Either way one piece of 7 was returned, so the stock is 6.
    QCOMPARE(stockOf(QStringLiteral("P3")), 6.0);
}

void StocktakeTest::twoTillsCountingOneProductAddUp()
{
    const QString doc = startAll();
    constexpr int Scans = 25;
    // A second connection in another thread scans the same product at the same time as the main
    // thread.
    std::thread other([&] {
        Database db(testdb::settings(dir_));
        QVERIFY(db.open().ok());
        for (int i = 0; i < Scans; ++i)
            QVERIFY(count(db, doc, QStringLiteral("P1"), 1).ok());
    });
    for (int i = 0; i < Scans; ++i)
        QVERIFY(count(*db_, doc, QStringLiteral("P1"), 1).ok());
    other.join();
    // 25 scans from each connection must give 50 in total, so no concurrent delta may be lost.
    QCOMPARE(*lineOf(doc, QStringLiteral("P1")).counted, 2.0 * Scans);
}

void StocktakeTest::typedCountReplacesTheCountersOwnPart()
{
    // Two counters on one product: a typed count replaces the typist's own
    // part only; the other's part stays added.
    const QString doc = startAll();
    const QString a = counterName(QStringLiteral("张三")), b = counterName(QStringLiteral("李四"));
    for (int i = 0; i < 3; ++i)
        QVERIFY(count(*db_, doc, QStringLiteral("P1"), 1, false, a).ok()); // three scans
    // Counter b types 4, which is added to a's three scans: 3 + 4 = 7.
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), b, 4)->counted, 7.0);
    const Result<Counted> typed = setCount(*db_, doc, QStringLiteral("P1"), a, 5);
    QVERIFY(typed.ok());
    // a's scanned 3 are replaced by the typed 5, and b's 4 stay: 5 + 4 = 9. own reports a's part
    // alone.
    QCOMPARE(typed->counted, 9.0);
    QCOMPARE(typed->own, 5.0);
    // Typed again after a crash (a new window knows nothing): still 5 + 4.
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), a, 5)->counted, 9.0);
    // 0 is a count: this counter found none.
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), a, 0)->counted, 4.0);
    // A product with no count yet becomes counted, also with 0.
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P2"), b, 0)->counted, 0.0);
    QVERIFY(lineOf(doc, QStringLiteral("P2")).counted);
    // A scan without a counter (an older till) adds to the total only.
    QCOMPARE(count(*db_, doc, QStringLiteral("P1"), 1)->counted, 5.0);
    // b's 4 are replaced by 1, so the total is 0 + 1 + 1 = 2.
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), b, 1)->counted, 2.0);

    // Refused, nothing changed.
    const auto parts = [&] {
        return db_->scalar(QStringLiteral("SELECT SUM(shupan) FROM pandian_js")).toDouble() * 1000
               + db_->scalar(QStringLiteral("SELECT SUM(shupan) FROM pandian_mx")).toDouble();
    };
    const double before = parts();
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), a, -2).message(), QuantityMessage);
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), a, qQNaN()).message(), QuantityMessage);
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P9"), a, 1).message(), NotStockProductMessage);
    // A scanned stock-take has no lines, and setCount has no add flag, so P1 is outside its scope.
    const QString scanned = start(*dm_, {Scope::Scanned, {}, {}}).value();
    QCOMPARE(setCount(*db_, scanned, QStringLiteral("P1"), a, 1).message(), OutOfScopeMessage);
    QCOMPARE(parts(), before);
    // parseQuantity refuses trailing letters, negatives, empty text, a comma as decimal mark and a
    // full-width digit.
    for (const QString& text : {"3a", "-2", "", "1,5", "３"})
        QVERIFY2(!parseQuantity(text), qPrintable(text));

    // Posting closes the document, so a later typed count is refused.
    QVERIFY(post(*dm_, doc).ok());
    QCOMPARE(setCount(*db_, doc, QStringLiteral("P1"), a, 3).message(), AlreadyPostedMessage);
    QVERIFY(remove(*db_, doc).ok());
    // Deleting the stock-take also removes its per-counter parts.
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian_js"), QStringLiteral("pdbh = :d"), {{"d", doc}}), 0);
}

void StocktakeTest::postingBooksEachDifferenceOnce()
{
    const QString doc = startAll();
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 12).ok()); // +2
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 2).ok());  // −3
    QVERIFY(count(*db_, doc, QStringLiteral("P3"), 7).ok());  // 0; P3 uncounted would be the same
    // P2's cost is raised to 3 before posting, so its loss row is booked at 3 rather than 2.
    db_->exec(QStringLiteral("UPDATE spinfo SET AvgPrice = :c WHERE bianhao = 'P2'"), {{"c", Money::fromYuan(3).toVariant()}});
    const Result<int> r = post(*dm_, doc);
    QVERIFY2(r.ok(), qPrintable(r.message()));
    // Two rows: P3's zero difference books nothing.
    QCOMPARE(r.value(), 2);
    QCOMPARE(stockOf(QStringLiteral("P1")), 12.0);
    QCOMPARE(stockOf(QStringLiteral("P2")), 2.0);
    QCOMPARE(stockOf(QStringLiteral("P3")), 7.0);
    QSqlQuery q = db_->query(QStringLiteral("SELECT cpbh, leibei, shuliang, jtjg, riqi FROM inout WHERE liushuihao = :d ORDER BY cpbh"),
                             {{"d", doc}});
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                         Money::fromVariant(q.value(3)).toPlainString(), Dialect::toDate(q.value(4)).toString(Qt::ISODate));
    // Each row carries the difference and the cost at posting, dated by the fixed clock: a gain of
    // 2 at 2 and a loss of 3 at 3.
    QCOMPARE(rows, (QStringList{"P1 盘盈 2 2 2026-12-14", "P2 盘亏 3 3 2026-12-14"}));
    const Document d = document(*db_, doc).value();
    QVERIFY(d.posted());
    QCOMPARE(d.postedOn, QDate(2026, 12, 14));
    // The value stays at the cost posted with, whatever the cost does later.
    db_->exec(QStringLiteral("UPDATE spinfo SET AvgPrice = 0"));
    const Totals t = totals(lines(*db_, doc));
    // The totals keep the posted costs after the cost is zeroed: gain 2 × 2 = 4 and loss 3 × 3 =
    // 9.
    QCOMPARE(t.gainValue, Money::fromYuan(4));
    QCOMPARE(t.lossValue, Money::fromYuan(9));
    // Closed: no second posting, no further count.
    QCOMPARE(post(*dm_, doc).message(), AlreadyPostedMessage);
    QCOMPARE(count(*db_, doc, QStringLiteral("P1"), 1).message(), AlreadyPostedMessage);
    QCOMPARE(stockOf(QStringLiteral("P1")), 12.0);
}

void StocktakeTest::postingRefusals_data()
{
    QTest::addColumn<QString>("counted");  // product=quantity, ...
    QTest::addColumn<QString>("message");
    // An empty column counts nothing, so posting finds no counted line.
    QTest::newRow("nothing counted") << "" << NothingCountedMessage;
    QTest::newRow("unknown stock-take") << "-" << UnknownDocumentMessage;
}

void StocktakeTest::postingRefusals()
{
    QFETCH(QString, counted);
    QFETCH(QString, message);
    const QString doc = startAll();
    // Each "product=quantity" pair is counted before posting. Neither row has such a pair, so
    // nothing is counted.
    for (const QString& pair : counted.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (pair.contains(QLatin1Char('=')))
            QVERIFY(count(*db_, doc, pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1).toDouble()).ok());
    QCOMPARE(post(*dm_, counted == QLatin1String("-") ? QStringLiteral("PD991231999999") : doc).message(), message);
    // A refused posting books no movement and leaves the stock-take open.
    QCOMPARE(stockOf(QStringLiteral("P1")), 10.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(document(*db_, doc)->status, OpenStatus);
}

void StocktakeTest::failureDuringPostingLeavesNothing()
{
    // The movement row of the last product in order is refused by the engine.
    const bool pg = db_->engine() == ConnectionSettings::Engine::Postgres;
    if (pg) {
        db_->exec(QStringLiteral("CREATE FUNCTION refuse_p3() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                                 "LANGUAGE plpgsql"));
        db_->exec(QStringLiteral("CREATE TRIGGER refuse_p3 BEFORE INSERT ON inout FOR EACH ROW WHEN (NEW.cpbh = 'P3') "
                                 "EXECUTE FUNCTION refuse_p3()"));
    } else {
        db_->exec(QStringLiteral("CREATE TRIGGER refuse_p3 BEFORE INSERT ON inout WHEN NEW.cpbh = 'P3' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    }
    const QString doc = startAll();
    // P1 +1, P2 −1, P3 −6: three rows to book, and P3's is refused.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 11).ok());
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 4).ok());
    QVERIFY(count(*db_, doc, QStringLiteral("P3"), 1).ok());
    const Result<int> r = post(*dm_, doc);
    QVERIFY(!r.ok());
    QVERIFY2(r.message().startsWith(QStringLiteral("发生错误")), qPrintable(r.message()));
    // The rows for P1 and P2 that were booked before P3's refusal are rolled back as well.
    QCOMPARE(stockOf(QStringLiteral("P1")), 10.0);
    QCOMPARE(stockOf(QStringLiteral("P2")), 5.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(document(*db_, doc)->status, OpenStatus);
    // PostgreSQL needs the table named in DROP TRIGGER; SQLite takes the trigger name alone.
    db_->exec(QStringLiteral("DROP TRIGGER refuse_p3") + (pg ? QStringLiteral(" ON inout") : QString()));
    // The document stayed open, so once the trigger is gone all three differences post.
    QCOMPARE(post(*dm_, doc).value(), 3);
}

void StocktakeTest::partsOfAPieceAreBooked()
{
    // A sales line may sell half a piece, so the book stock and the shelf
    // may hold parts of a piece: such a difference is booked like any other.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 7.5 WHERE bianhao = 'P1'"));
    // Three sales of 0.1, 0.2 and 0.3 leave a double's noise beside 4.4.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - 0.1 - 0.2 - 0.3 WHERE bianhao = 'P2'"));
    const QString doc = startAll();
    // Book 7.5, shelf 7, so the difference is −0.5.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 7).ok());   // half a piece missing
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 4.4).ok()); // nothing missing
    QVERIFY(count(*db_, doc, QStringLiteral("P3"), 7.25).ok()); // a quarter more
    const auto postAll = [&] { return post(*dm_, doc); };
    if (db_->engine() == ConnectionSettings::Engine::Postgres) {
        // An older database keeps whole numbers there until it is upgraded:
        // refused rather than rounded.
        db_->exec(QStringLiteral("ALTER TABLE inout ALTER COLUMN shuliang TYPE INTEGER"));
        // The refusal names P1, a product with a fractional difference, and nothing is booked.
        QCOMPARE(postAll().message(), fractionalDifferenceMessage(QStringLiteral("P1")));
        QCOMPARE(stockOf(QStringLiteral("P1")), 7.5);
        QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
        // The upgrade lets the column hold fractions again, so the same posting then succeeds.
        QVERIFY(maintenance::upgradeDatabase(*db_).ok());
    }
    const Result<int> r = postAll();
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(r.value(), 2);
    QCOMPARE(stockOf(QStringLiteral("P1")), 7.0);
    QCOMPARE(stockOf(QStringLiteral("P3")), 7.25);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shuliang FROM inout WHERE cpbh = 'P1' AND leibei = :k"), {{"k", LossKind}}).toDouble(), 0.5);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shuliang FROM inout WHERE cpbh = 'P3' AND leibei = :k"), {{"k", GainKind}}).toDouble(), 0.25);
    const purchasing::ListQuery m = purchasing::movementsSince(QStringLiteral("P1"), QDate(2026, 1, 1));
    QSqlQuery mv = db_->query(m.sql, m.params);
    QVERIFY(mv.next());
    // The movement list shows the loss as a negative quantity.
    QCOMPARE(mv.value(QStringLiteral("Num")).toDouble(), -0.5);
    // Deleting the posted stock-take reverses both rows: P1 returns to 7.5 and P3 to 7.
    QVERIFY(remove(*db_, doc).ok());
    QCOMPARE(stockOf(QStringLiteral("P1")), 7.5);
    QCOMPARE(stockOf(QStringLiteral("P3")), 7.0);
}

void StocktakeTest::deletingAPostedStocktakeTakesBackItsRows()
{
    // A purchase of 3 raises P1 to 13 before either stock-take starts.
    QVERIFY(purchasing::savePurchase(*dm_, dm_->today(), {{QStringLiteral("P1"), 3, Money::fromYuan(2), {}}}).ok());
    const QString doc = startAll();
    // Both stock-takes start from the same book stock. The other one later sees the first's
    // posting as a movement before its count: P1 13 − 3 = 10, P2 5 + 1 = 6.
    const QString other = startAll();
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 10).ok()); // −3 of 13
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 6).ok());  // +1 of 5
    QVERIFY(post(*dm_, doc).ok());
    QVERIFY(count(*db_, other, QStringLiteral("P1"), 11).ok()); // +1 of 10
    QVERIFY(count(*db_, other, QStringLiteral("P2"), 6).ok());  // 0 of 6
    QVERIFY(post(*dm_, other).ok());
    // P2: 5 + 1 (first posting) + 0 (other) − 2 = 4.
    sell(QStringLiteral("P2"), 2); // after the postings: 4
    // The lines changed afterwards do not matter: the movement rows are undone.
    db_->exec(QStringLiteral("UPDATE pandian_mx SET shupan = 99 WHERE pdbh = :d"), {{"d", doc}});
    QVERIFY(remove(*db_, doc).ok());
    // Only the first's rows are undone. P1 is 11 and the first's −3 comes back, giving 14. P2 is 4
    // and the first's +1 is taken back, giving 3.
    QCOMPARE(stockOf(QStringLiteral("P1")), 14.0);
    QCOMPARE(stockOf(QStringLiteral("P2")), 3.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("liushuihao = :d"), {{"d", doc}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian_mx"), QStringLiteral("pdbh = :d"), {{"d", doc}}), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 3); // the purchase, the return, the other's gain
    QVERIFY(document(*db_, other)->posted());
    // A second delete finds nothing and changes no stock.
    QCOMPARE(remove(*db_, doc).message(), UnknownDocumentMessage);
    QCOMPARE(stockOf(QStringLiteral("P1")), 14.0);
}

void StocktakeTest::reportsSeeTheMovements()
{
    const QString doc = startAll();
    // Against 10 and 5 with no sales, the differences are +4 and −1.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 14).ok()); // +4
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 4).ok());  // −1
    QVERIFY(post(*dm_, doc).ok());

    const reports::Definition& def = reports::definition(reports::Id::BusinessSummary);
    // The business summary is built with an empty parameter set and this engine's dialect, and is
    // read per product.
    const reports::Query q = reports::query(def, {}, db_->dialect());
    QSqlQuery rows = db_->query(q.sql, q.params);
    QMap<QString, QString> seen;
    while (rows.next())
        seen[rows.value(QStringLiteral("产品编号")).toString()] =
            rows.value(QStringLiteral("盘点盈亏")).toString() + QLatin1Char('/') + rows.value(QStringLiteral("结余库存")).toString();
    // P1 shows its stock-take change of 4 beside a closing stock of 14, and P2 shows −1 beside 4.
    QCOMPARE(seen.value(QStringLiteral("P1")), QStringLiteral("4/14"));
    QCOMPARE(seen.value(QStringLiteral("P2")), QStringLiteral("-1/4"));

    const purchasing::ListQuery m = purchasing::movementsSince(QStringLiteral("P1"), QDate(2026, 1, 1));
    QSqlQuery mv = db_->query(m.sql, m.params);
    QVERIFY(mv.next());
    QCOMPARE(mv.value(QStringLiteral("Num")).toInt(), 4);
    const purchasing::ListQuery m2 = purchasing::movementsSince(QStringLiteral("P2"), QDate(2026, 1, 1));
    QSqlQuery mv2 = db_->query(m2.sql, m2.params);
    QVERIFY(mv2.next());
    QCOMPARE(mv2.value(QStringLiteral("Num")).toInt(), -1);

    // The list of stock-takes with its totals.
    const ListQuery list = documentList();
    QSqlQuery l = db_->query(list.sql, list.params);
    QVERIFY(l.next());
    QCOMPARE(l.value(QStringLiteral("盘点单号")).toString(), doc);
    QCOMPARE(l.value(QStringLiteral("状态")).toString(), PostedStatus);
    QCOMPARE(l.value(QStringLiteral("盘盈数量")).toDouble(), 4.0);
    QCOMPARE(l.value(QStringLiteral("盘亏数量")).toDouble(), 1.0);
    // The amount is gain value less loss value: 4 × 2 − 1 × 2 = 6 yuan.
    QCOMPARE(Money::fromVariant(l.value(QStringLiteral("差异金额"))), Money::fromYuan(6));
}

void StocktakeTest::olderDatabaseGainsTablesAndRights()
{
    // A database of before the stock-takes: no tables, no rights items.
    db_->exec(QStringLiteral("DROP TABLE pandian_js"));
    db_->exec(QStringLiteral("DROP TABLE pandian_mx"));
    db_->exec(QStringLiteral("DROP TABLE pandian"));
    db_->exec(QStringLiteral("DELETE FROM Promise WHERE ID IN (67, 68)"));
    QVERIFY(!schema::ensure(*db_)); // the start-up path
    // The start-up path re-creates all three tables.
    QVERIFY(db_->hasTable(QStringLiteral("pandian")));
    QVERIFY(db_->hasTable(QStringLiteral("pandian_mx")));
    QVERIFY(db_->hasTable(QStringLiteral("pandian_js")));
    // The rights rows are restored, both placed under parent 38.
    QVERIFY(permissions::ensurePermissionTables(*db_).ok());
    QCOMPARE(testdb::count(*db_, QStringLiteral("Promise"), QStringLiteral("ID IN (67, 68) AND ParentID = 38")), 2);
    // upgradeDatabase re-creates a single missing table as well, after which a stock-take can
    // start again.
    db_->exec(QStringLiteral("DROP TABLE pandian_mx"));
    QVERIFY(maintenance::upgradeDatabase(*db_).ok());
    QVERIFY(db_->hasTable(QStringLiteral("pandian_mx")));
    QVERIFY(!startAll().isEmpty());
}

CHENGYAN_DB_TEST_MAIN(StocktakeTest)
#include "test_stocktake.moc"
