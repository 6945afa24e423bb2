// The list kit on a catalogue of 100,000 products: the first screen of a
// list against a bare QSqlQueryModel on the same statement, the search over
// eight text columns, and the export of every row to .xlsx.

#include "bench_shops.h"

#include "data/database.h"
#include "kit/list_model.h"
#include "kit/table_export.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

using namespace benchshops;

namespace {

// The aliases are the field names used in productColumns, so the list model finds each column by
// name.
const QString ProductSql = QStringLiteral(
    "SELECT bianhao AS 编号, mingcheng AS 产品名称, pinyin AS 名称拼音简码, xinghao AS 型号, guige AS 规格, "
    "miaoshu AS 描述, jiliangdanwei AS 计量单位, tiaoxingma AS 条形码, beizhu AS 备注, kucun AS 库存数量, "
    "cankaoshoujia AS 参考销售价格 FROM spinfo");

QList<kit::ColumnSpec> productColumns()
{
    using K = kit::ColumnSpec::Kind;
    QList<kit::ColumnSpec> c;
    // The nine text columns share the same kind, width and flag. The first name matches the alias
    // in ProductSql; the second differs only for 参考销售价格.
    for (const char* f : {"编号", "产品名称", "名称拼音简码", "型号", "规格", "描述", "计量单位", "条形码", "备注"})
        c << kit::ColumnSpec{QString::fromUtf8(f), QString::fromUtf8(f), K::Text, 2, true};
    c << kit::ColumnSpec{QStringLiteral("库存数量"), QStringLiteral("库存数量"), K::Number, 0, true};
    c << kit::ColumnSpec{QStringLiteral("参考销售价格"), QStringLiteral("参考售价"), K::Money, 2, true};
    return c;
}

std::unique_ptr<Database> openCatalogue()
{
    // A failed open stops the program through fail. The unique_ptr closes the database when a
    // benchmark returns.
    auto db = std::make_unique<Database>(ConnectionSettings::sqlite(shopFile(CatalogueShop)));
    if (!db->open())
        fail(QStringLiteral("无法打开测试数据库"));
    return db;
}

// Reads what a grid shows first: 40 rows of every column.
template <typename Model>
void readFirstScreen(Model& m)
{
    // std::min covers lists shorter than a screen; a filter that leaves 12 rows reads 12.
    const int rows = std::min(40, m.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

void FirstScreen_ListModel(benchmark::State& state)
{
    auto db = openCatalogue();
    for (auto _ : state) {
        // A new model each iteration, so setting the key field, the footers and the query are all
        // timed.
        kit::ListModel m(*db, productColumns());
        m.setKeyField(QStringLiteral("编号"));
        m.setFooter(QStringLiteral("产品名称"), kit::FooterKind::Count);
        m.setFooter(QStringLiteral("库存数量"), kit::FooterKind::Sum);
        // A failed query ends the benchmark rather than timing an empty model.
        if (!m.setQuery(ProductSql)) {
            state.SkipWithError("query failed");
            return;
        }
        readFirstScreen(m);
        // The footers follow in the background: awaited untimed, so that
        // they do not run on into the next iteration.
        state.PauseTiming();
        m.waitForFooters();
        state.ResumeTiming();
    }
}

void FirstScreen_BareQueryModel(benchmark::State& state)
{
    auto db = openCatalogue();
    for (auto _ : state) {
        // The same SQL over the same connection with no key field or footers, so the gap is what
        // the kit adds.
        QSqlQueryModel m;
        m.setQuery(ProductSql, db->handle());
        readFirstScreen(m);
    }
}

void QuickFilter_EightTextColumns(benchmark::State& state)
{
    auto db = openCatalogue();
    // Built once. Each iteration filters and then, untimed, clears the filter, so every search
    // starts from the full list.
    kit::ListModel m(*db, productColumns());
    m.setKeyField(QStringLiteral("编号"));
    m.setFooter(QStringLiteral("库存数量"), kit::FooterKind::Sum);
    m.setQuery(ProductSql);
    const QStringList words = {QStringLiteral("中性笔"), QStringLiteral("a4"), QStringLiteral("0.5mm"), QStringLiteral("晨光")};
    int i = 0;
    for (auto _ : state) {
        // Cycles through the four words, so repeated runs do not search the same word twice in a
        // row.
        m.quickFilter(words[i++ % words.size()]);
        readFirstScreen(m);
        m.waitForFooters(); // the bare side counts too
        state.PauseTiming();
        m.quickFilter(QString());
        m.waitForFooters();
        state.ResumeTiming();
    }
}

void QuickFilter_BareLike(benchmark::State& state)
{
    // The same search as one plain statement: LIKE over the eight columns.
    auto db = openCatalogue();
    // ProductSql is wrapped as a subquery so LIKE can use the aliases. LIMIT 40 matches the first
    // screen the kit reads.
    const QString sql = QStringLiteral("SELECT * FROM (%1) q WHERE 产品名称 LIKE :p OR 名称拼音简码 LIKE :p OR 型号 LIKE :p "
                                       "OR 规格 LIKE :p OR 描述 LIKE :p OR 计量单位 LIKE :p OR 条形码 LIKE :p "
                                       "OR 备注 LIKE :p LIMIT 40")
                            .arg(ProductSql);
    // The % on both sides makes LIKE match the word anywhere in the text.
    const QStringList words = {QStringLiteral("%中性笔%"), QStringLiteral("%a4%"), QStringLiteral("%0.5mm%"), QStringLiteral("%晨光%")};
    int i = 0;
    for (auto _ : state) {
        QSqlQuery q = db->query(sql, {{"p", words[i++ % words.size()]}});
        while (q.next())
            benchmark::DoNotOptimize(q.value(0));
        // A COUNT over 产品名称 plays the part of the list's count of matches, so the bare side also
        // pays for a total.
        benchmark::DoNotOptimize(db->scalar(QStringLiteral("SELECT COUNT(*) FROM (%1) q WHERE 产品名称 LIKE :p").arg(ProductSql),
                                            {{"p", words[i % words.size()]}}));
    }
}

long peakKiB()
{
    // VmHWM in /proc/self/status is the process's peak resident memory in kB. This only works on
    // Linux; elsewhere the file is missing and the function returns 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

void ExportXlsx_AllRows(benchmark::State& state)
{
    auto db = openCatalogue();
    kit::ListModel m(*db, productColumns());
    m.setKeyField(QStringLiteral("编号"));
    m.setQuery(ProductSql);
    QTemporaryDir dir;
    // Taken after the model is loaded, so the growth counts only the exports.
    const long before = peakKiB();
    for (auto _ : state) {
        const Outcome o = kit::exportTable(m, kit::ExportFormat::Excel, dir.filePath(QStringLiteral("产品.xlsx")));
        if (!o) {
            state.SkipWithError("export failed");
            return;
        }
    }
    // VmHWM never falls, so the difference is how far the peak rose during the two export
    // iterations.
    state.counters["peak_growth_MiB"] = double(peakKiB() - before) / 1024.0;
}

} // namespace

BENCHMARK(FirstScreen_ListModel)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstScreen_BareQueryModel)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickFilter_EightTextColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(QuickFilter_BareLike)->Unit(benchmark::kMillisecond);
// Only two iterations, because each one writes every catalogue row to a file.
BENCHMARK(ExportXlsx_AllRows)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("list first screen / bare QSqlQueryModel", "FirstScreen_ListModel", "FirstScreen_BareQueryModel");
    reporter.ratio("search over eight text columns / bare LIKE and count", "QuickFilter_EightTextColumns",
                   "QuickFilter_BareLike");
    reporter.absolute("export of 100,000 rows to .xlsx", "ExportXlsx_AllRows");
    benchmark::Shutdown();
    return 0;
}
