#pragma once

#include "data/outcome.h"

#include <QDate>
#include <QString>

class Database;
struct ConnectionSettings;

// Consistent copies of the shop's database, taken while other tills keep
// working: SQLite's online backup of the open file, or pg_dump of a server
// database. A copy is checked after it is written; a restore checks the file
// before anything is replaced and keeps the replaced data beside it.
namespace maintenance {

// Writes a copy of the open database to file (replaced only once the new
// copy has been written and checked).
Outcome backupDatabase(Database& db, const QString& file);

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
// Takes today's automatic backup when none exists yet and keeps the newest
// keep files. Returns the file written, or an empty text when there was
// nothing to do.
Result<QString> dailyBackup(Database& db, const QString& dataDir, const QDate& today, int keep = 30);

} // namespace maintenance
