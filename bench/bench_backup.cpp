// The daily backup and the start of the day on a shop of 1,000,000 sales
// lines (about 216 MB):
// - DailyBackup: maintenance::dailyBackup as the program takes it (stepped
//   copy under one snapshot, then the check), beside ShellBackupAndCheck:
//   `sqlite3 FILE ".backup X"` followed by the same check (verifyBackup);
// - StartToLogin/first: startup_to_login on the first start of the day (no
//   backup of today yet), beside StartToLogin/later (today's backup exists),
//   each a whole process timed from launch to its line "login shown".
#include "bench_shops.h"
#include "ratio_reporter.h"

#include "data/connection_settings.h"
#include "maintenance/backup.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

using namespace benchshops;

namespace {

constexpr ShopSize BackupShop = salesShop(1000000);

// A data folder of its own (the program writes its branding, log and
// backups there), with a copy of the generated shop.
QString scratchDir;

const QString& dataDir()
{
    if (scratchDir.isEmpty()) {
        const QString source = shopDir(BackupShop);
        scratchDir = source + QStringLiteral(".backup-%1").arg(QCoreApplication::applicationPid());
        QDir(scratchDir).removeRecursively();
        const QString target = ConnectionSettings::sqliteFileIn(scratchDir);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(ConnectionSettings::sqliteFileIn(source), target))
            fail(QStringLiteral("无法复制 %1").arg(source));
    }
    return scratchDir;
}

ConnectionSettings settings() { return ConnectionSettings::sqlite(ConnectionSettings::sqliteFileIn(dataDir())); }

QString todaysBackup() { return maintenance::dailyBackupFile(settings(), dataDir(), QDate::currentDate()); }

void DailyBackup(benchmark::State& state)
{
    const QDate day(2000, 1, 1); // never today's, so no start below finds it
    const QString file = maintenance::dailyBackupFile(settings(), dataDir(), day);
    for (auto _ : state) {
        const Result<QString> r = maintenance::dailyBackup(settings(), dataDir(), day);
        if (!r || r.value() != file) {
            state.SkipWithError(("daily backup: " + r.message()).toStdString().c_str());
            return;
        }
        state.PauseTiming();
        QFile::remove(file);
        state.ResumeTiming();
    }
}

void ShellBackupAndCheck(benchmark::State& state)
{
    const QString copy = dataDir() + QStringLiteral("/shell-copy.db");
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral("sqlite3"), {settings().sqliteFile, QStringLiteral(".backup '%1'").arg(copy)});
        if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError(("sqlite3 failed: " + QString::fromUtf8(p.readAllStandardError())).toStdString().c_str());
            return;
        }
        if (const Outcome ok = maintenance::verifyBackup(settings(), copy); !ok) {
            state.SkipWithError(ok.message().toStdString().c_str());
            return;
        }
        state.PauseTiming();
        QFile::remove(copy);
        state.ResumeTiming();
    }
}

// Launches startup_to_login and returns the seconds from the launch to its
// line "login shown", or a negative number when it did not get there.
// processSeconds receives the time to the end of the process.
double runStartup(benchmark::State& state, double* processSeconds = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    p.start(QCoreApplication::applicationDirPath() + QStringLiteral("/startup_to_login"), {dataDir()});
    double shown = -1;
    while (p.waitForReadyRead(-1))
        if (p.canReadLine() && p.readLine().startsWith("login shown")) {
            shown = clock.nsecsElapsed() / 1e9;
            break;
        }
    p.waitForFinished(-1);
    if (processSeconds)
        *processSeconds = clock.nsecsElapsed() / 1e9;
    if (shown < 0 || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        state.SkipWithError("startup_to_login did not reach the login window");
    return shown;
}

// Timed to the login shown, as the owner sees it. The whole process is
// given beside it: a first start ends its process while the backup's thread
// is in the middle of its file work, which the kernel finishes first.
void StartToLogin(benchmark::State& state, bool first)
{
    // The program's own first start (branding, records) is not measured.
    if (!QFileInfo::exists(todaysBackup()) && !maintenance::dailyBackup(settings(), dataDir(), QDate::currentDate()))
        state.SkipWithError("no backup of today");
    if (runStartup(state) < 0)
        return;
    double process = 0;
    for (auto _ : state) {
        if (first)
            QFile::remove(todaysBackup());
        double whole = 0;
        const double shown = runStartup(state, &whole);
        if (shown < 0)
            return;
        state.SetIterationTime(shown);
        process += whole;
    }
    state.counters["process_ms"] = benchmark::Counter(process * 1e3, benchmark::Counter::kAvgIterations);
    // The runs above end at the login and leave their copy unfinished: this
    // finishes it, so the folder is left as a later start finds it.
    if (first && !maintenance::dailyBackup(settings(), dataDir(), QDate::currentDate()))
        state.SkipWithError("the backup of today was not taken afterwards");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    dataDir(); // generated and copied before the clock runs

    benchmark::RegisterBenchmark("DailyBackup", DailyBackup)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("ShellBackupAndCheck", ShellBackupAndCheck)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
    benchmark::RegisterBenchmark("StartToLogin/first", StartToLogin, true)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
    benchmark::RegisterBenchmark("StartToLogin/later", StartToLogin, false)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatios (median real time):\n");
    reporter.ratio("daily backup / sqlite3 .backup and the same check", "DailyBackup", "ShellBackupAndCheck");
    reporter.ratio("first start of the day to login / later start", "StartToLogin/first", "StartToLogin/later");
    benchmark::Shutdown();
    QDir(scratchDir).removeRecursively();
    return 0;
}
