#pragma once

#include <QString>

// Where the data lives: the embedded SQLite file of a data folder, or a
// PostgreSQL server shared by several tills. Read from "chengyan.ini" in the
// data folder; the server password comes from that file's password key or,
// when it is absent, from libpq's own sources (PGPASSWORD, ~/.pgpass).
struct ConnectionSettings {
    enum class Engine { Sqlite, Postgres };

    Engine engine = Engine::Sqlite;
    QString sqliteFile;      // absolute path of the SQLite file
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString databaseName = QStringLiteral("chengyan");
    QString user;
    QString password;        // never printed; empty means libpq's own sources

    static QString settingsFileName() { return QStringLiteral("chengyan.ini"); }
    static QString sqliteFileIn(const QString& dataDir);
    // The data folder's settings, SQLite in "data/data.db" when none are given.
    static ConnectionSettings forDataDir(const QString& dataDir);
    static ConnectionSettings sqlite(const QString& file);

    // For messages: engine and place, never the password.
    QString describe() const;
};
