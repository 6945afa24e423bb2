// The purchase and return lists, their details, the three summaries and the
// shelf-life report as a person uses them, on a small shop: deleting lines,
// date ranges, what ordinary staff may not see or do, the sums, the top
// ten with its chart, the category tree and the expiring batches.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "purchasing/line_list_windows.h"
#include "purchasing/purchasing_windows.h"
#include "purchasing/shelf_life_window.h"
#include "purchasing/summary_windows.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QChart>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <tuple>

using namespace purchasing;

namespace {

// This is the clock the data module gets in init, so default dates, print dates and expiries are
// all measured from this one day.
const QDate Today(2024, 3, 15);

QDate march(int day)
{
    return QDate(2024, 3, day);
}

// Returns the first row whose field matches value, compared as text, and whose field2 also matches
// value2 when field2 is given; -1 when no row does.
int rowWhere(kit::ListModel& m, const QString& field, const QVariant& value, const QString& field2 = {},
             const QVariant& value2 = {})
{
    for (int r = 0; r < m.rowCount(); ++r) {
        if (m.value(r, field).toString() != value.toString())
            continue;
        if (!field2.isEmpty() && m.value(r, field2).toString() != value2.toString())
            continue;
        return r;
    }
    return -1;
}

// "编号:quantity" (or "编号:net/in/out" in the net summary), sorted.
QStringList summaryRows(SummaryWindow& w)
{
    // Only the summary's own model is read, so the result reflects any tree filter or range in
    // force.
    kit::ListModel& m = w.model();
    QStringList out;
    for (int r = 0; r < m.rowCount(); ++r) {
        QString line = m.value(r, QStringLiteral("编号")).toString() + QLatin1Char(':');
        // The net summary has three quantities per product, net, purchased and returned. The other
        // summaries have one, named by quantityField.
        if (w.kind() == SummaryKind::Net)
            line += QStringLiteral("%1/%2/%3")
                        .arg(m.value(r, QStringLiteral("实际进货数量")).toLongLong())
                        .arg(m.value(r, QStringLiteral("进货数量")).toLongLong())
                        .arg(m.value(r, QStringLiteral("退货数量")).toLongLong());
        else
            line += QString::number(m.value(r, w.quantityField()).toLongLong());
        out << line;
    }
    // Sorting makes the comparison independent of the order the summary returns its rows in.
    out.sort();
    return out;
}

QString footerOf(kit::ListModel& m, const QString& field)
{
    return m.footerText(m.columnOf(field));
}

// A column counts as shown only when the model marks it visible and the grid has not hidden it as
// well.
bool columnShown(kit::ListWindow& w, const QString& field)
{
    const int c = w.model().columnOf(field);
    return w.model().columns()[c].visible && !w.grid().isColumnHidden(c);
}

QString textOf(const kit::Report& report, const QString& object)
{
    for (const kit::ReportText& t : report.texts)
        if (t.object == object)
            return t.text;
    return QStringLiteral("<none>");
}

} // namespace

// dir_ lives as long as the test object. Every other member is built in init and dropped in
// cleanup, in the reverse order of building.
class PurchaseListsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void deletingAPurchaseLineKeepsTheOtherLine();
    void deletingAReturnRaisesTheStock();
    void lineAlreadyGoneIsSaidAndChangesNothing();
    void deleteRefusals_data();
    void deleteRefusals();
    void queryKeepsBothEndsAndFooters();
    void rowClickShowsTheProduct();
    void clerkSeesNoPricesAndCannotPrint();
    void printingNamesCompanyRangeAndDate();

    void detailsBarcodeSearch();

    void summarySums_data();
    void summarySums();
    void topTenKeepsTiesAndBindsTheChart_data();
    void topTenKeepsTiesAndBindsTheChart();
    void netSummaryTreeFiltersRowsAndFooters();
    void detailsFollowTheSummaryMode();

    void shelfLifeDefaultPeriodAndMovements();
    void shelfLifeEmptyPeriod();

    void commandsAndHooksOpenTheWindows_data();
    void commandsAndHooksOpenTheWindows();

private:
    void logIn(const QString& category);
    void addProduct(const QString& no, const QString& name, const QString& barcode, const QString& category,
                    const QString& kind = StockProduct);
    void addLine(const QString& doc, const QString& no, const QDate& day, int quantity, int price,
                 const QString& kind, const QDate& expiry = {});
    double stockOf(const QString& no);

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

void PurchaseListsTest::init()
{
    // The database comes first, then the data module over it with its clock fixed to Today, then
    // the context that hands both, the folder and openCommandByName to the windows. Messages are
    // recorded, not shown, and each slot starts as administrator.
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return Today; });
    ctx_ = std::make_unique<AppContext>(AppContext{*dm_, dir_.path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    logIn(LoginContext::AdministratorName);

    // T1 文具 > T2 书写; T3 其他.
    for (const auto& [key, parent, name] : {std::tuple{"T1", "", "文具"}, {"T2", "T1", "书写"}, {"T3", "", "其他"}})
        db_->exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (:k, :p, :n)"),
                  {{"k", QString::fromUtf8(key)}, {"p", QString::fromUtf8(parent)}, {"n", QString::fromUtf8(name)}});
    // Each product starts with stock 10 and an average cost of 3 yuan. N is a non-stock product,
    // used to show that its barcode is refused in the details search.
    addProduct(QStringLiteral("A"), QStringLiteral("铅笔"), QStringLiteral("6901"), QStringLiteral("T2"));
    addProduct(QStringLiteral("B"), QStringLiteral("橡皮"), QStringLiteral("6902"), QStringLiteral("T3"));
    addProduct(QStringLiteral("C"), QStringLiteral("尺子"), QStringLiteral("6903"), QStringLiteral("T2"));
    addProduct(QStringLiteral("N"), QStringLiteral("包装费"), QStringLiteral("6909"), QStringLiteral("T3"),
               QStringLiteral("不计库存产品"));

    // Lines are inserted directly, so stock stays at 10, and only deletes through the windows
    // change it. Purchases: A 1, 10 and 4 units, B 6 and 1, C 5. Returns: A 3, C 2. Expiries:
    // Today for A's march(1) batch, Today+7 for B's march(12) batch, Today+8 for C's earlier
    // batch.
    addLine(QStringLiteral("GSJH240220000001"), QStringLiteral("A"), QDate(2024, 2, 20), 1, 3, PurchaseKind);
    addLine(QStringLiteral("GSJH240228000001"), QStringLiteral("C"), QDate(2024, 2, 28), 5, 3, PurchaseKind,
            Today.addDays(8));
    addLine(QStringLiteral("GSJH240301000001"), QStringLiteral("A"), march(1), 10, 3, PurchaseKind, Today);
    addLine(QStringLiteral("GSTH240305000001"), QStringLiteral("A"), march(5), 3, 3, ReturnKind);
    // One document, two products.
    addLine(QStringLiteral("GSJH240310000001"), QStringLiteral("A"), march(10), 4, 3, PurchaseKind);
    addLine(QStringLiteral("GSJH240310000001"), QStringLiteral("B"), march(10), 6, 2, PurchaseKind);
    addLine(QStringLiteral("GSTH240310000001"), QStringLiteral("C"), march(10), 2, 3, ReturnKind);
    addLine(QStringLiteral("GSJH240312000001"), QStringLiteral("B"), march(12), 1, 2, PurchaseKind, Today.addDays(7));
}

void PurchaseListsTest::cleanup()
{
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
}

void PurchaseListsTest::logIn(const QString& category)
{
    LoginContext& login = dm_->login();
    login.CompanyName = QStringLiteral("澄砚文具店");
    login.UserCategory = category;
    // Only the administrator logs in under the category's own name. Other categories share one
    // user name, and all share the company name the reports print.
    login.UserName = category == LoginContext::AdministratorName ? category : QStringLiteral("张三");
    login.UserNo = QStringLiteral("ZY000001");
}

void PurchaseListsTest::addProduct(const QString& no, const QString& name, const QString& barcode,
                                       const QString& category, const QString& kind)
{
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma, "
                             "cptype, kucun, AvgPrice) VALUES (:no, :cat, :name, 'HB', '2mm', '木杆', :code, :kind, 10, :cost)"),
              {{"no", no}, {"cat", category}, {"name", name}, {"code", barcode}, {"kind", kind},
               {"cost", Money::fromYuan(3).toVariant()}});
}

void PurchaseListsTest::addLine(const QString& doc, const QString& no, const QDate& day, int quantity, int price,
                                    const QString& kind, const QDate& expiry)
{
    // Prices are stored as Money in yuan, and days through Dialect::date. A line without expiry
    // passes a default QDate.
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate) "
                             "VALUES (:doc, :no, :day, :q, :price, :kind, :expiry)"),
              {{"doc", doc}, {"no", no}, {"day", Dialect::date(day)}, {"q", quantity},
               {"price", Money::fromYuan(price).toVariant()}, {"kind", kind}, {"expiry", Dialect::date(expiry)}});
}

double PurchaseListsTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

// ---- lists ------------------------------------------------------------------

void PurchaseListsTest::deletingAPurchaseLineKeepsTheOtherLine()
{
    // true asks for the list with deleting, and only then is the delete button shown (compare
    // queryKeepsBothEndsAndFooters).
    LineListWindow w(*ctx_, PurchaseKind, true);
    QCOMPARE(w.objectName(), QStringLiteral("jinhuo_m_all_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("进货列表"));
    QVERIFY(w.findChild<QPushButton*>(QStringLiteral("deleteButton"))->isVisibleTo(&w));
    // march(9) to march(11) holds one document, with A's 4 units and B's 6.
    w.setDates(march(9), march(11));
    w.query();
    QCOMPARE(w.model().totalRows(), qint64(2));
    const int row = rowWhere(w.model(), QStringLiteral("bianhao"), QStringLiteral("A"));
    QVERIFY(row >= 0);
    w.grid().selectRow(row);

    // Cancel first: nothing happens.
    messages_->answers.enqueue(false);
    // The first question is answered no: one question is shown, and stock and rows stay unchanged.
    w.deleteCurrentLine();
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->shown[0].kind, msg::Kind::Question);
    QCOMPARE(messages_->shown[0].title, QStringLiteral("询问：要删除吗？"));
    QCOMPARE(messages_->shown[0].text, QStringLiteral("真的要将这条张进货明细删除吗？"));
    QCOMPARE(stockOf(QStringLiteral("A")), 10.0);
    QCOMPARE(w.model().totalRows(), qint64(2));

    // With the answer queue now empty the deletion goes ahead. A's stock drops by the 4 deleted
    // units, 10 to 6, and B's line of the same document remains.
    w.deleteCurrentLine();
    QCOMPARE(messages_->lastText(), QStringLiteral("本次删除成功！"));
    QCOMPARE(stockOf(QStringLiteral("A")), 6.0);
    QCOMPARE(stockOf(QStringLiteral("B")), 10.0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("liushuihao = 'GSJH240310000001'")), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("liushuihao = 'GSJH240310000001' AND cpbh = 'B'")), 1);
    // The whole list again, dates back to today.
    QVERIFY(!w.range());
    QCOMPARE(w.fromDate(), Today);
    QCOMPARE(w.toDate(), Today);
    // Six purchase lines less the deleted one.
    QCOMPARE(w.model().totalRows(), qint64(5));
}

void PurchaseListsTest::deletingAReturnRaisesTheStock()
{
    LineListWindow w(*ctx_, ReturnKind, true);
    QCOMPARE(w.objectName(), QStringLiteral("tuihuo_m_all_frm"));
    QCOMPARE(w.title(), QStringLiteral("退货列表"));
    // Two returns exist, A's of march(5) and C's of march(10).
    QCOMPARE(w.model().totalRows(), qint64(2));
    const int row = rowWhere(w.model(), QStringLiteral("流水号"), QStringLiteral("GSTH240310000001"));
    QVERIFY(row >= 0);

    // Every cell on sky blue, the quantity and the amount in red.
    const QAbstractItemModel* shown = w.grid().model();
    const QColor skyBlue(166, 202, 240);
    for (int c = 0; c < shown->columnCount(); ++c)
        QCOMPARE(shown->index(row, c).data(Qt::BackgroundRole).value<QBrush>().color(), skyBlue);
    for (const char* red : {"退货数量", "总金额"})
        QCOMPARE(shown->index(row, w.model().columnOf(QString::fromUtf8(red))).data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(Qt::red));
    // Columns other than the two red ones have no foreground colour set at all.
    QVERIFY(!shown->index(row, w.model().columnOf(QStringLiteral("产品名称"))).data(Qt::ForegroundRole).isValid());

    w.grid().selectRow(row);
    w.deleteCurrentLine();
    QCOMPARE(messages_->shown.first().text, QStringLiteral("真的要将这条张退货明细删除吗？"));
    QCOMPARE(messages_->lastText(), QStringLiteral("本次删除成功！"));
    // Deleting a return adds its 2 units back, so C goes from 10 to 12. A is untouched and one
    // return remains.
    QCOMPARE(stockOf(QStringLiteral("C")), 12.0);
    QCOMPARE(stockOf(QStringLiteral("A")), 10.0);
    QCOMPARE(w.model().totalRows(), qint64(1));
}

void PurchaseListsTest::lineAlreadyGoneIsSaidAndChangesNothing()
{
    LineListWindow w(*ctx_, PurchaseKind, true);
    const int row = rowWhere(w.model(), QStringLiteral("流水号"), QStringLiteral("GSJH240301000001"));
    w.grid().selectRow(row);
    // Another till deletes it while the list shows it.
    QVERIFY(deletePurchaseLine(*db_, QStringLiteral("GSJH240301000001"), QStringLiteral("A")).ok());
    // A's stock drops by that line's 10 units, to 0.
    QCOMPARE(stockOf(QStringLiteral("A")), 0.0);

    // The window finds the line gone and says so. It does not lower the stock again, so A stays at
    // 0, and the refreshed list no longer shows the line.
    w.deleteCurrentLine();
    QCOMPARE(messages_->lastText(), LineGoneMessage);
    QCOMPARE(stockOf(QStringLiteral("A")), 0.0);
    QCOMPARE(rowWhere(w.model(), QStringLiteral("流水号"), QStringLiteral("GSJH240301000001")), -1);
}

void PurchaseListsTest::deleteRefusals_data()
{
    // Clerks are refused for their category and a manager for lacking the named list's right. An
    // administrator is refused only when the listed range is empty.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("category");
    QTest::addColumn<bool>("emptyRange");
    QTest::addColumn<QString>("message");

    const QString clerk = LoginContext::ClerkCategory, admin = LoginContext::AdministratorName;
    QTest::newRow("clerk, purchases") << PurchaseKind << clerk << false << QStringLiteral("您的权限不够，不能操作此项！");
    QTest::newRow("clerk, returns") << ReturnKind << clerk << false << QStringLiteral("您的权限不够，不能操作此项！");
    QTest::newRow("manager without the list's right")
        << PurchaseKind << LoginContext::ManagerCategory << false << QStringLiteral("您没有权限执行 \"公司进货列表\" 功能!");
    QTest::newRow("manager without the return list's right")
        << ReturnKind << LoginContext::ManagerCategory << false << QStringLiteral("您没有权限执行 \"公司退货列表\" 功能!");
    QTest::newRow("empty purchase list") << PurchaseKind << admin << true << QStringLiteral("没有进货明细可供删除。");
    QTest::newRow("empty return list") << ReturnKind << admin << true << QStringLiteral("没有退货明细可供删除。");
}

void PurchaseListsTest::deleteRefusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, category);
    QFETCH(bool, emptyRange);
    QFETCH(QString, message);
    logIn(category);
    LineListWindow w(*ctx_, kind, true);
    // A range with no lines leaves the list empty, so selectRow(0) selects nothing.
    if (emptyRange) {
        w.setDates(QDate(2023, 1, 1), QDate(2023, 1, 2));
        w.query();
        QCOMPARE(w.model().totalRows(), qint64(0));
    }
    w.grid().selectRow(0);
    const int lines = testdb::count(*db_, QStringLiteral("inout"));
    w.deleteCurrentLine();
    // The refusal comes before any question. The line count and every stock stay as they were.
    QCOMPARE(messages_->shown.size(), 1); // no question asked
    QCOMPARE(messages_->lastText(), message);
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), lines);
    for (const char* no : {"A", "B", "C"})
        QCOMPARE(stockOf(QString::fromLatin1(no)), 10.0);
}

void PurchaseListsTest::queryKeepsBothEndsAndFooters()
{
    // false opens the list without deleting: no delete button, and all six purchase lines show.
    LineListWindow w(*ctx_, PurchaseKind, false);
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("deleteButton"))->isVisibleTo(&w));
    QCOMPARE(w.model().totalRows(), qint64(6));
    // 1 and 10 March are both ends: 10 at 3, 4 at 3 and 6 at 2.
    w.setDates(march(1), march(10));
    w.query();
    QCOMPARE(w.model().totalRows(), qint64(3));
    QCOMPARE(w.range()->from, march(1));
    QCOMPARE(footerOf(w.model(), QStringLiteral("产品名称")), QStringLiteral("合计："));
    QCOMPARE(footerOf(w.model(), QStringLiteral("进货日期")), QStringLiteral("行数:3"));
    // 10 + 4 + 6 = 20 units.
    QCOMPARE(footerOf(w.model(), QStringLiteral("进货数量")), QStringLiteral("合计:20"));
    // 10 × 3 + 4 × 3 + 6 × 2 = 54 yuan.
    QCOMPARE(footerOf(w.model(), QStringLiteral("总金额")), QStringLiteral("合计:￥54.00"));
    // A begin after the end finds nothing.
    w.setDates(march(10), march(1));
    w.query();
    QCOMPARE(w.model().totalRows(), qint64(0));
    // "全部产品" shows everything again.
    auto* all = w.findChild<QPushButton*>(QStringLiteral("allButton"));
    QCOMPARE(all->text(), QStringLiteral("全部产品"));
    all->click();
    QCOMPARE(w.model().totalRows(), qint64(6));
    QVERIFY(!w.range());
}

void PurchaseListsTest::rowClickShowsTheProduct()
{
    // The window must be exposed so the mouse click reaches a laid-out grid.
    LineListWindow w(*ctx_, PurchaseKind, true);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Clicking a cell of B's row puts its number, name, model, spec, description and barcode in
    // the status line, joined by commas.
    const int row = rowWhere(w.model(), QStringLiteral("bianhao"), QStringLiteral("B"));
    QTest::mouseClick(w.grid().viewport(), Qt::LeftButton, {}, w.grid().visualRect(w.grid().model()->index(row, 1)).center());
    QCOMPARE(w.statusText(), QStringLiteral("本产品为B,橡皮,HB,2mm,木杆,6902"));
}

void PurchaseListsTest::clerkSeesNoPricesAndCannotPrint()
{
    logIn(LoginContext::ClerkCategory);
    // A preview that opened by mistake is closed, and shows up as consumed.
    DialogScript script({[](QWidget* w) { w->close(); }});
    {
        // For a clerk, the price and amount columns are hidden in both lists and the quantities
        // are not. Each of the four print calls is refused with the same message, and no preview
        // opens.
        LineListWindow purchases(*ctx_, PurchaseKind, true);
        QVERIFY(!columnShown(purchases, QStringLiteral("进价")));
        QVERIFY(!columnShown(purchases, QStringLiteral("总金额")));
        QVERIFY(columnShown(purchases, QStringLiteral("进货数量")));
        purchases.print();
        // After a range query the prices stay hidden.
        purchases.setDates(march(1), march(10));
        purchases.query();
        QVERIFY(!columnShown(purchases, QStringLiteral("进价")));
    }
    {
        LineListWindow returns(*ctx_, ReturnKind, true);
        QVERIFY(!columnShown(returns, QStringLiteral("退货价")));
        QVERIFY(!columnShown(returns, QStringLiteral("总金额")));
        QVERIFY(columnShown(returns, QStringLiteral("退货数量")));
        returns.print();
    }
    {
        ProductLinesWindow details(*ctx_, PurchaseKind, QStringLiteral("A"), std::nullopt);
        details.print();
    }
    {
        SummaryWindow summary(*ctx_, SummaryKind::Net);
        summary.print();
    }
    // The short wait gives a preview opened later through the event loop a chance to appear. A
    // script still holding its one handler proves none did.
    QTest::qWait(20);
    QCOMPARE(script.pending(), 1);
    QCOMPARE(messages_->shown.size(), 4);
    for (const auto& shown : messages_->shown)
        QCOMPARE(shown.text, QStringLiteral("您的权限不够，不能操作此项！"));
}

void PurchaseListsTest::printingNamesCompanyRangeAndDate()
{
    logIn(LoginContext::ManagerCategory);
    LineListWindow list(*ctx_, ReturnKind, false);
    // The report carries its name, title and text objects: Memo16 the company, Memo4 the period or
    // (全部数据) for all data, Memo17 the print date from the fixed clock. Other reports use other
    // objects for these texts, such as Memo22 and Memo14 in the summaries.
    kit::Report r = list.report();
    QCOMPARE(r.name, QStringLiteral("tuihuo_m_all"));
    QCOMPARE(r.title, QStringLiteral("退货明细报表"));
    QCOMPARE(textOf(r, QStringLiteral("Memo16")), QStringLiteral("澄砚文具店"));
    QCOMPARE(textOf(r, QStringLiteral("Memo4")), QStringLiteral("(全部数据)"));
    QCOMPARE(textOf(r, QStringLiteral("Memo17")), QStringLiteral("打印日期：2024年3月15日"));
    list.setDates(march(1), march(10));
    list.query();
    QCOMPARE(textOf(list.report(), QStringLiteral("Memo4")), kit::periodText(march(1), march(10)));

    SummaryWindow net(*ctx_, SummaryKind::Net);
    QCOMPARE(net.report().name, QStringLiteral("jinhuo_shiji"));
    QCOMPARE(net.report().title, QStringLiteral("实际进货报表"));
    QCOMPARE(textOf(net.report(), QStringLiteral("Memo22")), QStringLiteral("(全部数据)"));
    SummaryWindow purchases(*ctx_, SummaryKind::Purchases);
    purchases.setDates(march(2), march(9));
    purchases.query();
    QCOMPARE(textOf(purchases.report(), QStringLiteral("Memo14")), kit::periodText(march(2), march(9)));
    QCOMPARE(purchases.report().name, QStringLiteral("jinhuo_all"));

    ProductLinesWindow details(*ctx_, ReturnKind, QStringLiteral("A"), std::nullopt);
    QCOMPARE(details.report().name, QStringLiteral("tuihuo_m"));
    QCOMPARE(details.report().title, QStringLiteral("退货明细"));
    QCOMPARE(textOf(details.report(), QStringLiteral("Memo17")), QStringLiteral("打印日期：2024年3月15日"));

    // A manager gets the preview.
    bool previewed = false;
    DialogScript script({[&](QWidget* w) {
        previewed = qobject_cast<QPrintPreviewDialog*>(w) != nullptr;
        w->close();
    }});
    list.print();
    QVERIFY(previewed);
    // A manager's print shows the preview and no refusal.
    QVERIFY(messages_->shown.isEmpty());
}

// ---- details ----------------------------------------------------------------

void PurchaseListsTest::detailsBarcodeSearch()
{
    // The return details of A list its one return of 3 units, and productText joins name, model,
    // spec and description with line breaks. The second column is red and the first has the
    // sky-blue background.
    ProductLinesWindow w(*ctx_, ReturnKind, QStringLiteral("A"), std::nullopt);
    QCOMPARE(w.objectName(), QStringLiteral("tuihuo_m_frm"));
    QCOMPARE(w.title(), QStringLiteral("退货明细"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("productNumber"))->text(), QStringLiteral("A"));
    QCOMPARE(w.productText(), QStringLiteral("铅笔\nHB\n2mm\n木杆"));
    QCOMPARE(w.model().totalRows(), qint64(1));
    QCOMPARE(footerOf(w.model(), QStringLiteral("退货日期")), QStringLiteral("合计："));
    QCOMPARE(footerOf(w.model(), QStringLiteral("退货数量")), QStringLiteral("合计:3"));
    const QAbstractItemModel* shown = w.grid().model();
    QCOMPARE(shown->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    QCOMPARE(shown->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(166, 202, 240));

    // Unknown codes and products without stock are refused; the field is
    // emptied and the list stays.
    for (const char* code : {"0000", "6909"}) {
        w.barcodeEdit()->setText(QString::fromLatin1(code));
        QTest::keyClick(w.barcodeEdit(), Qt::Key_Return);
        QCOMPARE(messages_->lastText(), NoStockProductForBarcode);
        QVERIFY(w.barcodeEdit()->text().isEmpty());
        QCOMPARE(w.productNo(), QStringLiteral("A"));
    }
    // The code is trimmed before the search. C replaces A, and the list shows C's one return of 2.
    w.barcodeEdit()->setText(QStringLiteral(" 6903 "));
    QTest::keyClick(w.barcodeEdit(), Qt::Key_Return);
    QCOMPARE(w.productNo(), QStringLiteral("C"));
    QCOMPARE(w.productText(), QStringLiteral("尺子\nHB\n2mm\n木杆"));
    QCOMPARE(w.model().totalRows(), qint64(1));
    QCOMPARE(w.model().value(0, QStringLiteral("退货数量")).toInt(), 2);
}

// ---- summaries --------------------------------------------------------------

void PurchaseListsTest::summarySums_data()
{
    // kind is a SummaryKind stored as int. An invalid from date means the all-data mode, and each
    // footer is written field=text.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("footers"); // field=footer

    const int in = int(SummaryKind::Purchases), out = int(SummaryKind::Returns), net = int(SummaryKind::Net);
    const QDate all;
    // Purchases: A 1+10+4=15, B 6+1=7, C 5, total 27. Returns: A 3, C 2. Net is purchases minus
    // returns per product: A 12, B 7, C 3, total 22. Within march(1) to march(10), A's first
    // purchase and B's later one drop out. C has no purchase there, so its net is 0−2 = −2.
    QTest::newRow("purchases, all") << in << all << all << QStringList{"A:15", "B:7", "C:5"} << QStringList{"进货数量=合计:27"};
    QTest::newRow("returns, all") << out << all << all << QStringList{"A:3", "C:2"} << QStringList{"退货数量=合计:5"};
    QTest::newRow("net, all") << net << all << all << QStringList{"A:12/15/3", "B:7/7/0", "C:3/5/2"}
                              << QStringList{"实际进货数量=合计:22", "进货数量=合计:27", "退货数量=合计:5"};
    QTest::newRow("purchases, 1 to 10 March") << in << march(1) << march(10) << QStringList{"A:14", "B:6"}
                                              << QStringList{"进货数量=合计:20"};
    QTest::newRow("returns, 1 to 10 March") << out << march(1) << march(10) << QStringList{"A:3", "C:2"}
                                            << QStringList{"退货数量=合计:5"};
    QTest::newRow("net, 1 to 10 March") << net << march(1) << march(10) << QStringList{"A:11/14/3", "B:6/6/0", "C:-2/0/2"}
                                        << QStringList{"实际进货数量=合计:15", "进货数量=合计:20", "退货数量=合计:5"};
    // With no purchases in march(2) to march(9), no footer is checked. The net summary still lists
    // A for its return of 3.
    QTest::newRow("purchases, nothing in range") << in << march(2) << march(9) << QStringList{} << QStringList{};
    QTest::newRow("net, 2 to 9 March") << net << march(2) << march(9) << QStringList{"A:-3/0/3"}
                                       << QStringList{"实际进货数量=合计:-3"};
}

void PurchaseListsTest::summarySums()
{
    QFETCH(int, kind);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, footers);
    SummaryWindow w(*ctx_, SummaryKind(kind));
    // Only range rows press the query button; all-data rows check the state the window opens in.
    if (from.isValid()) {
        w.setDates(from, to);
        w.findChild<QPushButton*>(QStringLiteral("queryButton"))->click();
        // The query keeps the requested end date as given.
        QCOMPARE(w.range()->to, to);
    }
    QCOMPARE(summaryRows(w), rows);
    QCOMPARE(footerOf(w.model(), QStringLiteral("产品名称")), QStringLiteral("合计："));
    for (const QString& f : footers)
        QCOMPARE(footerOf(w.model(), f.section(QLatin1Char('='), 0, 0)), f.section(QLatin1Char('='), 1));
    // "全部" goes back to all data.
    w.findChild<QPushButton*>(QStringLiteral("allButton"))->click();
    QVERIFY(!w.range());
}

void PurchaseListsTest::topTenKeepsTiesAndBindsTheChart_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("chartTitle");
    QTest::newRow("purchases") << int(SummaryKind::Purchases) << "jinhuo_all_frm" << "进货前10名示意图";
    QTest::newRow("returns") << int(SummaryKind::Returns) << "tuihuo_all_frm" << "退货前10名示意图";
    QTest::newRow("net") << int(SummaryKind::Net) << "jinhuo_shiji_frm" << "公司实际进货前10名示意图";
}

void PurchaseListsTest::topTenKeepsTiesAndBindsTheChart()
{
    QFETCH(int, kind);
    QFETCH(QString, objectName);
    QFETCH(QString, chartTitle);
    // Nine leaders, three tied for tenth place, one behind; all on 1 March.
    db_->exec(QStringLiteral("DELETE FROM inout"));
    const QList<int> quantities{20, 19, 18, 17, 16, 15, 14, 13, 12, 5, 5, 5, 4};
    // The return summary gets return lines and the other two get purchase lines, so each net
    // quantity equals the purchase.
    const QString lineKind = SummaryKind(kind) == SummaryKind::Returns ? ReturnKind : PurchaseKind;
    for (int i = 0; i < quantities.size(); ++i) {
        // P01 to P13 are named 产品P01 and so on. Quantities fall from 20 to three tied at 5 and one
        // at 4.
        const QString no = QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        addProduct(no, QStringLiteral("产品%1").arg(no), QStringLiteral("70%1").arg(i), QStringLiteral("T3"));
        addLine(QStringLiteral("D%1").arg(i), no, march(1), quantities[i], 1, lineKind);
    }
    SummaryWindow w(*ctx_, SummaryKind(kind));
    QCOMPARE(w.objectName(), objectName);
    QCOMPARE(w.tabs().count(), 2);
    QCOMPARE(w.tabs().tabText(0), QStringLiteral("列表"));
    QCOMPARE(w.tabs().tabText(1), QStringLiteral("排名示意图"));
    // Products without lines (A, B, C, N) do not appear, so the summary lists only the thirteen
    // new ones.
    QCOMPARE(w.model().totalRows(), qint64(13));

    // Away from today, in all-data mode.
    w.setDates(march(1), march(2));
    w.findChild<QPushButton*>(QStringLiteral("topTenButton"))->click();
    QVERIFY(w.showsTopTen());
    // The top ten keeps everyone tied for tenth: nine leaders plus three at 5 is twelve rows, and
    // P13 with 4 is left out. The chart takes the same rows, labelled by product name, largest
    // first.
    QCOMPARE(w.model().totalRows(), qint64(12));
    QCOMPARE(w.chart().labels().size(), 12);
    QCOMPARE(w.chart().labels().first(), QStringLiteral("产品P01"));
    QCOMPARE(w.chart().values().first(), 20.0);
    QCOMPARE(w.chart().values().last(), 5.0);
    QVERIFY(!w.chart().labels().contains(QStringLiteral("产品P13")));
    QCOMPARE(w.chart().chart()->title(), chartTitle);
    // Only the net summary puts the dates back to today.
    const bool net = SummaryKind(kind) == SummaryKind::Net;
    QCOMPARE(w.fromDate(), net ? Today : march(1));

    // In a range without lines, the top ten is empty.
    w.setDates(march(2), march(3));
    w.query();
    w.findChild<QPushButton*>(QStringLiteral("topTenButton"))->click();
    QCOMPARE(w.model().totalRows(), qint64(0));
    QVERIFY(w.chart().labels().isEmpty());
    // After a range query the top ten keeps the range, so here even the net summary leaves the
    // dates where they were.
    QCOMPARE(w.fromDate(), march(2));
}

void PurchaseListsTest::netSummaryTreeFiltersRowsAndFooters()
{
    SummaryWindow w(*ctx_, SummaryKind::Net);
    kit::CategoryTreeView* tree = w.categoryTree();
    QVERIFY(tree);
    // The net summary has a category tree but no details action.
    QVERIFY(!w.detailsAction());
    QCOMPARE(tree->rootItem()->text(0), QStringLiteral("所有"));
    QVERIFY(tree->selectKey(QStringLiteral("T1"))); // with its child T2: A and C
    QCOMPARE(summaryRows(w), QStringList({"A:12/15/3", "C:3/5/2"}));
    // Footers follow the filter: 12+3 = 15 net, 15+5 = 20 purchased, 3+2 = 5 returned.
    QCOMPARE(footerOf(w.model(), QStringLiteral("实际进货数量")), QStringLiteral("合计:15"));
    QCOMPARE(footerOf(w.model(), QStringLiteral("进货数量")), QStringLiteral("合计:20"));
    QCOMPARE(footerOf(w.model(), QStringLiteral("退货数量")), QStringLiteral("合计:5"));
    // The filter stays through a range query.
    w.setDates(march(1), march(10));
    w.query();
    QCOMPARE(summaryRows(w), QStringList({"A:11/14/3", "C:-2/0/2"}));
    // Selecting the root drops the filter, bringing B back.
    tree->setCurrentItem(tree->rootItem());
    QCOMPARE(summaryRows(w), QStringList({"A:11/14/3", "B:6/6/0", "C:-2/0/2"}));
}

void PurchaseListsTest::detailsFollowTheSummaryMode()
{
    // What the details window lists when it opens, then after a barcode
    // search for B.
    QStringList dates;
    qint64 afterSearch = -1;
    QString opened;
    auto inspect = [&](QWidget* d) {
        opened = d->objectName();
        auto* details = qobject_cast<ProductLinesWindow*>(d);
        QVERIFY(details);
        dates.clear();
        // In the details windows used here the first column holds the line date. The dates are
        // sorted so their order does not matter.
        const QString field = details->model().columns()[0].field;
        for (int r = 0; r < details->model().rowCount(); ++r)
            dates << Dialect::toDate(details->model().value(r, field)).toString(Qt::ISODate);
        dates.sort();
        // Searching barcode 6902 switches the window to B.
        details->barcodeEdit()->setText(QStringLiteral("6902"));
        details->lookUpBarcode();
        afterSearch = details->model().totalRows();
        d->close();
    };

    // In all-data mode the details of A show all three purchase dates, and B after the search
    // shows its two purchases.
    SummaryWindow purchases(*ctx_, SummaryKind::Purchases);
    purchases.show();
    QVERIFY(QTest::qWaitForWindowExposed(&purchases));
    purchases.grid().selectRow(rowWhere(purchases.model(), QStringLiteral("编号"), QStringLiteral("A")));
    {
        DialogScript script({inspect});
        purchases.detailsAction()->trigger();
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(opened, QStringLiteral("jinhuo_m_frm"));
    QCOMPARE(dates, QStringList({"2024-02-20", "2024-03-01", "2024-03-10"}));
    QCOMPARE(afterSearch, qint64(2));

    // With march(1) to march(9), the details of A keep only the march(1) purchase. B after the
    // search again shows both its lines, although they fall outside that range.
    purchases.setDates(march(1), march(9));
    purchases.query();
    purchases.grid().selectRow(rowWhere(purchases.model(), QStringLiteral("编号"), QStringLiteral("A")));
    {
        DialogScript script({inspect});
        purchases.openDetails();
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(dates, QStringList({"2024-03-01"}));
    QCOMPARE(afterSearch, qint64(2)); // the new product: all its lines

    // A double-click in the return summary opens the return details.
    SummaryWindow returns(*ctx_, SummaryKind::Returns);
    returns.show();
    QVERIFY(QTest::qWaitForWindowExposed(&returns));
    const int row = rowWhere(returns.model(), QStringLiteral("编号"), QStringLiteral("C"));
    const QPoint at = returns.grid().visualRect(returns.grid().model()->index(row, 1)).center();
    {
        DialogScript script({inspect});
        // The single click selects C's row before the double-click opens its return details.
        QTest::mouseClick(returns.grid().viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(returns.grid().viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(script.pending(), 0);
    }
    QCOMPARE(opened, QStringLiteral("tuihuo_m_frm"));
    QCOMPARE(dates, QStringList({"2024-03-10"}));

    // An empty summary opens nothing.
    returns.setDates(QDate(2023, 1, 1), QDate(2023, 1, 1));
    returns.query();
    DialogScript none({[](QWidget* w) { w->close(); }});
    returns.openDetails();
    // The wait lets a window opened later appear, and the unused handler proves none did.
    QTest::qWait(20);
    QCOMPARE(none.pending(), 1);
}

// ---- shelf life -------------------------------------------------------------

void PurchaseListsTest::shelfLifeDefaultPeriodAndMovements()
{
    // The window runs on opening, with Today to Today+7 as the period.
    ShelfLifeWindow w(*ctx_);
    QCOMPARE(w.objectName(), QStringLiteral("frmGoodsOverDueRpt"));
    QCOMPARE(w.windowTitle(), QStringLiteral("保质期管理"));
    QCOMPARE(w.fromEdit()->date(), Today);
    QCOMPARE(w.toEdit()->date(), Today.addDays(7));
    // A expires today, B in 7 days; C's batch in 8 days is not shown.
    QStringList found;
    for (int r = 0; r < w.results().rowCount(); ++r)
        found << w.results().value(r, QStringLiteral("产品")).toString();
    found.sort();
    QCOMPARE(found, QStringList({QStringLiteral("橡皮"), QStringLiteral("铅笔")}));

    // A's batch of 1 March: that purchase (10), the return of 5 March (-3)
    // and the purchase of 10 March (4); not the one of 20 February.
    const int row = rowWhere(w.results(), QStringLiteral("bianhao"), QStringLiteral("A"));
    // Selecting a result row loads the movements of its batch, returns counted negative: 10 − 3 +
    // 4 = 11.
    w.resultGrid().selectRow(row);
    QCOMPARE(w.movements().totalRows(), qint64(3));
    QCOMPARE(footerOf(w.movements(), QStringLiteral("mingcheng")), QStringLiteral("行数:3"));
    QCOMPARE(footerOf(w.movements(), QStringLiteral("Num")), QStringLiteral("合计:11"));
    QCOMPARE(w.movements().columns()[1].title, QStringLiteral("进退货数量"));

    const int other = rowWhere(w.results(), QStringLiteral("bianhao"), QStringLiteral("B"));
    // B's batch of march(12) has only its own purchase.
    w.resultGrid().selectRow(other);
    QCOMPARE(w.movements().totalRows(), qint64(1));

    // Moving the period to 8 days ahead finds C instead.
    w.fromEdit()->setDate(Today.addDays(8));
    w.toEdit()->setDate(Today.addDays(8));
    // runButton runs the search again, and only C's batch at Today+8 is found.
    w.findChild<QPushButton*>(QStringLiteral("runButton"))->click();
    QCOMPARE(w.results().totalRows(), qint64(1));
    QCOMPARE(w.results().value(0, QStringLiteral("bianhao")).toString(), QStringLiteral("C"));
    // The first row's movements are read at once: the purchase and the return.
    QCOMPARE(w.movements().totalRows(), qint64(2));
    // 5 purchased and 2 returned give 3.
    QCOMPARE(footerOf(w.movements(), QStringLiteral("Num")), QStringLiteral("合计:3"));
}

void PurchaseListsTest::shelfLifeEmptyPeriod()
{
    ShelfLifeWindow w(*ctx_);
    // Movements are loaded on opening, so the run that finds nothing has to empty them too, after
    // which the movement grid shows its empty message.
    QVERIFY(w.movements().totalRows() > 0);
    w.fromEdit()->setDate(QDate(2025, 1, 1));
    w.toEdit()->setDate(QDate(2025, 1, 31));
    w.run();
    QCOMPARE(w.results().totalRows(), qint64(0));
    QCOMPARE(w.movements().rowCount(), 0);
    QCOMPARE(w.movementGrid().emptyMessage(), QStringLiteral("没有数据..."));
}

// ---- commands and hooks -------------------------------------------------------

void PurchaseListsTest::commandsAndHooksOpenTheWindows_data()
{
    QTest::addColumn<QString>("caption"); // empty: through the hooks
    QTest::addColumn<QString>("hook");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<bool>("deleteShown");
    // The two company lists allow deleting. The detail captions open the same lists without it,
    // and both net captions open the net summary.
    QTest::newRow("公司进货列表") << "公司进货列表" << "" << "jinhuo_m_all_frm" << true;
    QTest::newRow("公司退货列表") << "公司退货列表" << "" << "tuihuo_m_all_frm" << true;
    QTest::newRow("进货明细") << "进货明细" << "" << "jinhuo_m_all_frm" << false;
    QTest::newRow("退货明细") << "退货明细" << "" << "tuihuo_m_all_frm" << false;
    QTest::newRow("进货汇总") << "进货汇总" << "" << "jinhuo_all_frm" << false;
    QTest::newRow("退货汇总") << "退货汇总" << "" << "tuihuo_all_frm" << false;
    QTest::newRow("实际进货") << "实际进货" << "" << "jinhuo_shiji_frm" << false;
    QTest::newRow("实际进货统计") << "实际进货统计" << "" << "jinhuo_shiji_frm" << false;
    QTest::newRow("保质期") << "保质期" << "" << "frmGoodsOverDueRpt" << false;
    QTest::newRow("hook: all returns") << "" << "lineList" << "tuihuo_m_all_frm" << true;
    QTest::newRow("hook: product purchases") << "" << "productLines" << "jinhuo_m_frm" << false;
}

void PurchaseListsTest::commandsAndHooksOpenTheWindows()
{
    QFETCH(QString, caption);
    QFETCH(QString, hook);
    QFETCH(QString, objectName);
    QFETCH(bool, deleteShown);
    installListWindows();
    bool deleteVisible = false;
    qint64 rows = -1;
    // The handler notes whether a delete button is visible and how many rows a list window holds,
    // then closes the window.
    DialogScript script({[&](QWidget* w) {
        if (auto* b = w->findChild<QPushButton*>(QStringLiteral("deleteButton")))
            deleteVisible = b->isVisible();
        if (auto* list = qobject_cast<kit::ListWindow*>(w))
            rows = list->model().totalRows();
        w->close();
    }});
    if (!caption.isEmpty())
        QVERIFY(runCaption(*ctx_, caption, nullptr));
    else if (hook == QStringLiteral("lineList"))
        openLineList(*ctx_, nullptr, ReturnKind, true);
    else
        openProductLines(*ctx_, nullptr, PurchaseKind, QStringLiteral("A"), DateRange{march(1), march(10)});
    QCOMPARE(script.pending(), 0);
    // Exactly one window opened, it had the expected object name, and no message was shown.
    QCOMPARE(script.seen, QStringList{objectName});
    QCOMPARE(deleteVisible, deleteShown);
    if (hook == QStringLiteral("productLines"))
        QCOMPARE(rows, qint64(2)); // 1 and 10 March
    QVERIFY(messages_->shown.isEmpty());
}

int main(int argc, char** argv)
{
    // The offscreen platform must be set before QApplication is built, since the platform is
    // chosen then; the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PurchaseListsTest tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "test_purchase_lists.moc"
