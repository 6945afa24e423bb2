// The sales lists on a shop of 1,000,000 sales lines: the sales list's first
// screen (on opening, today's sales; after "全部", every document) beside a
// bare QSqlQueryModel of the same statement; deleting a document of 8 lines
// beside the bare delete of its lines by number; and the real-sales summary
// (every customer, and the top ten) beside the sqlite3 shell running the
// plainest aggregate of the same rows on the same file. The ratios are
// printed at the end.

#include "bench_shops.h"

#include "app/commands.h"
#include "workbench/app_context.h"
#include "shop/branding.h"
#include "data/data_module.h"
#include "data/database.h"
#include "kit/list_model.h"
#include "sales/sales_deletion.h"
#include "sales/sales_detail_windows.h"
#include "sales/sales_list_windows.h"
#include "sales/sales_lists.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace benchshops;

namespace {

// Expands to 10,000 products, 2,000 customers and 1,000,000 sales lines. shopDir builds its cache
// key from these values, so every run with the same size reuses one generated database.
constexpr ShopSize ListShop = salesShop(1000000);
// This is the number of rows the grid reads for its first screen; readFirstScreen reads fewer when
// the model holds fewer.
constexpr int ScreenRows = 40;

// Members are destroyed in reverse order of declaration. ctx therefore goes first and db last, so
// each object is destroyed before the ones it was built on.
struct Shop {
    std::unique_ptr<Database> db;
    std::unique_ptr<DataModule> dm;
    branding::Resources brand;
    std::unique_ptr<AppContext> ctx;
};

// Opens the SQLite file and exits through fail if it cannot be opened. It then builds the data
// module on it, pins its clock, logs in and wraps it all in an AppContext rooted at the file's
// folder.
void openShop(Shop& s, const QString& file)
{
    s.db = std::make_unique<Database>(ConnectionSettings::sqlite(file));
    if (!s.db->open())
        fail(QStringLiteral("无法打开测试数据库 %1").arg(file));
    s.dm = std::make_unique<DataModule>(*s.db);
    // The clock is pinned to LastDay, the generated data's last day. The window's "today" and the
    // bare side's DateRange{LastDay, LastDay} then select the same documents on any real date.
    s.dm->setClock([] { return LastDay; });
    // Both the user name and the category are set to the administrator name.
    s.dm->login().UserName = LoginContext::AdministratorName;
    s.dm->login().UserCategory = LoginContext::AdministratorName;
    s.ctx = std::make_unique<AppContext>(AppContext{*s.dm, QFileInfo(file).absolutePath(), s.brand, {}, openCommandByName});
}

Shop& readShop()
{
    // This is a function-local static, so the read-only shop is opened once, on the first call
    // from a benchmark body outside its timed loop, and every read benchmark shares it.
    static Shop s = [] {
        Shop s;
        openShop(s, shopFile(ListShop));
        return s;
    }();
    return s;
}

// What the grid shows first: 40 rows of every column.
template <typename Model>
void readFirstScreen(Model& m)
{
    // For example, a model of 12 rows reads 12 rows, and one of 5,000 rows reads 40. DoNotOptimize
    // keeps each data() call from being dropped.
    const int rows = std::min(ScreenRows, m.rowCount());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < m.columnCount(); ++c)
            benchmark::DoNotOptimize(m.data(m.index(r, c)));
}

// --- the sales list -----------------------------------------------------------

// Opening the window loads today's sales; "全部" then every document, with
// the footers (count and sums) over all of them.
void SalesListOpen(benchmark::State& state)
{
    // The window is built inside the loop, so each iteration times its construction, including the
    // load of today's sales.
    Shop& s = readShop();
    qint64 rows = 0;
    for (auto _ : state) {
        sales::SalesListWindow w(*s.ctx, QStringLiteral("销售"));
        readFirstScreen(w.model());
        // Asking for a footer makes the measured work include the count and the sums, not only the
        // visible rows.
        benchmark::DoNotOptimize(w.model().footerText(4));
        // Only the last iteration's total is kept; it is reported as the "rows" counter.
        rows = w.model().totalRows();
    }
    state.counters["rows"] = double(rows);
}

// The window is built once outside the loop, so its opening load is not timed. Each iteration
// times only showWhole and the first screen.
void SalesListWhole(benchmark::State& state)
{
    Shop& s = readShop();
    sales::SalesListWindow w(*s.ctx, QStringLiteral("销售"));
    qint64 rows = 0;
    for (auto _ : state) {
        w.showWhole();
        readFirstScreen(w.model());
        benchmark::DoNotOptimize(w.model().footerText(4));
        rows = w.model().totalRows();
    }
    state.counters["rows"] = double(rows);
}

// The same statement with the same values through a QSqlQueryModel, which
// reads its first rows and nothing else (no footers).
void BareModel(benchmark::State& state, bool whole)
{
    Shop& s = readShop();
    // The whole case passes no date range and false. The opening case passes a one-day range on
    // LastDay and true, the same values the window uses for those two views.
    const sales::ListQuery q = whole ? sales::salesDocuments(std::nullopt, false)
                                     : sales::salesDocuments(sales::DateRange{LastDay, LastDay}, true);
    qint64 rows = 0;
    for (auto _ : state) {
        // Prepare, bind and exec all happen inside the loop, so each iteration pays the full cost
        // of setting up the statement.
        QSqlQuery query(s.db->handle());
        if (!query.prepare(q.sql)) {
            state.SkipWithError(query.lastError().text().toStdString().c_str());
            return;
        }
        for (auto it = q.params.constBegin(); it != q.params.constEnd(); ++it)
            query.bindValue(QLatin1Char(':') + it.key(), it.value());
        if (!query.exec()) {
            state.SkipWithError(query.lastError().text().toStdString().c_str());
            return;
        }
        QSqlQueryModel m;
        // With SQLite, QSqlQueryModel fetches rows lazily in batches, so rowCount is the number
        // fetched so far, not the total. The counter is named "read" for that reason.
        m.setQuery(std::move(query));
        readFirstScreen(m);
        rows = m.rowCount();
    }
    state.counters["read"] = double(rows);
}

// The footers' own work, for the note: count and sums over the statement.
void BareModelAndFooters(benchmark::State& state)
{
    Shop& s = readShop();
    // The statement for the whole list is prepared and executed without binding any of q.params.
    const sales::ListQuery q = sales::salesDocuments(std::nullopt, false);
    for (auto _ : state) {
        QSqlQuery query(s.db->handle());
        query.prepare(q.sql);
        query.exec();
        QSqlQueryModel m;
        m.setQuery(std::move(query));
        readFirstScreen(m);
        QSqlQuery sums(s.db->handle());
        sums.setForwardOnly(true);
        // The list statement is wrapped as the subquery t, so the count and the three sums run
        // over exactly the rows the list shows. This needs the statement to output 总数量, 总金额 and
        // 本单实收金额.
        if (!sums.exec(QStringLiteral("SELECT COUNT(*), SUM(总数量), SUM(总金额), SUM(本单实收金额) FROM (%1) t").arg(q.sql))
            || !sums.next()) {
            state.SkipWithError(sums.lastError().text().toStdString().c_str());
            return;
        }
        // Only the first sum is kept alive. Reading the row through sums.next() has already forced
        // the aggregate to be computed.
        benchmark::DoNotOptimize(sums.value(1));
    }
}

// --- deleting a document -----------------------------------------------------

QString scratchDir;
// This is the writable copy, made on first use and destroyed in main before its folder is removed.
std::unique_ptr<Shop> writable;
QStringList eightLineDocuments;
// nextOurs walks the first half of eightLineDocuments and nextBare the second half. Neither cursor
// is ever reset, so across repetitions each document is deleted at most once.
qsizetype nextOurs = 0;
qsizetype nextBare = 0;

// A copy of the shop that deleting may change, and the documents of 8 lines
// in it (customer sales, not the walk-in customer's), half for each side:
// enough for 200 iterations in 7 repetitions.
Shop& writableShop()
{
    if (!writable) {
        const QString source = shopDir(ListShop);
        // The process id in the folder name keeps concurrent runs apart. Removing the folder first
        // clears anything a crashed run with the same id left behind.
        scratchDir = source + QStringLiteral(".delete-%1").arg(QCoreApplication::applicationPid());
        QDir(scratchDir).removeRecursively();
        const QString target = ConnectionSettings::sqliteFileIn(scratchDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::copy(ConnectionSettings::sqliteFileIn(source), target))
            fail(QStringLiteral("无法复制 %1").arg(source));
        writable = std::make_unique<Shop>();
        openShop(*writable, target);
        // COUNT(*) counts only the rows that pass the WHERE clause, that is, lines with a positive
        // quantity. The first 3,000 qualifying numbers in order are taken.
        QSqlQuery q = writable->db->query(
            QStringLiteral("SELECT luishuihao FROM xf WHERE xiaoshoushuliang > 0 AND kehubianhao <> 'KH000001' "
                           "GROUP BY luishuihao HAVING COUNT(*) = 8 ORDER BY luishuihao LIMIT 3000"));
        while (q.next())
            eightLineDocuments << q.value(0).toString();
        // 3,000 documents give 1,500 per side. 200 iterations times 7 repetitions is 1,400, which
        // fits within each half.
        if (eightLineDocuments.size() < 3000)
            fail(QStringLiteral("8 行的单据不足"));
    }
    return *writable;
}

void DeleteDocument(benchmark::State& state)
{
    Shop& s = writableShop();
    for (auto _ : state) {
        // The first half ends at index 1,500. Past that, the benchmark stops rather than reuse a
        // deleted document.
        if (nextOurs >= eightLineDocuments.size() / 2) {
            state.SkipWithError("out of documents");
            return;
        }
        // The post-increment consumes the document even if deleting it fails.
        const Outcome o = sales::deleteSalesDocument(*s.db, eightLineDocuments[nextOurs++]);
        if (!o) {
            state.SkipWithError(o.message().toStdString().c_str());
            return;
        }
    }
}

// The document's lines deleted by its number, in one transaction.
void BareDelete(benchmark::State& state)
{
    Shop& s = writableShop();
    QSqlQuery del(s.db->handle());
    del.prepare(QStringLiteral("DELETE FROM xf WHERE luishuihao = ?"));
    for (auto _ : state) {
        // The bare side starts at index 1,500, so the two sides never delete the same document.
        const qsizetype i = eightLineDocuments.size() / 2 + nextBare++;
        if (i >= eightLineDocuments.size()) {
            state.SkipWithError("out of documents");
            return;
        }
        Transaction tx(*s.db);
        del.bindValue(0, eightLineDocuments[i]);
        // A count other than 8 ends the run. A document already gone, for instance, affects 0
        // rows.
        if (!del.exec() || del.numRowsAffected() != 8) {
            state.SkipWithError("bare delete failed");
            return;
        }
        // The commit is reached only after exactly 8 rows were deleted.
        tx.commit();
    }
}

// --- real sales --------------------------------------------------------------

// "全部" and "前10名" of the real-sales window, up to its first screen.
void RealSales(benchmark::State& state, bool topTen)
{
    Shop& s = readShop();
    // The window is built once, so only the switch to the chosen view and its first screen are
    // timed.
    sales::RealSalesWindow w(*s.ctx);
    qint64 rows = 0;
    for (auto _ : state) {
        if (topTen)
            w.showTopTen();
        else
            w.showWhole();
        readFirstScreen(w.model());
        benchmark::DoNotOptimize(w.model().footerText(1));
        rows = w.model().totalRows();
    }
    state.counters["rows"] = double(rows);
}

// The plainest statement giving the same rows.
QString bareRealSales(bool topTen)
{
    QString sql = QStringLiteral(
        "SELECT k.编号, k.联系电话, k.手机号码, k.客户名称, SUM(x.xiaoshoushuliang), "
        "SUM(MAX(x.xiaoshoushuliang, 0)), SUM(MIN(x.xiaoshoushuliang, 0)) "
        "FROM xf x JOIN khinfo k ON k.编号 = x.kehubianhao WHERE x.xiaoshoushuliang <> 0 GROUP BY x.kehubianhao");
    if (topTen)
        sql += QStringLiteral(" ORDER BY SUM(x.xiaoshoushuliang) DESC LIMIT 10");
    return sql;
}

// Each iteration starts a new sqlite3 process on the file, so the time includes process start and
// opening the database. stdout is discarded and sqlite3 must be on the PATH.
void Shell(benchmark::State& state, const QString& sql)
{
    const QString file = shopFile(ListShop);
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral("sqlite3"));
        p.setArguments({file, sql});
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        // The run is treated as failed if sqlite3 does not finish, crashes or exits with a nonzero
        // code; its stderr goes into the message.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError(("sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString().c_str());
            return;
        }
    }
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)});
    p.waitForFinished(-1);
    state.counters["rows"] = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication and the windows run without a display, unless the
    // caller has chosen a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Building the shop here keeps a first-time generation out of every benchmark's timing.
    shopFile(ListShop); // generated before the clock runs

    benchmark::RegisterBenchmark("SalesList/opening", SalesListOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareModel/opening", BareModel, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("SalesList/whole", SalesListWhole)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareModel/whole", BareModel, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareModelAndFooters/whole", BareModelAndFooters)->Unit(benchmark::kMillisecond)->UseRealTime();
    // A fixed 200 iterations bounds how many documents each repetition consumes; see writableShop.
    benchmark::RegisterBenchmark("DeleteDocument/lines:8", DeleteDocument)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(200)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BareDelete/lines:8", BareDelete)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();
    benchmark::RegisterBenchmark("RealSales/all", RealSales, false)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ShellBare/real sales all", Shell, bareRealSales(false))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("RealSales/top10", RealSales, true)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("ShellBare/real sales top10", Shell, bareRealSales(true))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    // The reporter keeps each benchmark's results so that ratio can divide one named result by
    // another after the run.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("sales list on opening (today) / bare QSqlQueryModel", "SalesList/opening", "BareModel/opening");
    reporter.ratio("sales list, 全部 / bare QSqlQueryModel", "SalesList/whole", "BareModel/whole");
    reporter.ratio("sales list, 全部 / bare model and footer sums", "SalesList/whole", "BareModelAndFooters/whole");
    reporter.ratio("delete a document of 8 lines / bare delete by number", "DeleteDocument/lines:8", "BareDelete/lines:8");
    reporter.ratio("real sales, every customer / sqlite3 shell aggregate", "RealSales/all", "ShellBare/real sales all");
    reporter.ratio("real sales, top 10 / sqlite3 shell aggregate", "RealSales/top10", "ShellBare/real sales top10");
    benchmark::Shutdown();
    // The writable Shop, and with it its Database, is destroyed before the scratch folder holding
    // its file is removed.
    writable.reset();
    if (!scratchDir.isEmpty())
        QDir(scratchDir).removeRecursively();
    return 0;
}
