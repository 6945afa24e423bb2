/*
 * Keeps one process-wide spdlog logger writing to a rotating file under the data folder. One mutex
 * guards the logger, the open file's path and the lines each Database holds back until its
 * transaction ends. open replaces any earlier log and routes Qt's messages in; write copies the
 * logger out under the lock, so close can drop it while another thread is logging. Lines queued by
 * onCommit are written by committed or discarded by rolledBack, and tail reads the rotated files
 * back.
 */
#include "data/app_log.h"

#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtGlobal>
#include <mutex>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#ifndef CHENGYAN_VERSION
// Used when the build defines no version.
#define CHENGYAN_VERSION "0"
#endif

namespace applog {

namespace {

std::mutex lock;
std::shared_ptr<spdlog::logger> logger;
QString openFile;
QtMessageHandler previousHandler = nullptr;
QHash<const Database*, QStringList> pending;
// Per thread, so a Quiet on one thread does not silence another thread's info lines.
thread_local int quietDepth = 0;

void write(spdlog::level::level_enum level, const QString& text)
{
    // The copy keeps the logger alive and lets the log call run without holding the mutex.
    std::shared_ptr<spdlog::logger> l;
    {
        std::lock_guard guard(lock);
        l = logger;
    }
    if (l)
        l->log(level, "{}", text.toUtf8().toStdString());
}

void qtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    switch (type) {
    // Debug messages are dropped; critical and fatal both log as errors.
    case QtDebugMsg:
        break;
    case QtInfoMsg:
        write(spdlog::level::info, QStringLiteral("Qt: ") + text);
        break;
    case QtWarningMsg:
        write(spdlog::level::warn, QStringLiteral("Qt: ") + text);
        break;
    case QtCriticalMsg:
    case QtFatalMsg:
        write(spdlog::level::err, QStringLiteral("Qt: ") + text);
        break;
    }
    // The terminal still shows them as before.
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

QString version() { return QStringLiteral(CHENGYAN_VERSION); }

QString logFile(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("log/chengyan.log"));
}

QString currentFile()
{
    std::lock_guard guard(lock);
    return openFile;
}

bool open(const QString& dataDir, const QString& program)
{
    // Closing first restores the earlier Qt handler, so reopening never chains qtMessage to
    // itself.
    close();
    const QString file = logFile(dataDir);
    if (!QDir().mkpath(QFileInfo(file).absolutePath()))
        return false;
    std::shared_ptr<spdlog::logger> l;
    try {
        // The sink throws spdlog_ex when the file cannot be created; open then returns false with
        // nothing installed.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(QFile::encodeName(file).toStdString(),
                                                                          MaxFileBytes, KeptFiles);
        l = std::make_shared<spdlog::logger>(program.toStdString(), std::move(sink));
    } catch (const spdlog::spdlog_ex&) {
        return false;
    }
    l->set_pattern("%Y-%m-%d %H:%M:%S.%e %-7l %n[%P] %v");
    l->set_level(spdlog::level::info);
    // Each line reaches the disk at once: the log matters most when the
    // program does not end normally.
    l->flush_on(spdlog::level::info);
    {
        std::lock_guard guard(lock);
        logger = std::move(l);
        openFile = file;
    }
    previousHandler = qInstallMessageHandler(qtMessage);
    return true;
}

void close()
{
    std::lock_guard guard(lock);
    if (!logger)
        return;
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
    logger->flush();
    logger.reset();
    openFile.clear();
}

void info(const QString& text)
{
    if (quietDepth == 0)
        write(spdlog::level::info, text);
}

Quiet::Quiet() { ++quietDepth; }
Quiet::~Quiet() { --quietDepth; }
void warning(const QString& text) { write(spdlog::level::warn, text); }
void error(const QString& text) { write(spdlog::level::err, text); }

void onCommit(const Database& db, const QString& line)
{
    // Outside a transaction the line is written at once, through info so that Quiet still applies.
    if (!db.inTransaction()) {
        info(line);
        return;
    }
    std::lock_guard guard(lock);
    // Keyed by the Database's address, so each connection's pending lines stay apart.
    pending[&db] << line;
}

void committed(const Database* db)
{
    QStringList lines;
    {
        std::lock_guard guard(lock);
        // Taken under the lock but written after releasing it, because info reaches write, which
        // locks the same non-recursive mutex.
        lines = pending.take(db);
    }
    for (const QString& line : lines)
        info(line);
}

void rolledBack(const Database* db)
{
    std::lock_guard guard(lock);
    pending.remove(db);
}

QStringList tail(const QString& dataDir, int lines)
{
    if (lines <= 0)
        return {};
    // Rotation names the older files chengyan.1.log, chengyan.2.log...
    const QString newest = logFile(dataDir);
    const QFileInfo info(newest);
    QStringList files{newest};
    // Newest file first; each older file is put in front of what was already read, and reading
    // stops once enough lines are in. Missing files are skipped.
    for (int i = 1; i <= KeptFiles; ++i)
        files << info.dir().filePath(QStringLiteral("chengyan.%1.log").arg(i));
    QStringList out;
    for (const QString& name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QStringList these = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        // A final newline would leave an empty last entry; it is dropped so it does not count as a
        // line.
        if (!these.isEmpty() && these.last().isEmpty())
            these.removeLast();
        out = these + out;
        if (out.size() >= lines)
            break;
    }
    return out.mid(qMax(0, int(out.size()) - lines));
}

} // namespace applog
