// Sales document costs on a shop of 100,000 products: adding a line by
// product number or barcode beside the bare indexed look-up, and settling a
// document of 50 lines beside 50 bare inserts in one transaction. The
// ratios are printed at the end.

#include "bench_shops.h"
#include "shop_generator.h"

#include "data/data_module.h"
#include "data/database.h"
#include "sales/sales_document.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

using namespace benchshops;

// Set on first use by writableShop; empty means no copy was made, which main checks before
// removing anything.
QString scratchDir;

// A copy of the catalogue shop that settling may change.
QString writableShop()
{
    // Copies the catalogue shop once per process into a directory named with the process id,
    // clearing any leftover first, since QFile::copy will not overwrite.
    if (scratchDir.isEmpty()) {
        const QString source = shopDir(CatalogueShop);
        scratchDir = source + QStringLiteral(".sales-%1").arg(QCoreApplication::applicationPid());
        QDir(scratchDir).removeRecursively();
        const QString target = ConnectionSettings::sqliteFileIn(scratchDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::copy(ConnectionSettings::sqliteFileIn(source), target))
            fail(QStringLiteral("无法复制 %1").arg(source));
    }
    return ConnectionSettings::sqliteFileIn(scratchDir);
}

// Number and barcode of one product, read together so either look-up path can use the same pick.
struct Product {
    QString number;
    QString barcode;
};

// 1,000 products spread over the catalogue.
QList<Product> spread(Database& db, int count)
{
    // Reads every product in sorted order, so the picks depend only on the catalogue.
    QList<Product> all;
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, tiaoxingma FROM spinfo ORDER BY bianhao"));
    while (q.next())
        all.append({q.value(0).toString(), q.value(1).toString()});
    if (all.size() < count)
        fail(QStringLiteral("产品不足"));
    QList<Product> out;
    // With 100,000 products and a count of 1,000 the step is 100 (indices 0, 100, …, 99,900); with
    // a count of 50 it is 2,000.
    const qsizetype step = all.size() / count;
    for (int i = 0; i < count; ++i)
        out << all[i * step];
    return out;
}

bool openShop(Database& db, benchmark::State& state)
{
    if (!db.open()) {
        state.SkipWithError("open failed");
        return false;
    }
    return true;
}

// What the document does when a product is chosen: the line dialog's
// product facts and other prices, then the line added to the draft.
void AddLine(benchmark::State& state, bool byBarcode)
{
    // Opens the generated shop directly; this benchmark does not use the scratch copy.
    Database db(ConnectionSettings::sqlite(shopFile(CatalogueShop)));
    if (!openShop(db, state))
        return;
    DataModule dm(db);
    dm.setClock([] { return LastDay; });
    const QList<Product> products = spread(db, 1000);
    // One draft serves every iteration.
    sales::Draft draft = sales::newDraft(dm, sales::Mode::Sale);
    qsizetype i = 0;
    for (auto _ : state) {
        // Cycles through the 1,000 picks, so iteration 1,000 starts again at the first product.
        const Product& p = products[i++ % products.size()];
        // The barcode path first resolves the product number, so its timing includes that extra
        // look-up.
        const QString number = byBarcode ? dm.ProductByBarcode(p.barcode) : p.number;
        const auto facts = sales::lineProduct(db, draft, number);
        const auto prices = sales::otherPrices(db, number);
        benchmark::DoNotOptimize(prices.size());
        // Adds the line at the product's reference price with quantity 1; missing facts or a
        // refusal skips the benchmark.
        if (!facts || !sales::addLine(draft, *facts, facts->referencePrice.toPlainString(), QStringLiteral("1"))) {
            state.SkipWithError("line refused");
            return;
        }
        // Emptied each time, so every iteration adds to an empty draft and the draft does not
        // grow.
        draft.lines.clear();
    }
}

// The bare indexed look-up of the same product through one prepared statement.
void BareLookup(benchmark::State& state, bool byBarcode)
{
    Database db(ConnectionSettings::sqlite(shopFile(CatalogueShop)));
    if (!openShop(db, state))
        return;
    const QList<Product> products = spread(db, 1000);
    QSqlQuery q(db.handle());
    // Both statements read the same columns; only the column in the WHERE differs.
    q.prepare(byBarcode ? QStringLiteral("SELECT bianhao, cankaoshoujia, AvgPrice, kucun FROM spinfo WHERE tiaoxingma = ?")
                        : QStringLiteral("SELECT bianhao, cankaoshoujia, AvgPrice, kucun FROM spinfo WHERE bianhao = ?"));
    qsizetype i = 0;
    for (auto _ : state) {
        const Product& p = products[i++ % products.size()];
        q.bindValue(0, byBarcode ? p.barcode : p.number);
        if (!q.exec() || !q.next()) {
            state.SkipWithError("look-up failed");
            return;
        }
        benchmark::DoNotOptimize(q.value(0));
        // Releases the result so the prepared statement can run again next iteration.
        q.finish();
    }
}

sales::Draft fiftyLines(DataModule& dm)
{
    // Fixed customer and staff numbers, and 50 spread products, each added with price 12.5 and
    // quantity 2 given as text; a refusal ends the run through fail.
    sales::Draft d = sales::newDraft(dm, sales::Mode::Sale);
    d.customerNo = QStringLiteral("KH000002");
    d.staffNo = QStringLiteral("ZY000001");
    for (const Product& p : spread(dm.db(), 50))
        if (!sales::addLine(dm.db(), d, p.number, QStringLiteral("12.5"), QStringLiteral("2")))
            fail(QStringLiteral("line refused"));
    return d;
}

void Settle50(benchmark::State& state)
{
    Database db(ConnectionSettings::sqlite(writableShop()));
    if (!openShop(db, state))
        return;
    DataModule dm(db);
    // The clock reads the day after LastDay for every settlement.
    dm.setClock([] { return LastDay.addDays(1); });
    const sales::Draft draft = fiftyLines(dm);
    // The same draft is settled each iteration, so every settlement starts from identical lines.
    for (auto _ : state) {
        const auto s = sales::settle(dm, draft, {sales::Settlement::Credit, sales::Method::Direct, QStringLiteral("100")});
        if (!s) {
            state.SkipWithError(s.message().toStdString().c_str());
            return;
        }
    }
}

// 50 inserts into xf through one prepared statement in one transaction.
void BareInserts50(benchmark::State& state)
{
    Database db(ConnectionSettings::sqlite(writableShop()));
    if (!openShop(db, state))
        return;
    DataModule dm(db);
    dm.setClock([] { return LastDay.addDays(1); });
    const sales::Draft draft = fiftyLines(dm);
    QSqlQuery ins(db.handle());
    if (!ins.prepare(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, "
                                    "xiaoshoudanjia, xiaoshoushuliang, xiaojijine, bdss, beizhu, weixiufei, AvgPrice) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
        state.SkipWithError(ins.lastError().text().toStdString().c_str());
        return;
    }
    // Two days after LastDay, one day later than the date Settle50's clock gives.
    const QVariant day = Dialect::date(LastDay.addDays(2));
    const QString number = QStringLiteral("SF") + LastDay.addDays(2).toString(QStringLiteral("yyMMdd")) + QStringLiteral("000001");
    for (auto _ : state) {
        Transaction tx(db);
        for (const sales::DraftLine& l : draft.lines) {
            // Twelve values in the same order as the column list above.
            const QVariantList values = {number, day, draft.customerNo, draft.staffNo, l.productNo, l.price.toVariant(),
                                         l.quantity, l.amount().toVariant(), Money::fromYuan(100).toVariant(),
                                         QStringLiteral("欠款结算::"), 0, l.avgPrice.toVariant()};
            for (int c = 0; c < values.size(); ++c)
                ins.bindValue(c, values[c]);
            if (!ins.exec()) {
                state.SkipWithError(ins.lastError().text().toStdString().c_str());
                return;
            }
        }
        tx.commit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    shopFile(CatalogueShop); // generated once, outside the timings

    // The look-up pairs keep the default time unit; the settling pair reports milliseconds.
    benchmark::RegisterBenchmark("AddLine/number", AddLine, false)->UseRealTime();
    benchmark::RegisterBenchmark("BareLookup/number", BareLookup, false)->UseRealTime();
    benchmark::RegisterBenchmark("AddLine/barcode", AddLine, true)->UseRealTime();
    benchmark::RegisterBenchmark("BareLookup/barcode", BareLookup, true)->UseRealTime();
    benchmark::RegisterBenchmark("Settle/lines:50", Settle50)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareInserts/lines:50", BareInserts50)->Unit(benchmark::kMillisecond)->UseRealTime();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("a. add a line by number / bare indexed look-up", "AddLine/number", "BareLookup/number");
    reporter.ratio("a. add a line by barcode / bare indexed look-up", "AddLine/barcode", "BareLookup/barcode");
    reporter.ratio("b. settle 50 lines / 50 bare inserts, one transaction", "Settle/lines:50", "BareInserts/lines:50");
    benchmark::Shutdown();
    // Removed only when a settling benchmark made the copy, after Shutdown so nothing still uses
    // it.
    if (!scratchDir.isEmpty())
        QDir(scratchDir).removeRecursively();
    return 0;
}
