// Data-module costs that grow with the shop: numbering on a long sales
// table, the barcode look-up of a large catalogue, and the start-up checks
// on a big database. Each one is measured beside a baseline and the ratios
// are printed at the end.

#include "bench_shops.h"
#include "shop_generator.h"

#include "shop/first_start.h"
#include "data/data_module.h"
#include "data/database.h"
#include "data/product_costs.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchshops;


// --- a. Drawing a sales document number ------------------------------------

void NewDateBillNo(benchmark::State& state, qint64 lines)
{
    // Opens the generated shop of the given size. Each size has its own file, so the three
    // registrations compare table sizes.
    Database db(ConnectionSettings::sqlite(shopFile(salesShop(lines))));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    DataModule dm(db);
    // The clock is fixed to LastDay, so every draw is made for the same date whatever the real
    // date is.
    dm.setClock([] { return LastDay; });
    QString drawn;
    for (auto _ : state) {
        // Rolled back, so every iteration draws against the same table.
        Transaction tx(db);
        // Draws the next luishuihao for xf with prefix SF. The benchmark measures how this draw
        // grows with the number of xf lines.
        drawn = dm.NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"));
        benchmark::DoNotOptimize(drawn.constData());
    }
    // The label shows the last number drawn, so the output can be checked by eye.
    state.SetLabel(drawn.toStdString());
}

// --- b. Barcode look-up ----------------------------------------------------

// A spread of existing codes in a fixed shuffled order, the same for both sides.
std::vector<std::string> sampleBarcodes(const QString& file)
{
    Database db(ConnectionSettings::sqlite(file));
    if (!db.open())
        fail(QStringLiteral("无法打开 %1").arg(file));
    std::vector<std::string> codes;
    // rowid % 97 = 0 keeps one row in 97. If rowids run 1 to 100,000, that is 1,030 codes spread
    // over the whole table.
    QSqlQuery q = db.query(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE rowid % 97 = 0"));
    while (q.next())
        codes.push_back(q.value(0).toString().toStdString());
    shopgen::Rng rng(Seed);
    // Fisher–Yates shuffle: going down from the end, element i-1 swaps with a random index below
    // i. Every order is equally likely for a given generator.
    for (size_t i = codes.size(); i > 1; --i)
        std::swap(codes[i - 1], codes[rng.below(i)]);
    // Checked after the shuffle; with no codes the loop above does nothing.
    if (codes.empty())
        fail(QStringLiteral("%1 中没有条形码").arg(file));
    return codes;
}

// The codes are converted to QString before the loop, so the conversion is not timed.
void ProductByBarcode(benchmark::State& state)
{
    const QString file = shopFile(CatalogueShop);
    const std::vector<std::string> raw = sampleBarcodes(file);
    std::vector<QString> codes;
    for (const std::string& c : raw)
        codes.push_back(QString::fromStdString(c));
    Database db(ConnectionSettings::sqlite(file));
    if (!db.open()) {
        state.SkipWithError("open failed");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        // i++ % size cycles through the sample again and again, e.g. iteration 1,030 reuses the
        // first code.
        const QString found = products::productByBarcode(db, codes[i++ % codes.size()]);
        // An empty result counts as a miss and ends the benchmark, since every sampled code came
        // from the table.
        if (found.isEmpty()) {
            state.SkipWithError("barcode not found");
            break;
        }
        benchmark::DoNotOptimize(found.constData());
    }
}

void BareSqliteByBarcode(benchmark::State& state)
{
    const QString file = shopFile(CatalogueShop);
    const std::vector<std::string> codes = sampleBarcodes(file);
    sqlite3* handle = nullptr;
    // Opens read-write without SQLITE_OPEN_CREATE, so a missing file fails instead of creating an
    // empty database.
    if (sqlite3_open_v2(file.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even on failure, and sqlite3_close releases it.
        // Closing a null handle does nothing.
        sqlite3_close(handle);
        state.SkipWithError("open failed");
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    // Prepared once outside the loop, so each iteration pays only bind, step and reset.
    if (sqlite3_prepare_v2(handle, "SELECT bianhao FROM spinfo WHERE tiaoxingma = ? LIMIT 1", -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        state.SkipWithError("prepare failed");
        return;
    }
    size_t i = 0;
    std::string found;
    for (auto _ : state) {
        const std::string& code = codes[i++ % codes.size()];
        // SQLITE_STATIC means SQLite does not copy the text. The string in codes outlives every
        // use of the statement.
        sqlite3_bind_text(stmt, 1, code.data(), int(code.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError("barcode not found");
            break;
        }
        // The text is copied out before reset, because the column pointer is no longer valid after
        // sqlite3_reset.
        found.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), sqlite3_column_bytes(stmt, 0));
        // Reset clears the step so the next iteration can bind a new code and step again.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(found.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(handle);
}

// --- c. Opening a database at start-up -------------------------------------

void OpenWithStartChecks(benchmark::State& state, qint64 lines)
{
    // Each iteration opens a new connection and runs prepareDatabase and ensureRecords, as a
    // start-up does.
    const ConnectionSettings settings = ConnectionSettings::sqlite(shopFile(salesShop(lines)));
    for (auto _ : state) {
        Database db(settings);
        if (!db.open()) {
            state.SkipWithError("open failed");
            break;
        }
        DataModule dm(db);
        if (!firststart::prepareDatabase(dm)) {
            state.SkipWithError("prepareDatabase failed");
            break;
        }
        const firststart::Report report = firststart::ensureRecords(dm);
        // The shop should already hold every record. If ensureRecords added any, the timing would
        // include writes and later iterations would differ, so the benchmark stops.
        if (!report.added.isEmpty()) {
            state.SkipWithError("start-up checks changed the database");
            break;
        }
    }
}

// The floor: a plain connection and one statement. "SELECT 1" alone never
// reads the file; the catalog query reads its first page and the schema, as
// any real first statement does.
void BareOpen(benchmark::State& state, qint64 lines, const QString& sql)
{
    // The fixed connection name lets each iteration add the connection and then remove it again.
    const QString file = shopFile(salesShop(lines));
    const QString name = QStringLiteral("bench-bare");
    for (auto _ : state) {
        {
            // The inner block destroys db and q before removeDatabase runs. Qt warns when a
            // connection is removed while handles to it are still alive.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            if (!db.open()) {
                state.SkipWithError("open failed");
                break;
            }
            QSqlQuery q(db);
            // Requires at least one row; both statements used here return exactly one.
            if (!q.exec(sql) || !q.next()) {
                state.SkipWithError("statement failed");
                break;
            }
            benchmark::DoNotOptimize(q.value(0));
        }
        QSqlDatabase::removeDatabase(name);
    }
}

// --- Ratios ----------------------------------------------------------------


std::string sized(const char* base, qint64 lines) { return std::string(base) + "/xf_lines:" + std::to_string(lines); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the SQL drivers are plugins
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // With sized, NewDateBillNo at 1000 lines becomes "NewDateBillNo/xf_lines:1000". The ratio
    // lines below rebuild the same names, so both sides must go through sized.
    const std::vector<qint64> sizes = {1000, 100000, 1000000};
    for (qint64 lines : sizes)
        benchmark::RegisterBenchmark(sized("NewDateBillNo", lines).c_str(), NewDateBillNo, lines)
            ->Unit(benchmark::kMicrosecond);
    // These literal names must match the strings given to reporter.ratio below.
    benchmark::RegisterBenchmark("ProductByBarcode/products:100000", ProductByBarcode)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BareSqliteByBarcode/products:100000", BareSqliteByBarcode)->Unit(benchmark::kMicrosecond);
    for (qint64 lines : sizes)
        benchmark::RegisterBenchmark(sized("OpenWithStartChecks", lines).c_str(), OpenWithStartChecks, lines)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    // The extra arguments after the function reach BareOpen after the state, as lines and sql.
    benchmark::RegisterBenchmark(sized("BareOpenSelectOne", 1000000).c_str(), BareOpen, qint64(1000000),
                                 QStringLiteral("SELECT 1"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(sized("BareOpenReadSchema", 1000000).c_str(), BareOpen, qint64(1000000),
                                 QStringLiteral("SELECT count(*) FROM sqlite_master"))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("a. NewDateBillNo, xf 1,000,000 lines / 1,000 lines", sized("NewDateBillNo", 1000000),
                   sized("NewDateBillNo", 1000));
    reporter.ratio("b. ProductByBarcode / bare sqlite3 prepared look-up", "ProductByBarcode/products:100000",
                   "BareSqliteByBarcode/products:100000");
    // Printed as a plain time rather than a ratio.
    reporter.absolute("c. open + start-up checks, xf 1,000,000 lines", sized("OpenWithStartChecks", 1000000));
    reporter.ratio("c. open + start-up checks / bare open + SELECT 1 (1M lines)", sized("OpenWithStartChecks", 1000000),
                   sized("BareOpenSelectOne", 1000000));
    reporter.ratio("c. open + start-up checks / bare open + schema read (1M)", sized("OpenWithStartChecks", 1000000),
                   sized("BareOpenReadSchema", 1000000));
    // The last two ratios show how start-up grows with the sales table, e.g. 1,000,000 lines
    // against 100,000 and against 1,000.
    reporter.ratio("c. open + start-up checks, 1,000,000 / 100,000 lines", sized("OpenWithStartChecks", 1000000),
                   sized("OpenWithStartChecks", 100000));
    reporter.ratio("c. open + start-up checks, 1,000,000 / 1,000 lines", sized("OpenWithStartChecks", 1000000),
                   sized("OpenWithStartChecks", 1000));
    benchmark::Shutdown();
    return 0;
}
