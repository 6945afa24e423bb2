// Stock-taking on the big shop (100,000 products, 1,000,000 sales lines):
// starting a stock-take of every stock product, one scan, and posting
// 10,000 differences, each beside the bare statements doing the same on the
// same connection. The ratios are printed at the end.

#include "bench_shops.h"
#include "shop_generator.h"

#include "data/data_module.h"
#include "data/database.h"
#include "data/schema.h"
#include "stocktake/stocktake.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <cmath>
#include <cstdlib>

namespace {

using namespace benchshops;

// The big shop has 100,000 products, 2,000 customers and 1,000,000 sales lines. Differences is
// both the number of lines built for posting and the minimum number of stock products required.
constexpr ShopSize BigShop{100000, 2000, 1000000};
constexpr int Differences = 10000;
// This is the counter's name. It is stored as jishuren in pandian_js by the bare scan and passed
// to stocktake::count.
const QString Counter = QStringLiteral("收银员@till1");

// scratchDir stays empty until the first copy is made; main removes the folder only when it is
// set.
QString scratchDir;

// A copy of the generated shop that the benchmarks may change.
QString writableShop()
{
    // The copy is made once per process. Later calls return the same path, so the Shop and the
    // folder cleanup agree on one file.
    if (scratchDir.isEmpty()) {
        const QString source = shopDir(BigShop);
        // The process id keeps concurrent runs from sharing or deleting each other's copy.
        scratchDir = source + QStringLiteral(".stocktake-%1").arg(QCoreApplication::applicationPid());
        QDir(scratchDir).removeRecursively();
        const QString target = ConnectionSettings::sqliteFileIn(scratchDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath())
            || !QFile::copy(ConnectionSettings::sqliteFileIn(source), target))
            fail(QStringLiteral("无法复制 %1").arg(source));
    }
    return ConnectionSettings::sqliteFileIn(scratchDir);
}

// Members initialise in declaration order. db first triggers the copy through writableShop, then
// dm is built on db, and the body opens the database and fills products.
struct Shop {
    Database db{ConnectionSettings::sqlite(writableShop())};
    DataModule dm{db};
    QStringList products; // stock products in number order
    Shop()
    {
        if (!db.open())
            fail(QStringLiteral("open failed"));
        // A shop cached by an older build gains the tables as the program
        // gives them at start.
        schema::ensure(db);
        dm.setClock([] { return LastDay; });
        // products holds only StockProduct numbers, sorted. takeWithDifferences uses the first
        // 10,000 of them and the scans cycle through all of them.
        QSqlQuery q = db.query(QStringLiteral("SELECT bianhao FROM spinfo WHERE cptype = :k ORDER BY bianhao"),
                               {{"k", stocktake::StockProduct}});
        while (q.next())
            products << q.value(0).toString();
        // Fewer than 10,000 would leave takeWithDifferences indexing past the list, so the run
        // stops here.
        if (products.size() < Differences)
            fail(QStringLiteral("库存产品不足 %1 个").arg(Differences));
    }
};

Shop& shop()
{
    // The Shop is built on the first call, which each benchmark makes before its timed loop, so
    // copying and opening are never timed.
    static Shop s;
    return s;
}

QSqlQuery prepared(Database& db, const QString& sql)
{
    QSqlQuery q(db.handle());
    // Failures are raised as DbError. Each bare benchmark catches it and skips with its message.
    if (!q.prepare(sql))
        throw DbError(q.lastError().text(), sql);
    return q;
}

void run(QSqlQuery& q, std::initializer_list<QVariant> values)
{
    // Values bind positionally from 0 in list order. Each call rebinds every position, so no value
    // from the previous run lingers.
    int i = 0;
    for (const QVariant& v : values)
        q.bindValue(i++, v);
    if (!q.exec())
        throw DbError(q.lastError().text(), q.lastQuery());
}

// Numbers of the documents made here, unique across repetitions.
int nextNumber()
{
    // One counter is shared by BareStart, Post and BarePost, so numbers such as BARE1 and POST2
    // never repeat within a process, even across repetitions.
    static int n = 0;
    return ++n;
}

// Takes a document and its rows out again, so that every iteration and
// both sides of a ratio meet tables of the same size.
void drop(Database& db, const QString& number)
{
    // drop removes the movements filed under the number, the lines and the header, in one
    // transaction. Every caller runs it with timing paused.
    Transaction tx(db);
    db.exec(QStringLiteral("DELETE FROM inout WHERE liushuihao = :no"), {{"no", number}});
    db.exec(QStringLiteral("DELETE FROM pandian_mx WHERE pdbh = :no"), {{"no", number}});
    db.exec(QStringLiteral("DELETE FROM pandian WHERE pdbh = :no"), {{"no", number}});
    tx.commit();
}

int linesOf(Database& db, const QString& number)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pandian_mx WHERE pdbh = :no"), {{"no", number}}).toInt();
}

// --- a. Starting a stock-take of everything ---------------------------------

void StartAll(benchmark::State& state)
{
    Shop& s = shop();
    QString number;
    int lines = 0;
    for (auto _ : state) {
        // The number start returns is used only to count its lines and drop it, with timing
        // paused.
        const Result<QString> r = stocktake::start(s.dm, {});
        if (!r) {
            state.SkipWithError(r.message().toStdString().c_str());
            return;
        }
        number = r.value();
        state.PauseTiming();
        lines = linesOf(s.db, number);
        drop(s.db, number);
        state.ResumeTiming();
    }
    // The label shows the last document's number, and "lines" shows how many lines a full start
    // produced.
    state.SetLabel(number.toStdString());
    state.counters["lines"] = double(lines);
}

// The header and the one INSERT … SELECT, numbering left out.
void BareStart(benchmark::State& state)
{
    Shop& s = shop();
    try {
        for (auto _ : state) {
            const QString number = QStringLiteral("BARE%1").arg(nextNumber());
            Transaction tx(s.db);
            // The header gets the scope '全部' and the open status. The number comes from nextNumber
            // rather than from the program's own numbering.
            s.db.exec(QStringLiteral("INSERT INTO pandian (pdbh, riqi, fanwei, zhuangtai) VALUES (:no, :d, '全部', :s)"),
                      {{"no", number}, {"d", Dialect::date(LastDay)}, {"s", stocktake::OpenStatus}});
            // One statement copies every stock product, with both qichu and zhangmian set to its
            // current kucun.
            s.db.exec(QStringLiteral("INSERT INTO pandian_mx (pdbh, cpbh, qichu, zhangmian) "
                                     "SELECT :no, bianhao, kucun, kucun FROM spinfo WHERE cptype = :k"),
                      {{"no", number}, {"k", stocktake::StockProduct}});
            tx.commit();
            state.PauseTiming();
            drop(s.db, number);
            state.ResumeTiming();
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// --- b. One scan -------------------------------------------------------------

QString openTake()
{
    // The first call starts one stock-take, and Scan and BareScan both count on that same
    // document. It is never dropped, so the lines and parts they add accumulate across both
    // benchmarks.
    static QString number;
    if (number.isEmpty()) {
        const Result<QString> r = stocktake::start(shop().dm, {});
        if (!r)
            fail(r.message());
        number = r.value();
    }
    return number;
}

void Scan(benchmark::State& state)
{
    Shop& s = shop();
    const QString doc = openTake();
    int i = 0;
    for (auto _ : state) {
        // A stride of 7,919 spreads consecutive scans across the list: indices 0, 7,919 and
        // 15,838, then wrapping by the list's size.
        const QString& p = s.products[(i++ * 7919) % s.products.size()];
        const Result<stocktake::Counted> r = stocktake::count(s.db, doc, p, 1, false, Counter);
        if (!r) {
            state.SkipWithError(r.message().toStdString().c_str());
            return;
        }
    }
}

// The same reads (document, stock, line, the counter's part) and the
// relative updates (line, part), prepared, in one transaction.
void BareScan(benchmark::State& state)
{
    Shop& s = shop();
    const QString doc = openTake();
    try {
        // All statements are prepared once, outside the loop, so iterations time only binding,
        // execution and the commit.
        QSqlQuery status = prepared(s.db, QStringLiteral("SELECT zhuangtai FROM pandian WHERE pdbh = ?"));
        QSqlQuery book = prepared(s.db, QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = ?"));
        QSqlQuery line = prepared(s.db, QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = ? AND cpbh = ?"));
        QSqlQuery own = prepared(s.db, QStringLiteral("SELECT shupan FROM pandian_js WHERE pdbh = ? AND cpbh = ? AND jishuren = ?"));
        QSqlQuery upd = prepared(s.db, QStringLiteral("UPDATE pandian_mx SET shupan = COALESCE(shupan, 0) + 1, zhangmian = ? "
                                                      "WHERE pdbh = ? AND cpbh = ?"));
        QSqlQuery part = prepared(s.db, QStringLiteral("UPDATE pandian_js SET shupan = shupan + 1 WHERE pdbh = ? AND cpbh = ? "
                                                       "AND jishuren = ?"));
        QSqlQuery newPart = prepared(s.db, QStringLiteral("INSERT INTO pandian_js (pdbh, cpbh, jishuren, shupan) VALUES (?, ?, ?, 1)"));
        int i = 0;
        for (auto _ : state) {
            const QString& p = s.products[(i++ * 7919) % s.products.size()];
            Transaction tx(s.db);
            run(status, {doc});
            status.next();
            // finish releases the read, so the statement can run again in the next iteration with
            // nothing left pending. The fetched document status is not used.
            status.finish();
            run(book, {p});
            book.next();
            // The book stock is the only read value used; it is written into the line as
            // zhangmian.
            const double k = book.value(0).toDouble();
            book.finish();
            run(line, {doc, p});
            line.next();
            line.finish();
            run(own, {doc, p, Counter});
            own.next();
            own.finish();
            // COALESCE makes a line that was never counted start from 0: NULL becomes 1 on its
            // first scan and 1 becomes 2 on the next.
            run(upd, {k, doc, p});
            run(part, {doc, p, Counter});
            // If no part row exists yet for this document, product and counter, one is inserted
            // with 1. Later scans of the same product take the update path.
            if (part.numRowsAffected() == 0)
                run(newPart, {doc, p, Counter});
            tx.commit();
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// --- c. Posting 10,000 differences ------------------------------------------

// An open stock-take of the first 10,000 products, each counted one more
// than its book stock (alternately one less).
QString takeWithDifferences(Shop& s, const QString& number)
{
    // Builds the document with timing paused, one INSERT … SELECT per product in a single
    // transaction. Even i gives kucun + 1 and odd i gives kucun - 1, against zhangmian = kucun.
    // Every line therefore differs by exactly ±1, and all 10,000 count.
    Transaction tx(s.db);
    s.db.exec(QStringLiteral("INSERT INTO pandian (pdbh, riqi, fanwei, zhuangtai) VALUES (:no, :d, '扫描', :s)"),
              {{"no", number}, {"d", Dialect::date(LastDay)}, {"s", stocktake::OpenStatus}});
    QSqlQuery ins = prepared(s.db, QStringLiteral("INSERT INTO pandian_mx (pdbh, cpbh, qichu, shupan, zhangmian) "
                                                  "SELECT ?, bianhao, kucun, kucun + ?, kucun FROM spinfo WHERE bianhao = ?"));
    for (int i = 0; i < Differences; ++i)
        run(ins, {number, i % 2 ? -1 : 1, s.products[i]});
    tx.commit();
    return number;
}

void Post(benchmark::State& state)
{
    Shop& s = shop();
    try {
        for (auto _ : state) {
            state.PauseTiming();
            // Each iteration posts a fresh document from the current stock. drop does not restore
            // spinfo.kucun, but every new document still differs by ±1.
            const QString doc = takeWithDifferences(s, QStringLiteral("POST%1").arg(nextNumber()));
            state.ResumeTiming();
            const Result<int> r = stocktake::post(s.dm, doc);
            // The post must report all 10,000 differences; any other count stops the run.
            if (!r || r.value() != Differences) {
                state.SkipWithError(r ? "wrong count" : r.message().toStdString().c_str());
                return;
            }
            state.PauseTiming();
            drop(s.db, doc);
            state.ResumeTiming();
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

// Reading the differences, then per product the stock update and the
// movement row, prepared, and closing the document, in one transaction.
void BarePost(benchmark::State& state)
{
    Shop& s = shop();
    try {
        // The read takes the signed difference and the product's AvgPrice as the cost. Lines whose
        // shupan is NULL are skipped.
        QSqlQuery read = prepared(s.db, QStringLiteral("SELECT m.cpbh, m.shupan - m.zhangmian, s.AvgPrice FROM pandian_mx m, "
                                                       "spinfo s WHERE m.pdbh = ? AND m.shupan IS NOT NULL AND s.bianhao = m.cpbh "
                                                       "ORDER BY m.cpbh"));
        QSqlQuery stock = prepared(s.db, QStringLiteral("UPDATE spinfo SET kucun = kucun + ? WHERE bianhao = ?"));
        QSqlQuery move = prepared(s.db, QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                                       "VALUES (?, ?, ?, ?, ?, ?)"));
        QSqlQuery close = prepared(s.db, QStringLiteral("UPDATE pandian SET zhuangtai = ? WHERE pdbh = ?"));
        const QVariant day = Dialect::date(LastDay);
        for (auto _ : state) {
            state.PauseTiming();
            const QString doc = takeWithDifferences(s, QStringLiteral("BAREPOST%1").arg(nextNumber()));
            state.ResumeTiming();
            Transaction tx(s.db);
            run(read, {doc});
            struct Diff {
                QString product;
                double quantity;
                QVariant cost;
            };
            QList<Diff> diffs;
            // Every row is collected before any write, and the read is finished before spinfo and
            // inout are written.
            while (read.next())
                diffs << Diff{read.value(0).toString(), read.value(1).toDouble(), read.value(2)};
            read.finish();
            for (const Diff& d : diffs) {
                // Stock moves by the signed difference. The movement records the absolute quantity
                // with a kind chosen by sign: a difference of -1 lowers kucun by 1 and files 1 as
                // LossKind.
                run(stock, {d.quantity, d.product});
                run(move, {doc, d.product, day, std::fabs(d.quantity), d.cost,
                           d.quantity > 0 ? stocktake::GainKind : stocktake::LossKind});
            }
            // Marking the document posted is part of the same transaction as the stock updates.
            run(close, {stocktake::PostedStatus, doc});
            tx.commit();
            state.PauseTiming();
            // drop removes the movements filed under doc along with the document itself.
            drop(s.db, doc);
            state.ResumeTiming();
        }
    } catch (const DbError& e) {
        state.SkipWithError(e.message().toStdString().c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A QCoreApplication is enough here, since no window is created.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RegisterBenchmark("StartAll", StartAll)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareStart", BareStart)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The scan benchmarks report in microseconds and the others in milliseconds.
    benchmark::RegisterBenchmark("Scan", Scan)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("BareScan", BareScan)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("Post/differences:10000", Post)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BarePost/differences:10000", BarePost)->Unit(benchmark::kMillisecond)->UseRealTime();

    // After the run, the reporter divides each named result by the bare benchmark of the same
    // work.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("a. start of all stock products / bare INSERT ... SELECT", "StartAll", "BareStart");
    reporter.ratio("b. one scan / the same statements, bare", "Scan", "BareScan");
    reporter.ratio("c. posting 10,000 differences / bare statements", "Post/differences:10000", "BarePost/differences:10000");
    benchmark::Shutdown();
    // The folder exists only if writableShop ran, which happens when any benchmark was selected.
    if (!scratchDir.isEmpty())
        QDir(scratchDir).removeRecursively();
    return 0;
}
