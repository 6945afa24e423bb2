// Counter-sale costs on 100,000 products: a scan to the line on screen
// beside the bare indexed look-up, and a checkout of 20 lines beside 20
// bare inserts in one transaction. The ratios are printed at the end.

#include "data/database.h"
#include "data/schema.h"
#include "pos/pos_checkout.h"
#include "pos/pos_sale.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

constexpr int Products = 100000;
std::unique_ptr<QTemporaryDir> dir;
std::unique_ptr<Database> db;

QString barcodeOf(int i)
{
    // Builds a 13-character barcode from "69" and i zero-padded to 11 digits. For example, i = 42
    // gives "6900000000042". Both buildShop and the benchmarks call this, so every look-up index
    // below Products names a row that was inserted.
    return QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
}

void buildShop()
{
    // The temporary directory and its pos.db file live as long as dir. main resets db before
    // returning, so the Database is released while that directory still exists.
    dir = std::make_unique<QTemporaryDir>();
    db = std::make_unique<Database>(ConnectionSettings::sqlite(dir->filePath(QStringLiteral("pos.db"))));
    // Every benchmark reads the spinfo table, so a failure to open or create the schema ends the
    // program with status 1 before anything is registered.
    if (!db->open() || !schema::ensure(*db)) {
        std::fprintf(stderr, "cannot create the benchmark database\n");
        std::exit(1);
    }
    // The 100,000 inserts are grouped under one Transaction and committed together at tx.commit().
    Transaction tx(*db);
    // Price is 10000 + (i % 997) * 100, so i = 1000 gives 10300. The discount is 0.1 only on every
    // fifth product (i % 5 == 0) and 0.0 on the rest.
    for (int i = 0; i < Products; ++i)
        db->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, cankaoshoujia, kucun, Discount) "
                                "VALUES (:no, :name, :code, :price, 1000000, :d)"),
                 {{"no", QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0'))},
                  {"name", QStringLiteral("货品%1").arg(i)},
                  {"code", barcodeOf(i)},
                  {"price", qlonglong(10000 + (i % 997) * 100)},
                  {"d", (i % 5) ? 0.0 : 0.1}});
    tx.commit();
}

void ScanToLine(benchmark::State& state)
{
    int i = 0;
    // Each pass advances i by 7919 and takes it modulo Products, so successive scans land far
    // apart: 7919, 15838, 23757, and so on.
    for (auto _ : state) {
        // A fresh draft each pass keeps the timed work to one look-up plus one add, instead of a
        // line list that keeps growing.
        pos::PosDraft draft;
        const std::optional<pos::PosLine> p = pos::productByBarcode(*db, barcodeOf((i += 7919) % Products));
        benchmark::DoNotOptimize(draft.add(*p));
    }
}

void BareLookup(benchmark::State& state)
{
    // The statement is prepared once outside the loop, so each pass times only the bind, the exec
    // and reading the first row.
    QSqlQuery q(db->handle());
    q.prepare(QStringLiteral("SELECT bianhao FROM spinfo WHERE tiaoxingma = ?"));
    int i = 0;
    for (auto _ : state) {
        q.bindValue(0, barcodeOf((i += 7919) % Products));
        q.exec();
        benchmark::DoNotOptimize(q.next());
    }
}

pos::CheckoutRequest twentyLines(const pos::PosGroup& group)
{
    pos::PosDraft draft;
    // k * 4999 for k = 0..19 gives 20 distinct indexes from 0 to 94981, all inside the catalogue.
    for (int k = 0; k < 20; ++k)
        draft.add(*pos::productByBarcode(*db, barcodeOf(k * 4999)));
    pos::CheckoutRequest r;
    r.lines = draft.lines();
    // The text received is set to the draft's own total, so the payment exactly covers the sale.
    r.receivedText = draft.total().toPlainString();
    r.staffNo = QStringLiteral("ZY000001");
    r.customerNo = QStringLiteral("KH000001");
    r.group = group;
    r.at = QDateTime(QDate(2025, 6, 30), QTime(12, 0));
    return r;
}

void Checkout20(benchmark::State& state)
{
    // The till is opened and the 20 lines are looked up before timing starts, so only
    // pos::checkout is measured.
    pos::CheckoutRequest r = twentyLines(pos::openTill(*db, QDate(2025, 6, 30)));
    for (auto _ : state) {
        const Result<pos::CheckoutResult> s = pos::checkout(*db, r);
        // On a failed checkout the benchmark is marked with the result's message and the loop
        // stops, rather than timing failures.
        if (!s) {
            state.SkipWithError(s.message().toStdString().c_str());
            break;
        }
        // Each checkout returns a group, and the next pass sends that returned group instead of
        // the one from openTill.
        r.group = s->group;
    }
}

void BareInserts20(benchmark::State& state)
{
    QSqlQuery q(db->handle());
    q.prepare(QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao, xiaoshoushuliang, xiaoshoudanjia, xiaojijine, "
                             "riqi) VALUES (?, ?, 1, 10000, 10000, '2025-06-30')"));
    int n = 0;
    for (auto _ : state) {
        // One explicit transaction per pass holds the 20 inserts, matching the single transaction
        // the checkout comparison names.
        db->handle().transaction();
        ++n;
        for (int k = 0; k < 20; ++k) {
            // All 20 rows of a pass share luishuihao "BARE<n>", and n grows each pass, so each
            // batch carries its own value.
            q.bindValue(0, QStringLiteral("BARE%1").arg(n));
            // These are the same product numbers twentyLines scans. For example, k = 3 gives
            // "CP014997".
            q.bindValue(1, QStringLiteral("CP%1").arg(k * 4999, 6, 10, QLatin1Char('0')));
            q.exec();
        }
        db->handle().commit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    buildShop();
    // Every benchmark is timed by wall clock, which is what the ratios at the end compare.
    benchmark::RegisterBenchmark("PosScanToLine", ScanToLine)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareBarcodeLookup", BareLookup)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("PosCheckout/lines:20", Checkout20)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareInserts/lines:20", BareInserts20)->Unit(benchmark::kMillisecond)->UseRealTime();
    RatioReporter reporter;
    // The reporter keeps each run's results, so the ratio calls after this line can only work once
    // all benchmarks have finished.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("scan to line / bare indexed look-up", "PosScanToLine", "BareBarcodeLookup");
    reporter.ratio("checkout 20 lines / 20 bare inserts in one transaction", "PosCheckout/lines:20",
                   "BareInserts/lines:20");
    benchmark::Shutdown();
    db.reset();
    return 0;
}
