#pragma once

#include "data/database.h"

#include <QTemporaryDir>
#include <memory>

// Each database test binary runs once per engine: CHENGYAN_TEST_ENGINE picks
// sqlite (default) or postgres; the server comes from CHENGYAN_TEST_PG_HOST,
// _PORT and _USER. Without a server the postgres run is reported as skipped,
// except in CI (CI=true), where it fails.
namespace testdb {

constexpr int SkipExitCode = 77;

bool wantsPostgres();
// Non-zero when the chosen engine cannot run here; the test main returns it.
int unavailableExitCode(const char* binaryName);

// A new, empty database of the chosen engine, opened. For SQLite it is the
// file data/data.db in dir, removed first; for PostgreSQL the binary's own
// database, emptied. Close any other connection to it before.
std::unique_ptr<Database> fresh(const QTemporaryDir& dir);
ConnectionSettings settings(const QTemporaryDir& dir);

// A fresh database with every table and the permission tree.
std::unique_ptr<Database> prepared(const QTemporaryDir& dir);

// Number of rows of a table.
int count(Database& db, const QString& table, const QString& where = {}, const Params& params = {});

} // namespace testdb

#define CHENGYAN_DB_TEST_MAIN(TestClass)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        if (const int rc = testdb::unavailableExitCode(#TestClass))                                                    \
            return rc;                                                                                                 \
        TestClass tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

// The same for tests that show widgets; the test file includes <QApplication>
// and "support/window_names.h" (every window shown is checked for names).
#define CHENGYAN_DB_GUI_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        QApplication app(argc, argv);                                                                                  \
        if (const int rc = testdb::unavailableExitCode(#TestClass))                                                    \
            return rc;                                                                                                 \
        TestClass tc;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return windownames::exec(&tc, argc, argv);                                                                     \
    }
