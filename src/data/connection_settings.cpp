/*
 * Builds connection settings for a data folder. forDataDir starts from sqlite() on the default
 * file and overrides only what the folder's INI file names, so a missing file or missing keys keep
 * the struct's defaults.
 */
#include "data/connection_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

QString ConnectionSettings::sqliteFileIn(const QString& dataDir)
{
    return QDir(dataDir).absoluteFilePath(QStringLiteral("data/data.db"));
}

ConnectionSettings ConnectionSettings::sqlite(const QString& file)
{
    ConnectionSettings s;
    s.engine = Engine::Sqlite;
    // The path is made absolute against the current directory at this call, so a later change of
    // directory does not move the file.
    s.sqliteFile = QFileInfo(file).absoluteFilePath();
    return s;
}

ConnectionSettings ConnectionSettings::forDataDir(const QString& dataDir)
{
    ConnectionSettings s = sqlite(sqliteFileIn(dataDir));
    const QString ini = QDir(dataDir).absoluteFilePath(settingsFileName());
    if (!QFileInfo::exists(ini))
        return s;
    QSettings file(ini, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("database"));
    // Keys are read under [database]. The engine is trimmed and lower-cased, so " PostgreSQL "
    // picks the server; any other value, including unknown ones, keeps SQLite.
    const QString engine = file.value(QStringLiteral("engine"), QStringLiteral("sqlite")).toString().trimmed().toLower();
    if (engine == QLatin1String("postgresql") || engine == QLatin1String("postgres")) {
        s.engine = Engine::Postgres;
        s.host = file.value(QStringLiteral("host"), s.host).toString();
        // Text that is no whole number reads as 0, which opening refuses.
        s.port = file.value(QStringLiteral("port"), s.port).toInt();
        s.databaseName = file.value(QStringLiteral("name"), s.databaseName).toString();
        s.user = file.value(QStringLiteral("user")).toString();
        s.password = file.value(QStringLiteral("password")).toString();
    } else {
        const QString f = file.value(QStringLiteral("file")).toString();
        // A relative file is resolved against the data folder, so "db/x.db" in /d gives
        // /d/db/x.db. An empty key keeps data/data.db.
        if (!f.isEmpty())
            s.sqliteFile = QDir(dataDir).absoluteFilePath(f);
    }
    return s;
}

QString ConnectionSettings::describe() const
{
    if (engine == Engine::Sqlite)
        return sqliteFile;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(user, host).arg(port).arg(databaseName);
}
