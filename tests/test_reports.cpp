// The statistics over one small shop: every report's rows and footers in
// all-data and range mode, the category filter, ties at the tenth place, the
// printed period, the same rows through `chengyan-admin report`, and two
// connections at once. Runs on both engines.
#include "data/data_module.h"
#include "kit/list_model.h"
#include "kit/table_export.h"
#include "reports/reports.h"
#include "reports_fixture.h"
#include "support/test_db.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace reports;

// QTest::addColumn and QFETCH need these types registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<reports::DateRange>)
Q_DECLARE_METATYPE(reports::Options)

namespace {

// A row as "名称|数量|金额"-style text: the named columns as the grid shows them.
QStringList shown(kit::ListModel& m, const QStringList& fields)
{
    // The model may load rows in batches; fetching until canFetchMore is false makes rowCount
    // cover every row.
    while (m.canFetchMore({}))
        m.fetchMore({});
    QStringList rows;
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields)
            cells << m.data(m.index(r, m.columnOf(f)), Qt::DisplayRole).toString();
        // One string per row with the cells joined by '|', in display form with the currency sign,
        // so an expected row reads "CP000001|铅笔|8|￥75.00".
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// One footer text per named field; a column without a footer gives an empty string, which the
// expected lists write as "".
QStringList footers(kit::ListModel& m, const QStringList& fields)
{
    QStringList out;
    for (const QString& f : fields)
        out << m.footerText(m.columnOf(f));
    return out;
}

// Builds options with only the date range set; no range means all data.
Options in(const std::optional<DateRange>& range)
{
    Options o;
    o.range = range;
    return o;
}

// Both ends count as part of the range, as the one-day checks below show.
const DateRange March{QDate(2026, 3, 1), QDate(2026, 3, 31)};
const DateRange April{QDate(2026, 4, 1), QDate(2026, 4, 30)};

} // namespace

// Each test gets a fresh database through init; run() keeps only the most recent model.
class ReportsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rankings_data();
    void rankings();
    void rankingTopTen_data();
    void rankingTopTen();
    void tiesAtTheTenthPlaceStay();
    void categoryFilter_data();
    void categoryFilter();
    void drillDowns_data();
    void drillDowns();
    void businessSummary();
    void grossProfit_data();
    void grossProfit();
    void grossProfitLeavesMissingCostsAlone();
    void monthsInTextOrderWithinTheYear();
    void printedTexts();
    void refusals_data();
    void refusals();
    void twoConnectionsAtOnce();
    void commandLineWritesTheSameRows_data();
    void commandLineWritesTheSameRows();
    void commandLineRefusals_data();
    void commandLineRefusals();
    void commandLineListsEveryReport();
    void printedDatesIgnoreTheLanguage();

private:
    // Adds one sale line. A negative qty records a return, and an empty costUnits a line without
    // cost. In the month test, 30000 cost units sold at 5 give a margin of 2.00.
    void line(const QString& doc, const QDate& day, const QString& customer, const QString& staff,
              const QString& product, double qty, qint64 priceYuan, const QVariant& costUnits, qint64 bdssYuan)
    {
        reportsfixture::line(*db_, doc, day, customer, staff, product, qty, priceYuan, costUnits, bdssYuan);
    }
    kit::ListModel& run(Id id, const Options& o);
    QString runCommand(const QStringList& args, int* exitCode, QString* err = nullptr,
                       const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment());
    void pointAdminAtTheTestDatabase();

    // Lives as long as the test object, so all slots share one folder; init prepares a database in
    // it each time.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<kit::ListModel> model_;
};

void ReportsTest::init()
{
    db_ = testdb::prepared(dir_);
    reportsfixture::fill(*db_);
}

void ReportsTest::cleanup()
{
    // The model reads through db_, so it goes first.
    model_.reset();
    db_.reset();
}

// Builds a model from the definition's columns, prepares it and loads it with the options. Each
// call replaces model_, so a reference from an earlier call must not be used after the next one. A
// failed load only warns; refusals() checks load itself.
kit::ListModel& ReportsTest::run(Id id, const Options& o)
{
    const Definition& def = definition(id);
    model_ = std::make_unique<kit::ListModel>(*db_, def.columns);
    prepareModel(*model_, def);
    const Outcome loaded = load(*model_, *db_, def, o);
    if (!loaded)
        qWarning("%s", qPrintable(loaded.message()));
    return *model_;
}

// ---- the rankings -------------------------------------------------------------

void ReportsTest::rankings_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<std::optional<DateRange>>("range");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("footer");

    const QStringList person{QStringLiteral("客户名称"), QStringLiteral("销售数量"), QStringLiteral("单据实际销售金额")};
    const QStringList staff{QStringLiteral("职员姓名"), QStringLiteral("销售数量"), QStringLiteral("单据实际销售金额")};
    const QStringList product{QStringLiteral("编号"), QStringLiteral("产品名称"), QStringLiteral("销售数量"),
                              QStringLiteral("销售金额")};
    const QStringList returns{QStringLiteral("客户名称"), QStringLiteral("退货数量"), QStringLiteral("退货金额")};
    const QStringList real{QStringLiteral("编号"), QStringLiteral("实际销售数量"), QStringLiteral("销售数量"),
                           QStringLiteral("退货数量")};
    // An empty optional means all data.
    const std::optional<DateRange> all;

    // A document's received amount counts once however many lines it has;
    // two documents of 50 add 100; the quantity counts every date.
    QTest::newRow("customers, all") << int(Id::CustomerSales) << all << person
                                    << QStringList{"张三|11|￥145.00", "李四|5|￥100.00"}
                                    << QStringList{"合计：", "合计:16", "合计:￥245.00"};
    // A range limits only the amounts here. April keeps the quantities 11 and 5, but the amounts
    // drop to 45 and 50.
    QTest::newRow("customers, April: quantity over all dates")
        << int(Id::CustomerSales) << std::optional(April) << person
        << QStringList{"张三|11|￥45.00", "李四|5|￥50.00"} << QStringList{"合计：", "合计:16", "合计:￥95.00"};
    // The range ends on the day of the first customer's March document, which still counts; the
    // second customer has nothing by then and drops out.
    QTest::newRow("customers, one day at the range's end")
        << int(Id::CustomerSales) << std::optional(DateRange{QDate(2026, 3, 1), QDate(2026, 3, 5)}) << person
        << QStringList{"张三|11|￥100.00"} << QStringList{"合计：", "合计:11", "合计:￥100.00"};
    QTest::newRow("staff, all") << int(Id::StaffSales) << all << staff
                                << QStringList{"赵一|11|￥145.00", "钱二|5|￥100.00"}
                                << QStringList{"合计：", "合计:16", "合计:￥245.00"};
    // Staff amounts received in March are 100 and 50, together 150.
    QTest::newRow("staff, March") << int(Id::StaffSales) << std::optional(March) << staff
                                  << QStringList{"赵一|11|￥100.00", "钱二|5|￥50.00"}
                                  << QStringList{"合计：", "合计:16", "合计:￥150.00"};
    // Product amounts are line amounts, 75 + 25 + 3 = 103, not the 245 received; the code column
    // has an empty footer.
    QTest::newRow("products, all") << int(Id::ProductSales) << all << product
                                   << QStringList{"CP000001|铅笔|8|￥75.00", "CP000002|本子|5|￥25.00",
                                                  "CP000003|橡皮|3|￥3.00"}
                                   << QStringList{"", "合计：", "合计:16", "合计:￥103.00"};
    // Unlike the customer ranking, the product range limits the quantity too, 5 + 4 = 9, and the
    // eraser, unsold in April, is gone.
    QTest::newRow("products, April") << int(Id::ProductSales) << std::optional(April) << product
                                     << QStringList{"CP000001|铅笔|5|￥45.00", "CP000002|本子|4|￥20.00"}
                                     << QStringList{"", "合计：", "合计:9", "合计:￥65.00"};
    // Returned quantities and amounts show without sign; the sums keep it.
    QTest::newRow("returns, all") << int(Id::CustomerReturns) << all << returns << QStringList{"李四|1|￥10.00"}
                                  << QStringList{"合计：", "合计:-1", "合计:-￥10.00"};
    // March has no return, but the footers still show 0 and ￥0.00.
    QTest::newRow("returns, March") << int(Id::CustomerReturns) << std::optional(March) << returns << QStringList{}
                                    << QStringList{"合计：", "合计:0", "合计:￥0.00"};
    // Real quantity is sold plus returned: 8 + (-1) = 7 for the pencil, and the footer 15 is 16 -
    // 1.
    QTest::newRow("real sales, all") << int(Id::RealProductSales) << all << real
                                     << QStringList{"CP000001|7|8|-1", "CP000002|5|5|0",
                                                    "CP000003|3|3|0"}
                                     << QStringList{"", "合计:15", "合计:16", "合计:-1"};
    // April: 5 - 1 = 4 for the pencil and 4 + 0 for the notebook, 8 in all.
    QTest::newRow("real sales, April") << int(Id::RealProductSales) << std::optional(April) << real
                                       << QStringList{"CP000001|4|5|-1", "CP000002|4|4|0"}
                                       << QStringList{"", "合计:8", "合计:9", "合计:-1"};
}

void ReportsTest::rankings()
{
    QFETCH(int, id);
    QFETCH(std::optional<DateRange>, range);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    kit::ListModel& m = run(Id(id), in(range));
    QCOMPARE(shown(m, fields), rows);
    QCOMPARE(footers(m, fields), footer);
}

void ReportsTest::rankingTopTen_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<std::optional<DateRange>>("range");
    QTest::addColumn<int>("top");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("rows");

    const QStringList person{QStringLiteral("客户名称"), QStringLiteral("销售数量"), QStringLiteral("单据实际销售金额")};
    const std::optional<DateRange> all;
    // One row per customer and received amount; 李四's two documents of 50
    // form one row.
    QTest::newRow("customers") << int(Id::CustomerSales) << all << 10 << person
                               << QStringList{"张三|6|￥100.00", "张三|5|￥45.00", "李四|5|￥50.00"};
    // With top 2 the third row ties the second at 5, so all three stay.
    QTest::newRow("customers, top 2 keeps the tie") << int(Id::CustomerSales) << all << 2 << person
                                                    << QStringList{"张三|6|￥100.00", "张三|5|￥45.00",
                                                                   "李四|5|￥50.00"};
    QTest::newRow("customers, top 1") << int(Id::CustomerSales) << all << 1 << person
                                      << QStringList{"张三|6|￥100.00"};
    // In a range the top ten counts only that range's units, 5 and 4, unlike the plain customer
    // ranking, which keeps 5 for the second customer.
    QTest::newRow("customers, April counts April")
        << int(Id::CustomerSales) << std::optional(April) << 10 << person
        << QStringList{"张三|5|￥45.00", "李四|4|￥50.00"};
    // The staff ranking ranks by the quantity of all dates, also in a range.
    QTest::newRow("staff, top 1 in March")
        << int(Id::StaffSales) << std::optional(March) << 1
        << QStringList{QStringLiteral("职员姓名"), QStringLiteral("销售数量"), QStringLiteral("单据实际销售金额")}
        << QStringList{"赵一|11|￥100.00"};
    // Products with 8 and 5 units stay; the eraser with 3 falls out.
    QTest::newRow("products, top 2") << int(Id::ProductSales) << all << 2
                                     << QStringList{QStringLiteral("产品名称"), QStringLiteral("销售数量")}
                                     << QStringList{"铅笔|8", "本子|5"};
    // The pencil's 5 - 1 and the notebook's 4 tie at 4, so top 1 keeps both.
    QTest::newRow("real sales, top 1 in April")
        << int(Id::RealProductSales) << std::optional(April) << 1
        << QStringList{QStringLiteral("产品名称"), QStringLiteral("实际销售数量")} << QStringList{"铅笔|4", "本子|4"};
}

void ReportsTest::rankingTopTen()
{
    QFETCH(int, id);
    QFETCH(std::optional<DateRange>, range);
    QFETCH(int, top);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);
    Options o = in(range);
    o.top = top;
    QCOMPARE(shown(run(Id(id), o), fields), rows);
}

void ReportsTest::tiesAtTheTenthPlaceStay()
{
    // Twelve more customers returning 1..12 units, where the tenth and the
    // eleventh fewest tie; the returns ranking starts with the fewest.
    const int units[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12};
    for (int i = 0; i < 12; ++i) {
        // Codes KH100000 to KH100011, the loop index padded to two digits with zeros.
        const QString no = QStringLiteral("KH1000%1").arg(i, 2, 10, QLatin1Char('0'));
        db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, :name)"),
                  {{"no", no}, {"name", QStringLiteral("客户%1").arg(i + 1)}});
        // Each new customer gets one return document on 1 May: -units of CP000002 at price 1, with
        // no cost.
        line(QStringLiteral("KHTH2605010000%1").arg(i, 2, 10, QLatin1Char('0')), QDate(2026, 5, 1), no,
             QStringLiteral("ZY000001"), QStringLiteral("CP000002"), -units[i], 1, QVariant(), 0);
    }
    Options o;
    o.top = 10;
    // Only 1 May, so the fixture's own April return takes no part.
    o.range = DateRange{QDate(2026, 5, 1), QDate(2026, 5, 1)};
    kit::ListModel& m = run(Id::CustomerReturns, o);
    const QStringList rows = shown(m, {QStringLiteral("客户名称"), QStringLiteral("退货数量")});
    // Fewest first: 1 to 10, plus the eleventh customer tied at 10, makes 11 rows; the one with 12
    // stays out.
    QCOMPARE(rows.size(), 11);
    QCOMPARE(rows.first(), QStringLiteral("客户1|1"));
    QVERIFY(rows.contains(QStringLiteral("客户10|10")));
    QVERIFY(rows.contains(QStringLiteral("客户11|10")));
    QVERIFY(!rows.contains(QStringLiteral("客户12|12")));
    // Without the tie only ten stay.
    db_->exec(QStringLiteral("DELETE FROM xf WHERE kehubianhao = 'KH100010'"));
    QCOMPARE(shown(run(Id::CustomerReturns, o), {QStringLiteral("客户名称")}).size(), 10);
}

void ReportsTest::categoryFilter_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("category");
    QTest::addColumn<int>("top");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("footer");

    // 文具 holds 笔 below it; the footers sum the rows that stay.
    QTest::newRow("products in 文具") << int(Id::ProductSales) << "T000001" << 0 << QStringList{"铅笔", "橡皮"}
                                    << "合计:11";
    // The category may be given by its name as well as by its code.
    QTest::newRow("products in 笔, by name") << int(Id::ProductSales) << "笔" << 0 << QStringList{"铅笔"} << "合计:8";
    // Top ten and category combine; 本子 with 5 is the only paper product.
    QTest::newRow("top ten in 纸张") << int(Id::ProductSales) << "T000003" << 10 << QStringList{"本子"} << "合计:5";
    QTest::newRow("real sales top ten in 文具") << int(Id::RealProductSales) << "T000001" << 10
                                           << QStringList{"铅笔", "橡皮"} << "合计:11";
    // The summary's footer is read from its own quantity column, chosen in the test body.
    QTest::newRow("summary in 纸张") << int(Id::BusinessSummary) << "T000003" << 0 << QStringList{"本子"} << "合计:5";
}

void ReportsTest::categoryFilter()
{
    QFETCH(int, id);
    QFETCH(QString, category);
    QFETCH(int, top);
    QFETCH(QStringList, rows);
    QFETCH(QString, footer);
    Options o;
    o.category = category;
    o.top = top;
    kit::ListModel& m = run(Id(id), o);
    // Sorted on both sides: only which products stay is checked, not their order.
    QStringList names = shown(m, {QStringLiteral("产品名称")});
    names.sort();
    QStringList expected = rows;
    expected.sort();
    QCOMPARE(names, expected);
    const QString quantity = Id(id) == Id::BusinessSummary ? QStringLiteral("客户消费数量") : QStringLiteral("销售数量");
    QCOMPARE(m.footerText(m.columnOf(quantity)), footer);
}

void ReportsTest::drillDowns_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("key");
    QTest::addColumn<std::optional<DateRange>>("range");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("footer");

    const QStringList customer{QStringLiteral("日期"), QStringLiteral("产品名称"), QStringLiteral("数量"),
                               QStringLiteral("单价"), QStringLiteral("金额")};
    const std::optional<DateRange> all;
    // Line amounts, not received amounts: 5 + 3 + 20 + 45 = 73, where the ranking showed 145.
    // Quantities are 1 + 3 + 2 + 5 = 11, and the unit price column has no footer.
    QTest::newRow("customer") << int(Id::CustomerSalesLines) << "KH000001" << all << customer
                              << QStringList{"2026-03-05|本子|1|￥5.00|￥5.00", "2026-03-05|橡皮|3|￥1.00|￥3.00",
                                             "2026-03-05|铅笔|2|￥10.00|￥20.00", "2026-04-15|铅笔|5|￥9.00|￥45.00"}
                              << QStringList{"合计：", "", "合计:11", "", "合计:￥73.00"};
    // April leaves only the one pencil line.
    QTest::newRow("customer, April") << int(Id::CustomerSalesLines) << "KH000001" << std::optional(April) << customer
                                     << QStringList{"2026-04-15|铅笔|5|￥9.00|￥45.00"}
                                     << QStringList{"合计：", "", "合计:5", "", "合计:￥45.00"};
    // The pencil in March: 2 + 1 units for 20 + 10.
    QTest::newRow("product") << int(Id::ProductSalesLines) << "CP000001" << std::optional(March)
                             << QStringList{QStringLiteral("销售日期"), QStringLiteral("销售数量"), QStringLiteral("销售金额")}
                             << QStringList{"2026-03-05|2|￥20.00", "2026-03-20|1|￥10.00"}
                             << QStringList{"合计：", "合计:3", "合计:￥30.00"};
    // The second staff member over all dates: 1 + 4 = 5 units for 10 + 20 = 30.
    QTest::newRow("staff") << int(Id::StaffSalesLines) << "ZY000002" << all
                           << QStringList{QStringLiteral("销售日期"), QStringLiteral("产品名称"), QStringLiteral("销售数量"),
                                          QStringLiteral("金额")}
                           << QStringList{"2026-03-20|铅笔|1|￥10.00", "2026-04-10|本子|4|￥20.00"}
                           << QStringList{"合计：", "", "合计:5", "合计:￥30.00"};
    // The return line shows unsigned, while the footers keep -1 and -￥10.00.
    QTest::newRow("returns") << int(Id::CustomerReturnLines) << "KH000002" << all << customer
                             << QStringList{"2026-04-20|铅笔|1|￥10.00|￥10.00"}
                             << QStringList{"合计：", "", "合计:-1", "", "合计:-￥10.00"};
}

void ReportsTest::drillDowns()
{
    QFETCH(int, id);
    QFETCH(QString, key);
    QFETCH(std::optional<DateRange>, range);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    Options o = in(range);
    // The key picks the customer, product or staff member the lines belong to.
    o.key = key;
    kit::ListModel& m = run(Id(id), o);
    QCOMPARE(shown(m, fields), rows);
    QCOMPARE(footers(m, fields), footer);
}

void ReportsTest::businessSummary()
{
    const QStringList fields{QStringLiteral("产品名称"),     QStringLiteral("公司实际进货"), QStringLiteral("公司进货数量"),
                             QStringLiteral("公司退货数量"), QStringLiteral("客户实际消费"), QStringLiteral("客户消费数量"),
                             QStringLiteral("客户退货数量"), QStringLiteral("结余库存")};
    // Bought 15, returned 2 to the supplier, sold 8, taken back 1 (returns
    // negative); 橡皮 is not kept in stock, so its stock reads 0; 胶水 never moved.
    kit::ListModel& m = run(Id::BusinessSummary, {});
    // 公司实际进货 is purchases plus purchase returns, 15 - 2 = 13 for the pencil, and 客户实际消费 is 8 - 1 =
    // 7. Stock is 13 - 7 = 6; for the notebook it is 10 - 5 = 5.
    QCOMPARE(shown(m, fields), (QStringList{"本子|10|10|0|5|5|0|5",
                                            "橡皮|0|0|0|3|3|0|0",
                                            "铅笔|13|15|-2|7|8|-1|6"}));
    // Stock has no footer; 23 = 10 + 0 + 13 and 15 = 5 + 3 + 7.
    QCOMPARE(footers(m, fields), (QStringList{"合计：", "合计:23", "合计:25", "合计:-2", "合计:15",
                                              "合计:16", "合计:-1", ""}));

    // March: the purchase return and the customer return lie in April.
    QCOMPARE(shown(run(Id::BusinessSummary, in(March)), fields),
             (QStringList{"本子|10|10|0|1|1|0|5", "橡皮|0|0|0|3|3|0|0",
                          "铅笔|10|10|0|3|3|0|6"}));
    // A range without movements is empty.
    QCOMPARE(run(Id::BusinessSummary, in(DateRange{QDate(2026, 6, 1), QDate(2026, 6, 30)})).totalRows(), 0);

    // The top ten ranks by net quantity sold; the purchase returns keep their sign.
    Options top;
    // Ranked by 客户实际消费, 7 then 5; the eraser with 3 drops out.
    top.top = 2;
    QCOMPARE(shown(run(Id::BusinessSummary, top), {QStringLiteral("产品名称"), QStringLiteral("客户实际消费"),
                                                   QStringLiteral("公司退货数量")}),
             (QStringList{"铅笔|7|-2", "本子|5|0"}));
}

void ReportsTest::grossProfit_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("footer");

    // 2 × 10.00 at cost 6.00 gives 20.00 and 8.00; the return of 1 × 10.00 at
    // 6.00 takes off 10.00 and 4.00; the line without cost counts whole.
    QTest::newRow("customer") << int(Id::ProfitByCustomer) << QStringList{"张三|￥73.00|￥25.50", "李四|￥20.00|￥8.00"}
                              << QStringList{"行数:2", "合计:￥93.00", "合计:￥33.50"};
    // 25 + 3 + 65 = 93 again; the eraser's margin equals its sales, 3.00, as a line without cost.
    QTest::newRow("product") << int(Id::ProfitByProduct)
                             << QStringList{"本子|￥25.00|￥10.00", "橡皮|￥3.00|￥3.00", "铅笔|￥65.00|￥20.50"}
                             << QStringList{"行数:3", "合计:￥93.00", "合计:￥33.50"};
    // Only the product's own category counts, no roll-up to 文具.
    QTest::newRow("category") << int(Id::ProfitByCategory)
                              << QStringList{"文具|￥3.00|￥3.00", "笔|￥65.00|￥20.50", "纸张|￥25.00|￥10.00"}
                              << QStringList{"行数:3", "合计:￥93.00", "合计:￥33.50"};
    // 28 + 10 + 20 + 45 - 10 = 93 and 13 + 4 + 8 + 12.50 - 4 = 33.50; the return on 20 April makes
    // a negative day.
    QTest::newRow("day") << int(Id::ProfitByDay)
                         << QStringList{"2026-03-05|￥28.00|￥13.00", "2026-03-20|￥10.00|￥4.00",
                                        "2026-04-10|￥20.00|￥8.00", "2026-04-15|￥45.00|￥12.50",
                                        "2026-04-20|-￥10.00|-￥4.00"}
                         << QStringList{"行数:5", "合计:￥93.00", "合计:￥33.50"};
}

void ReportsTest::grossProfit()
{
    QFETCH(int, id);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footer);
    const QStringList fields{QStringLiteral("sName"), QStringLiteral("销售额"), QStringLiteral("ML")};
    // Gross profit needs a range; this one spans March and April.
    kit::ListModel& m = run(Id(id), in(DateRange{QDate(2026, 3, 1), QDate(2026, 4, 30)}));
    QStringList got = shown(m, fields);
    QStringList expected = rows;
    if (Id(id) == Id::ProfitByCategory) { // name order differs by engine collation
        got.sort();
        expected.sort();
    }
    QCOMPARE(got, expected);
    QCOMPARE(footers(m, fields), footer);
    // Both ends of the range count; a start after the end gives nothing.
    QCOMPARE(run(Id(id), in(DateRange{QDate(2026, 3, 5), QDate(2026, 3, 5)})).footerText(1),
             QStringLiteral("合计:￥28.00"));
    // A reversed range is not refused here, it just yields no rows; the command line refuses it
    // instead.
    QCOMPARE(run(Id(id), in(DateRange{QDate(2026, 4, 30), QDate(2026, 3, 1)})).totalRows(), 0);
}

void ReportsTest::grossProfitLeavesMissingCostsAlone()
{
    // Runs the profit query over March; afterwards exactly one line still has a NULL AvgPrice, so
    // the report wrote no cost back.
    run(Id::ProfitByProduct, in(March));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("AvgPrice IS NULL")), 1);
}

void ReportsTest::monthsInTextOrderWithinTheYear()
{
    // A December 2026 line, which sorts as text before 3 月.
    line(QStringLiteral("SF261201000001"), QDate(2026, 12, 1), QStringLiteral("KH000001"), QStringLiteral("ZY000001"),
         QStringLiteral("CP000002"), 1, 5, qlonglong(30000), 5);
    // 31 December 2025 lies outside the year and must not count.
    line(QStringLiteral("SF251201000001"), QDate(2025, 12, 31), QStringLiteral("KH000001"), QStringLiteral("ZY000001"),
         QStringLiteral("CP000002"), 1, 5, qlonglong(30000), 5);
    Options o;
    o.year = 2026;
    const QStringList fields{QStringLiteral("sName"), QStringLiteral("销售额"), QStringLiteral("ML")};
    kit::ListModel& m = run(Id::ProfitByMonth, o);
    // March is 28 + 10 = 38 with margin 13 + 4 = 17. April is 20 + 45 - 10 = 55 with margin 8 +
    // 12.50 - 4 = 16.50.
    QCOMPARE(shown(m, fields), (QStringList{"12 月|￥5.00|￥2.00", "3 月|￥38.00|￥17.00", "4 月|￥55.00|￥16.50"}));
    o.year = 2024;
    // A year without lines gives no rows rather than a refusal.
    QCOMPARE(run(Id::ProfitByMonth, o).totalRows(), 0);
}

void ReportsTest::printedTexts()
{
    const Definition& def = definition(Id::CustomerSales);
    kit::ListModel& m = run(Id::CustomerSales, {});
    const QDate today(2026, 5, 6);
    auto texts = [](const kit::Report& r) {
        QStringList out;
        for (const kit::ReportText& t : r.texts)
            out << t.object + QLatin1Char('=') + t.text;
        return out;
    };
    // The company name, period and print date fill the template's objects, and the report points
    // back at the model it prints.
    kit::Report r = report(def, {}, m, QStringLiteral("澄砚文具"), today);
    QCOMPARE(r.name, QStringLiteral("tj_kh_xiaos"));
    QCOMPARE(r.title, QStringLiteral("客户销售汇总"));
    QCOMPARE(texts(r), (QStringList{"Memo16=澄砚文具", "Memo14=(全部数据)", "Memo17=" + kit::printDateText(today)}));
    QVERIFY(r.source == &m);
    // Only the period text changes with a range; its shape is checked loosely, then against the
    // shared format.
    r = report(def, in(April), m, QStringLiteral("澄砚文具"), today);
    const QString period = r.texts[1].text;
    QVERIFY2(period.startsWith(QStringLiteral("(从")) && period.contains(QStringLiteral("到")) && period.endsWith(')'),
             qPrintable(period));
    QCOMPARE(period, kit::periodText(April.from, April.to));
    // The product ranking and the summary name their period Memo22; drill-downs have none.
    QCOMPARE(report(definition(Id::ProductSales), {}, m, {}, today).texts[1].object, QStringLiteral("Memo22"));
    QCOMPARE(report(definition(Id::BusinessSummary), {}, m, {}, today).texts[1].object, QStringLiteral("Memo22"));
    // A drill-down has no period text, so it carries just two texts.
    QCOMPARE(report(definition(Id::CustomerSalesLines), {}, m, {}, today).texts.size(), 2);
    Options year;
    year.year = 2026;
    // The month report's period is its whole year.
    QCOMPARE(periodText(definition(Id::ProfitByMonth), year), kit::periodText(QDate(2026, 1, 1), QDate(2026, 12, 31)));
}

void ReportsTest::refusals_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<Options>("options");
    // Builds options through a setter, so one row can set several fields at once.
    auto with = [](auto set) {
        Options o;
        set(o);
        return o;
    };
    // Each row is one refused case. A drill-down needs a key, profit a range and the month report
    // a year. Drill-downs take no top and customers no category, and an unknown category or an
    // invalid date is refused too.
    QTest::newRow("drill-down without key") << int(Id::CustomerSalesLines) << Options{};
    QTest::newRow("profit without range") << int(Id::ProfitByCustomer) << Options{};
    QTest::newRow("month without year") << int(Id::ProfitByMonth) << Options{};
    QTest::newRow("top of a drill-down") << int(Id::StaffSalesLines) << with([](Options& o) {
        o.key = QStringLiteral("ZY000001");
        o.top = 10;
    });
    QTest::newRow("category of customers") << int(Id::CustomerSales) << with([](Options& o) { o.category = "T000001"; });
    QTest::newRow("unknown category") << int(Id::ProductSales) << with([](Options& o) { o.category = "没有"; });
    QTest::newRow("invalid date") << int(Id::ProductSales) << in(DateRange{QDate(), QDate(2026, 1, 1)});
}

void ReportsTest::refusals()
{
    QFETCH(int, id);
    QFETCH(Options, options);
    const Definition& def = definition(Id(id));
    kit::ListModel m(*db_, def.columns);
    // The outcome converts to false on refusal; its message is not checked here.
    QVERIFY(!load(m, *db_, def, options));
}

void ReportsTest::twoConnectionsAtOnce()
{
    // A second till on the same database runs the same report with other
    // dates while the first reads its rows: each keeps its own result.
    Database other(db_->settings());
    // A second, separate connection built from the same settings.
    QVERIFY(other.open());
    const Definition& def = definition(Id::RealProductSales);
    kit::ListModel a(*db_, def.columns), b(other, def.columns);
    prepareModel(a, def);
    prepareModel(b, def);
    // Loads a, then b, then a again; a must still show March's rows, not April's. March is pencil
    // 2 + 1 = 3, notebook 1 and eraser 3; April is pencil 5 - 1 = 4 and notebook 4.
    QVERIFY(load(a, *db_, def, in(March)));
    QVERIFY(load(b, other, def, in(April)));
    QVERIFY(load(a, *db_, def, in(March)));
    QCOMPARE(shown(a, {QStringLiteral("编号"), QStringLiteral("实际销售数量")}),
             (QStringList{"CP000001|3", "CP000002|1", "CP000003|3"}));
    QCOMPARE(shown(b, {QStringLiteral("编号"), QStringLiteral("实际销售数量")}),
             (QStringList{"CP000001|4", "CP000002|4"}));
}

// ---- chengyan-admin report ---------------------------------------------------------

QString ReportsTest::runCommand(const QStringList& args, int* exitCode, QString* err, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    // CHENGYAN_ADMIN is the path to the command; every call goes through its report subcommand.
    p.start(QStringLiteral(CHENGYAN_ADMIN), QStringList{QStringLiteral("report")} + args);
    // Closing standard input means the command sees end of input at once if it reads from it.
    p.closeWriteChannel();
    // A one-minute limit; on timeout the exit code is -1, the output empty and err left as it was.
    if (!p.waitForFinished(60000)) {
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

void ReportsTest::pointAdminAtTheTestDatabase()
{
    // The command reads the data folder as the program would: the SQLite
    // file in data/, or the server named in chengyan.ini.
    if (testdb::wantsPostgres()) {
        // Only for PostgreSQL is the ini in the data folder written, with the server settings of
        // the open connection; for SQLite nothing is written.
        const ConnectionSettings s = db_->settings();
        QSettings ini(QDir(dir_.path()).filePath(ConnectionSettings::settingsFileName()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("database/engine"), QStringLiteral("postgresql"));
        ini.setValue(QStringLiteral("database/host"), s.host);
        ini.setValue(QStringLiteral("database/port"), s.port);
        ini.setValue(QStringLiteral("database/name"), s.databaseName);
        ini.setValue(QStringLiteral("database/user"), s.user);
    }
}

void ReportsTest::printedDatesIgnoreTheLanguage()
{
    // The printed heading of a ranking (its period) and the dates of a list of
    // lines, by the command under an English and a Chinese machine: the same
    // pages, in the fixed date forms.
    pointAdminAtTheTestDatabase();
    struct Printed {
        QStringList args;
        QString mustShow;
    };
    const QList<Printed> printed{
        {{"chanpin", "--from", "2026-03-01", "--to", "2026-03-31"}, QStringLiteral("(从2026-03-01到2026-03-31)")},
        {{"chanpin_xiaos_m", "--key", "CP000001", "--from", "2026-03-01", "--to", "2026-03-31"},
         QStringLiteral("2026-03-05")},
    };
    for (const Printed& report : printed) {
        QStringList pages;
        // The C locale, an English one and a Chinese one.
        for (const char* lang : {"C.UTF-8", "en_US.UTF-8", "zh_CN.UTF-8"}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // All four variables are set, so none of the machine's own settings carries over.
            for (const char* var : {"LANG", "LC_ALL", "LC_TIME", "LANGUAGE"})
                env.insert(QLatin1String(var), QLatin1String(lang));
            // One PDF per report and language, named after the report's first argument.
            const QString pdf = dir_.filePath(QStringLiteral("%1-%2.pdf").arg(report.args.first(), QLatin1String(lang)));
            int rc = 0;
            QString err;
            runCommand(report.args + QStringList{"--data-dir", dir_.path(), "--output", pdf}, &rc, &err, env);
            QVERIFY2(rc == 0, qPrintable(err));
            QProcess text;
            // pdftotext -layout writes the page text to standard output, so the pages can be
            // compared as text.
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
            QVERIFY(text.waitForFinished(60000));
            pages << QString::fromUtf8(text.readAllStandardOutput());
            QVERIFY2(pages.last().contains(report.mustShow), qPrintable(pages.last()));
            QVERIFY(pages.last().contains(QStringLiteral("打印日期：")));
        }
        // The pages must match word for word across all three languages.
        QCOMPARE(pages[0], pages[1]);
        QCOMPARE(pages[0], pages[2]);
    }
}

void ReportsTest::commandLineWritesTheSameRows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("id");
    QTest::addColumn<Options>("options");

    // Options matching each row's command-line flags, so both sides run the same report.
    Options top;
    top.top = 10;
    Options category;
    category.category = QStringLiteral("T000001");
    Options key = in(March);
    key.key = QStringLiteral("CP000001");
    Options year;
    year.year = 2026;
    // name is the command's report name, and args mirror the options.
    QTest::newRow("customers") << "kh_xiaos" << QStringList{} << int(Id::CustomerSales) << Options{};
    QTest::newRow("customers, April") << "kh_xiaos" << QStringList{"--from", "2026-04-01", "--to", "2026-04-30"}
                                      << int(Id::CustomerSales) << in(April);
    QTest::newRow("customers, top ten") << "kh_xiaos" << QStringList{"--top", "10"} << int(Id::CustomerSales) << top;
    QTest::newRow("returns, top ten") << "kh_tuihuo" << QStringList{"--top", "10"} << int(Id::CustomerReturns) << top;
    QTest::newRow("products in 文具") << "chanpin" << QStringList{"--category", "T000001"} << int(Id::ProductSales)
                                    << category;
    QTest::newRow("product lines, March") << "chanpin_xiaos_m"
                                          << QStringList{"--key", "CP000001", "--from", "2026-03-01", "--to", "2026-03-31"}
                                          << int(Id::ProductSalesLines) << key;
    QTest::newRow("summary") << "baobiao" << QStringList{} << int(Id::BusinessSummary) << Options{};
    QTest::newRow("profit by product") << "maoli_chanpin" << QStringList{"--from", "2026-03-01", "--to", "2026-03-31"}
                                       << int(Id::ProfitByProduct) << in(March);
    QTest::newRow("profit by month") << "maoli_yuedu" << QStringList{"--year", "2026"} << int(Id::ProfitByMonth) << year;
}

void ReportsTest::commandLineWritesTheSameRows()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    QFETCH(int, id);
    QFETCH(Options, options);

    const QString dataDir = dir_.path();
    pointAdminAtTheTestDatabase();
    const QString written = dir_.filePath(name + QStringLiteral("-cli.csv"));
    int rc = 0;
    QString err;
    // The data folder and the output come first; the report's own flags follow.
    const QString out = runCommand(QStringList{name, "--data-dir", dataDir, "--output", written} + args, &rc, &err);
    QVERIFY2(rc == 0, qPrintable(err));
    // The command prints the path it wrote, in either separator form.
    QVERIFY(out.contains(written) || out.contains(QDir::toNativeSeparators(written)));

    // The same definition in this process, exported by the window's export.
    kit::ListModel& m = run(Id(id), options);
    // A non-empty report, so equal files mean equal rows rather than two empty tables.
    QVERIFY(m.totalRows() > 0);
    const QString expected = dir_.filePath(name + QStringLiteral("-here.csv"));
    QVERIFY(kit::exportTable(m, kit::ExportFormat::Csv, expected));
    QFile a(written), b(expected);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray got = a.readAll();
    // Byte for byte: same columns, formatting and order.
    QCOMPARE(got, b.readAll());
    // At least one line per row plus the header.
    QVERIFY(got.count('\n') >= m.totalRows() + 1);

    // The other two formats write files of their kind.
    for (const char* ext : {"xlsx", "pdf"}) {
        const QString file = dir_.filePath(name + QLatin1Char('.') + QLatin1String(ext));
        runCommand(QStringList{name, "--data-dir", dataDir, "--output", file} + args, &rc, &err);
        QVERIFY2(rc == 0, qPrintable(err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF starts with %PDF; an xlsx is a ZIP archive, which starts with PK\x03\x04.
        QCOMPARE(f.read(4), QByteArray(qstrcmp(ext, "pdf") == 0 ? "%PDF" : "PK\x03\x04"));
    }
}

void ReportsTest::commandLineRefusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // Every refusal exits with code 2 and names the problem on standard error; message need only
    // be part of it.
    QTest::newRow("unknown report") << QStringList{"nosuch", "--output", "x.csv"} << 2 << "没有报表“nosuch”";
    QTest::newRow("no output") << QStringList{"kh_xiaos"} << 2 << "--output";
    // Month 13 is not a valid date.
    QTest::newRow("bad date") << QStringList{"kh_xiaos", "--from", "2026-13-01", "--to", "2026-01-01", "--output", "x.csv"}
                              << 2 << "不是有效的日期";
    QTest::newRow("from after to") << QStringList{"kh_xiaos", "--from", "2026-02-01", "--to", "2026-01-01", "--output",
                                                  "x.csv"}
                                   << 2 << "晚于";
    // --from without --to is refused.
    QTest::newRow("only from") << QStringList{"kh_xiaos", "--from", "2026-02-01", "--output", "x.csv"} << 2 << "一起";
    // A top of 0 is refused.
    QTest::newRow("bad top") << QStringList{"kh_xiaos", "--top", "0", "--output", "x.csv"} << 2 << "--top";
    QTest::newRow("bad format") << QStringList{"kh_xiaos", "--format", "doc", "--output", "x.csv"} << 2 << "doc";
    QTest::newRow("drill-down without key") << QStringList{"kehu_xiaos_m", "--output", "x.csv"} << 2 << "需要编号";
    // A data folder that does not exist.
    QTest::newRow("no data folder") << QStringList{"kh_xiaos", "--data-dir", "/nonexistent/shop", "--output", "x.csv"}
                                    << 2 << "不存在";
}

void ReportsTest::commandLineRefusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, message);
    int rc = 0;
    QString err;
    QStringList full = args;
    // Every case but the missing folder gets the test's folder, so the folder is never what is
    // wrong.
    if (!full.contains(QStringLiteral("--data-dir")))
        full << QStringLiteral("--data-dir") << dir_.path();
    runCommand(full, &rc, &err);
    QCOMPARE(rc, code);
    QVERIFY2(err.contains(message), qPrintable(err));
    // x.csv is relative to the working folder; no refused run may leave it behind.
    QVERIFY(!QFile::exists(QStringLiteral("x.csv")));
}

void ReportsTest::commandLineListsEveryReport()
{
    int rc = 0;
    const QString out = runCommand({QStringLiteral("--list")}, &rc);
    QCOMPARE(rc, 0);
    // One line per report definition: command name, title and the options it takes, separated by
    // tabs.
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), definitions().size());
    QVERIFY(lines.contains(QStringLiteral("kh_xiaos\t销售汇总\t全部数据/日期范围(--from --to)，前10名(--top)")));
    QVERIFY(lines.contains(
        QStringLiteral("chanpin_shiji_xiaos\t产品实际销售\t全部数据/日期范围(--from --to)，前10名(--top)，产品类别(--category)")));
    // The profit reports take only a range or only a year; they have no all-data mode.
    QVERIFY(lines.contains(QStringLiteral("maoli_kehu\t毛利统计\t日期范围(--from --to)")));
    QVERIFY(lines.contains(QStringLiteral("maoli_yuedu\t毛利统计\t年份(--year)")));
    QVERIFY(lines.contains(QStringLiteral("kehu_xiaos_m\t客户消费明细\t全部数据/日期范围(--from --to)，编号(--key)")));
}

CHENGYAN_DB_TEST_MAIN(ReportsTest)
#include "test_reports.moc"
