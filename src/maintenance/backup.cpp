/*
 * Backs up and restores the program's database, either a SQLite file or a PostgreSQL database
 * handled with pg_dump and pg_restore, and takes one automatic backup a day. A backup is written
 * to a temporary sibling file, checked, and only then renamed onto the target, so a failure before
 * that rename leaves any earlier file at the target untouched. A restore verifies the file,
 * refuses while other programs use the database, keeps the replaced database as a file of its own,
 * and carries the numbers drawn so far and a new identity into the restored one. BackupSteps
 * brings the stop flag, the pages per copy step and a progress callback that the copy loops poll.
 */
#include "maintenance/backup.h"

#include "data/app_log.h"
#include "data/database.h"
#include "data/numbering.h"
#include "data/schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>
#include <QSqlQuery>
#include <optional>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace maintenance {

namespace {

const char* const SqliteHeader = "SQLite format 3";

QProcessEnvironment pgEnvironment(const ConnectionSettings& s)
{
    // Starts from this program's whole environment; an empty password adds no PGPASSWORD at all.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password travels in the child's environment, never on its command line.
    if (!s.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), s.password);
    return env;
}

QStringList pgConnectionArgs(const ConnectionSettings& s)
{
    QStringList a{QStringLiteral("-h"), s.host, QStringLiteral("-p"), QString::number(s.port)};
    if (!s.user.isEmpty())
        a << QStringLiteral("-U") << s.user;
    // Makes the tools fail at once rather than wait for a password typed on a terminal nobody
    // sees.
    a << QStringLiteral("--no-password");
    return a;
}

Outcome runTool(const QString& program, const QStringList& args, const QProcessEnvironment& env, const BackupSteps& steps = {})
{
    // Waits 10 seconds for the start, then polls every 100 ms; a crash or a nonzero exit code
    // fails with the tool's error output as the message.
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return Outcome::failure(QStringLiteral("无法运行 %1").arg(program));
    // Looks in on the request to stop now and then instead of waiting blind.
    while (!p.waitForFinished(100) && p.state() != QProcess::NotRunning) {
        if (steps.stopped()) {
            // Killed and waited for, so no tool process outlives a stopped backup.
            p.kill();
            p.waitForFinished(-1);
            return Outcome::failure(BackupStoppedMessage);
        }
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return Outcome::failure(QStringLiteral("%1 失败：%2").arg(program, QString::fromLocal8Bit(p.readAllStandardError()).trimmed()));
    return Outcome::success();
}

QString siblingTemp(const QString& file)
{
    // Same folder as the target, so the final rename stays on one file system; the auto-*.part-*
    // pattern in dailyBackup matches these names.
    return file + QStringLiteral(".part-") + QUuid::createUuid().toString(QUuid::Id128).left(8);
}

Outcome replaceFile(const QString& from, const QString& to)
{
    // Removed first because QFile::rename does not overwrite; if the rename then fails, the
    // temporary is removed as well.
    QFile::remove(to);
    if (!QFile::rename(from, to)) {
        QFile::remove(from);
        return Outcome::failure(QStringLiteral("无法写入备份文件“%1”").arg(to));
    }
    return Outcome::success();
}

int stopRequested(void* stop)
{
    // SQLite's progress handler interrupts the running statement when this returns nonzero, i.e.
    // once the stop flag is set.
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

// A connection closed however the function using it ends.
struct SqliteHandle {
    sqlite3* h = nullptr;
    SqliteHandle() = default;
    SqliteHandle(const SqliteHandle&) = delete;
    SqliteHandle& operator=(const SqliteHandle&) = delete;
    ~SqliteHandle() { close(); }
    void close()
    {
        sqlite3_close(h);
        h = nullptr;
    }
    // sqlite3_open_v2 leaves a null handle only when it could not allocate one.
    QString error() const { return QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory"); }
};

Outcome checkSqliteFile(const QString& file, const BackupSteps& steps = {})
{
    // Three checks in turn: the first 16 bytes begin with the SQLite header, integrity_check
    // answers exactly "ok", and all four tables spinfo, xf, khinfo and users exist.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return Outcome::failure(QStringLiteral("无法读取备份文件“%1”").arg(file));
    if (!f.read(16).startsWith(SqliteHeader))
        return Outcome::failure(QStringLiteral("“%1”不是本系统的数据库备份文件").arg(file));
    f.close();
    sqlite3* h = nullptr;
    const QByteArray path = QFile::encodeName(file);
    if (sqlite3_open_v2(path.constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // A handle may be returned even when opening fails; closing it releases it.
        sqlite3_close(h);
        return Outcome::failure(QStringLiteral("无法打开备份文件“%1”").arg(file));
    }
    // The check reads every page: a request to stop interrupts it.
    if (steps.stop)
        sqlite3_progress_handler(h, 10000, stopRequested, const_cast<std::atomic<bool>*>(steps.stop));
    QString problem;
    sqlite3_stmt* st = nullptr;
    // Only the first row of integrity_check is read; when preparing or stepping fails, an
    // interrupt included, SQLite's own error text becomes the message.
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        if (!text || qstrcmp(text, "ok") != 0)
            problem = QStringLiteral("备份文件已损坏：%1").arg(QString::fromUtf8(text ? text : ""));
    } else {
        problem = QStringLiteral("备份文件已损坏：%1").arg(QString::fromUtf8(sqlite3_errmsg(h)));
    }
    sqlite3_finalize(st);
    if (problem.isEmpty()) {
        st = nullptr;
        int tables = 0;
        if (sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND lower(name) IN ('spinfo', 'xf', 'khinfo', 'users')",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            tables = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        // Exactly 4 is needed: a sound SQLite file with other tables is refused as not being a
        // backup of this system.
        if (tables != 4)
            problem = QStringLiteral("“%1”不是本系统的数据库备份文件").arg(file);
    }
    sqlite3_close(h);
    // Checked after closing, so an interrupted check reports the stop rather than damage.
    if (steps.stopped())
        return Outcome::failure(BackupStoppedMessage);
    return problem.isEmpty() ? Outcome::success() : Outcome::failure(problem);
}

// Copies the live file into temp through a connection of its own, holding
// one read transaction from the first step to the last: the other tills'
// commits go to the write-ahead log meanwhile and none of them reaches the
// copy, so it never has to start over however busy the shop is.
Outcome copySqlite(const QString& live, const QString& temp, const QString& file, const BackupSteps& steps)
{
    SqliteHandle src;
    const QByteArray livePath = QFile::encodeName(live);
    // Never created here: a missing database is an error, not an empty copy.
    if (sqlite3_open_v2(livePath.constData(), &src.h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return Outcome::failure(QStringLiteral("无法打开数据库“%1”：%2").arg(live, src.error()));
    // Other connections' locks are waited on for up to 10 seconds before BEGIN fails.
    sqlite3_busy_timeout(src.h, 10000);
    // BEGIN alone takes no lock; the SELECT starts the read transaction the copy then keeps.
    if (sqlite3_exec(src.h, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Outcome::failure(QStringLiteral("备份失败：%1").arg(src.error()));
    SqliteHandle dst;
    const QByteArray tempPath = QFile::encodeName(temp);
    if (sqlite3_open_v2(tempPath.constData(), &dst.h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return Outcome::failure(QStringLiteral("无法写入备份文件“%1”").arg(file));
    sqlite3_backup* b = sqlite3_backup_init(dst.h, "main", src.h, "main");
    if (!b)
        return Outcome::failure(QStringLiteral("备份失败：%1").arg(dst.error()));
    int rc = SQLITE_OK;
    int shown = -1;
    // Each step copies steps.pages pages, or everything at once when pages is 0 or less. BUSY or
    // LOCKED is retried every 50 ms; the 200th in a row (about 10 seconds) ends the loop with that
    // code and the copy fails.
    for (int busy = 0; !steps.stopped();) {
        rc = sqlite3_backup_step(b, steps.pages > 0 ? steps.pages : -1);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++busy == 200)
                break;
            sqlite3_sleep(50);
            continue;
        }
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            break;
        busy = 0;
        const int total = sqlite3_backup_pagecount(b);
        // 250 of 1000 pages copied gives 25; qint64 keeps the product with 100 from overflowing,
        // and a page count of 0 counts as 100.
        const int percent = total > 0 ? int(qint64(total - sqlite3_backup_remaining(b)) * 100 / total) : 100;
        if (steps.progress && percent != shown)
            steps.progress(percent, false);
        shown = percent;
        if (rc == SQLITE_DONE)
            break;
    }
    // Finishing frees the backup object whatever rc was, before the results are judged.
    sqlite3_backup_finish(b);
    src.close(); // ends the read transaction
    if (steps.stopped())
        return Outcome::failure(BackupStoppedMessage);
    if (rc != SQLITE_DONE)
        return Outcome::failure(QStringLiteral("备份失败：%1").arg(dst.error()));
    // The copy is a database of its own: copied back over the live file
    // by hand, it must not pass for the one the tills have open.
    sqlite3_stmt* renew = nullptr;
    // Where database_identity is missing, preparing fails and the renewal is skipped; the result
    // of the step is not checked.
    if (sqlite3_prepare_v2(dst.h, "UPDATE database_identity SET id = ?", -1, &renew, nullptr) == SQLITE_OK) {
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        sqlite3_bind_text(renew, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
        sqlite3_step(renew);
    }
    sqlite3_finalize(renew); // an older layout has no id to renew
    sqlite3_exec(dst.h, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr); // one self-contained file
    return Outcome::success();
}

void removeSqliteTemp(const QString& temp)
{
    // Also removes the rollback journal the copy may have left next to the temporary file.
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
}

Outcome backupSqlite(const ConnectionSettings& s, const QString& file, const BackupSteps& steps)
{
    const QString temp = siblingTemp(file);
    // Progress goes to 100 with the flag set before the integrity check, which can take long; only
    // a checked temporary file is renamed onto the target.
    Outcome o = copySqlite(s.sqliteFile, temp, file, steps);
    if (o) {
        if (steps.progress)
            steps.progress(100, true);
        o = checkSqliteFile(temp, steps);
    }
    if (!o) {
        removeSqliteTemp(temp);
        return o;
    }
    return replaceFile(temp, file);
}

Outcome backupPostgres(const ConnectionSettings& s, const QString& file, const BackupSteps& steps = {})
{
    const QString temp = siblingTemp(file);
    QStringList args = pgConnectionArgs(s);
    args << QStringLiteral("--format=custom") << QStringLiteral("--file") << temp << QStringLiteral("--dbname") << s.databaseName;
    if (const Outcome o = runTool(QStringLiteral("pg_dump"), args, pgEnvironment(s), steps); !o) {
        QFile::remove(temp);
        return o;
    }
    if (steps.progress)
        steps.progress(100, true);
    if (steps.stopped()) {
        QFile::remove(temp);
        return Outcome::failure(BackupStoppedMessage);
    }
    if (const Outcome ok = verifyBackup(s, temp); !ok) {
        QFile::remove(temp);
        return ok;
    }
    return replaceFile(temp, file);
}

Outcome backupUnlogged(const ConnectionSettings& settings, const QString& file, const BackupSteps& steps)
{
    if (file.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("请指定备份文件"));
    // Checks in this order: empty name, missing folder, then by engine.
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        return Outcome::failure(QStringLiteral("文件夹“%1”不存在").arg(target.absolutePath()));
    if (settings.engine == ConnectionSettings::Engine::Postgres)
        return backupPostgres(settings, target.absoluteFilePath(), steps);
    // exists() comes first because canonicalFilePath is empty for a missing file, and two empty
    // paths would compare equal.
    if (target.exists() && target.canonicalFilePath() == QFileInfo(settings.sqliteFile).canonicalFilePath())
        return Outcome::failure(QStringLiteral("备份文件不能是正在使用的数据库本身"));
    return backupSqlite(settings, target.absoluteFilePath(), steps);
}

Outcome restoreUnlogged(const ConnectionSettings& settings, const QString& file, QString* keptAs);

} // namespace

Outcome backupDatabase(const ConnectionSettings& settings, const QString& file, const BackupSteps& steps)
{
    const QString what = QStringLiteral("备份 %1 到 %2").arg(settings.describe(), file);
    const Outcome o = backupUnlogged(settings, file, steps);
    // A stopped backup is logged as information with its message; every other result, success or
    // failure, goes through applog::logged.
    if (!o && steps.stopped()) {
        applog::info(what + QStringLiteral("：") + o.message());
        return o;
    }
    return applog::logged(what, o);
}

Outcome backupDatabase(Database& db, const QString& file)
{
    // The open database's settings, with no progress and no stop.
    return backupDatabase(db.settings(), file, {});
}

Outcome restoreDatabase(const ConnectionSettings& settings, const QString& file, QString* keptAs)
{
    return applog::logged(QStringLiteral("用 %1 恢复 %2").arg(file, settings.describe()),
                          restoreUnlogged(settings, file, keptAs));
}

Outcome verifyBackup(const ConnectionSettings& settings, const QString& file)
{
    // Only regular files pass; for SQLite the same checks as after a backup apply.
    if (!QFileInfo(file).isFile())
        return Outcome::failure(QStringLiteral("备份文件“%1”不存在").arg(file));
    if (settings.engine == ConnectionSettings::Engine::Sqlite)
        return checkSqliteFile(file);
    QProcess p;
    // Needs no connection: --list only reads the file. The listing must hold table data and spinfo
    // between spaces, so a name like spinfo_old alone does not count.
    p.start(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file});
    if (!p.waitForStarted(10000))
        return Outcome::failure(QStringLiteral("无法运行 pg_restore"));
    p.waitForFinished(-1);
    const QString listing = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0 || !listing.contains(QLatin1String("TABLE DATA")) || !listing.contains(QLatin1String(" spinfo ")))
        return Outcome::failure(QStringLiteral("“%1”不是本系统的数据库备份文件").arg(file));
    return Outcome::success();
}

namespace {

QString othersOpenMessage(const QString& what)
{
    return QStringLiteral("另有程序或收银台正在使用数据库“%1”，现在不能恢复，没有改动任何数据。"
                          "请先关闭其他收银台和程序，再恢复。")
        .arg(what);
}

// Sessions of other programs on the server database (ours excluded).
Result<int> otherSessions(const ConnectionSettings& settings)
{
    Database db(settings);
    if (const Outcome opened = db.open(); !opened)
        return Result<int>::failure(opened.message());
    try {
        // A till closed a moment ago may still be ending its session.
        for (int wait = 0;; ++wait) {
            // Counts client sessions on the same database except this connection's own. Up to 21
            // tries 100 ms apart, about 2 seconds; it returns at the first 0, or else the last
            // count.
            const int n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                   "AND pid <> pg_backend_pid() AND backend_type = 'client backend'"))
                              .toInt();
            if (n == 0 || wait == 20)
                return n;
            QThread::msleep(100);
        }
    } catch (const DbError& e) {
        return Result<int>::failure(e.message());
    }
}

// What the restored database takes over from the one it replaces: numbers
// continue above every one drawn, and it gets an id of its own, so that a
// program still holding the replaced one finds out before it writes.
Outcome carryOver(Database& restored, const QMap<QString, int>& drawn)
{
    try {
        // The commit is reached only when both steps succeed; a DbError from either leaves before
        // it.
        Transaction tx(restored);
        numbering::continueAbove(restored, drawn);
        schema::renewIdentity(restored);
        tx.commit();
    } catch (const DbError& e) {
        return Outcome::failure(e.message());
    }
    return Outcome::success();
}

// A name for the kept copy that no earlier restore used (two restores may
// fall into one second).
QString unusedName(const QString& base, const QString& suffix)
{
    QString name = base + suffix;
    // When base plus suffix is taken, -2, -3 and so on are added before the suffix until a name is
    // free.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n) + suffix;
    return name;
}

Outcome restorePostgres(const ConnectionSettings& settings, const QString& file, const QString& stamp, QString* keptAs)
{
    // Keep what is replaced as a backup of its own first.
    const QString kept = unusedName(QFileInfo(file).absolutePath() + QStringLiteral("/replaced-") + stamp, QStringLiteral(".dump"));
    auto nobodyElse = [&]() -> Outcome {
        const Result<int> others = otherSessions(settings);
        if (!others)
            return Outcome::failure(others.message());
        if (others.value() > 0)
            return Outcome::failure(othersOpenMessage(settings.describe()));
        return Outcome::success();
    };
    if (const Outcome alone = nobodyElse(); !alone)
        return alone;
    QMap<QString, int> drawn;
    {
        // In its own block so this connection is gone before the second check, which excludes only
        // its own session and would otherwise count this one.
        Database current(settings);
        if (const Outcome opened = current.open(); !opened)
            return opened;
        try {
            drawn = numbering::drawnSoFar(current);
        } catch (const DbError& e) {
            return Outcome::failure(e.message());
        }
    }
    if (const Outcome saved = backupPostgres(settings, kept); !saved)
        return saved;
    // Someone may have connected while the copy was taken.
    if (const Outcome alone = nobodyElse(); !alone)
        return alone;
    QStringList args = pgConnectionArgs(settings);
    // --single-transaction restores all or nothing, --clean with --if-exists drops the existing
    // objects first without errors for missing ones, and --no-owner skips ownership so the
    // connecting user need not match.
    args << QStringLiteral("--clean") << QStringLiteral("--if-exists") << QStringLiteral("--single-transaction")
         << QStringLiteral("--no-owner") << QStringLiteral("--dbname") << settings.databaseName << file;
    if (const Outcome o = runTool(QStringLiteral("pg_restore"), args, pgEnvironment(settings)); !o)
        return o;
    // Set once pg_restore succeeds, even when carrying numbers over then fails.
    if (keptAs)
        *keptAs = kept;
    Database restored(settings);
    Outcome carried = restored.open();
    if (carried)
        carried = carryOver(restored, drawn);
    if (!carried)
        return Outcome::failure(QStringLiteral("数据库已恢复，但没能接续单据编号：%1\n请先不要开单，再恢复一次。").arg(carried.message()));
    return Outcome::success();
}

// The one connection to the live file while it is replaced. It proves no
// other program has the file open, folds the write-ahead log into the file
// (so the kept copy is whole) and holds the file locked until the restored
// one is in place.
class ExclusiveSqlite {
public:
    explicit ExclusiveSqlite(const QString& live) : db_(ConnectionSettings::sqlite(live)), live_(live) {}
    // Rolls back the exclusive transaction only when take got that far.
    ~ExclusiveSqlite()
    {
        try {
            if (locked_)
                db_.exec(QStringLiteral("ROLLBACK"));
        } catch (const DbError&) {
            // closing the connection below ends the lock all the same
        }
    }

    Outcome take()
    {
        if (const Outcome opened = db_.open(); !opened)
            return opened;
        try {
            db_.exec(QStringLiteral("PRAGMA busy_timeout = 2000"));
            // busy, frames in the log, frames moved into the file.
            QSqlQuery q = db_.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // E.g. 0, 40, 40 passes; 0, 40, 32 means a reader held part of the log back, and a
            // first value of 1 means the checkpoint was blocked.
            if (!q.next() || q.value(0).toInt() != 0 || q.value(1).toInt() != q.value(2).toInt())
                return Outcome::failure(QStringLiteral("数据库“%1”的写入日志没能全部并入数据库文件（另有程序正在读取数据库），"
                                                       "恢复已停止，没有改动任何数据。请先关闭其他收银台和程序，再恢复。")
                                            .arg(live_));
            q.finish();
            // Leaving the log mode needs the only connection to the file.
            if (db_.scalar(QStringLiteral("PRAGMA journal_mode=DELETE")).toString().compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                return Outcome::failure(othersOpenMessage(live_));
            // Takes the write lock at once, before numbers are read, and it is held until the
            // destructor runs.
            db_.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            locked_ = true;
        } catch (const DbError& e) {
            qWarning("restore: %s", qUtf8Printable(e.message()));
            return Outcome::failure(othersOpenMessage(live_));
        }
        // A log file still present after leaving the log mode is taken as another program having
        // the file open.
        if (QFileInfo::exists(live_ + QStringLiteral("-wal")))
            return Outcome::failure(othersOpenMessage(live_));
        return Outcome::success();
    }

    Database& db() { return db_; }

private:
    Database db_;
    QString live_;
    bool locked_ = false;
};

// Turns a copied backup into the restored database, a single file.
Outcome prepareIncoming(const QString& incoming, const QMap<QString, int>& drawn)
{
    // Carries numbers and identity into the copy, switches it to a rollback journal and closes it;
    // a log file left beside it afterwards fails the step.
    Database db(ConnectionSettings::sqlite(incoming));
    Outcome o = db.open();
    if (o)
        o = carryOver(db, drawn);
    if (o) {
        try {
            db.exec(QStringLiteral("PRAGMA journal_mode=DELETE"));
        } catch (const DbError& e) {
            o = Outcome::failure(e.message());
        }
    }
    db.close();
    if (o && QFileInfo::exists(incoming + QStringLiteral("-wal")))
        o = Outcome::failure(QStringLiteral("无法写入数据库“%1”").arg(incoming));
    return o;
}

Outcome restoreSqlite(const ConnectionSettings& settings, const QString& file, const QString& stamp, QString* keptAs)
{
    const QString live = settings.sqliteFile;
    const QString kept = unusedName(live + QStringLiteral(".replaced-") + stamp, {});
    std::optional<ExclusiveSqlite> lock;
    QMap<QString, int> drawn;
    // With no live file there is no lock, no numbers carry over, nothing is kept and keptAs is
    // left alone.
    if (QFileInfo::exists(live)) {
        lock.emplace(live);
        if (const Outcome taken = lock->take(); !taken)
            return taken;
        try {
            drawn = numbering::drawnSoFar(lock->db());
        } catch (const DbError& e) {
            return Outcome::failure(e.message());
        }
    }
    // The lock object lives until this function returns, so the live file stays locked through
    // both renames.
    const QString incoming = siblingTemp(live);
    if (!QFile::copy(file, incoming))
        return Outcome::failure(QStringLiteral("无法复制备份文件“%1”").arg(file));
    // Removes the copy and any log and index it gained, leaving the live file as it was.
    if (const Outcome ready = prepareIncoming(incoming, drawn); !ready) {
        QFile::remove(incoming);
        QFile::remove(incoming + QStringLiteral("-wal"));
        QFile::remove(incoming + QStringLiteral("-shm"));
        return ready;
    }
    if (lock && !QFile::rename(live, kept)) {
        QFile::remove(incoming);
        return Outcome::failure(QStringLiteral("无法保留现在的数据库“%1”").arg(live));
    }
    // The log is folded in and gone; what is left of its index belongs to
    // the replaced file.
    QFile::remove(live + QStringLiteral("-shm"));
    if (!QFile::rename(incoming, live)) {
        // Puts the replaced file back under the live name when the restored one cannot be moved
        // in.
        QFile::rename(kept, live);
        QFile::remove(incoming);
        return Outcome::failure(QStringLiteral("无法写入数据库“%1”").arg(live));
    }
    if (keptAs && lock)
        *keptAs = kept;
    return Outcome::success();
}

Outcome restoreUnlogged(const ConnectionSettings& settings, const QString& file, QString* keptAs)
{
    // Checked before anything is touched; the stamp names the kept copy of the replaced database.
    if (const Outcome ok = verifyBackup(settings, file); !ok)
        return ok;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (settings.engine == ConnectionSettings::Engine::Postgres)
        return restorePostgres(settings, file, stamp, keptAs);
    return restoreSqlite(settings, file, stamp, keptAs);
}

} // namespace

QString backupFolder(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("backup"));
}

namespace {

QString dailySuffix(const ConnectionSettings& settings)
{
    return settings.engine == ConnectionSettings::Engine::Postgres ? QStringLiteral(".dump") : QStringLiteral(".db");
}

} // namespace

QString dailyBackupFile(const ConnectionSettings& settings, const QString& dataDir, const QDate& today)
{
    // The name is auto- plus the date as yyyyMMdd plus .db or .dump, so one file marks each day as
    // done.
    return QDir(backupFolder(dataDir)).absoluteFilePath(QStringLiteral("auto-%1%2").arg(today.toString(QStringLiteral("yyyyMMdd")), dailySuffix(settings)));
}

Result<QString> dailyBackup(const ConnectionSettings& settings, const QString& dataDir, const QDate& today, const BackupSteps& steps,
                            int keep)
{
    const QString folder = backupFolder(dataDir);
    const QString file = dailyBackupFile(settings, dataDir, today);
    // An empty string means no backup was taken; the file name means this call took one.
    if (QFileInfo::exists(file))
        return QString();
    if (!QDir().mkpath(folder))
        return Result<QString>::failure(QStringLiteral("无法创建备份文件夹“%1”").arg(folder));
    const QDir dir(folder);
    const QString suffix = dailySuffix(settings);
    // One program at a time takes it. The kernel lets go of the lock when
    // its holder ends, however it ends, so a crash leaves nothing to clear.
    const QByteArray lockPath = QFile::encodeName(dir.absoluteFilePath(QStringLiteral(".auto-backup.lock")));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0)
        return Result<QString>::failure(QStringLiteral("无法写入备份文件夹“%1”").arg(folder));
    const auto unlock = qScopeGuard([lock] { ::close(lock); });
    // Not waited on: a program that finds the lock held returns at once.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0)
        return QString(); // another program is taking it
    // Asked again under the lock, since another program may have finished today's backup
    // meanwhile.
    if (QFileInfo::exists(file))
        return QString();
    // Whatever a crash or a quit left half-written.
    for (const QString& part : dir.entryList({QStringLiteral("auto-*.part-*")}, QDir::Files))
        QFile::remove(dir.absoluteFilePath(part));
    if (const Outcome o = backupDatabase(settings, file, steps); !o)
        return Result<QString>::failure(o.message());
    // Sorted by name, which with yyyyMMdd is date order, so the oldest go first: with keep 7 and 9
    // files, the two earliest are removed. Only files of this engine's suffix count.
    QStringList autos = dir.entryList({QStringLiteral("auto-*") + suffix}, QDir::Files, QDir::Name);
    while (autos.size() > keep)
        QFile::remove(dir.absoluteFilePath(autos.takeFirst()));
    return file;
}

} // namespace maintenance
