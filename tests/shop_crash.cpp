// Kills saving processes at random instants and checks what they leave.
//
//   shop_crash <target> <kills> [seed]     target: sqlite:/path/data.db or pg:port:db
//
// Each round starts a child of this program that saves one kind of action
// over and over (a deletion kind also makes what it deletes), kills it with
// SIGKILL after a random delay, then opens the database the way the program
// starts (tables ensured, first-start records) and checks the books: every
// save whole or not at all, and every save the child logged as done is
// there. Exit 0 when every round held, 1 on the first broken one, 77 when the
// server named by pg: cannot be reached.
#include "shop/first_start.h"
#include "data/data_module.h"
#include "data/database.h"
#include "shop_sim.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using namespace shopsim;

namespace {

const QDate Day(2026, 12, 13);

// The child: saves until it is killed, logging each save once it returned.
int child(const QString& target, Kind kind, quint32 seedValue, const QString& logFile)
{
    auto db = openDatabase(target);
    DataModule dm(*db);
    const Shop shop = load(dm, Day);
    const int fd = ::open(QFile::encodeName(logFile).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    std::mt19937 rng(seedValue);
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (;;) {
        QList<Kind> kinds;
        if (const auto c = creatorOf(kind)) {
            if (const auto cc = creatorOf(*c))
                kinds << *cc;
            kinds << *c;
        }
        kinds << kind;
        for (Kind k : kinds) {
            const Applied a = run(dm, shop, randomStep(rng, k), Day);
            if (a.threw) {
                std::fprintf(stderr, "exception in %s: %s\n", qPrintable(kindName(k)), qPrintable(a.message));
                return 3;
            }
            const QByteArray line = logLine(a).toUtf8();
            if (!line.isEmpty() && ::write(fd, (line + '\n').constData(), size_t(line.size() + 1)) < 0)
                return 4;
        }
    }
}

QStringList readLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The program's start-up path, then the books.
QStringList afterCrash(const QString& target, const QStringList& logged, int unlogged)
{
    auto db = openDatabase(target);
    DataModule dm(*db);
    QStringList out;
    if (const Outcome o = firststart::prepareDatabase(dm); !o)
        out << QStringLiteral("start-up refused: ") + o.message();
    firststart::ensureRecords(dm);
    const Shop shop = load(dm, Day);
    if (db->engine() == ConnectionSettings::Engine::Sqlite) {
        const QString ok = db->scalar(QStringLiteral("PRAGMA integrity_check")).toString();
        if (ok != QLatin1String("ok"))
            out << QStringLiteral("integrity check: ") + ok;
    }
    out << checkInvariants(*db, shop) << verifyLog(*db, logged, unlogged);
    return out;
}

int parent(const QString& target, int kills, quint32 seedValue)
{
    try {
        auto db = emptyDatabase(target);
        DataModule dm(*db);
        seed(dm, Day);
    } catch (const DbError& e) {
        std::fprintf(stderr, "cannot prepare %s: %s\n", qPrintable(target), qPrintable(e.message()));
        return target.startsWith(QLatin1String("pg:")) ? 77 : 1;
    }
    std::mt19937 rng(seedValue);
    const QString logFile = QStringLiteral("%1/shop_crash_%2.log").arg(QDir::tempPath()).arg(QCoreApplication::applicationPid());
    QElapsedTimer clock;
    clock.start();
    int killedMidway = 0;
    qsizetype savesLogged = 0;
    for (int round = 0; round < kills; ++round) {
        const Kind kind = Kind(round % int(Kind::Count));
        QFile::remove(logFile);
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), target, QString::number(int(kind)), QString::number(quint32(rng())), logFile});
        if (!p.waitForReadyRead(20000)) {
            std::fprintf(stderr, "round %d: the child did not start\n", round);
            return 1;
        }
        // Up to 40 ms of saving: a few saves, and the kill lands in one.
        QThread::usleep(std::uniform_int_distribution<int>(0, 40000)(rng));
        if (p.state() == QProcess::Running) {
            ::kill(pid_t(p.processId()), SIGKILL);
            ++killedMidway;
        }
        p.waitForFinished(20000);
        if (p.exitStatus() == QProcess::NormalExit) {
            std::fprintf(stderr, "round %d (%s): the child stopped by itself, code %d\n", round, qPrintable(kindName(kind)),
                         p.exitCode());
            return 1;
        }
        const QStringList logged = readLines(logFile);
        savesLogged += logged.size();
        // The step under way at the kill may be a deletion done but not logged.
        const QStringList wrong = afterCrash(target, logged, creatorOf(kind) && kind != Kind::Refund ? 1 : 0);
        if (!wrong.isEmpty()) {
            std::fprintf(stderr, "round %d (%s, seed %u): after the kill:\n  %s\n", round, qPrintable(kindName(kind)), seedValue,
                         qPrintable(wrong.join(QStringLiteral("\n  "))));
            return 1;
        }
    }
    QFile::remove(logFile);
    std::printf("%s: %d kills survived (%d while the child ran), %lld saves logged before the kills, %.1f s\n",
                qPrintable(target), kills, killedMidway, qlonglong(savesLogged), double(clock.elapsed()) / 1000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--child"))
        return child(args.value(2), Kind(args.value(3).toInt()), args.value(4).toUInt(), args.value(5));
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: shop_crash sqlite:/path/data.db|pg:port:db kills [seed]\n");
        return 2;
    }
    QString target = args.value(1);
    // pg: without a port takes the test server's.
    if (target == QLatin1String("pg")) {
        const int port = qEnvironmentVariableIntValue("CHENGYAN_TEST_PG_PORT");
        if (port == 0) {
            std::printf("SKIP: no PostgreSQL server (CHENGYAN_TEST_PG_PORT unset)\n");
            return 77;
        }
        target = QStringLiteral("pg:%1:cy_shop_crash").arg(port);
    }
    return parent(target, args.value(2).toInt(), args.size() > 3 ? args.value(3).toUInt() : 20261213u);
}
