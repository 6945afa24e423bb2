// Two tills on one PostgreSQL server checking out 200 sales each at once,
// beside one till alone: each till is a thread with its own connection, as
// two programs would be. After each round the program checks what it
// reports: every sale number distinct and consecutive, one xf row per line
// sold, and every product's stock lowered by exactly what was sold.
//
// The server comes from CHENGYAN_BENCH_PG_HOST, _PORT and _USER (else the
// test variables CHENGYAN_TEST_PG_*); the database chengyan_bench_tills is
// created afresh on it and dropped at the end.

#include "data/database.h"
#include "data/schema.h"
#include "pos/pos_checkout.h"
#include "pos/pos_sale.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

constexpr int Products = 2000;
constexpr int SalesPerTill = 200;
constexpr int LinesPerSale = 5;
constexpr qint64 StartStock = 1000000;
// Half of every sale comes from the 20 best sellers, so both tills lower
// the same stock rows at once.
constexpr int BestSellers = 20;
const QString BenchDatabase = QStringLiteral("chengyan_bench_tills");
const QDate Day(2025, 6, 30);

QString env(const char* bench, const char* test, const QString& fallback)
{
    QString v = qEnvironmentVariable(bench);
    if (v.isEmpty())
        v = qEnvironmentVariable(test);
    return v.isEmpty() ? fallback : v;
}

ConnectionSettings server(const QString& database)
{
    ConnectionSettings s;
    s.engine = ConnectionSettings::Engine::Postgres;
    s.host = env("CHENGYAN_BENCH_PG_HOST", "CHENGYAN_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = env("CHENGYAN_BENCH_PG_PORT", "CHENGYAN_TEST_PG_PORT", QStringLiteral("5432")).toInt();
    s.user = env("CHENGYAN_BENCH_PG_USER", "CHENGYAN_TEST_PG_USER", QStringLiteral("postgres"));
    s.databaseName = database;
    return s;
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    std::exit(1);
}

QString barcodeOf(int i) { return QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')); }

void createShop()
{
    {
        Database admin(server(QStringLiteral("postgres")));
        if (const Outcome o = admin.open(); !o)
            fail(o.message());
        admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(BenchDatabase));
        admin.exec(QStringLiteral("CREATE DATABASE %1").arg(BenchDatabase));
    }
    Database db(server(BenchDatabase));
    if (const Outcome o = db.open(); !o)
        fail(o.message());
    if (!schema::ensure(db))
        fail(QStringLiteral("无法建立数据表"));
    Transaction tx(db);
    for (int i = 0; i < Products; ++i)
        db.exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, cankaoshoujia, kucun) "
                               "VALUES (:no, :name, :code, :price, :stock)"),
                {{"no", QStringLiteral("CP%1").arg(i, 6, 10, QLatin1Char('0'))},
                 {"name", QStringLiteral("货品%1").arg(i)},
                 {"code", barcodeOf(i)},
                 {"price", qlonglong(10000 + (i % 97) * 100)},
                 {"stock", StartStock}});
    tx.commit();
}

// The barcodes of one till's sales, drawn before the clock runs.
std::vector<std::vector<int>> salesOf(int till, int round)
{
    std::mt19937 random(1000 * round + till);
    std::uniform_int_distribution<int> best(0, BestSellers - 1), any(BestSellers, Products - 1);
    std::vector<std::vector<int>> sales(SalesPerTill);
    for (auto& sale : sales)
        while (int(sale.size()) < LinesPerSale) {
            // Distinct products, so that each scan is a line of quantity 1.
            const int p = sale.size() % 2 ? any(random) : best(random);
            if (std::find(sale.begin(), sale.end(), p) == sale.end())
                sale.push_back(p);
        }
    return sales;
}

struct TillRun {
    QStringList numbers;
    std::map<QString, qint64> sold; // product number -> quantity
    QString error;
    int failures = 0; // checkouts refused by the engine, tried again
};

// One till: opens its connection and its group, waits for the start, then
// checks out its sales one after another, each at once again when refused,
// as the cashier would.
void runTill(int till, int round, std::atomic<int>& ready, const std::atomic<bool>& go, TillRun& out)
{
    Database db(server(BenchDatabase));
    if (const Outcome o = db.open(); !o) {
        out.error = o.message();
        ++ready;
        return;
    }
    std::vector<pos::CheckoutRequest> requests;
    try {
        const pos::PosGroup group = pos::openTill(db, Day);
        for (const std::vector<int>& sale : salesOf(till, round)) {
            pos::PosDraft draft;
            for (int p : sale) {
                const std::optional<pos::PosLine> line = pos::productByBarcode(db, barcodeOf(p));
                if (!line) {
                    out.error = QStringLiteral("没有找到 %1").arg(barcodeOf(p));
                    ++ready;
                    return;
                }
                draft.add(*line);
            }
            pos::CheckoutRequest r;
            r.lines = draft.lines();
            r.receivedText = draft.total().toPlainString();
            r.staffNo = QStringLiteral("ZY000001");
            r.customerNo = QStringLiteral("KH000001");
            r.group = group;
            r.at = QDateTime(Day, QTime(12, 0));
            requests.push_back(r);
        }
    } catch (const DbError& e) {
        out.error = e.message();
        ++ready;
        return;
    }
    ++ready;
    while (!go.load())
        std::this_thread::yield();
    pos::PosGroup group = requests.front().group;
    for (pos::CheckoutRequest& r : requests) {
        r.group = group;
        for (int attempt = 0;; ++attempt) {
            const Result<pos::CheckoutResult> s = pos::checkout(db, r);
            if (s) {
                out.numbers << s->number;
                for (const pos::PosLine& l : s->lines)
                    out.sold[l.productNo] += l.quantity;
                group = s->group;
                break;
            }
            ++out.failures;
            if (attempt == 20) {
                out.error = s.message();
                return;
            }
        }
    }
}

struct Round {
    double seconds = 0;
    int sales = 0;
    int failures = 0;
    double busy = -1; // share of the machine's processors in use, -1 unknown
    double tillCpuMs = 0;  // processor time of the tills themselves, a sale
    double otherCpuMs = 0; // of everything else (the server), a sale
};

// Busy and all clock ticks of every processor since boot (/proc/stat), so a
// round can say whether the tills and the server ran out of processors.
std::pair<qint64, qint64> processorTicks()
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> parts = f.readLine().simplified().split(' ');
    qint64 all = 0, idle = 0;
    for (int i = 1; i < parts.size(); ++i) {
        all += parts[i].toLongLong();
        if (i == 4 || i == 5) // idle, iowait
            idle += parts[i].toLongLong();
    }
    return {all - idle, all};
}

// Processor time of this program (the tills), in seconds.
double ownProcessorSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The day's next sale number, as the rounds go.
int nextNumber = 1;

// Runs `tills` tills at once and checks the database afterwards.
Round runRound(int tills, int round)
{
    std::vector<TillRun> runs(tills);
    std::vector<std::thread> threads;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    for (int t = 0; t < tills; ++t)
        threads.emplace_back(runTill, t, round, std::ref(ready), std::cref(go), std::ref(runs[t]));
    while (ready.load() < tills)
        std::this_thread::yield();
    QElapsedTimer clock;
    const auto [busyBefore, allBefore] = processorTicks();
    const double ownBefore = ownProcessorSeconds();
    clock.start();
    go = true;
    for (std::thread& t : threads)
        t.join();
    Round r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    const double own = ownProcessorSeconds() - ownBefore;
    const auto [busyAfter, allAfter] = processorTicks();
    if (allAfter > allBefore) {
        r.busy = double(busyAfter - busyBefore) / double(allAfter - allBefore);
        // Busy share of every processor over the round, less the tills' own.
        const double busySeconds = r.busy * r.seconds * std::thread::hardware_concurrency();
        r.tillCpuMs = own * 1000 / (tills * SalesPerTill);
        r.otherCpuMs = std::max(0.0, busySeconds - own) * 1000 / (tills * SalesPerTill);
    }

    // What the round must have left behind.
    QSet<QString> numbers;
    std::map<QString, qint64> sold;
    for (const TillRun& run : runs) {
        if (!run.error.isEmpty())
            fail(QStringLiteral("收银台出错：%1").arg(run.error));
        r.failures += run.failures;
        for (const QString& n : run.numbers) {
            if (numbers.contains(n))
                fail(QStringLiteral("流水号 %1 用了两次").arg(n));
            numbers.insert(n);
        }
        for (const auto& [product, q] : run.sold)
            sold[product] += q;
    }
    r.sales = int(numbers.size());
    if (r.sales != tills * SalesPerTill)
        fail(QStringLiteral("只记下 %1 笔").arg(r.sales));
    // Consecutive: the round's numbers follow the previous round's without
    // a gap.
    QStringList sorted = numbers.values();
    sorted.sort();
    for (qsizetype i = 0; i < sorted.size(); ++i)
        if (sorted[i].right(6).toInt() != nextNumber + int(i))
            fail(QStringLiteral("流水号不连续：%1 处应是第 %2 号").arg(sorted[i]).arg(nextNumber + int(i)));
    nextNumber += int(sorted.size());

    Database db(server(BenchDatabase));
    if (const Outcome o = db.open(); !o)
        fail(o.message());
    const qlonglong rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM xf WHERE luishuihao = ANY(string_to_array(:n, ','))"),
                                     {{"n", QStringList(numbers.values()).join(QLatin1Char(','))}})
                               .toLongLong();
    if (rows != qlonglong(r.sales) * LinesPerSale)
        fail(QStringLiteral("xf 有 %1 行，应有 %2 行").arg(rows).arg(qlonglong(r.sales) * LinesPerSale));
    return r;
}

// Stock of every product against everything sold in every round.
void checkStock(const std::map<QString, qint64>& soldInAll)
{
    Database db(server(BenchDatabase));
    if (const Outcome o = db.open(); !o)
        fail(o.message());
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, kucun FROM spinfo"));
    int checked = 0;
    while (q.next()) {
        const auto it = soldInAll.find(q.value(0).toString());
        const qint64 expected = StartStock - (it == soldInAll.end() ? 0 : it->second);
        if (qRound64(q.value(1).toDouble()) != expected)
            fail(QStringLiteral("%1 的库存是 %2，应是 %3").arg(q.value(0).toString(), q.value(1).toString()).arg(expected));
        ++checked;
    }
    if (checked != Products)
        fail(QStringLiteral("只查到 %1 个货品").arg(checked));
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]).startsWith(QLatin1String("--rounds=")))
            rounds = QString::fromLocal8Bit(argv[i]).mid(9).toInt();
    createShop();

    std::vector<double> alone, together;
    int failures = 0;
    std::map<QString, qint64> soldInAll;
    // Both kinds of round alternate, so a change in the machine's load
    // falls on both alike.
    for (int round = 0; round < rounds; ++round) {
        for (int tills : {1, 2}) {
            const Round r = runRound(tills, 10 * round + tills);
            failures += r.failures;
            (tills == 1 ? alone : together).push_back(r.sales / r.seconds);
            std::printf("round %d, %d till%s: %d sales in %.2f s, %.1f sales/s, %d refused and tried again, processors %.0f%% "
                        "busy; processor time a sale: tills %.3f ms, server and the rest %.3f ms\n",
                        round + 1, tills, tills == 1 ? "" : "s", r.sales, r.seconds, r.sales / r.seconds, r.failures,
                        r.busy * 100, r.tillCpuMs, r.otherCpuMs);
            std::fflush(stdout);
        }
    }
    // The expected stock, from the same draws the tills made.
    for (int round = 0; round < rounds; ++round)
        for (int tills : {1, 2})
            for (int t = 0; t < tills; ++t)
                for (const std::vector<int>& sale : salesOf(t, 10 * round + tills))
                    for (int p : sale)
                        soldInAll[QStringLiteral("CP%1").arg(p, 6, 10, QLatin1Char('0'))] += 1;
    checkStock(soldInAll);

    std::printf("\nSales per second (median of %d rounds, wall clock):\n", rounds);
    std::printf("  one till alone, %d sales                     %8.1f\n", SalesPerTill, median(alone));
    std::printf("  two tills at once, %d sales each (together)  %8.1f   (%.2fx one till)\n", SalesPerTill, median(together),
                median(together) / median(alone));
    std::printf("All sale numbers distinct and consecutive, %d lines per sale in xf, stock of all %d products exact; %d checkouts refused "
                "by the engine and tried again.\n",
                LinesPerSale, Products, failures);
    {
        Database admin(server(QStringLiteral("postgres")));
        if (admin.open())
            admin.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(BenchDatabase));
    }
    return 0;
}
