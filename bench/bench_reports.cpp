// The statistics on a busy shop of 1,000,000 sales lines (and 100,000
// purchase lines): each report, and its top ten, loaded as the window loads
// it (footers over all rows and the first screen of rows), beside the
// sqlite3 shell running the plainest aggregate that gives the same rows on
// the same file; and the drill-down to the walk-in customer's sales (about
// half of all lines) up to its first screen. The ratios are printed at the end.

#include "bench_shops.h"

#include "data/database.h"
#include "kit/list_model.h"
#include "reports/reports.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>
#include <string>

namespace {

using namespace benchshops;
using reports::Id;

constexpr ShopSize ReportShop{10000, 2000, 1000000, 0, 100000};

// The 730 days before LastDay up to LastDay; BETWEEN includes both ends.
const reports::DateRange WholePeriod{LastDay.addDays(-730), LastDay};

// Makes an SQL string literal by doubling each single quote.
QString quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The plainest statement giving the report's rows; the top ten as a plain
// ORDER BY … LIMIT 10.
QString bare(Id id, bool top)
{
    // Only the three ranged profit statements append this; the sales, returns and summary
    // statements cover every row.
    const QString range = QStringLiteral(" AND x.riqi BETWEEN %1 AND %2")
                              .arg(quoted(WholePeriod.from.toString(Qt::ISODate)), quoted(WholePeriod.to.toString(Qt::ISODate)));
    QString sql, rank;
    switch (id) {
    case Id::CustomerSales:
        // The DISTINCT subquery keeps one row per luishuihao, customer and bdss, so three lines of
        // one luishuihao repeating the same bdss add it once, not three times. The q subquery
        // totals quantities per customer on its own, and both keep only positive quantities.
        sql = QStringLiteral("SELECT k.客户名称, k.编号, SUM(d.bdss), q.n FROM (SELECT DISTINCT luishuihao, kehubianhao, bdss "
                             "FROM xf WHERE xiaoshoushuliang > 0) d JOIN khinfo k ON k.编号 = d.kehubianhao JOIN "
                             "(SELECT kehubianhao, SUM(xiaoshoushuliang) AS n FROM xf WHERE xiaoshoushuliang > 0 GROUP BY kehubianhao) q "
                             "ON q.kehubianhao = k.编号 GROUP BY k.编号");
        rank = QStringLiteral("q.n");
        break;
    case Id::StaffSales:
        // The customer statement's shape, grouped by staff instead.
        sql = QStringLiteral("SELECT z.姓名, z.编号, SUM(d.bdss), q.n FROM (SELECT DISTINCT luishuihao, zhiyuanbianhao, bdss "
                             "FROM xf WHERE xiaoshoushuliang > 0) d JOIN zyinfo z ON z.编号 = d.zhiyuanbianhao JOIN "
                             "(SELECT zhiyuanbianhao, SUM(xiaoshoushuliang) AS n FROM xf WHERE xiaoshoushuliang > 0 GROUP BY zhiyuanbianhao) q "
                             "ON q.zhiyuanbianhao = z.编号 GROUP BY z.编号");
        rank = QStringLiteral("q.n");
        break;
    case Id::ProductSales:
        // One row per product over positive quantities; the second sum multiplies price by
        // quantity line by line.
        sql = QStringLiteral("SELECT s.bianhao, s.mingcheng, s.tiaoxingma, s.xinghao, s.guige, s.miaoshu, s.pbianhao, "
                             "SUM(x.xiaoshoushuliang), SUM(x.xiaoshoudanjia * x.xiaoshoushuliang) FROM xf x JOIN spinfo s "
                             "ON s.bianhao = x.chanpinbianhao WHERE x.xiaoshoushuliang > 0 GROUP BY x.chanpinbianhao");
        rank = QStringLiteral("SUM(x.xiaoshoushuliang)");
        break;
    case Id::CustomerReturns:
        // Only negative quantities, so both sums come out at zero or below.
        sql = QStringLiteral("SELECT k.客户名称, k.编号, SUM(x.xiaoshoushuliang), SUM(x.xiaoshoudanjia * x.xiaoshoushuliang) "
                             "FROM xf x JOIN khinfo k ON k.编号 = x.kehubianhao WHERE x.xiaoshoushuliang < 0 GROUP BY k.编号");
        rank = QStringLiteral("SUM(x.xiaoshoushuliang)");
        break;
    case Id::RealProductSales:
        // Two-argument MAX and MIN are SQLite's scalar forms, keeping each line's positive or
        // negative part: lines of 5, 3 and −2 give 6, 8 and −2. The <> 0 filter drops zero lines.
        sql = QStringLiteral("SELECT s.bianhao, s.mingcheng, s.tiaoxingma, s.xinghao, s.guige, s.miaoshu, s.pbianhao, "
                             "SUM(x.xiaoshoushuliang), SUM(MAX(x.xiaoshoushuliang, 0)), SUM(MIN(x.xiaoshoushuliang, 0)) "
                             "FROM xf x JOIN spinfo s ON s.bianhao = x.chanpinbianhao WHERE x.xiaoshoushuliang <> 0 "
                             "GROUP BY x.chanpinbianhao");
        rank = QStringLiteral("SUM(x.xiaoshoushuliang)");
        break;
    case Id::BusinessSummary:
        // Each side is summed per product in its own subquery before the join, so purchase and
        // sales lines never multiply each other; the WHERE keeps products present on at least one
        // side.
        sql = QStringLiteral("SELECT s.mingcheng, s.bianhao, p.jh - p.th, p.jh, -p.th, x.xs + x.th, x.xs, x.th, s.kucun FROM spinfo s "
                             "LEFT JOIN (SELECT cpbh, SUM(CASE WHEN leibei = '进货' THEN shuliang ELSE 0 END) AS jh, "
                             "SUM(CASE WHEN leibei = '退货' THEN shuliang ELSE 0 END) AS th FROM inout GROUP BY cpbh) p ON p.cpbh = s.bianhao "
                             "LEFT JOIN (SELECT chanpinbianhao, SUM(MAX(xiaoshoushuliang, 0)) AS xs, SUM(MIN(xiaoshoushuliang, 0)) AS th "
                             "FROM xf GROUP BY chanpinbianhao) x ON x.chanpinbianhao = s.bianhao "
                             "WHERE p.cpbh IS NOT NULL OR x.chanpinbianhao IS NOT NULL");
        rank = QStringLiteral("x.xs + x.th");
        break;
    case Id::ProfitByCustomer:
        // IFNULL treats a line with no AvgPrice as costing nothing: price 12, quantity 2 and no
        // AvgPrice give 24 of revenue and 24 of profit. The 1 = 1 lets the range begin with AND.
        sql = QStringLiteral("SELECT k.客户名称, SUM(x.xiaoshoudanjia * x.xiaoshoushuliang), "
                             "SUM((x.xiaoshoudanjia - IFNULL(x.AvgPrice, 0)) * x.xiaoshoushuliang) FROM xf x JOIN khinfo k "
                             "ON k.编号 = x.kehubianhao WHERE 1 = 1%1 GROUP BY k.客户名称")
                  .arg(range);
        break;
    case Id::ProfitByProduct:
        sql = QStringLiteral("SELECT s.mingcheng, SUM(x.xiaoshoudanjia * x.xiaoshoushuliang), "
                             "SUM((x.xiaoshoudanjia - IFNULL(x.AvgPrice, 0)) * x.xiaoshoushuliang) FROM xf x JOIN spinfo s "
                             "ON s.bianhao = x.chanpinbianhao WHERE 1 = 1%1 GROUP BY s.mingcheng")
                  .arg(range);
        break;
    case Id::ProfitByDay:
        sql = QStringLiteral("SELECT x.riqi, SUM(x.xiaoshoudanjia * x.xiaoshoushuliang), "
                             "SUM((x.xiaoshoudanjia - IFNULL(x.AvgPrice, 0)) * x.xiaoshoushuliang) FROM xf x "
                             "WHERE 1 = 1%1 GROUP BY x.riqi")
                  .arg(range);
        break;
    default:
        // Covers ProfitByMonth and any other id, grouping by month within LastDay's year. '%m' is
        // not a numbered marker, so arg fills only %1 with the year and leaves '%m' for strftime.
        sql = QStringLiteral("SELECT strftime('%m', x.riqi), SUM(x.xiaoshoudanjia * x.xiaoshoushuliang), "
                             "SUM((x.xiaoshoudanjia - IFNULL(x.AvgPrice, 0)) * x.xiaoshoushuliang) FROM xf x "
                             "WHERE x.riqi BETWEEN '%1-01-01' AND '%1-12-31' GROUP BY 1")
                  .arg(LastDay.year());
        break;
    }
    // No Profit case sets rank; the top variant is registered only for reports whose definition
    // has topN.
    if (top)
        sql += QStringLiteral(" ORDER BY %1 DESC LIMIT 10").arg(rank);
    return sql;
}

// Builds options as the window would pass them: a top of 10 or 0, the year for the monthly profit
// report, and the whole period for any other report not marked allData.
reports::Options optionsFor(Id id, bool top)
{
    reports::Options o;
    o.top = top ? 10 : 0;
    if (id == Id::ProfitByMonth)
        o.year = LastDay.year();
    else if (!reports::definition(id).allData)
        o.range = WholePeriod;
    return o;
}

// Registration and the ratios both call this, so each benchmark name is spelled the same in both
// places.
std::string name(const char* side, Id id, bool top)
{
    return std::string(side) + "/" + reports::definition(id).name.toStdString() + (top ? "/top10" : "/all");
}

// What the window does when it shows the report: the statement with its
// footers over every row, then the first screen of rows.
void Ours(benchmark::State& state, Id id, bool top)
{
    Database db(ConnectionSettings::sqlite(shopFile(ReportShop)));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    const reports::Definition& def = reports::definition(id);
    qint64 rows = 0;
    for (auto _ : state) {
        // A new model each iteration, so every load starts empty, as when the window first shows
        // the report.
        kit::ListModel m(db, def.columns);
        reports::prepareModel(m, def);
        if (const Outcome o = reports::load(m, db, def, optionsFor(id, top)); !o) {
            state.SkipWithError(o.message().toStdString().c_str());
            return;
        }
        // Reads column 0 of each row the model holds after loading.
        for (int r = 0; r < m.rowCount(); ++r)
            benchmark::DoNotOptimize(m.data(m.index(r, 0)));
        m.waitForFooters(); // the report's totals are part of it
        // Taken after the footers, so it counts every row the report has, not only those loaded.
        rows = m.totalRows();
    }
    state.counters["rows"] = double(rows);
}

// The walk-in customer's sales lines, as the drill-down shows them: footers
// over every line and the first screen.
void WalkInDrillDown(benchmark::State& state)
{
    Database db(ConnectionSettings::sqlite(shopFile(ReportShop)));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    const reports::Definition& def = reports::definition(Id::CustomerSalesLines);
    reports::Options o;
    // Only the key is set; the other options keep their default values.
    o.key = QStringLiteral("KH000001");
    qint64 rows = 0, shown = 0;
    for (auto _ : state) {
        kit::ListModel m(db, def.columns);
        reports::prepareModel(m, def);
        if (const Outcome loaded = reports::load(m, db, def, o); !loaded) {
            state.SkipWithError(loaded.message().toStdString().c_str());
            return;
        }
        // The rows loaded for the first screen, reported as "read" beside the total.
        shown = m.rowCount();
        // The footers follow in the background: awaited untimed, so that
        // they do not run on into the next iteration.
        state.PauseTiming();
        m.waitForFooters();
        rows = m.totalRows();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    state.counters["read"] = double(shown);
}

void Shell(benchmark::State& state, QString sql)
{
    const QString file = shopFile(ReportShop);
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral("sqlite3"));
        // The file and statement go in as separate arguments, and output is sent to the null
        // device, so nothing is read back while timing.
        p.setArguments({file, sql});
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        // Waits with no timeout; a crash or nonzero exit code skips the benchmark with sqlite3's
        // stderr.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError(("sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString().c_str());
            return;
        }
    }
    QProcess p;
    // Untimed: wraps the statement in count(*) so sqlite3 prints only the row count, for
    // comparison with the model's total.
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)});
    p.waitForFinished(-1);
    state.counters["rows"] = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

// Ten reports, each measured over all rows and, when its definition has topN, again as a top ten.
const Id Measured[] = {Id::CustomerSales,   Id::ProductSales,     Id::StaffSales,      Id::CustomerReturns,
                       Id::RealProductSales, Id::BusinessSummary,  Id::ProfitByCustomer, Id::ProfitByProduct,
                       Id::ProfitByDay,      Id::ProfitByMonth};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shopFile(ReportShop); // generated before the clock runs

    for (Id id : Measured)
        for (bool top : {false, true}) {
            // The same test guards the ratio loop below, so every ratio names two registered
            // benchmarks.
            if (top && !reports::definition(id).topN)
                continue;
            benchmark::RegisterBenchmark(name("Ours", id, top).c_str(), Ours, id, top)->Unit(benchmark::kMillisecond)->UseRealTime();
            benchmark::RegisterBenchmark(name("ShellBare", id, top).c_str(), Shell, bare(id, top))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    benchmark::RegisterBenchmark("DrillDown/walk-in", WalkInDrillDown)->Unit(benchmark::kMillisecond)->UseRealTime();
    // Two shell baselines for the drill-down: one only counts and sums the customer's positive
    // lines, the other prints every such line joined to its product.
    benchmark::RegisterBenchmark("ShellBare/walk-in count and sums", Shell,
                                 QStringLiteral("SELECT count(*), SUM(xiaoshoushuliang), SUM(xiaoshoudanjia * xiaoshoushuliang) "
                                                "FROM xf WHERE kehubianhao = 'KH000001' AND xiaoshoushuliang > 0"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("ShellBare/walk-in every line", Shell,
                                 QStringLiteral("SELECT x.riqi, s.mingcheng, x.xiaoshoushuliang, x.xiaoshoudanjia FROM xf x "
                                                "JOIN spinfo s ON s.bianhao = x.chanpinbianhao "
                                                "WHERE x.kehubianhao = 'KH000001' AND x.xiaoshoushuliang > 0"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time), ours / the sqlite3 shell's bare aggregate:\n");
    for (Id id : Measured)
        for (bool top : {false, true}) {
            if (top && !reports::definition(id).topN)
                continue;
            reporter.ratio(reports::definition(id).name.toStdString() + (top ? " top 10" : " all"), name("Ours", id, top),
                           name("ShellBare", id, top));
        }
    reporter.ratio("walk-in drill-down / shell count and sums", "DrillDown/walk-in", "ShellBare/walk-in count and sums");
    reporter.ratio("walk-in drill-down / shell printing every line", "DrillDown/walk-in", "ShellBare/walk-in every line");
    benchmark::Shutdown();
    return 0;
}
