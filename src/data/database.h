#pragma once

#include "data/connection_settings.h"
#include "data/db_error.h"
#include "data/dialect.h"
#include "data/outcome.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>

// Named values bound to ":name" placeholders (keys without the colon).
using Params = QVariantMap;

// The one connection of a running program. Every statement goes through it
// with bound values; a refused statement throws DbError.
class Database {
public:
    using Engine = ConnectionSettings::Engine;

    explicit Database(ConnectionSettings settings);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens and checks that the data can be read; never creates tables.
    Outcome open();
    void close();
    bool isOpen() const;
    // Connects to another database of the same layout (the demonstration
    // data, a restored file). When it cannot be opened the previous one is
    // opened again; the outcome says what failed.
    Outcome switchTo(const ConnectionSettings& settings);

    Engine engine() const { return settings_.engine; }
    const ConnectionSettings& settings() const { return settings_; }
    const Dialect& dialect() const { return *dialect_; }
    QSqlDatabase handle() const;

    // A forward-only result; throws DbError when the engine refuses.
    QSqlQuery query(const QString& sql, const Params& params = {});
    // Runs a statement and returns the number of rows it touched.
    int exec(const QString& sql, const Params& params = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    bool exists(const QString& sql, const Params& params = {});

    // Catalog, upper-cased as the look-ups compare them.
    QStringList userTableNames() const;
    QStringList columnNames(const QString& table) const;
    bool hasTable(const QString& table) const;
    bool hasColumn(const QString& table, const QString& column) const;

    bool inTransaction() const { return depth_ > 0; }

private:
    friend class Transaction;
    // Runs a statement whose result is read at once, keeping it prepared
    // for the next call with the same text.
    QSqlQuery& runCached(const QString& sql, const Params& params);

    void begin();
    void commitOuter();
    void rollbackOuter();
    // A statement failed: remember to look at the server connection.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql);
    // Between transactions after a failure: reconnects when the server
    // connection is gone, so a restarted server does not leave this till
    // failing until the program restarts. Never repeats a statement.
    void recoverIfBroken();

    ConnectionSettings settings_;
    std::unique_ptr<Dialect> dialect_;
    QString connectionName_;
    QHash<QString, QSqlQuery> cached_;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool suspect_ = false;
};

// Opens a transaction, or joins the one already open. Rolls back unless
// committed; an inner guard that is left uncommitted dooms the outer one.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws DbError when the engine refuses the commit, or when an inner
    // guard gave up; nothing of the transaction is kept then.
    void commit();

private:
    Database& db_;
    bool outer_;
    bool done_ = false;
};
