/*
 * Sets up test databases on whichever engine CHENGYAN_TEST_ENGINE names. unavailableExitCode runs
 * once per test binary before any test. For PostgreSQL it checks the port, connects to the
 * server's postgres database and creates a database for the binary if it is missing, keeping its
 * name in binaryDatabase. settings and fresh then use that database, or a SQLite file inside the
 * test's temporary directory. fresh empties it, and prepared adds the schema and permission tables
 * on top. For PostgreSQL, unavailableExitCode must therefore run before fresh, or binaryDatabase
 * has not been set.
 */
#include "support/test_db.h"

#include "data/data_module.h"
#include "data/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace testdb {

namespace {

// Set by unavailableExitCode and read by settings. It holds this binary's database name for the
// PostgreSQL run only.
QString binaryDatabase;

ConnectionSettings serverSettings(const QString& database)
{
    ConnectionSettings s;
    s.engine = ConnectionSettings::Engine::Postgres;
    s.host = qEnvironmentVariable("CHENGYAN_TEST_PG_HOST", QStringLiteral("127.0.0.1"));
    s.port = qEnvironmentVariableIntValue("CHENGYAN_TEST_PG_PORT");
    s.user = qEnvironmentVariable("CHENGYAN_TEST_PG_USER", QStringLiteral("postgres"));
    s.databaseName = database;
    return s;
}

} // namespace

bool wantsPostgres()
{
    // The comparison ignores case, so Postgres or POSTGRES also select the server. Any other
    // value, or none, means SQLite.
    return qEnvironmentVariable("CHENGYAN_TEST_ENGINE").compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0;
}

namespace {

// In CI the PostgreSQL half of the suite must run: a missing server fails
// it there instead of being reported as skipped.
int missingServer(const QString& why)
{
    if (qEnvironmentVariable("CI") == QLatin1String("true")) {
        std::fprintf(stdout, "FAIL: %s; CI=true needs the PostgreSQL run\n", qPrintable(why));
        return 1;
    }
    std::fprintf(stdout, "SKIP: %s\n", qPrintable(why));
    return SkipExitCode;
}

} // namespace

int unavailableExitCode(const char* binaryName)
{
    // The SQLite run needs nothing prepared up front, so it always continues.
    if (!wantsPostgres())
        return 0;
    if (qEnvironmentVariableIntValue("CHENGYAN_TEST_PG_PORT") == 0)
        return missingServer(QStringLiteral("no PostgreSQL server for the tests (CHENGYAN_TEST_PG_PORT unset)"));
    // Every test binary gets a database of its own so that CTest may run
    // them side by side.
    binaryDatabase = QStringLiteral("cy_%1").arg(QString::fromLatin1(binaryName).toLower());
    // Connects to the server's postgres database to look for this binary's database. For
    // AmountBoundsTest that database is cy_amountboundstest.
    Database admin(serverSettings(QStringLiteral("postgres")));
    if (const Outcome o = admin.open(); !o)
        return missingServer(QStringLiteral("PostgreSQL server not reachable: ") + o.message());
    // Created only when absent, so later runs reuse the database and fresh empties it instead.
    if (!admin.exists(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{"n", binaryDatabase}}))
        admin.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(binaryDatabase));
    return 0;
}

ConnectionSettings settings(const QTemporaryDir& dir)
{
    if (wantsPostgres())
        return serverSettings(binaryDatabase);
    return ConnectionSettings::sqlite(dir.filePath(QStringLiteral("data/data.db")));
}

std::unique_ptr<Database> fresh(const QTemporaryDir& dir)
{
    if (!wantsPostgres()) {
        // The file goes along with its -wal and -shm companions, so nothing left from an earlier
        // test in this directory is carried into the new file.
        const QString file = settings(dir).sqliteFile;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(file + suffix);
    }
    auto db = std::make_unique<Database>(settings(dir));
    const Outcome o = db->open();
    // A database that will not open aborts the whole binary with qFatal rather than failing a
    // single test.
    if (!o)
        qFatal("cannot open the test database: %s", qPrintable(o.message()));
    if (wantsPostgres()) {
        // The server database outlives each test. Dropping the public schema with CASCADE and
        // recreating it is what empties it.
        db->exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        db->exec(QStringLiteral("CREATE SCHEMA public"));
    }
    return db;
}

std::unique_ptr<Database> prepared(const QTemporaryDir& dir)
{
    auto db = fresh(dir);
    // Tables come first, then the permission tables through a DataModule on the same connection. A
    // failure there aborts like a failed open.
    schema::ensure(*db);
    DataModule dm(*db);
    const Outcome o = dm.EnsurePermissionTables();
    if (!o)
        qFatal("permission tables: %s", qPrintable(o.message()));
    return db;
}

int count(Database& db, const QString& table, const QString& where, const Params& params)
{
    // table and where are pasted into the SQL as given; only params are bound.
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return db.scalar(sql, params).toInt();
}

} // namespace testdb
