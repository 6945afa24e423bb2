#include "data/database.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace {

QAtomicInt connectionCounter;

QString engineMessage(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    return text;
}

} // namespace

Database::Database(ConnectionSettings settings)
    : settings_(std::move(settings))
    , dialect_(settings_.engine == Engine::Sqlite ? Dialect::sqlite() : Dialect::postgres())
    , connectionName_(QStringLiteral("chengyan-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database()
{
    close();
}

QSqlDatabase Database::handle() const
{
    return QSqlDatabase::database(connectionName_, false);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(connectionName_) && handle().isOpen();
}

Outcome Database::open()
{
    close();
    if (settings_.engine == Engine::Sqlite) {
        const QFileInfo file(settings_.sqliteFile);
        if (!QDir().mkpath(file.absolutePath()))
            return Outcome::failure(QStringLiteral("无法创建数据文件夹“%1”").arg(file.absolutePath()));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName_);
        db.setDatabaseName(settings_.sqliteFile);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        // A port that is not one (garbled text reads as 0) would let the
        // driver fall back to its default server without a word.
        if (settings_.port < 1 || settings_.port > 65535)
            return Outcome::failure(QStringLiteral("无法打开数据库“%1”：端口应为 1 到 65535 之间的整数")
                                        .arg(settings_.describe()));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName_);
        db.setHostName(settings_.host);
        db.setPort(settings_.port);
        db.setDatabaseName(settings_.databaseName);
        db.setUserName(settings_.user);
        if (!settings_.password.isEmpty())
            db.setPassword(settings_.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    {
        QSqlDatabase db = handle();
        if (!db.open()) {
            const QString why = engineMessage(db.lastError());
            db = QSqlDatabase();
            close();
            return Outcome::failure(QStringLiteral("无法打开数据库“%1”：%2").arg(settings_.describe(), why));
        }
    }
    try {
        if (settings_.engine == Engine::Sqlite) {
            // Reading the catalog fails at once on a file that is not a database.
            query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            query(QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(QStringLiteral("PRAGMA synchronous=FULL"));
        } else {
            exec(QStringLiteral("SET client_min_messages TO WARNING"));
            exec(QStringLiteral("SET DateStyle TO ISO, YMD"));
        }
    } catch (const DbError& e) {
        close();
        return Outcome::failure(QStringLiteral("无法打开数据库“%1”：%2").arg(settings_.describe(), e.message()));
    }
    return Outcome::success();
}

Outcome Database::switchTo(const ConnectionSettings& settings)
{
    ConnectionSettings previous = settings_;
    settings_ = settings;
    dialect_ = settings_.engine == Engine::Sqlite ? Dialect::sqlite() : Dialect::postgres();
    const Outcome opened = open();
    if (opened)
        return opened;
    settings_ = std::move(previous);
    dialect_ = settings_.engine == Engine::Sqlite ? Dialect::sqlite() : Dialect::postgres();
    if (const Outcome back = open(); !back)
        return Outcome::failure(opened.message() + QLatin1Char('\n') + back.message());
    return opened;
}

void Database::close()
{
    if (!QSqlDatabase::contains(connectionName_))
        return;
    cached_.clear();
    {
        QSqlDatabase db = handle();
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    depth_ = 0;
    rollbackOnly_ = false;
}

QSqlQuery Database::query(const QString& sql, const Params& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开"), sql);
    QSqlQuery q(handle());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        // A changed layout may leave prepared statements describing the old.
        static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (ddl.match(sql).hasMatch())
            cached_.clear();
        // Without values nothing needs preparing; the server could not
        // prepare DDL or SET anyway.
        if (!q.exec(sql))
            throw DbError(engineMessage(q.lastError()), sql);
        return q;
    }
    if (!q.prepare(sql))
        throw DbError(engineMessage(q.lastError()), sql);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), it.value());
    if (!q.exec())
        throw DbError(engineMessage(q.lastError()), sql);
    return q;
}

QSqlQuery& Database::runCached(const QString& sql, const Params& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开"), sql);
    auto it = cached_.find(sql);
    if (it == cached_.end()) {
        QSqlQuery q(handle());
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw DbError(engineMessage(q.lastError()), sql);
        it = cached_.insert(sql, q);
    }
    QSqlQuery& q = it.value();
    for (auto p = params.constBegin(); p != params.constEnd(); ++p)
        q.bindValue(QLatin1Char(':') + p.key(), p.value());
    if (!q.exec()) {
        const QString why = engineMessage(q.lastError());
        cached_.erase(it);
        throw DbError(why, sql);
    }
    return q;
}

int Database::exec(const QString& sql, const Params& params)
{
    if (params.isEmpty()) {
        QSqlQuery q = query(sql, params);
        return q.numRowsAffected();
    }
    QSqlQuery& q = runCached(sql, params);
    const int n = q.numRowsAffected();
    q.finish();
    return n;
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    if (params.isEmpty()) {
        QSqlQuery q = query(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlQuery& q = runCached(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

bool Database::exists(const QString& sql, const Params& params)
{
    if (params.isEmpty()) {
        QSqlQuery q = query(sql, params);
        return q.next();
    }
    QSqlQuery& q = runCached(sql, params);
    const bool found = q.next();
    q.finish();
    return found;
}

QStringList Database::userTableNames() const
{
    QStringList names;
    const QStringList tables = handle().tables(QSql::Tables);
    for (const QString& t : tables) {
        if (t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            continue;
        names << t.toUpper();
    }
    return names;
}

QStringList Database::columnNames(const QString& table) const
{
    QStringList names;
    QString name = table;
    if (settings_.engine == Engine::Postgres)
        name = table.toLower(); // unquoted names are folded to lower case there
    const QSqlRecord rec = handle().record(name);
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i).toUpper();
    return names;
}

bool Database::hasTable(const QString& table) const
{
    return userTableNames().contains(table.toUpper());
}

bool Database::hasColumn(const QString& table, const QString& column) const
{
    return columnNames(table).contains(column.toUpper());
}

void Database::begin()
{
    if (depth_ == 0) {
        exec(dialect_->beginTransaction());
        rollbackOnly_ = false;
    }
    ++depth_;
}

void Database::commitOuter()
{
    depth_ = 0;
    if (rollbackOnly_) {
        rollbackOuter();
        throw DbError(QStringLiteral("事务中有操作失败，全部已撤销"));
    }
    try {
        exec(QStringLiteral("COMMIT"));
    } catch (const DbError&) {
        rollbackOuter();
        throw;
    }
}

void Database::rollbackOuter()
{
    depth_ = 0;
    rollbackOnly_ = false;
    if (!isOpen())
        return;
    QSqlQuery q(handle());
    q.exec(QStringLiteral("ROLLBACK")); // nothing more to do if even this fails
}

Transaction::Transaction(Database& db)
    : db_(db)
    , outer_(!db.inTransaction())
{
    db_.begin();
}

Transaction::~Transaction()
{
    if (done_)
        return;
    if (outer_) {
        db_.rollbackOuter();
    } else {
        db_.rollbackOnly_ = true;
        --db_.depth_;
    }
}

void Transaction::commit()
{
    if (done_)
        return;
    done_ = true;
    if (outer_)
        db_.commitOuter();
    else
        --db_.depth_;
}
