// Several tills on one database at once.
//
//   shop_tills <target> <tills> <seconds> [seed]    target: sqlite:/path/data.db, pg:port:db, or pg
//
// First one till alone, then <tills> processes together, each doing random
// actions for <seconds> and logging every save it was told succeeded. After
// each run: the books hold, no number was handed out twice, every logged save
// is in the database, and no process met an exception or a crash. Prints the
// actions per second of both runs. Exit 0 when all held, 1 otherwise, 77
// when the server named by pg cannot be reached.
#include "data/data_module.h"
#include "data/database.h"
#include "shop_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <memory>

using namespace shopsim;

namespace {

// The one business day on which every till seeds, loads and acts, so the workers and the final
// check all see the same day's data.
const QDate Day(2026, 12, 13);

// Per-process counts. saved plus refused is every step that returned. engineRefusals is a subset
// of refused. exceptions counts steps that threw and are neither saved nor refused.
struct Tally {
    qlonglong saved = 0, refused = 0, engineRefusals = 0, exceptions = 0;
};

// A refusal that comes from the engine (busy, deadlock, serialization)
// rather than from the rules.
bool fromEngine(const QString& message)
{
    // Matched on the prefix only, so a message that starts with either text counts, whatever
    // detail follows it.
    return message.startsWith(QStringLiteral("发生错误")) || message.startsWith(QStringLiteral("保存失败"));
}

// Body of a child started with --worker. It opens its own connection, loads the shop for Day and
// runs random steps until seconds have passed. It then prints its tally on stdout for runTills to
// parse. It returns 4 if the log cannot be opened, before any step is run.
int worker(const QString& target, quint32 seedValue, int seconds, const QString& logFile)
{
    auto db = openDatabase(target);
    DataModule dm(*db);
    const Shop shop = load(dm, Day);
    QFile log(logFile);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 4;
    // Seeding each till's generator from seedValue makes its run of steps reproducible from the
    // number its stderr messages print.
    std::mt19937 rng(seedValue);
    Tally t;
    QElapsedTimer clock;
    clock.start();
    // The clock is checked only between steps, so a till can run past its seconds by the length of
    // its last step.
    while (clock.elapsed() < qint64(seconds) * 1000) {
        const Applied a = run(dm, shop, randomStep(rng), Day);
        if (a.threw) {
            ++t.exceptions;
            std::fprintf(stderr, "till %u: exception in %s: %s\n", seedValue, qPrintable(kindName(a.kind)), qPrintable(a.message));
        } else if (a.ok) {
            ++t.saved;
            const QString line = logLine(a);
            // Only saves with a non-empty log line are recorded. verifyLog later looks each one up
            // in the database, so a save reported as successful but absent fails the run.
            if (!line.isEmpty())
                log.write((line + QLatin1Char('\n')).toUtf8());
        } else {
            ++t.refused;
            if (fromEngine(a.message)) {
                ++t.engineRefusals;
                // Only the first three engine refusals of each till are echoed to stderr; later
                // ones are only counted.
                if (t.engineRefusals <= 3)
                    std::fprintf(stderr, "till %u: %s refused by the engine: %s\n", seedValue, qPrintable(kindName(a.kind)),
                                 qPrintable(a.message));
            }
        }
    }
    log.close();
    // Exactly four numbers, in this order. runTills rejects any output that does not split into
    // four fields.
    std::printf("%lld %lld %lld %lld\n", t.saved, t.refused, t.engineRefusals, t.exceptions);
    return 0;
}

struct RunResult {
    bool ok = true;
    Tally total;
    double seconds = 0;
    // Exceptions are not counted as actions. For example, 900 saved plus 300 refused over 4 s
    // gives 300 actions/s.
    double perSecond() const { return double(total.saved + total.refused) / seconds; }
};

// Empties and seeds the database, starts tills copies of this executable in worker mode, then sums
// their tallies and gathers their logs. Finally it checks invariants and logs against the final
// database. A child that ends badly, any exception or any listed fault clears ok. Tallies still
// include every child that finished properly.
RunResult runTills(const QString& target, int tills, int seconds, quint32 seedValue)
{
    RunResult r;
    {
        auto db = emptyDatabase(target);
        DataModule dm(*db);
        seed(dm, Day);
    }
    // The process id in the name keeps runs side by side from sharing files. Till i writes to
    // logBase followed by i.
    const QString logBase = QStringLiteral("%1/shop_tills_%2").arg(QDir::tempPath()).arg(QCoreApplication::applicationPid());
    std::vector<std::unique_ptr<QProcess>> procs;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < tills; ++i) {
        auto p = std::make_unique<QProcess>();
        // Children's stderr goes straight to this process's stderr, while stdout stays captured
        // for the tally line.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Seeds are spaced 7919 apart. With the default seed and three tills the workers get
        // 20261213, 20269132 and 20277051, and a single till gets the same seed as till 0.
        p->start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), target, QString::number(seedValue + quint32(i) * 7919u), QString::number(seconds),
                  logBase + QString::number(i)});
        procs.push_back(std::move(p));
    }
    QStringList lines;
    for (int i = 0; i < tills; ++i) {
        QProcess& p = *procs[size_t(i)];
        // Allows two minutes beyond the run length for start-up and each till's last step.
        p.waitForFinished(qint64(seconds) * 1000 + 120000);
        const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A crash, a non-zero code such as 4, or a tally line that does not split into exactly
        // four fields fails the run. That till's counts and log are then skipped.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || f.size() != 4) {
            std::fprintf(stderr, "till %d ended badly (status %d, code %d)\n", i, int(p.exitStatus()), p.exitCode());
            r.ok = false;
            continue;
        }
        r.total.saved += f[0].toLongLong();
        r.total.refused += f[1].toLongLong();
        r.total.engineRefusals += f[2].toLongLong();
        r.total.exceptions += f[3].toLongLong();
        QFile log(logBase + QString::number(i));
        if (log.open(QIODevice::ReadOnly))
            lines << QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Deleted after reading, whether or not the open succeeded.
        log.remove();
    }
    // Measured from before the first start to after the last wait, so the rate includes process
    // start-up, not only the workers' own seconds.
    r.seconds = double(clock.elapsed()) / 1000;
    if (r.total.exceptions > 0)
        r.ok = false;

    // A new connection checks the state all workers left behind. The two fault lists are joined
    // and printed one per line under the target.
    auto db = openDatabase(target);
    DataModule dm(*db);
    const Shop shop = load(dm, Day);
    const QStringList wrong = checkInvariants(*db, shop) + verifyLog(*db, lines);
    if (!wrong.isEmpty()) {
        std::fprintf(stderr, "%d tills on %s:\n  %s\n", tills, qPrintable(target), qPrintable(wrong.join(QStringLiteral("\n  "))));
        r.ok = false;
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Arguments arrive in the order runTills passes them: target, seed, seconds, log file.
    if (args.value(1) == QLatin1String("--worker"))
        return worker(args.value(2), args.value(3).toUInt(), args.value(4).toInt(), args.value(5));
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: shop_tills sqlite:/path/data.db|pg:port:db|pg tills seconds [seed]\n");
        return 2;
    }
    QString target = args.value(1);
    if (target == QLatin1String("pg")) {
        // A bare pg takes its port from the environment. A value of 0, unset or not a number,
        // means no server and is reported as a skip with 77.
        const int port = qEnvironmentVariableIntValue("CHENGYAN_TEST_PG_PORT");
        if (port == 0) {
            std::printf("SKIP: no PostgreSQL server (CHENGYAN_TEST_PG_PORT unset)\n");
            return 77;
        }
        target = QStringLiteral("pg:%1:cy_shop_tills").arg(port);
    }
    const int tills = args.value(2).toInt();
    const int seconds = args.value(3).toInt();
    const quint32 seedValue = args.size() > 4 ? args.value(4).toUInt() : 20261213u;
    try {
        // Emptying the database once up front also checks that it can be reached. A DbError here
        // is a skip for a PostgreSQL target and a failure otherwise.
        emptyDatabase(target);
    } catch (const DbError& e) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", qPrintable(target), qPrintable(e.message()));
        return target.startsWith(QLatin1String("pg:")) ? 77 : 1;
    }
    try {
        // The single-till run comes first. runTills empties and reseeds the database before each
        // run, so the two runs start alike.
        const RunResult alone = runTills(target, 1, seconds, seedValue);
        const RunResult together = runTills(target, tills, seconds, seedValue);
        for (const auto& [name, r] : {std::pair{"1 till", &alone}, std::pair{"together", &together}})
            std::printf("%s %-9s %7.1f actions/s  saved %lld  refused %lld (by the engine %lld)  exceptions %lld\n",
                        qPrintable(target), name, r->perSecond(), r->total.saved, r->total.refused, r->total.engineRefusals,
                        r->total.exceptions);
        // The joint rate over the single rate. For example, 300 actions/s alone and 750 together
        // prints 2.50×.
        std::printf("%s: %d tills together do %.2f× the actions per second of one alone\n", qPrintable(target), tills,
                    together.perSecond() / alone.perSecond());
        // Both runs must hold. The printed rates never affect the exit code.
        return alone.ok && together.ok ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(target), qPrintable(e.message()));
        return 1;
    }
}
