// The product list window on 100,000 products in 2,000 categories: opening
// it, choosing the category that has 50 subcategories, a barcode search and a
// full-text search. Each is measured beside a bare statement that reads the
// same rows (the first screen of 40 rows and the count the footer shows);
// the ratios are printed at the end.

#include "bench_shops.h"

#include "app/commands.h"
#include "workbench/app_context.h"
#include "shop/branding.h"
#include "data/data_module.h"
#include "data/database.h"
#include "kit/category_tree_view.h"
#include "kit/list_model.h"
#include "masterdata/category_windows.h"
#include "masterdata/product_list_window.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace benchshops;
using masterdata::ProductListSql;
using masterdata::ProductListWindow;

namespace {

// This is the number of rows readFirstScreen reads from a model, and the LIMIT 40 the bare
// statements use.
constexpr int ScreenRows = 40;

// The text columns of the list, which its full-text search looks through.
const QStringList SearchedColumns = {QStringLiteral("编号"), QStringLiteral("产品名称"), QStringLiteral("名称拼音简码"),
                                     QStringLiteral("条形码"), QStringLiteral("型号"), QStringLiteral("规格"),
                                     QStringLiteral("描述"), QStringLiteral("计量单位"), QStringLiteral("备注")};
// The full-text benchmarks take these words in turn, one per iteration.
const QStringList Words = {QStringLiteral("中性笔"), QStringLiteral("0.5mm"), QStringLiteral("晨光"), QStringLiteral("a4")};

// Holds the database, data module, branding and context shared by every benchmark. It is built
// once by shop().
struct Shop {
    std::unique_ptr<Database> db;
    std::unique_ptr<DataModule> dm;
    branding::Resources brand;
    std::unique_ptr<AppContext> ctx;
    QString bigCategory;    // the one with 50 subcategories
    QVariantList bigKeys;   // it and everything below it
    QStringList barcodes;   // spread over the catalogue
};

Shop& shop()
{
    // The static is built on the first call only. main calls shop() before running, so generating
    // and opening the shop is never timed.
    static Shop s = [] {
        Shop s;
        const QString dir = shopDir(CategoryShop);
        s.db = std::make_unique<Database>(ConnectionSettings::sqlite(ConnectionSettings::sqliteFileIn(dir)));
        if (!s.db->open())
            fail(QStringLiteral("无法打开测试数据库"));
        s.dm = std::make_unique<DataModule>(*s.db);
        // The window is opened with both the user name and the user category set to
        // LoginContext::AdministratorName.
        s.dm->login().UserName = LoginContext::AdministratorName;
        s.dm->login().UserCategory = LoginContext::AdministratorName;
        s.ctx = std::make_unique<AppContext>(AppContext{*s.dm, dir, s.brand, {}, openCommandByName});
        // Picks the lowest ParentID with exactly 50 child rows in sptype. If no such parent
        // exists, the scalar is empty and the program fails.
        s.bigCategory = s.db->scalar(QStringLiteral("SELECT ParentID FROM sptype WHERE ParentID IS NOT NULL "
                                                    "GROUP BY ParentID HAVING COUNT(*) = 50 ORDER BY ParentID LIMIT 1"))
                            .toString();
        if (s.bigCategory.isEmpty())
            fail(QStringLiteral("没有一个有 50 个子类别的类别"));
        // bigKeys holds the chosen category followed by its direct children in CataID order: 1 +
        // 50 = 51 keys.
        s.bigKeys << s.bigCategory;
        QSqlQuery q = s.db->query(QStringLiteral("SELECT CataID FROM sptype WHERE ParentID = :p ORDER BY CataID"),
                                  {{"p", s.bigCategory}});
        while (q.next())
            s.bigKeys << q.value(0);
        // One barcode is kept for each of the five listed product numbers that exists in spinfo,
        // so the list can hold fewer than five.
        QSqlQuery b = s.db->query(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao IN "
                                                 "('CP000007', 'CP012345', 'CP050000', 'CP077777', 'CP099999')"));
        while (b.next())
            s.barcodes << b.value(0).toString();
        return s;
    }();
    return s;
}

// What the grid shows first: 40 rows of every column.
template <typename Model>
void readFirstScreen(Model& m)
{
    // Taking the smaller of 40 and rowCount reads every row of a shorter result, such as the
    // single row a barcode search finds.
    const int rows = std::min(ScreenRows, m.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

// Only column 0 is read, but the loop steps through every row the query returns.
void readAll(QSqlQuery& q)
{
    while (q.next())
        benchmark::DoNotOptimize(q.value(0));
}

void pressEnter(QLineEdit* edit)
{
    // QCoreApplication::sendEvent delivers the key press synchronously, so the window has already
    // reacted to Return when the caller reads the model.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(edit, &press);
}

// --- opening -----------------------------------------------------------------

void OpenWindow(benchmark::State& state)
{
    Shop& s = shop();
    for (auto _ : state) {
        // The window is constructed and destroyed inside the loop, so its whole opening, the first
        // screen and the footer text are timed.
        ProductListWindow w(*s.ctx);
        readFirstScreen(w.model());
        benchmark::DoNotOptimize(w.model().footerText(1));
    }
}

// The tree's rows, the first screen of the list and its count.
void OpenWindow_Bare(benchmark::State& state)
{
    Shop& s = shop();
    for (auto _ : state) {
        QSqlQuery tree = s.db->query(QStringLiteral("select * from sptype order by ParentID"));
        readAll(tree);
        QSqlQueryModel m;
        m.setQuery(ProductListSql + QStringLiteral("ORDER BY bianhao LIMIT 40"), s.db->handle());
        readFirstScreen(m);
        benchmark::DoNotOptimize(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM spinfo")));
    }
}

// --- a category with 50 subcategories ---------------------------------------

void SelectCategory(benchmark::State& state)
{
    Shop& s = shop();
    // The window and the tree item are set up once. Only the change of selection and reading the
    // screen are timed.
    ProductListWindow w(*s.ctx);
    kit::CategoryTreeView* tree = w.categories()->tree();
    QTreeWidgetItem* big = tree->itemForKey(s.bigCategory);
    for (auto _ : state) {
        tree->setCurrentItem(big);
        readFirstScreen(w.model());
        // Checking the row count and moving back to the root are paused, so each pass selects the
        // big category starting from the root.
        state.PauseTiming();
        if (w.model().totalRows() == 0)
            state.SkipWithError("the category shows nothing");
        tree->setCurrentItem(tree->rootItem());
        state.ResumeTiming();
    }
    // The row count shown for the category is reported as a counter beside the timing.
    state.counters["rows"] = double(w.model().totalRows());
}

void SelectCategory_Bare(benchmark::State& state)
{
    Shop& s = shop();
    QStringList marks;
    Params params;
    // Makes one named placeholder per key. With 51 keys, the list runs from ":k0" to ":k50", each
    // bound to its key.
    for (int i = 0; i < s.bigKeys.size(); ++i) {
        marks << QStringLiteral(":k%1").arg(i);
        params.insert(QStringLiteral("k%1").arg(i), s.bigKeys[i]);
    }
    const QString where = QStringLiteral("WHERE pbianhao IN (%1) ").arg(marks.join(QStringLiteral(", ")));
    for (auto _ : state) {
        QSqlQuery rows = s.db->query(ProductListSql + where + QStringLiteral("ORDER BY bianhao LIMIT 40"), params);
        readAll(rows);
        // The count uses the same WHERE clause on spinfo alone, standing for the footer's total.
        benchmark::DoNotOptimize(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM spinfo ") + where, params));
    }
}

// --- barcode -------------------------------------------------------------------

void BarcodeSearch(benchmark::State& state)
{
    Shop& s = shop();
    ProductListWindow w(*s.ctx);
    int i = 0;
    for (auto _ : state) {
        // Barcodes are taken in turn. After the loop, the search for the last barcode must show
        // exactly one row.
        w.barcodeBox()->setText(s.barcodes[i++ % s.barcodes.size()]);
        pressEnter(w.barcodeBox());
        readFirstScreen(w.model());
    }
    if (w.model().totalRows() != 1)
        state.SkipWithError("the barcode did not find its product");
}

void BarcodeSearch_Bare(benchmark::State& state)
{
    Shop& s = shop();
    int i = 0;
    for (auto _ : state) {
        // No LIMIT is applied; readAll reads every row the barcode matches.
        QSqlQuery q = s.db->query(ProductListSql + QStringLiteral("WHERE tiaoxingma = :code"),
                                  {{"code", s.barcodes[i++ % s.barcodes.size()]}});
        readAll(q);
    }
}

// --- full text -----------------------------------------------------------------

void FullTextSearch(benchmark::State& state)
{
    Shop& s = shop();
    ProductListWindow w(*s.ctx);
    QLineEdit* box = w.searchBox();
    int i = 0;
    for (auto _ : state) {
        // Words are taken in turn. Checking that the filter text is set, and clearing it with an
        // empty string, are both paused, so each search starts from the unfiltered list.
        box->setText(Words[i++ % Words.size()]);
        pressEnter(box);
        readFirstScreen(w.model());
        state.PauseTiming();
        if (w.model().quickFilterText().isEmpty())
            state.SkipWithError("the search found nothing");
        w.model().quickFilter(QString());
        state.ResumeTiming();
    }
}

void FullTextSearch_Bare(benchmark::State& state)
{
    Shop& s = shop();
    QStringList any;
    // Builds one LIKE test per searched column, joined by OR, so a row matches when any column
    // contains the word. For example: "q.编号 LIKE :p OR q.产品名称 LIKE :p …".
    for (const QString& c : SearchedColumns)
        any << QStringLiteral("q.%1 LIKE :p").arg(c);
    const QString from = QStringLiteral("SELECT * FROM (%1) q WHERE %2").arg(ProductListSql, any.join(QStringLiteral(" OR ")));
    int i = 0;
    for (auto _ : state) {
        // The word is wrapped in % on both sides, so "a4" becomes "%a4%" and matches anywhere in a
        // column. All the LIKE tests share the single :p.
        const Params p{{"p", QLatin1Char('%') + Words[i++ % Words.size()] + QLatin1Char('%')}};
        QSqlQuery rows = s.db->query(from + QStringLiteral(" ORDER BY q.编号 LIMIT 40"), p);
        readAll(rows);
        // The count wraps the whole filtered query, so it counts the same rows the search matched,
        // without the LIMIT.
        benchmark::DoNotOptimize(s.db->scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) c").arg(from), p));
    }
}

// --- ratios --------------------------------------------------------------------


} // namespace

BENCHMARK(OpenWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenWindow_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectCategory)->Unit(benchmark::kMillisecond);
BENCHMARK(SelectCategory_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(BarcodeSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BarcodeSearch_Bare)->Unit(benchmark::kMillisecond);
BENCHMARK(FullTextSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(FullTextSearch_Bare)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The offscreen platform lets the widgets be created without a display, unless QT_QPA_PLATFORM
    // already chooses another.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication rather than QCoreApplication, because ProductListWindow and its tree and line
    // edits are widgets.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shop(); // generated before anything is timed
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nProduct list / bare statement (median real time):\n");
    reporter.ratio("opening the window", "OpenWindow", "OpenWindow_Bare");
    reporter.ratio("a category with 50 subcategories", "SelectCategory", "SelectCategory_Bare");
    reporter.ratio("a barcode search", "BarcodeSearch", "BarcodeSearch_Bare");
    reporter.ratio("a full-text search", "FullTextSearch", "FullTextSearch_Bare");
    benchmark::Shutdown();
    return 0;
}
