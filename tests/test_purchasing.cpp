// The purchasing services on both engines: the summaries' sums over all
// data and a date range, the top ten keeping ties, and the list deletions
// with their stock undo.
#include "data/data_module.h"
#include "purchasing/purchasing.h"
#include "support/test_db.h"

#include <QSqlRecord>
#include <QtTest>

using purchasing::DateRange;
using purchasing::SummaryKind;

class PurchasingTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void summarySums_data();
    void summarySums();
    void topTenKeepsTiesAtTenth_data();
    void topTenKeepsTiesAtTenth();
    void topTenFollowsTheRange();

    void deletingOnePurchaseLineKeepsTheOther();
    void deletingAReturnGivesTheStockBack();
    void lineAlreadyGoneChangesNothing_data();
    void lineAlreadyGoneChangesNothing();

private:
    void addProduct(const QString& no, double stock = 0, const QString& category = QStringLiteral("T000001"));
    void addLine(const QString& doc, const QString& no, const QDate& day, int quantity, const QString& kind);
    // The summary as "编号:quantities" lines in product order.
    QStringList summaryRows(SummaryKind kind, const std::optional<DateRange>& range, bool top10);
    double stockOf(const QString& no);
    Money costOf(const QString& no);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
};

void PurchasingTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return QDate(2024, 3, 15); });
}

void PurchasingTest::cleanup()
{
    dm_.reset();
    db_.reset();
}

void PurchasingTest::addProduct(const QString& no, double stock, const QString& category)
{
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, tiaoxingma, cptype, kucun, AvgPrice) "
                             "VALUES (:no, :cat, :name, :code, :kind, :stock, :cost)"),
              {{"no", no}, {"cat", category}, {"name", QStringLiteral("产品") + no}, {"code", QStringLiteral("69") + no},
               {"kind", purchasing::StockProduct}, {"stock", stock}, {"cost", Money::fromYuan(2).toVariant()}});
}

void PurchasingTest::addLine(const QString& doc, const QString& no, const QDate& day, int quantity, const QString& kind)
{
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                             "VALUES (:doc, :no, :day, :q, :price, :kind)"),
              {{"doc", doc}, {"no", no}, {"day", Dialect::date(day)}, {"q", quantity},
               {"price", Money::fromYuan(3).toVariant()}, {"kind", kind}});
}

QStringList PurchasingTest::summaryRows(SummaryKind kind, const std::optional<DateRange>& range, bool top10)
{
    const purchasing::ListQuery q = purchasing::summary(kind, range, top10);
    QSqlQuery rows = db_->query(q.sql, q.params);
    QStringList out;
    while (rows.next()) {
        const QSqlRecord r = rows.record();
        QString line = r.value(QStringLiteral("编号")).toString() + QLatin1Char(':');
        if (kind == SummaryKind::Net)
            line += QStringLiteral("%1/%2/%3").arg(r.value(QStringLiteral("实际进货数量")).toLongLong())
                        .arg(r.value(QStringLiteral("进货数量")).toLongLong())
                        .arg(r.value(QStringLiteral("退货数量")).toLongLong());
        else
            line += QString::number(r.value(kind == SummaryKind::Purchases ? QStringLiteral("进货数量")
                                                                           : QStringLiteral("退货数量"))
                                        .toLongLong());
        out << line;
    }
    if (!top10)
        out.sort(); // the list window orders; here only the rows count
    return out;
}

double PurchasingTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

Money PurchasingTest::costOf(const QString& no)
{
    return Money::fromVariant(db_->scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", no}}));
}

void PurchasingTest::summarySums_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");

    const int in = int(SummaryKind::Purchases), out = int(SummaryKind::Returns), net = int(SummaryKind::Net);
    const QDate all;
    const QDate d1(2024, 3, 1), d10(2024, 3, 10), d2(2024, 3, 2), d9(2024, 3, 9);
    // A: bought 10 (1 March), returned 3 (5 March). B: bought 4 (3 March)
    // and 6 (10 March). C: only returned, 2 (10 March). D: bought 5 on
    // 28 February. E: no line at all. Z: a line whose product is gone.
    QTest::newRow("purchases, all") << in << all << all << QStringList{"A:10", "B:10", "D:5"};
    QTest::newRow("returns, all") << out << all << all << QStringList{"A:3", "C:2"};
    QTest::newRow("net, all") << net << all << all << QStringList{"A:7/10/3", "B:10/10/0", "C:-2/0/2", "D:5/5/0"};
    QTest::newRow("purchases, both ends") << in << d1 << d10 << QStringList{"A:10", "B:10"};
    QTest::newRow("returns, both ends") << out << d1 << d10 << QStringList{"A:3", "C:2"};
    QTest::newRow("net, both ends") << net << d1 << d10 << QStringList{"A:7/10/3", "B:10/10/0", "C:-2/0/2"};
    QTest::newRow("purchases, inside") << in << d2 << d9 << QStringList{"B:4"};
    QTest::newRow("net, inside") << net << d2 << d9 << QStringList{"A:-3/0/3", "B:4/4/0"};
    QTest::newRow("net, begin after end") << net << d10 << d1 << QStringList{};
}

void PurchasingTest::summarySums()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    for (const char* no : {"A", "B", "C", "D", "E"})
        addProduct(QString::fromLatin1(no));
    addLine("GSJH240301000001", "A", QDate(2024, 3, 1), 10, purchasing::PurchaseKind);
    addLine("GSTH240305000001", "A", QDate(2024, 3, 5), 3, purchasing::ReturnKind);
    addLine("GSJH240303000001", "B", QDate(2024, 3, 3), 4, purchasing::PurchaseKind);
    addLine("GSJH240310000001", "B", QDate(2024, 3, 10), 6, purchasing::PurchaseKind);
    addLine("GSTH240310000001", "C", QDate(2024, 3, 10), 2, purchasing::ReturnKind);
    addLine("GSJH240228000001", "D", QDate(2024, 2, 28), 5, purchasing::PurchaseKind);
    addLine("GSJH240302000001", "Z", QDate(2024, 3, 2), 7, purchasing::PurchaseKind);

    std::optional<DateRange> range;
    if (from.isValid())
        range = DateRange{from, to};
    QCOMPARE(summaryRows(SummaryKind(kind), range, false), rows);
}

void PurchasingTest::topTenKeepsTiesAtTenth_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("quantities"); // product P01, P02, ... in turn
    QTest::addColumn<int>("expected");

    const int in = int(SummaryKind::Purchases), out = int(SummaryKind::Returns), net = int(SummaryKind::Net);
    // Nine clear leaders, then three tied for tenth, then one behind.
    const QList<int> tiedAtTenth{20, 19, 18, 17, 16, 15, 14, 13, 12, 5, 5, 5, 4};
    QTest::newRow("purchases, three tied at tenth") << in << tiedAtTenth << 12;
    QTest::newRow("returns, three tied at tenth") << out << tiedAtTenth << 12;
    QTest::newRow("net, three tied at tenth") << net << tiedAtTenth << 12;
    // A tie that ends before the tenth place keeps the list at ten.
    QTest::newRow("tie above tenth") << in << QList<int>{9, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1} << 10;
    QTest::newRow("all tied") << in << QList<int>(12, 3) << 12;
    QTest::newRow("fewer than ten") << in << QList<int>{3, 2, 1} << 3;
}

void PurchasingTest::topTenKeepsTiesAtTenth()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, quantities);
    QFETCH(int, expected);
    const QString lineKind = SummaryKind(kind) == SummaryKind::Returns ? purchasing::ReturnKind : purchasing::PurchaseKind;
    QList<int> shown;
    for (int i = 0; i < quantities.size(); ++i) {
        const QString no = QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        addProduct(no);
        // Two lines each, so that the ranking is over sums.
        addLine(QStringLiteral("D%1a").arg(i), no, QDate(2024, 3, 1), quantities[i] - 1, lineKind);
        addLine(QStringLiteral("D%1b").arg(i), no, QDate(2024, 3, 2), 1, lineKind);
    }
    const QStringList rows = summaryRows(SummaryKind(kind), std::nullopt, true);
    QCOMPARE(rows.size(), expected);
    QList<int> values;
    for (const QString& r : rows)
        values << r.section(QLatin1Char(':'), 1).section(QLatin1Char('/'), 0, 0).toInt();
    QList<int> sorted = quantities;
    std::sort(sorted.begin(), sorted.end(), std::greater<int>());
    QCOMPARE(values, sorted.mid(0, expected)); // highest first
}

void PurchasingTest::topTenFollowsTheRange()
{
    // Inside 1..10 March P01..P11 have 11..1; P12 leads only with its line
    // of 20 February.
    for (int i = 1; i <= 12; ++i)
        addProduct(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
    for (int i = 1; i <= 11; ++i)
        addLine(QStringLiteral("D%1").arg(i), QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                QDate(2024, 3, i <= 10 ? i : 10), 12 - i, purchasing::PurchaseKind);
    addLine(QStringLiteral("OLD"), QStringLiteral("P12"), QDate(2024, 2, 20), 50, purchasing::PurchaseKind);

    const QStringList all = summaryRows(SummaryKind::Purchases, std::nullopt, true);
    QCOMPARE(all.size(), 10);
    QCOMPARE(all.first(), QStringLiteral("P12:50"));
    const QStringList march = summaryRows(SummaryKind::Purchases, DateRange{QDate(2024, 3, 1), QDate(2024, 3, 10)}, true);
    QCOMPARE(march.size(), 10);
    QCOMPARE(march.first(), QStringLiteral("P01:11"));
    QCOMPARE(march.last(), QStringLiteral("P10:2"));
}

void PurchasingTest::deletingOnePurchaseLineKeepsTheOther()
{
    addProduct(QStringLiteral("A"), 1);
    addProduct(QStringLiteral("B"), 2);
    const Result<QString> saved = purchasing::savePurchase(
        *dm_, QDate(2024, 3, 15),
        {{QStringLiteral("A"), 4, Money::fromYuan(5), {}}, {QStringLiteral("B"), 6, Money::fromYuan(7), {}}});
    QVERIFY2(saved.ok(), qPrintable(saved.message()));
    QCOMPARE(stockOf(QStringLiteral("A")), 5.0);
    QCOMPARE(stockOf(QStringLiteral("B")), 8.0);
    const Money costA = costOf(QStringLiteral("A"));

    const Outcome done = purchasing::deletePurchaseLine(*db_, *saved, QStringLiteral("A"));
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("liushuihao = :no"), {{"no", *saved}}), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("cpbh = :no"), {{"no", QStringLiteral("B")}}), 1);
    QCOMPARE(stockOf(QStringLiteral("A")), 1.0);
    QCOMPARE(stockOf(QStringLiteral("B")), 8.0);
    // The average cost stays what the purchase made it.
    QCOMPARE(costOf(QStringLiteral("A")), costA);
}

void PurchasingTest::deletingAReturnGivesTheStockBack()
{
    addProduct(QStringLiteral("A"), 8);
    addProduct(QStringLiteral("B"), 8);
    const Result<QString> returned =
        purchasing::confirmReturn(*dm_, QStringLiteral("A"), QDate(2024, 3, 15), QStringLiteral("5"), QStringLiteral("3"));
    QVERIFY2(returned.ok(), qPrintable(returned.message()));
    QCOMPARE(stockOf(QStringLiteral("A")), 3.0);

    const Outcome done = purchasing::deleteReturn(*db_, *returned);
    QVERIFY2(done.ok(), qPrintable(done.message()));
    QCOMPARE(stockOf(QStringLiteral("A")), 8.0);
    QCOMPARE(stockOf(QStringLiteral("B")), 8.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), 0);
}

void PurchasingTest::lineAlreadyGoneChangesNothing_data()
{
    QTest::addColumn<bool>("returnList");
    QTest::addColumn<QString>("documentNo");
    QTest::newRow("purchase line deleted twice") << false << QStringLiteral("GSJH240315000001");
    QTest::newRow("return deleted twice") << true << QStringLiteral("GSTH240315000001");
    // A number of the other kind is not a line of this list.
    QTest::newRow("return number in the purchase list") << false << QStringLiteral("GSTH240315000001");
    QTest::newRow("purchase number in the return list") << true << QStringLiteral("GSJH240315000001");
}

void PurchasingTest::lineAlreadyGoneChangesNothing()
{
    QFETCH(bool, returnList);
    QFETCH(QString, documentNo);
    addProduct(QStringLiteral("A"), 10);
    addLine(QStringLiteral("GSJH240315000001"), QStringLiteral("A"), QDate(2024, 3, 15), 4, purchasing::PurchaseKind);
    addLine(QStringLiteral("GSTH240315000001"), QStringLiteral("A"), QDate(2024, 3, 15), 2, purchasing::ReturnKind);
    auto remove = [&] {
        return returnList ? purchasing::deleteReturn(*db_, documentNo)
                          : purchasing::deletePurchaseLine(*db_, documentNo, QStringLiteral("A"));
    };
    const bool sameKind = documentNo.startsWith(returnList ? QStringLiteral("GSTH") : QStringLiteral("GSJH"));
    if (sameKind)
        QVERIFY(remove().ok());
    const double stock = stockOf(QStringLiteral("A"));
    const int lines = testdb::count(*db_, QStringLiteral("inout"));

    const Outcome again = remove();
    QVERIFY(!again.ok());
    QCOMPARE(again.message(), purchasing::LineGoneMessage);
    QCOMPARE(stockOf(QStringLiteral("A")), stock);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), lines);
}

CHENGYAN_DB_TEST_MAIN(PurchasingTest)
#include "test_purchasing.moc"
