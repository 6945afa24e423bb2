// Customer accounts on a busy shop (1,000,000 sales lines, 100,000 ledger
// rows): opening the fund status window and one customer's statement, each
// beside the sqlite3 shell running the bare query on the same file. The
// ratios are printed at the end.

#include "bench_shops.h"
#include "shop_generator_accounts.h"

#include "accounts/customer_funds.h"
#include "accounts/customer_money_windows.h"
#include "accounts/money_dialogs.h"
#include "accounts/statement_window.h"
#include "workbench/app_context.h"
#include "shop/branding.h"
#include "data/data_module.h"
#include "data/database.h"
#include "kit/grid.h"
#include "kit/list_window.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <cstdio>

namespace {

using namespace benchshops;

// LedgerRows is part of the cached folder's name (see ledgerShopDir). Changing it builds a new
// folder instead of reusing one that holds another number of rows.
constexpr qint64 LedgerRows = 100000;
const ShopSize Shop = salesShop(1000000);

// The sales shop with its customer ledger added, cached beside it.
QString ledgerShopDir()
{
    // The base folder holds the generated sales shop. The ledger copy goes beside it, e.g. base +
    // "-ledger100000" for the current LedgerRows.
    const QString base = shopDir(Shop);
    const QString dir = base + QStringLiteral("-ledger%1").arg(LedgerRows);
    // The final folder name appears only after the rename below, so an existing sqlite file here
    // means an earlier run finished adding the ledger. It is then reused unchanged.
    if (QFileInfo::exists(ConnectionSettings::sqliteFileIn(dir)))
        return dir;
    // The ledger is built in a scratch folder named with this process id. Two runs at once then
    // never write the same files, and a run that dies part-way never leaves a half-built folder
    // under the final name.
    const QString scratch = dir + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
    // Clears anything left behind by an earlier process that had the same id.
    QDir(scratch).removeRecursively();
    const QString target = ConnectionSettings::sqliteFileIn(scratch);
    // A failure to create the folder or to copy the base sqlite file stops the program through
    // fail.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(ConnectionSettings::sqliteFileIn(base), target))
        fail(QStringLiteral("无法复制 %1").arg(base));
    {
        // This block closes the database before the scratch folder is renamed.
        Database db(ConnectionSettings::sqlite(target));
        if (const Outcome opened = db.open(); !opened)
            fail(opened.message());
        // Adds LedgerRows ledger rows with the shared Seed and prints the returned counts to
        // stderr.
        const shopgen::LedgerSummary s = shopgen::addCustomerLedger(db, LedgerRows, Seed);
        std::fprintf(stderr, "客户资金：%lld 行，退现金 %lld 笔，帐户 %d 个\n", s.ledgerRows, s.refunds, s.accounts);
    }
    // The rename is the step that marks the folder as complete for later runs.
    if (!QDir().rename(scratch, dir))
        fail(QStringLiteral("无法把 %1 改名为 %2").arg(scratch, dir));
    return dir;
}

// The first call may spend a long time building the ledger folder; later calls find it on disk.
QString shopFileWithLedger()
{
    return ConnectionSettings::sqliteFileIn(ledgerShopDir());
}

// Members are built in declaration order: db first, then dm over it, then brand, then ctx, which
// refers to dm and brand. Reordering the fields would hand ctx objects not yet built.
struct Session {
    Database db;
    DataModule dm;
    branding::Resources brand;
    AppContext ctx;
    explicit Session(const QString& file)
        : db(ConnectionSettings::sqlite(file))
        , dm(db)
        , ctx{dm, QFileInfo(file).absolutePath(), brand, {}, {}}
    {
        // The database is opened only after dm and ctx exist, and a failed open stops the program
        // through fail.
        if (const Outcome opened = db.open(); !opened)
            fail(opened.message());
        // Both the user category and the user name are set to the administrator name before any
        // window is built from ctx.
        dm.login().UserCategory = LoginContext::AdministratorName;
        dm.login().UserName = LoginContext::AdministratorName;
    }
};

// The customer with the most sales lines: the longest statement.
QString busiestCustomer(Database& db)
{
    // The walk-in customer's number is looked up by its name so it can be left out of the count
    // below.
    const QString walkIn = db.scalar(QStringLiteral("SELECT 编号 FROM khinfo WHERE 客户名称 = '普通客户'")).toString();
    // Counts xf lines per customer, leaves out the walk-in, and takes the highest count. Ties go
    // to the smallest kehubianhao, so the same file always gives the same customer.
    return db.scalar(QStringLiteral("SELECT kehubianhao FROM xf WHERE kehubianhao <> :w GROUP BY kehubianhao "
                                    "ORDER BY COUNT(*) DESC, kehubianhao LIMIT 1"),
                     {{"w", walkIn}})
        .toString();
}

// Set once in main before any benchmark runs. OpenStatement, StatementQuery and Shell all read it.
QString customer;

// Each iteration builds, shows and destroys the window. processEvents runs the events posted by
// show inside the timed region. rows keeps the last iteration's total for the counter.
void OpenFundStatus(benchmark::State& state)
{
    Session s(shopFileWithLedger());
    qint64 rows = 0;
    for (auto _ : state) {
        accounts::FundStatusWindow w(s.ctx);
        w.show();
        QCoreApplication::processEvents();
        rows = w.model().totalRows();
    }
    state.counters["rows"] = double(rows);
}

// Same pattern as OpenFundStatus, but for the statement of the busiest customer chosen in main.
void OpenStatement(benchmark::State& state)
{
    Session s(shopFileWithLedger());
    qint64 rows = 0;
    for (auto _ : state) {
        accounts::StatementWindow w(s.ctx, customer);
        w.show();
        QCoreApplication::processEvents();
        rows = w.model().totalRows();
    }
    state.counters["rows"] = double(rows);
}

// The list window frame alone: the same columns over a statement that
// returns nothing, shown. What any list window costs before its data.
void EmptyListWindow(benchmark::State& state)
{
    // A session built over the same ledger file, so the frame is timed against the same database
    // as the real windows.
    Session s(shopFileWithLedger());
    const QList<kit::ColumnSpec> columns{{QStringLiteral("a"), QStringLiteral("客户名称")},
                                         {QStringLiteral("b"), QStringLiteral("结余金额"), kit::ColumnSpec::Kind::Money}};
    for (auto _ : state) {
        kit::ListWindow w(s.db, columns);
        w.setTitle(QStringLiteral("客户资金状况"));
        // WHERE 1 = 0 returns no rows but still gives the columns a and b that the two specs name.
        w.model().setQuery(QStringLiteral("SELECT '' AS a, 0 AS b WHERE 1 = 0"));
        w.show();
        QCoreApplication::processEvents();
    }
}

// The statement itself, every row read, without the window.
void StatementQuery(benchmark::State& state)
{
    Session s(shopFileWithLedger());
    qint64 rows = 0;
    for (auto _ : state) {
        // Builds the same SQL and parameters the statement window uses, so the only difference
        // from Statement/window is the window itself.
        const accounts::ListQuery q = accounts::statement(customer);
        QSqlQuery r = s.db.query(q.sql, q.params);
        // Reset for each pass, so the counter reports the rows of one pass rather than a running
        // total.
        rows = 0;
        while (r.next()) {
            // Reading one value per row makes every row be fetched; DoNotOptimize keeps the read
            // from being dropped.
            benchmark::DoNotOptimize(r.value(1));
            ++rows;
        }
    }
    state.counters["rows"] = double(rows);
}

// The sqlite3 shell as a whole process: start, open, run, print, exit.
void Shell(benchmark::State& state, const QString& sqlTemplate)
{
    const QString file = shopFileWithLedger();
    // %K in the template becomes the busiest customer. BareFundStatus has no %K and passes through
    // unchanged.
    const QString sql = QString(sqlTemplate).replace(QStringLiteral("%K"), customer);
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral("sqlite3"));
        // sqlite3 receives the file and the statement as arguments. Its output goes to the null
        // device, so printing costs the process but nothing reads it.
        p.setArguments({file, sql});
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        // A failed start, crash or non-zero exit ends the benchmark with an error instead of
        // timing a broken run.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    // After timing, one untimed run wraps the statement in count(*). The number sqlite3 prints
    // becomes the rows counter, to compare with the window's row count.
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)});
    p.waitForFinished(-1);
    state.counters["rows"] = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

// The plainest statements that give the same rows.
const QString BareFundStatus = QStringLiteral(
    "SELECT k.编号, k.客户名称, k.客户名称拼音间码, CASE WHEN z.jieyujine >= 0 THEN z.jieyujine ELSE 0 END, "
    "CASE WHEN z.jieyujine >= 0 THEN z.quankuanjine ELSE z.quankuanjine - z.jieyujine END "
    "FROM khinfo k, zhuangwu z WHERE k.编号 = z.unitbianhao AND z.leibie = '客户'");
// %K appears three times and Shell pastes the customer number straight into the text. Nothing is
// bound as a parameter here.
const QString BareStatement = QStringLiteral(
    "SELECT riqi, 0, shijijine FROM khjiaofei_m WHERE kehubianhao = '%K' AND shijijine > 0 "
    "AND zhaiyao NOT LIKE '%;;%' "
    "UNION ALL SELECT riqi, xiaoshoudanjia * xiaoshoushuliang, 0 FROM xf "
    "WHERE kehubianhao = '%K' AND xiaoshoudanjia * xiaoshoushuliang > 0 "
    "UNION ALL SELECT MIN(riqi), MAX(weixiufei) * 10000, 0 FROM xf WHERE kehubianhao = '%K' AND weixiufei > 0 "
    "GROUP BY luishuihao ORDER BY 1");

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform unless the caller chose one, so windows can be shown without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Initialize strips the benchmark library's own flags. Anything left over is reported and ends
    // the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    {
        // Builds the ledger folder before any benchmark is timed and picks the customer. The
        // session closes at the end of this block.
        Session s(shopFileWithLedger());
        customer = busiestCustomer(s.db);
    }

    // Every benchmark is reported in milliseconds of wall-clock time. Extra arguments follow the
    // state, which is how Shell receives its SQL template.
    auto reg = [](const char* name, auto fn, auto... args) {
        benchmark::RegisterBenchmark(name, fn, args...)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    reg("FundStatus/window", OpenFundStatus);
    reg("FundStatus/shell", Shell, BareFundStatus);
    reg("ListWindow/empty", EmptyListWindow);
    reg("Statement/window", OpenStatement);
    reg("Statement/query", StatementQuery);
    reg("Statement/shell", Shell, BareStatement);

    // The reporter keeps each benchmark's results so the ratio lines below can divide one named
    // benchmark by another.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("fund status window / shell, bare query", "FundStatus/window", "FundStatus/shell");
    reporter.ratio("statement window / shell, bare query", "Statement/window", "Statement/shell");
    reporter.ratio("statement query alone / shell, bare query", "Statement/query", "Statement/shell");
    // Dividing by the empty list window separates the cost of the data from the cost of the window
    // frame.
    reporter.ratio("fund status window / empty list window", "FundStatus/window", "ListWindow/empty");
    reporter.ratio("statement window / empty list window", "Statement/window", "ListWindow/empty");
    benchmark::Shutdown();
    return 0;
}
