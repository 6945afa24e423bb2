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
#include <optional>

struct pg_conn;
struct Statement;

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

    // The database under this connection was replaced (a restore this
    // program did not make, a file copied over): every later write is
    // refused with ReplacedMessage until the program opens it anew.
    bool replaced() const { return replaced_; }
    static const QString ReplacedMessage;
    static const QString ConnectionLostMessage;

    // The random id that tells one database from another, even a copy of
    // it; empty before the layout has one. Kept in this table.
    static const QString IdentityTable;
    QString identity();

private:
    friend class Transaction;
    // Runs a statement whose result is read at once, keeping it prepared
    // for the next call with the same text.
    QSqlQuery& runCached(const QString& sql, const Params& params);

    void begin();
    void commitOuter();
    // The statements and the commit in one round trip to the server;
    // nothing (and nothing sent) when the connection cannot take them so.
    std::optional<QList<QVariantList>> runThenCommit(const QList<Statement>& statements);
    void rollbackOuter();
    // Opens the connection itself; open() also learns the database's id.
    Outcome connect();
    Outcome connectOnce();
    // A statement failed: remember to look at the server connection.
    [[noreturn]] void fail(const QSqlError& error, const QString& sql);
    // Before a statement outside a transaction: reconnects when the server
    // connection is known or found to be gone (the server restarted while
    // this till sat idle), so the statement runs on a live connection.
    void beforeStatement(const QString& sql);
    bool serverConnectionGone();
    // libpq's connection under Qt's driver; null on SQLite or when closed.
    pg_conn* serverConnection() const;
    // Connects again and checks it is still the same database.
    bool reconnect();
    // A read, or the BEGIN of a transaction, that met a lost connection
    // outside a transaction runs once more on a new one; nothing was
    // written, so nothing can count twice.
    bool retryAfterLoss(const QSqlError& error, const QString& sql, int attempt);
    // Before each write transaction: refuses (and remembers) when the file
    // or the database id is no longer the one this program opened.
    void guardWrite();
    bool sameFileAsOpened();

    ConnectionSettings settings_;
    std::unique_ptr<Dialect> dialect_;
    QString connectionName_;
    QHash<QString, QSqlQuery> cached_;
    // Statements prepared on the server for runThenCommit(), by text.
    QHash<QString, QByteArray> pipelined_;
    quint64 pipelineNames_ = 0;
    int depth_ = 0;
    bool rollbackOnly_ = false;
    bool suspect_ = false;
    bool replaced_ = false;
    QString identity_;
    // The SQLite file the connection holds (device, inode).
    quint64 fileDevice_ = 0;
    quint64 fileInode_ = 0;
    qint64 fileSize_ = 0;
    qint64 fileModified_ = 0;
    bool fileKnown_ = false;
};

// A statement with its values, for a batch.
struct Statement {
    QString sql;
    Params params;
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
    // Runs sql as the transaction's last statement and commits. On a server
    // the two go in one round trip, so the locks the statement takes are
    // held that much shorter. Returns the first value of each row the
    // statement returns. Throws like commit(); nothing is kept then.
    QVariantList commitAfter(const QString& sql, const Params& params = {});
    // The same for several statements, run in order; the values each
    // returned, in the same order. A refusal names its statement.
    QList<QVariantList> commitAfter(const QList<Statement>& statements);

private:
    // Rolls back (or dooms the outer transaction) unless already ended.
    void abandon();

    Database& db_;
    bool outer_;
    bool done_ = false;
};
