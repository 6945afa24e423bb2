// Money and stock rules of buying in and sending back, on both engines.
#include "data/data_module.h"
#include "kit/list_model.h"
#include "purchasing/purchasing.h"
#include "support/test_db.h"

#include <QtTest>

using namespace purchasing;

// Each test gets a fresh database and DataModule from init, so rows added by one test never reach
// another.
class PurchasingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void purchaseRaisesStockAndAverageCost();
    void negativeLineLowersStock();
    void failingLineLeavesNothing();
    void zeroQuantityIsRefused();
    void emptyDocumentSavesNothing();
    void documentNumbersFollowTheDayOfSaving();
    void returnLowersStockAndKeepsCost();
    void returnRefusals_data();
    void returnRefusals();
    void barcodeFindsOnlyStockProducts();
    void deletingAPurchaseLineUndoesItsStock();
    void deletingAReturnGivesStockBack();
    void summaries_data();
    void summaries();
    void topTenKeepsTies();
    void topTenEdges_data();
    void topTenEdges();
    void topTenFollowsTheRange();
    void deletingALineOfTheOtherKindChangesNothing_data();
    void deletingALineOfTheOtherKindChangesNothing();
    void stockValueAndAlerts();
    void shelfLife();

private:
    void addProduct(const QString& no, double stock, const QString& cost = QStringLiteral("0"),
                    const QString& kind = StockProduct, int bottom = 0, int top = 1000000);
    void addLine(const QString& doc, const QString& product, const QDate& day, int quantity, const QString& kind,
                 const QDate& expiry = {});
    double stockOf(const QString& no);
    Money costOf(const QString& no);
    // Rows of a list query as product number → the given column.
    QMap<QString, QVariant> column(const ListQuery& q, const QString& key, const QString& field);
    // The first quantity column of a summary, row by row as ranked.
    QList<int> ranked(SummaryKind kind, const std::optional<DateRange>& range, QStringList* numbers = nullptr);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

void PurchasingTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // The clock is pinned to 11 Dec 2006. Document numbers take their day from this clock and not
    // from the document date, so every expected number carries 061211.
    dm_->setClock([] { return QDate(2006, 12, 11); });
}

void PurchasingTest::cleanup()
{
    dm_.reset();
    // The DataModule was built on the database, so it is released first.
    db_.reset();
}

void PurchasingTest::addProduct(const QString& no, double stock, const QString& cost, const QString& kind, int bottom,
                                int top)
{
    // The cost goes into both AvgPrice and jinjia. The barcode is "69" plus the last six
    // characters of the number, so CP000001 gets 69000001. The default top of 1000000 keeps
    // products out of the upper alert unless a test lowers it.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, AvgPrice, jinjia, cptype, bottom2, top2, tiaoxingma) "
                             "VALUES (:no, :name, :stock, :cost, :cost, :kind, :bottom, :top, :code)"),
              {{"no", no}, {"name", QStringLiteral("产品") + no}, {"stock", stock}, {"cost", Money::parse(cost)->toVariant()},
               {"kind", kind}, {"bottom", bottom}, {"top", top}, {"code", QStringLiteral("69") + no.right(6)}});
}

void PurchasingTest::addLine(const QString& doc, const QString& product, const QDate& day, int quantity,
                             const QString& kind, const QDate& expiry)
{
    // Rows are written straight into inout, bypassing savePurchase, so spinfo stock and cost stay
    // as addProduct left them. Every line has the unit price 10000.
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate) "
                             "VALUES (:doc, :cpbh, :riqi, :q, 10000, :kind, :exp)"),
              {{"doc", doc}, {"cpbh", product}, {"riqi", Dialect::date(day)}, {"q", quantity}, {"kind", kind},
               {"exp", Dialect::date(expiry)}});
}

double PurchasingTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

Money PurchasingTest::costOf(const QString& no)
{
    return Money::fromVariant(db_->scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", no}}));
}

QMap<QString, QVariant> PurchasingTest::column(const ListQuery& q, const QString& key, const QString& field)
{
    QMap<QString, QVariant> out;
    QSqlQuery r = db_->query(q.sql, q.params);
    // When a key repeats, the later row overwrites the earlier one. Because QMap keeps its keys
    // sorted, keys() comparisons do not depend on the query's row order.
    while (r.next())
        out.insert(r.value(key).toString(), r.value(field));
    return out;
}

QList<int> PurchasingTest::ranked(SummaryKind kind, const std::optional<DateRange>& range, QStringList* numbers)
{
    // Passing true asks for the ranked form of the summary. The quantity column read back depends
    // on the kind: purchases, returns, or net purchases.
    const ListQuery q = summary(kind, range, true);
    const QString field = kind == SummaryKind::Purchases ? QStringLiteral("进货数量")
                          : kind == SummaryKind::Returns ? QStringLiteral("退货数量")
                                                         : QStringLiteral("实际进货数量");
    QSqlQuery r = db_->query(q.sql, q.params);
    QList<int> out;
    while (r.next()) {
        out << r.value(field).toInt();
        if (numbers)
            *numbers << r.value(QStringLiteral("编号")).toString();
    }
    return out;
}

void PurchasingTest::purchaseRaisesStockAndAverageCost()
{
    addProduct(QStringLiteral("CP000001"), 5, QStringLiteral("10"));
    addProduct(QStringLiteral("CP000002"), 0, QStringLiteral("0"));
    // CP000001 has 5 at 10 and buys 5 at 16, so its cost becomes (50 + 80) / 10 = 13. CP000002
    // starts from 0 stock, so its new cost is just the price paid, 2.5.
    const auto saved = savePurchase(*dm_, QDate(2006, 12, 10),
                                    {{QStringLiteral("CP000001"), 5, Money::fromYuan(16), {}},
                                     {QStringLiteral("CP000002"), 3, *Money::parse(QStringLiteral("2.5")), QDate(2007, 6, 1)}});
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    // The number is GSJH, then the clock's day as yyMMdd, then a six-digit sequence starting at 1.
    QCOMPARE(saved.value(), QStringLiteral("GSJH061211000001"));
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 10.0);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(13));
    QCOMPARE(stockOf(QStringLiteral("CP000002")), 3.0);
    QCOMPARE(costOf(QStringLiteral("CP000002")), *Money::parse(QStringLiteral("2.5")));
    QSqlQuery q = db_->query(QStringLiteral("SELECT riqi, leibei, OverDueDate FROM inout WHERE cpbh = 'CP000002'"));
    QVERIFY(q.next());
    QCOMPARE(Dialect::toDate(q.value(0)), QDate(2006, 12, 10)); // the document's date, the number's day is today
    QCOMPARE(q.value(1).toString(), QStringLiteral("进货"));
    QCOMPARE(Dialect::toDate(q.value(2)), QDate(2007, 6, 1));
    // Only the CP000001 line, saved without an expiry, stores a NULL OverDueDate.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("OverDueDate IS NULL")), 1);
}

void PurchasingTest::negativeLineLowersStock()
{
    addProduct(QStringLiteral("CP000001"), 5, QStringLiteral("10"));
    QVERIFY(savePurchase(*dm_, QDate(2006, 12, 11), {{QStringLiteral("CP000001"), -2, Money::fromYuan(16), {}}}).ok());
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 3.0);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(6)); // (50 - 32) / 3
    // The negative quantity is stored as entered; it is not turned into a return line.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shuliang FROM inout")).toInt(), -2);
}

void PurchasingTest::failingLineLeavesNothing()
{
    addProduct(QStringLiteral("CP000001"), 5, QStringLiteral("10"));
    // The second line names a product that does not exist. Its failure must also undo the first
    // line's row, stock and cost.
    const auto saved = savePurchase(*dm_, QDate(2006, 12, 11),
                                    {{QStringLiteral("CP000001"), 5, Money::fromYuan(16), {}},
                                     {QStringLiteral("CP000404"), 1, Money::fromYuan(1), {}}});
    QVERIFY(!saved.ok());
    QVERIFY2(saved.message().startsWith(QStringLiteral("发生错误: ")), qPrintable(saved.message()));
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 5.0);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(10));
    // The number of the failed save is handed out again.
    QCOMPARE(savePurchase(*dm_, QDate(2006, 12, 11), {{QStringLiteral("CP000001"), 1, Money::fromYuan(10), {}}}).value(),
             QStringLiteral("GSJH061211000001"));
}

void PurchasingTest::zeroQuantityIsRefused()
{
    addProduct(QStringLiteral("CP000001"), 5);
    // A zero quantity on the second line refuses the whole document before anything is written,
    // including the valid first line.
    const auto saved = savePurchase(*dm_, QDate(2006, 12, 11),
                                    {{QStringLiteral("CP000001"), 2, Money::fromYuan(1), {}}, {QStringLiteral("CP000001"), 0, Money(), {}}});
    QCOMPARE(saved.message(), QStringLiteral("数量 必须大于或小于 0 !"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 5.0);
}

void PurchasingTest::emptyDocumentSavesNothing()
{
    // An empty document counts as success and returns an empty number.
    const auto saved = savePurchase(*dm_, QDate(2006, 12, 11), {});
    QVERIFY(saved.ok());
    QCOMPARE(saved.value(), QString());
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
}

void PurchasingTest::documentNumbersFollowTheDayOfSaving()
{
    addProduct(QStringLiteral("CP000001"), 0);
    QStringList numbers;
    for (int i = 0; i < 2; ++i)
        numbers << savePurchase(*dm_, QDate(2006, 12, 1), {{QStringLiteral("CP000001"), 1, Money::fromYuan(1), {}}}).value();
    QCOMPARE(numbers, (QStringList{"GSJH061211000001", "GSJH061211000002"}));
}

void PurchasingTest::returnLowersStockAndKeepsCost()
{
    addProduct(QStringLiteral("CP000001"), 12, QStringLiteral("7"));
    // Quantity and price are passed as text. Returning 5 of 12 leaves 7, and the average cost
    // stays 7 even though the return price is 8.50.
    const auto done = confirmReturn(*dm_, QStringLiteral("CP000001"), QDate(2006, 12, 11), QStringLiteral("5"), QStringLiteral("8.50"));
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QVERIFY(done.value().startsWith(QStringLiteral("GSTH061211")));
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 7.0);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(7));
    QSqlQuery q = db_->query(QStringLiteral("SELECT cpbh, shuliang, jtjg, leibei FROM inout"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toInt(), 5);
    QCOMPARE(Money::fromVariant(q.value(2)), *Money::parse(QStringLiteral("8.5")));
    QCOMPARE(q.value(3).toString(), QStringLiteral("退货"));
    // More than the stock is booked and leaves a negative stock.
    QVERIFY(confirmReturn(*dm_, QStringLiteral("CP000001"), QDate(2006, 12, 11), QStringLiteral("20"), QStringLiteral("1")).ok());
    // 7 - 20 = -13.
    QCOMPARE(stockOf(QStringLiteral("CP000001")), -13.0);
}

void PurchasingTest::returnRefusals_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    // Each row breaks just one input. The quantity must be a whole number above 0, and the price
    // must parse and not be negative.
    QTest::newRow("no product") << "" << "1" << "1" << ChooseProductMessage;
    QTest::newRow("non-stock product") << "CP000002" << "1" << "1" << ChooseProductMessage;
    QTest::newRow("zero") << "CP000001" << "0" << "1" << ReturnQuantityMessage;
    QTest::newRow("empty quantity") << "CP000001" << "" << "1" << ReturnQuantityMessage;
    QTest::newRow("fraction") << "CP000001" << "1.5" << "1" << ReturnQuantityMessage;
    QTest::newRow("negative") << "CP000001" << "-3" << "1" << ReturnQuantityMessage;
    QTest::newRow("garbled") << "CP000001" << "3x" << "1" << ReturnQuantityMessage;
    QTest::newRow("empty price") << "CP000001" << "1" << "" << ReturnPriceMessage;
    QTest::newRow("garbled price") << "CP000001" << "1" << "1..2" << ReturnPriceMessage;
    QTest::newRow("negative price") << "CP000001" << "1" << "-1" << ReturnPriceMessage;
}

void PurchasingTest::returnRefusals()
{
    QFETCH(QString, product);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, message);
    addProduct(QStringLiteral("CP000001"), 12);
    addProduct(QStringLiteral("CP000002"), 0, QStringLiteral("0"), QStringLiteral("不计库存产品"));
    // Every refusal writes no inout row and leaves the stock at 12.
    QCOMPARE(confirmReturn(*dm_, product, QDate(2006, 12, 11), quantity, price).message(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 12.0);
}

void PurchasingTest::barcodeFindsOnlyStockProducts()
{
    addProduct(QStringLiteral("CP000001"), 12);
    addProduct(QStringLiteral("CP000002"), 0, QStringLiteral("0"), QStringLiteral("不计库存产品"));
    // The surrounding spaces are ignored when matching. 69000002 belongs to the non-stock product,
    // so it gets the same message as a barcode that matches nothing.
    const auto found = stockProductByBarcode(*db_, QStringLiteral(" 69000001 "));
    QVERIFY(found.ok());
    QCOMPARE(found->number, QStringLiteral("CP000001"));
    QCOMPARE(found->stock, 12.0);
    QCOMPARE(stockProductByBarcode(*db_, QStringLiteral("69000002")).message(), NoStockProductForBarcode);
    QCOMPARE(stockProductByBarcode(*db_, QStringLiteral("nothing")).message(), NoStockProductForBarcode);
}

void PurchasingTest::deletingAPurchaseLineUndoesItsStock()
{
    addProduct(QStringLiteral("CP000001"), 0, QStringLiteral("3"));
    addProduct(QStringLiteral("CP000002"), 0, QStringLiteral("4"));
    const QString doc = savePurchase(*dm_, QDate(2006, 12, 11),
                                     {{QStringLiteral("CP000001"), 5, Money::fromYuan(3), {}},
                                      {QStringLiteral("CP000002"), 7, Money::fromYuan(4), {}}})
                            .value();
    // Only CP000001's row of the two-line document is removed, and its 5 units come off the stock,
    // while CP000002 keeps its 7.
    QVERIFY(deletePurchaseLine(*db_, doc, QStringLiteral("CP000001")).ok());
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 0.0);
    QCOMPARE(stockOf(QStringLiteral("CP000002")), 7.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 1);
    QCOMPARE(costOf(QStringLiteral("CP000001")), Money::fromYuan(3)); // cost untouched
    // Deleting again (another till was quicker) changes nothing.
    const Outcome again = deletePurchaseLine(*db_, doc, QStringLiteral("CP000001"));
    QCOMPARE(again.message(), LineGoneMessage);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 0.0);
}

void PurchasingTest::deletingAReturnGivesStockBack()
{
    addProduct(QStringLiteral("CP000001"), 12);
    const QString doc = confirmReturn(*dm_, QStringLiteral("CP000001"), QDate(2006, 12, 11), QStringLiteral("5"),
                                      QStringLiteral("1"))
                            .value();
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 7.0);
    // Deleting the return puts the 5 returned units back, taking the stock from 7 to 12.
    QVERIFY(deleteReturn(*db_, doc).ok());
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 12.0);
    QCOMPARE(deleteReturn(*db_, doc).message(), LineGoneMessage);
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 12.0);
}

void PurchasingTest::summaries_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ranged");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariantMap>("expected");
    // Fixture: CP1 bought 10 (4-1) + 5 (4-30), returned 3 (4-15); CP2 only
    // returned 2 (5-1); CP3 bought 1 (3-31).
    QTest::newRow("purchases, all") << int(SummaryKind::Purchases) << false << "进货数量"
                                    << QVariantMap{{"CP000001", 15}, {"CP000003", 1}};
    QTest::newRow("purchases, April") << int(SummaryKind::Purchases) << true << "进货数量"
                                      << QVariantMap{{"CP000001", 15}};
    QTest::newRow("returns, all") << int(SummaryKind::Returns) << false << "退货数量"
                                  << QVariantMap{{"CP000001", 3}, {"CP000002", 2}};
    QTest::newRow("returns, April") << int(SummaryKind::Returns) << true << "退货数量" << QVariantMap{{"CP000001", 3}};
    QTest::newRow("net, all") << int(SummaryKind::Net) << false << "实际进货数量"
                              << QVariantMap{{"CP000001", 12}, {"CP000002", -2}, {"CP000003", 1}};
    // The net summary also has a purchased-quantity column, which shows 0 for a product that was
    // only returned.
    QTest::newRow("net bought, all") << int(SummaryKind::Net) << false << "进货数量"
                                     << QVariantMap{{"CP000001", 15}, {"CP000002", 0}, {"CP000003", 1}};
    QTest::newRow("net, April") << int(SummaryKind::Net) << true << "实际进货数量" << QVariantMap{{"CP000001", 12}};
}

void PurchasingTest::summaries()
{
    QFETCH(int, kind);
    QFETCH(bool, ranged);
    QFETCH(QString, field);
    QFETCH(QVariantMap, expected);
    for (const char* no : {"CP000001", "CP000002", "CP000003"})
        addProduct(QString::fromLatin1(no), 0);
    addLine(QStringLiteral("GSJH1"), QStringLiteral("CP000001"), QDate(2006, 4, 1), 10, PurchaseKind);
    addLine(QStringLiteral("GSJH2"), QStringLiteral("CP000001"), QDate(2006, 4, 30), 5, PurchaseKind);
    addLine(QStringLiteral("GSTH1"), QStringLiteral("CP000001"), QDate(2006, 4, 15), 3, ReturnKind);
    addLine(QStringLiteral("GSTH2"), QStringLiteral("CP000002"), QDate(2006, 5, 1), 2, ReturnKind);
    addLine(QStringLiteral("GSJH3"), QStringLiteral("CP000003"), QDate(2006, 3, 31), 1, PurchaseKind);
    addLine(QStringLiteral("GSJH4"), QStringLiteral("CP000404"), QDate(2006, 4, 2), 50, PurchaseKind); // product gone
    std::optional<DateRange> range;
    if (ranged)
        range = DateRange{QDate(2006, 4, 1), QDate(2006, 4, 30)};
    // Passing false asks for the full, unranked summary.
    const auto rows = column(summary(SummaryKind(kind), range, false), QStringLiteral("编号"), field);
    // The keys are compared first, so an extra or a missing product fails even if every listed
    // value matches.
    QCOMPARE(rows.keys(), expected.keys());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        QCOMPARE(rows.value(it.key()).toDouble(), it.value().toDouble());
}

void PurchasingTest::topTenKeepsTies()
{
    // Twelve products: quantities 20, 19, ..., 11 and then two more tied
    // with the tenth (11).
    for (int i = 1; i <= 12; ++i) {
        const QString no = QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0'));
        addProduct(no, 0);
        addLine(QStringLiteral("GSJH%1").arg(i), no, QDate(2006, 4, 1), i <= 10 ? 21 - i : 11, PurchaseKind);
    }
    addProduct(QStringLiteral("CP000013"), 0);
    addLine(QStringLiteral("GSJH13"), QStringLiteral("CP000013"), QDate(2006, 4, 1), 10, PurchaseKind);
    // Both the purchase ranking and the net ranking keep the two products tied at 11 in tenth
    // place, giving 12 rows. CP000013, with 10, is left out.
    for (SummaryKind k : {SummaryKind::Purchases, SummaryKind::Net}) {
        const ListQuery q = summary(k, std::nullopt, true);
        QSqlQuery r = db_->query(q.sql, q.params);
        QStringList order;
        while (r.next())
            order << r.value(QStringLiteral("编号")).toString();
        QCOMPARE(order.size(), 12);
        QCOMPARE(order.first(), QStringLiteral("CP000001"));
        QVERIFY(!order.contains(QStringLiteral("CP000013")));
    }
}

void PurchasingTest::topTenEdges_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("quantities"); // CP000001, CP000002, ... in turn
    QTest::addColumn<int>("expected");
    // Ninth place is 12, tenth to twelfth are all 5, and thirteenth is 4, so the ranking keeps 12
    // rows.
    const QList<int> tiedAtTenth{20, 19, 18, 17, 16, 15, 14, 13, 12, 5, 5, 5, 4};
    QTest::newRow("returns, three tied at tenth") << int(SummaryKind::Returns) << tiedAtTenth << 12;
    QTest::newRow("net, three tied at tenth") << int(SummaryKind::Net) << tiedAtTenth << 12;
    // A tie that ends before the tenth place keeps the list at ten.
    QTest::newRow("tie above tenth") << int(SummaryKind::Purchases) << QList<int>{9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1} << 10;
    // Twelve products all at 3 are tied for tenth place, so all twelve are kept.
    QTest::newRow("all tied") << int(SummaryKind::Purchases) << QList<int>(12, 3) << 12;
    QTest::newRow("fewer than ten") << int(SummaryKind::Purchases) << QList<int>{3, 2, 1} << 3;
}

void PurchasingTest::topTenEdges()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, quantities);
    QFETCH(int, expected);
    // A return ranking needs return lines to rank; the purchase and net rankings use purchase
    // lines.
    const QString lineKind = SummaryKind(kind) == SummaryKind::Returns ? ReturnKind : PurchaseKind;
    for (int i = 0; i < quantities.size(); ++i) {
        const QString no = QStringLiteral("CP%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        addProduct(no, 0);
        // Two lines each: the ranking is over sums.
        addLine(QStringLiteral("D%1a").arg(i), no, QDate(2006, 4, 1), quantities[i] - 1, lineKind);
        addLine(QStringLiteral("D%1b").arg(i), no, QDate(2006, 4, 2), 1, lineKind);
    }
    QList<int> sorted = quantities;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    // The expected result is the quantities sorted highest first and cut to the expected length.
    QCOMPARE(ranked(SummaryKind(kind), std::nullopt), sorted.mid(0, expected)); // highest first
}

void PurchasingTest::topTenFollowsTheRange()
{
    // Within 1..10 April CP000001..CP000011 have 11..1; CP000012 leads only
    // with its line of 20 March.
    for (int i = 1; i <= 12; ++i)
        addProduct(QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0')), 0);
    for (int i = 1; i <= 11; ++i)
        addLine(QStringLiteral("D%1").arg(i), QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0')),
                QDate(2006, 4, qMin(i, 10)), 12 - i, PurchaseKind);
    addLine(QStringLiteral("OLD"), QStringLiteral("CP000012"), QDate(2006, 3, 20), 50, PurchaseKind);

    QStringList all;
    // Without a range, CP000012's 50 leads, followed by 11 down to 3. There is no tie at tenth
    // place, so exactly 10 rows come back.
    QCOMPARE(ranked(SummaryKind::Purchases, std::nullopt, &all).size(), 10);
    QCOMPARE(all.first(), QStringLiteral("CP000012"));
    QStringList april;
    // Within 1–10 April, CP000012's March line falls away and CP000011's 1 comes eleventh, so it
    // drops out of the ten.
    QCOMPARE(ranked(SummaryKind::Purchases, DateRange{QDate(2006, 4, 1), QDate(2006, 4, 10)}, &april),
             (QList<int>{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
    QCOMPARE(april.first(), QStringLiteral("CP000001"));
    // A begin after the end finds nothing, ranked or not.
    const DateRange reversed{QDate(2006, 4, 10), QDate(2006, 4, 1)};
    QVERIFY(ranked(SummaryKind::Net, reversed).isEmpty());
    QVERIFY(column(summary(SummaryKind::Net, reversed, false), QStringLiteral("编号"), QStringLiteral("进货数量")).isEmpty());
}

void PurchasingTest::deletingALineOfTheOtherKindChangesNothing_data()
{
    QTest::addColumn<bool>("returnList");
    QTest::addColumn<QString>("documentNo");
    // Each delete must match the document's kind as well as its number, so a return number given
    // to the purchase delete (and a purchase number to the return delete) finds no line.
    QTest::newRow("return number in the purchase list") << false << QStringLiteral("GSTH1");
    QTest::newRow("purchase number in the return list") << true << QStringLiteral("GSJH1");
}

void PurchasingTest::deletingALineOfTheOtherKindChangesNothing()
{
    QFETCH(bool, returnList);
    QFETCH(QString, documentNo);
    addProduct(QStringLiteral("CP000001"), 10);
    addLine(QStringLiteral("GSJH1"), QStringLiteral("CP000001"), QDate(2006, 12, 11), 4, PurchaseKind);
    addLine(QStringLiteral("GSTH1"), QStringLiteral("CP000001"), QDate(2006, 12, 11), 2, ReturnKind);
    const Outcome done = returnList ? deleteReturn(*db_, documentNo)
                                    : deletePurchaseLine(*db_, documentNo, QStringLiteral("CP000001"));
    QCOMPARE(done.message(), LineGoneMessage);
    // The stock of 10 comes from addProduct. The raw lines never changed it, and the refused
    // delete leaves it and both rows as they were.
    QCOMPARE(stockOf(QStringLiteral("CP000001")), 10.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 2);
}

void PurchasingTest::stockValueAndAlerts()
{
    // The non-stock CP000005 is left out of the stock list, leaving 4 rows. CP000001's stock of -3
    // at cost 10 is valued at zero, not -30, while CP000004 is valued at 50 × 2 = 100.
    addProduct(QStringLiteral("CP000001"), -3, QStringLiteral("10"));
    addProduct(QStringLiteral("CP000002"), 0);                       // lower alert, shortage 0
    addProduct(QStringLiteral("CP000003"), 1);                       // in neither
    addProduct(QStringLiteral("CP000004"), 50, QStringLiteral("2"), StockProduct, 5, 50); // upper, excess 0
    addProduct(QStringLiteral("CP000005"), 0, QStringLiteral("0"), QStringLiteral("不计库存产品"), 0, 0);
    const auto value = column(stockList(false), QStringLiteral("编号"), QStringLiteral("库存金额"));
    QCOMPARE(value.size(), 4);
    QCOMPARE(Money::fromVariant(value.value(QStringLiteral("CP000001"))), Money());
    QCOMPARE(Money::fromVariant(value.value(QStringLiteral("CP000004"))), Money::fromYuan(100));
    // Passing true drops products with zero stock but keeps CP000001's negative stock.
    const auto nonZero = column(stockList(true), QStringLiteral("编号"), QStringLiteral("库存数量"));
    QCOMPARE(nonZero.keys(), (QStringList{"CP000001", "CP000003", "CP000004"}));
    // A stock equal to its top still raises the upper alert, with an excess of 0. The non-stock
    // product appears in neither alert, despite its 0 bounds.
    const auto upper = column(upperAlerts(), QStringLiteral("编号"), QStringLiteral("超出数量"));
    QCOMPARE(upper.keys(), QStringList{"CP000004"});
    QCOMPARE(upper.first().toDouble(), 0.0);
    const auto lower = column(lowerAlerts(), QStringLiteral("编号"), QStringLiteral("不足数量"));
    // A stock equal to its bottom raises the lower alert with a shortage of 0, and -3 below 0
    // gives a shortage of 3. CP000003's stock of 1 stays out.
    QCOMPARE(lower.keys(), (QStringList{"CP000001", "CP000002"}));
    QCOMPARE(lower.value(QStringLiteral("CP000002")).toDouble(), 0.0);
    QCOMPARE(lower.value(QStringLiteral("CP000001")).toDouble(), 3.0);
}

void PurchasingTest::shelfLife()
{
    const QDate today(2006, 12, 11);
    addProduct(QStringLiteral("CP000001"), 0);
    addLine(QStringLiteral("GSJH1"), QStringLiteral("CP000001"), QDate(2006, 11, 1), 10, PurchaseKind, today);
    addLine(QStringLiteral("GSJH2"), QStringLiteral("CP000001"), QDate(2006, 11, 2), 4, PurchaseKind, today.addDays(8));
    addLine(QStringLiteral("GSTH1"), QStringLiteral("CP000001"), QDate(2006, 11, 5), 3, ReturnKind);
    addLine(QStringLiteral("GSJH0"), QStringLiteral("CP000001"), QDate(2006, 10, 1), 9, PurchaseKind);
    // The window runs from today to 7 days later, both ends included. The line expiring today is
    // found, the one expiring 8 days out is not, and the return and the line without an expiry
    // never appear. The result is keyed by purchased quantity, so the single key is "10".
    const auto found = column(expiringLines({today, today.addDays(7)}), QStringLiteral("进货数量"), QStringLiteral("到期时间"));
    QCOMPARE(found.keys(), QStringList{"10"});
    // Movements from 1 Nov leave out the October line. The return is stored as 3 yet counts as -3
    // in Num.
    const ListQuery moves = movementsSince(QStringLiteral("CP000001"), QDate(2006, 11, 1));
    QSqlQuery r = db_->query(moves.sql, moves.params);
    int sum = 0, count = 0;
    while (r.next()) {
        sum += r.value(QStringLiteral("Num")).toInt();
        ++count;
    }
    QCOMPARE(count, 3);
    QCOMPARE(sum, 11); // 10 + 4 - 3, the selected line included
}

CHENGYAN_DB_TEST_MAIN(PurchasingTest)
#include "test_purchasing.moc"
