#pragma once

#include "data/outcome.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <functional>

class Database;
struct ConnectionSettings;

// Consistent copies of the shop's database, taken while other tills keep
// working: SQLite's online backup of the open file, or pg_dump of a server
// database. A copy is checked after it is written; a restore checks the file
// before anything is replaced and keeps the replaced data beside it.
namespace maintenance {

// How a copy is taken when it runs beside the program's work: in short
// steps, saying how far it got, and stopping on request between steps.
struct BackupSteps {
    // Pages of the SQLite file copied per step.
    int pages = 256;
    // Called by the thread taking the copy: the percent copied after each
    // step, then once with checking set before the copy is checked.
    std::function<void(int percent, bool checking)> progress;
    // Set from any thread: the copy stops at the next step and leaves no
    // file behind (the outcome carries BackupStoppedMessage).
    const std::atomic<bool>* stop = nullptr;

    bool stopped() const { return stop && stop->load(); }
};

inline const QString BackupStoppedMessage = QStringLiteral("备份已停止");

// Writes a copy of the open database to file (replaced only once the new
// copy has been written and checked). The copy is read through a
// connection of its own under one snapshot: what other tills save
// meanwhile is either wholly in it or not at all.
Outcome backupDatabase(Database& db, const QString& file);
Outcome backupDatabase(const ConnectionSettings& settings, const QString& file, const BackupSteps& steps);

// Checks that file is a readable, whole backup of this engine holding the
// shop's tables. The message says what is wrong.
Outcome verifyBackup(const ConnectionSettings& settings, const QString& file);

// Replaces the database described by settings with the backup in file. The
// caller closes every connection to it first (and logs in anew after).
// The data replaced is kept as a file beside the database (SQLite) or as a
// backup beside file (PostgreSQL); keptAs receives its path.
Outcome restoreDatabase(const ConnectionSettings& settings, const QString& file, QString* keptAs = nullptr);

// The folder of automatic backups inside a data folder.
QString backupFolder(const QString& dataDir);
// The name today's automatic backup has once it is taken.
QString dailyBackupFile(const ConnectionSettings& settings, const QString& dataDir, const QDate& today);
// Takes today's automatic backup when none exists yet and keeps the newest
// keep files. Returns the file written, or an empty text when there was
// nothing to do (today's copy exists, or another program is taking it).
// Only a checked copy carries the name auto-YYYYMMDD: one left unfinished
// by a crash is removed here, and the next start tries again.
Result<QString> dailyBackup(const ConnectionSettings& settings, const QString& dataDir, const QDate& today,
                            const BackupSteps& steps = {}, int keep = 30);

} // namespace maintenance
