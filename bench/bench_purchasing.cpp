// Purchasing costs on a busy shop: saving a purchase document of 100 lines
// beside bare inserts on the same connection, and each purchase summary on
// 1,000,000 purchase lines beside the sqlite3 shell running a plain
// aggregate (and our own statement) on the same file. The ratios are printed
// at the end.

#include "bench_shops.h"
#include "shop_generator.h"

#include "data/data_module.h"
#include "data/database.h"
#include "data/product_costs.h"
#include "purchasing/purchasing.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchshops;
using purchasing::SummaryKind;

// --- a. Saving a purchase document -----------------------------------------

// A copy of the generated shop that the writing benchmarks may change; made
// once per run and removed at the end.
QString scratchDir;

// Returns the database file inside a private copy of the purchase shop, creating the copy on the
// first call only. Later calls reuse it, so every writing benchmark in one run adds to the same
// file and rows pile up across benchmarks and iterations. The directory name carries the process
// id, so two runs at the same time get separate copies.
QString writableShop()
{
    if (scratchDir.isEmpty()) {
        const QString source = shopDir(PurchaseShop);
        scratchDir = source + QStringLiteral(".write-%1").arg(QCoreApplication::applicationPid());
        // Clears anything left under this name before copying, so the copy always starts from the
        // generated file; QFile::copy does not overwrite an existing target, which is another
        // reason the clearing comes first.
        QDir(scratchDir).removeRecursively();
        // The target's parent directory must exist before QFile::copy can write into it, hence the
        // mkpath; either failure ends the run through fail.
        const QString target = ConnectionSettings::sqliteFileIn(scratchDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::copy(ConnectionSettings::sqliteFileIn(source), target))
            fail(QStringLiteral("无法复制 %1").arg(source));
    }
    return ConnectionSettings::sqliteFileIn(scratchDir);
}

// 100 different products spread over the catalogue, at fixed prices.
QList<purchasing::PurchaseLine> hundredLines(Database& db)
{
    // Collects the numbers of every product of the stock kind in sorted order, so the picks below
    // depend only on the catalogue and not on the order in which rows are stored.
    QStringList numbers;
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao FROM spinfo WHERE cptype = :kind ORDER BY bianhao"),
                           {{"kind", purchasing::StockProduct}});
    while (q.next())
        numbers << q.value(0).toString();
    // With at least 100 numbers the step below is at least 1, so the 100 picks are distinct.
    if (numbers.size() < 100)
        fail(QStringLiteral("产品不足 100 个"));
    QList<purchasing::PurchaseLine> lines;
    shopgen::Rng rng(Seed);
    // Taking every step-th number spreads the picks over the whole catalogue: with 2,000 products
    // the step is 20 and the lines use indices 0, 20, …, 1980.
    const qsizetype step = numbers.size() / 100;
    for (int i = 0; i < 100; ++i)
        lines.append({numbers[i * step], int(rng.between(1, 200)), Money::fromUnits(rng.between(10, 5000) * 100), {}});
    return lines;
}

// Times one full save of a 100-line document per iteration. The number returned by the last save
// becomes the label, and items are counted per line so throughput reads as lines per second.
void SavePurchase(benchmark::State& state)
{
    // Uses the scratch copy, since each iteration writes a new document into it.
    Database db(ConnectionSettings::sqlite(writableShop()));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    DataModule dm(db);
    // Pinning the clock to LastDay keeps the module's idea of today equal to the date passed to
    // savePurchase.
    dm.setClock([] { return LastDay; });
    const QList<purchasing::PurchaseLine> lines = hundredLines(db);
    QString saved;
    for (auto _ : state) {
        const Result<QString> r = purchasing::savePurchase(dm, LastDay, lines);
        // A failed save stops the benchmark with the Result's message instead of timing a failure
        // path.
        if (!r) {
            state.SkipWithError(r.message().toStdString().c_str());
            return;
        }
        saved = *r;
    }
    state.SetLabel(saved.toStdString());
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// 100 inserts into inout through one prepared statement, bound per row, in
// one transaction on the same kind of connection.
void BareInserts(benchmark::State& state)
{
    Database db(ConnectionSettings::sqlite(writableShop()));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    const QList<purchasing::PurchaseLine> lines = hundredLines(db);
    QSqlQuery ins(db.handle());
    // The column list and the seven bound positions below must stay in the same order; position 6
    // binds a null.
    if (!ins.prepare(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?)"))) {
        state.SkipWithError(ins.lastError().text().toStdString().c_str());
        return;
    }
    const QVariant day = Dialect::date(LastDay);
    // A day after the shop's last, so the saved documents' numbering is not disturbed.
    const QString number = QStringLiteral("GSJH") + LastDay.addDays(1).toString(QStringLiteral("yyMMdd")) + QStringLiteral("000001");
    // One transaction wraps all 100 inserts and commits once per iteration, so the cost measured
    // is one commit per document. Every iteration writes under the same document number.
    for (auto _ : state) {
        Transaction tx(db);
        for (const purchasing::PurchaseLine& l : lines) {
            ins.bindValue(0, number);
            ins.bindValue(1, l.productNo);
            ins.bindValue(2, day);
            ins.bindValue(3, l.quantity);
            ins.bindValue(4, l.price.toVariant());
            ins.bindValue(5, purchasing::PurchaseKind);
            ins.bindValue(6, QVariant());
            if (!ins.exec()) {
                state.SkipWithError(ins.lastError().text().toStdString().c_str());
                return;
            }
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// What savePurchase does per line, as bare prepared statements on the same
// connection: the product check, the insert, reading and writing the average
// cost, and the stock change; numbering left out. Separates the rule's own
// statements from the layers around them.
void BarePurchaseStatements(benchmark::State& state)
{
    Database db(ConnectionSettings::sqlite(writableShop()));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    const QList<purchasing::PurchaseLine> lines = hundredLines(db);
    // Five statements prepared once and rebound per line, so only their execution is timed, not
    // their parsing.
    QSqlQuery exists(db.handle()), ins(db.handle()), read(db.handle()), cost(db.handle()), stock(db.handle());
    const bool prepared = exists.prepare(QStringLiteral("SELECT 1 FROM spinfo WHERE bianhao = ?"))
                          && ins.prepare(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, "
                                                        "OverDueDate) VALUES (?, ?, ?, ?, ?, ?, ?)"))
                          && read.prepare(QStringLiteral("SELECT AvgPrice, kucun FROM spinfo WHERE bianhao = ?"))
                          && cost.prepare(QStringLiteral("UPDATE spinfo SET AvgPrice = ? WHERE bianhao = ?"))
                          && stock.prepare(QStringLiteral("UPDATE spinfo SET kucun = kucun + ? WHERE bianhao = ?"));
    if (!prepared) {
        state.SkipWithError("prepare failed");
        return;
    }
    const QVariant day = Dialect::date(LastDay);
    // One day further on than the number BareInserts uses, so the two benchmarks write under
    // different document numbers.
    const QString number = QStringLiteral("GSJH") + LastDay.addDays(2).toString(QStringLiteral("yyMMdd")) + QStringLiteral("000001");
    // Binds the values by position in list order, then executes. Any failure throws DbError, so
    // the single catch below handles every statement and leaves the timed loop with the
    // transaction uncommitted.
    auto run = [&](QSqlQuery& q, std::initializer_list<QVariant> values) {
        int i = 0;
        for (const QVariant& v : values)
            q.bindValue(i++, v);
        if (!q.exec())
            throw DbError(q.lastError().text(), q.lastQuery());
    };
    try {
        for (auto _ : state) {
            Transaction tx(db);
            for (const purchasing::PurchaseLine& l : lines) {
                // The existence check must return a row before the line is inserted; finish() then
                // releases its result so the same statement can run again for the next line.
                run(exists, {l.productNo});
                if (!exists.next())
                    throw DbError(QStringLiteral("no product"));
                exists.finish();
                run(ins, {number, l.productNo, day, l.quantity, l.price.toVariant(), purchasing::PurchaseKind, QVariant()});
            }
            // The cost and stock updates run in a second pass after all 100 inserts. Within it,
            // the read comes before the stock UPDATE, so movingAverage gets the current average
            // cost and the stock on hand before this line's quantity is added.
            for (const purchasing::PurchaseLine& l : lines) {
                run(read, {l.productNo});
                read.next();
                const Money c = products::movingAverage(Money::fromVariant(read.value(0)), read.value(1).toDouble(),
                                                        l.quantity, l.price);
                // Releases the read's result before the two UPDATEs change the same row.
                read.finish();
                run(cost, {c.toVariant(), l.productNo});
                run(stock, {l.quantity, l.productNo});
            }
            tx.commit();
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * lines.size());
}

// --- b. Summaries ----------------------------------------------------------

const char* kindName(SummaryKind k)
{
    // Gives the word used both in benchmark names and in ratio labels; the empty string after the
    // switch covers only values outside the three enumerators.
    switch (k) {
    case SummaryKind::Purchases: return "Purchases";
    case SummaryKind::Returns: return "Returns";
    case SummaryKind::Net: return "Net";
    }
    return "";
}

// Builds names such as "Summary/Net/top10" or "ShellBare/Returns/all". Registration and the ratios
// in main both call it, so the two always spell a benchmark the same way.
std::string summaryName(const char* side, SummaryKind k, bool top10)
{
    return std::string(side) + "/" + kindName(k) + (top10 ? "/top10" : "/all");
}

// Makes an SQL string literal by doubling each single quote: it's becomes 'it''s'.
QString quoted(const QString& s) { return QLatin1Char('\'') + QString(s).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// Our statement with its bound values written in, for the shell.
QString substituted(const purchasing::ListQuery& q)
{
    // Matches a colon followed by an identifier, as in :kind; the static pattern is compiled once.
    static const QRegularExpression name(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QString out;
    qsizetype at = 0;
    for (auto it = name.globalMatch(q.sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Copies the text between the previous placeholder and this one unchanged, then appends
        // the value bound under the captured name.
        out += q.sql.mid(at, m.capturedStart() - at);
        const QVariant v = q.params.value(m.captured(1));
        // String values are quoted and any other type is written in its toString form, so a
        // placeholder :kind bound to the string X becomes 'X' in the text.
        out += v.typeId() == QMetaType::QString ? quoted(v.toString()) : v.toString();
        at = m.capturedEnd();
    }
    // The tail after the last placeholder, or the whole statement when there is none, is appended
    // last.
    return out + q.sql.mid(at);
}

// The plainest statement giving the same numbers: one GROUP BY over inout
// joined to spinfo. Its top 10 is a plain LIMIT 10.
QString bareSummary(SummaryKind k, bool top10)
{
    // The two kinds are written in as quoted literals because the shell receives no bound values.
    const QString in = quoted(purchasing::PurchaseKind);
    const QString out = quoted(purchasing::ReturnKind);
    QString sums;
    QString where;
    QString rank;
    switch (k) {
    case SummaryKind::Purchases:
    case SummaryKind::Returns:
        // For a single kind, the ranking expression and the one output column are the same sum.
        sums = rank = QStringLiteral("SUM(i.shuliang)");
        where = QStringLiteral("i.leibei = ") + (k == SummaryKind::Purchases ? in : out);
        break;
    case SummaryKind::Net:
        // For Net each purchase line adds its quantity and each return line subtracts it, and the
        // two extra sums show the sides apart: purchases totalling 30 and returns totalling 5 give
        // 25, 30 and 5. The IN filter keeps only lines of those two kinds.
        rank = QStringLiteral("SUM(CASE WHEN i.leibei = %1 THEN i.shuliang ELSE -i.shuliang END)").arg(in);
        sums = rank + QStringLiteral(", SUM(CASE WHEN i.leibei = %1 THEN i.shuliang ELSE 0 END), "
                                     "SUM(CASE WHEN i.leibei = %2 THEN i.shuliang ELSE 0 END)")
                          .arg(in, out);
        where = QStringLiteral("i.leibei IN (%1, %2)").arg(in, out);
        break;
    }
    // One row per cpbh; the product columns come from the spinfo row whose bianhao equals it.
    QString sql = QStringLiteral("SELECT s.bianhao, s.mingcheng, s.tiaoxingma, s.xinghao, s.guige, s.miaoshu, s.pbianhao, %1 "
                                 "FROM inout i JOIN spinfo s ON s.bianhao = i.cpbh WHERE %2 GROUP BY i.cpbh")
                      .arg(sums, where);
    // Ranking by the same expression as the output sum makes the ten rows those with the largest
    // totals.
    if (top10)
        sql += QStringLiteral(" ORDER BY %1 DESC LIMIT 10").arg(rank);
    return sql;
}

void OurSummary(benchmark::State& state, SummaryKind k, bool top10)
{
    // Reads the generated file, not the scratch copy, so the summaries never see documents the
    // writing benchmarks added.
    Database db(ConnectionSettings::sqlite(shopFile(PurchaseShop)));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    // The statement and its bound values are built once, outside the timed loop; each iteration
    // runs it and reads it from the start.
    const purchasing::ListQuery lq = purchasing::summary(k, std::nullopt, top10);
    qint64 rows = 0;
    for (auto _ : state) {
        QSqlQuery q = db.query(lq.sql, lq.params);
        const int columns = q.record().count();
        rows = 0;
        while (q.next()) {
            // Every column of every row is read, so the time includes fetching and converting the
            // values and not just stepping the cursor.
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
            ++rows;
        }
    }
    // The row count from the last iteration, to set beside the shell's count for the same summary.
    state.counters["rows"] = double(rows);
}

// The sqlite3 shell as a whole process: start, open, run, print, exit.
void Shell(benchmark::State& state, QString sql)
{
    const QString file = shopFile(PurchaseShop);
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess p;
        p.setProgram(QStringLiteral("sqlite3"));
        // The file and the statement go in as separate arguments, so the SQL reaches sqlite3
        // without any command-line quoting.
        p.setArguments({file, sql});
        // sqlite3 still formats every row, but the output goes to the null device and nothing is
        // read back through a pipe.
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start();
        // waitForFinished(-1) waits with no timeout; a crash or a nonzero exit code skips the
        // benchmark with whatever sqlite3 wrote to stderr.
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.PauseTiming();
            state.SkipWithError(("sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString().c_str());
            return;
        }
    }
    // Untimed: the number of rows printed, to show both sides agree.
    QProcess p;
    // Wrapping the statement as a subquery makes sqlite3 print a single number, the row count,
    // which is parsed below.
    p.start(QStringLiteral("sqlite3"), {file, QStringLiteral("SELECT count(*) FROM (%1)").arg(sql)});
    p.waitForFinished(-1);
    lines = QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
    state.counters["rows"] = double(lines);
}

// --- Ratios ----------------------------------------------------------------


} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the SQL drivers are plugins
    benchmark::Initialize(&argc, argv);
    // Returns true when arguments are left that Google Benchmark did not consume, and the program
    // then exits with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // UseRealTime reports wall time, which matters because much of the measured work, sqlite3
    // processes and file writes, lies outside this thread's CPU time.
    benchmark::RegisterBenchmark("SavePurchase/lines:100", SavePurchase)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareInserts/lines:100", BareInserts)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BarePurchaseStatements/lines:100", BarePurchaseStatements)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    // Each kind gets an all and a top-10 variant, and each variant three benchmarks: our statement
    // on the connection, the plain aggregate in the shell, and our statement with its values
    // written in, also in the shell.
    const SummaryKind kinds[] = {SummaryKind::Purchases, SummaryKind::Returns, SummaryKind::Net};
    for (SummaryKind k : kinds)
        for (bool top10 : {false, true}) {
            benchmark::RegisterBenchmark(summaryName("Summary", k, top10).c_str(), OurSummary, k, top10)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            // The SQL text is built here once and passed by value to each shell benchmark.
            benchmark::RegisterBenchmark(summaryName("ShellBare", k, top10).c_str(), Shell, bareSummary(k, top10))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(summaryName("ShellOurSql", k, top10).c_str(), Shell,
                                         substituted(purchasing::summary(k, std::nullopt, top10)))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }

    // The reporter gathers results during the run. Each ratio call afterwards takes a label and
    // two benchmark names, and the labels read as the first benchmark over the second.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("a. savePurchase 100 lines / 100 bare inserts", "SavePurchase/lines:100", "BareInserts/lines:100");
    reporter.ratio("a. savePurchase / the same statements, bare", "SavePurchase/lines:100",
                   "BarePurchaseStatements/lines:100");
    for (SummaryKind k : kinds)
        for (bool top10 : {false, true}) {
            const std::string what = std::string("b. ") + kindName(k) + (top10 ? " top 10" : " all");
            reporter.ratio(what + ": ours / shell, bare SQL", summaryName("Summary", k, top10),
                           summaryName("ShellBare", k, top10));
            reporter.ratio(what + ": ours / shell, our SQL", summaryName("Summary", k, top10),
                           summaryName("ShellOurSql", k, top10));
            reporter.ratio(what + ": shell our SQL / shell bare", summaryName("ShellOurSql", k, top10),
                           summaryName("ShellBare", k, top10));
        }
    benchmark::Shutdown();
    // Only a run that reached a writing benchmark has made the scratch copy; it is removed after
    // Shutdown, when no benchmark can still be using it.
    if (!scratchDir.isEmpty())
        QDir(scratchDir).removeRecursively();
    return 0;
}
