#include "data/database.h"

#include "data/app_log.h"

#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <QSet>
#include <optional>

#include <libpq-fe.h>
#include <sqlite3.h>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

QAtomicInt connectionCounter;

QString engineMessage(const QSqlError& e)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    // The driver appends the state code in brackets, empty when the server
    // never answered.
    static const QRegularExpression noCode(QStringLiteral("\\s*\\(\\)$"));
    text.remove(noCode);
    return text;
}

// No state code (the server never answered), a connection failure (08…) or
// the server shutting the session down (57P0…).
bool connectionLost(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code.isEmpty() || code.startsWith(QLatin1String("08")) || code.startsWith(QLatin1String("57P0"));
}

// A file as the system knows it; the stamp (size, time of the last write)
// changes whenever anyone writes into the file.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool known = false;
    qint64 size = 0;
    qint64 modified = 0;
    bool operator==(const FileId& o) const { return known && o.known && device == o.device && inode == o.inode; }
    bool sameStamp(const FileId& o) const { return size == o.size && modified == o.modified; }
};

FileId fileIdOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0)
        return {quint64(st.st_dev), quint64(st.st_ino), true, qint64(st.st_size),
                qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
#else
    Q_UNUSED(path);
#endif
    return {};
}

// The first word decides: statements that change rows or the layout.
bool writes(const QString& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && (sql[i].isSpace() || sql[i] == QLatin1Char('(')))
        ++i;
    const QStringView word = QStringView(sql).mid(i, 6);
    for (const char* w : {"INSERT", "UPDATE", "DELETE", "CREATE", "ALTER ", "DROP "})
        if (word.startsWith(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

const QString Database::ReplacedMessage =
    QStringLiteral("数据库已被替换（恢复了备份，或数据库文件被复制覆盖），本程序打开的已不是现在的数据库。"
                   "为免把数据存进错误的数据库，本程序不再保存任何数据。请关闭本程序后重新打开。");
const QString Database::ConnectionLostMessage = QStringLiteral("与数据库服务器的连接已断开，请稍后重试。");
const QString Database::IdentityTable = QStringLiteral("database_identity");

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
    replaced_ = false;
    suspect_ = false;
    identity_.clear();
    if (const Outcome o = connect(); !o)
        return o;
    try {
        identity_ = identity();
    } catch (const DbError& e) {
        close();
        return Outcome::failure(QStringLiteral("无法打开数据库“%1”：%2").arg(settings_.describe(), e.message()));
    }
    return Outcome::success();
}

Outcome Database::connect()
{
    // A file replaced between opening it and reading it (a restore in those
    // moments) would leave this connection on the replaced one unnoticed;
    // the file must be the same before and after.
    for (int attempt = 0;; ++attempt) {
        const FileId before = settings_.engine == Engine::Sqlite ? fileIdOf(settings_.sqliteFile) : FileId();
        const Outcome o = connectOnce();
        if (!o || settings_.engine != Engine::Sqlite)
            return o;
        const FileId after = fileIdOf(settings_.sqliteFile);
        if (!before.known || before == after || attempt == 2) {
            fileKnown_ = after.known;
            fileDevice_ = after.device;
            fileInode_ = after.inode;
            fileSize_ = after.size;
            fileModified_ = after.modified;
            return o;
        }
    }
}

Outcome Database::connectOnce()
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
            applog::error(QStringLiteral("无法打开数据库 %1：%2").arg(settings_.describe(), why));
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
        applog::error(QStringLiteral("无法打开数据库 %1：%2").arg(settings_.describe(), e.message()));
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
    pipelined_.clear();
    depth_ = 0;
    rollbackOnly_ = false;
    applog::rolledBack(this);
    fileKnown_ = false;
}

namespace {

// Enough for every statement of a working session; dynamic texts beyond it
// start the cache afresh rather than grow it.
constexpr int MaxCachedStatements = 256;

// Kept statements whose result a caller of query() still holds. A
// connection and its results live in one thread, so each thread has its own.
thread_local QSet<const QSqlResult*> leased;

// The cache key of the n-th copy of a statement (copies exist while nested
// readers of the same text are alive at once); no statement holds a NUL.
QString copyKey(const QString& sql, int n)
{
    return n == 0 ? sql : sql + QChar(0) + QString::number(n);
}

// Leaves a kept statement as a fresh one: no result, no values.
void handBack(QSqlQuery& q, const QStringList& names)
{
    q.finish();
    for (const QString& name : names)
        q.bindValue(QLatin1Char(':') + name, QVariant());
}

// The result a caller of query() holds: it reads a kept statement and hands
// it back when the last copy of the caller's QSqlQuery goes, or on finish().
class LeasedResult final : public QSqlResult {
public:
    LeasedResult(const QSqlQuery& real, QStringList names)
        : QSqlResult(real.driver())
        , real_(real)
        , names_(std::move(names))
    {
        leased.insert(real_->result());
        setForwardOnly(true);
        setSelect(real_->isSelect());
        setQuery(real_->lastQuery());
        setAt(QSql::BeforeFirstRow);
        setActive(true);
    }
    ~LeasedResult() override { release(); }

protected:
    QVariant data(int i) override { return real_ ? real_->value(i) : QVariant(); }
    bool isNull(int i) override { return !real_ || real_->isNull(i); }
    bool reset(const QString&) override { return false; }
    bool fetch(int i) override
    {
        if (!real_ || at() == QSql::AfterLastRow || i < at())
            return false;
        while (at() < i) {
            if (!real_->next()) {
                if (real_->lastError().isValid())
                    setLastError(real_->lastError());
                setAt(QSql::AfterLastRow);
                return false;
            }
            setAt(at() + 1);
        }
        return true;
    }
    bool fetchFirst() override { return at() == QSql::BeforeFirstRow && fetch(0); }
    bool fetchNext() override { return fetch(at() + 1); }
    bool fetchLast() override { return false; } // forward only
    int size() override { return real_ ? real_->size() : -1; }
    int numRowsAffected() override { return real_ ? real_->numRowsAffected() : -1; }
    QSqlRecord record() const override { return real_ ? real_->record() : QSqlRecord(); }
    QVariant lastInsertId() const override { return real_ ? real_->lastInsertId() : QVariant(); }
    void detachFromResultSet() override { release(); }

private:
    void release()
    {
        if (!real_)
            return;
        handBack(*real_, names_);
        leased.remove(real_->result());
        real_.reset(); // the last reference when the cache has forgotten it
    }

    std::optional<QSqlQuery> real_;
    QStringList names_;
};

bool isSelect(const QString& sql)
{
    static const QRegularExpression select(QStringLiteral("^\\s*\\(*\\s*(SELECT|WITH)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return select.match(sql).hasMatch();
}

// "SELECT *", "t.*", "RETURNING *": the number of result columns follows
// the table. A statement kept by SQLite is prepared again inside the engine
// when another connection alters the table, and Qt's driver then writes the
// new columns past the row it sized for the old ones; such statements are
// therefore never kept.
bool hasWildcard(const QString& sql)
{
    static const QRegularExpression star(QStringLiteral("(?:\\b(?:SELECT|DISTINCT|ALL|RETURNING)|,|\\.)\\s*\\*"),
                                         QRegularExpression::CaseInsensitiveOption);
    return star.match(sql).hasMatch();
}

// Run as given: statements without values that do not read (DDL, SET,
// PRAGMA, transaction control) and statements whose columns may change.
bool runPlain(const QString& sql, const Params& params)
{
    return (params.isEmpty() && !isSelect(sql)) || hasWildcard(sql);
}

} // namespace

QSqlQuery Database::query(const QString& sql, const Params& params)
{
    beforeStatement(sql);
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开"), sql);
    // A text kept before needs no second look.
    const bool kept = cached_.contains(sql);
    if (!kept && params.isEmpty() && !isSelect(sql)) {
        // A changed layout may leave prepared statements describing the old.
        static const QRegularExpression ddl(QStringLiteral("^\\s*(CREATE|ALTER|DROP)\\b"),
                                            QRegularExpression::CaseInsensitiveOption);
        if (ddl.match(sql).hasMatch())
            cached_.clear();
        // Without values nothing needs preparing; the server could not
        // prepare DDL or SET anyway.
        for (int attempt = 0;; ++attempt) {
            QSqlQuery q(handle());
            q.setForwardOnly(true);
            if (q.exec(sql))
                return q;
            if (!retryAfterLoss(q.lastError(), sql, attempt))
                fail(q.lastError(), sql);
        }
    }
    if (!kept && hasWildcard(sql)) {
        for (int attempt = 0;; ++attempt) {
            if (settings_.engine == Engine::Sqlite && !inTransaction()) {
                // Prepared against a layout another connection has since
                // changed, the statement would meet the driver fault above
                // even freshly prepared; reading the catalog first brings
                // this connection's copy of the layout up to date.
                QSqlQuery refresh(handle());
                refresh.exec(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
            }
            QSqlQuery q(handle());
            q.setForwardOnly(true);
            if (q.prepare(sql)) {
                for (auto it = params.constBegin(); it != params.constEnd(); ++it)
                    q.bindValue(QLatin1Char(':') + it.key(), it.value());
                if (q.exec())
                    return q;
            }
            if (!retryAfterLoss(q.lastError(), sql, attempt))
                fail(q.lastError(), sql);
        }
    }
    return QSqlQuery(new LeasedResult(runCached(sql, params), params.keys()));
}

QSqlQuery& Database::runCached(const QString& sql, const Params& params)
{
    beforeStatement(sql);
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开"), sql);
    for (int attempt = 0;; ++attempt) {
        // A kept copy nobody reads, else a new one.
        QString key;
        QSqlQuery* q = nullptr;
        bool reused = false;
        for (int n = 0;; ++n) {
            key = copyKey(sql, n);
            const auto it = cached_.find(key);
            if (it == cached_.end())
                break;
            if (!leased.contains(it.value().result())) {
                q = &it.value();
                reused = true;
                break;
            }
        }
        if (!q) {
            QSqlQuery fresh(handle());
            fresh.setForwardOnly(true);
            if (!fresh.prepare(sql)) {
                if (retryAfterLoss(fresh.lastError(), sql, attempt))
                    continue;
                fail(fresh.lastError(), sql);
            }
            if (cached_.size() >= MaxCachedStatements) {
                // Statements still read stay alive with their readers.
                cached_.clear();
                key = copyKey(sql, 0);
            }
            q = &cached_.insert(key, fresh).value();
        }
        for (auto p = params.constBegin(); p != params.constEnd(); ++p)
            q->bindValue(QLatin1Char(':') + p.key(), p.value());
        if (q->exec())
            return *q;
        const QSqlError error = q->lastError();
        cached_.remove(key);
        // Another session changed the layout under a kept statement
        // ("cached plan must not change result type"): any kept statement may
        // be stale. Outside a transaction the statement simply runs again
        // freshly prepared; inside one the server has failed the transaction.
        if (reused && settings_.engine == Engine::Postgres && error.nativeErrorCode() == QLatin1String("0A000")) {
            cached_.clear();
            if (attempt == 0 && !inTransaction())
                continue;
        }
        if (retryAfterLoss(error, sql, attempt))
            continue;
        fail(error, sql);
    }
}

void Database::fail(const QSqlError& error, const QString& sql)
{
    QString text = engineMessage(error);
    // SQLite has no connection to lose.
    if (settings_.engine == Engine::Postgres) {
        suspect_ = true;
        if (connectionLost(error)) {
            // The server's own words go to the log; the till shows ours.
            qWarning("database connection lost: %s", qUtf8Printable(text));
            text = ConnectionLostMessage;
        }
    }
    // The statement's text only: the bound values may be anything typed.
    applog::error(QStringLiteral("数据库错误：%1 [%2]").arg(engineMessage(error), sql.simplified()));
    throw DbError(text, sql, error.nativeErrorCode());
}

namespace {

// libpq's connection in a Qt driver handle; false when the handle is not
// one. Qt names the type after libpq's struct, "pg_conn*"; older releases
// said "PGconn*".
bool libpqConnection(const QVariant& h, PGconn** conn)
{
    if (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0)
        return false;
    *conn = *static_cast<PGconn* const*>(h.constData());
    return true;
}

} // namespace

PGconn* Database::serverConnection() const
{
    PGconn* conn = nullptr;
    if (settings_.engine != Engine::Postgres || !QSqlDatabase::contains(connectionName_) ||
        !libpqConnection(handle().driver()->handle(), &conn))
        return nullptr;
    return conn;
}

bool Database::serverConnectionGone()
{
    PGconn* conn = nullptr;
    if (!libpqConnection(handle().driver()->handle(), &conn))
        return false;
    if (!conn)
        return true;
    // Reads what the server sent meanwhile without waiting: a server that
    // shut down sent its farewell and closed the socket, which turns the
    // connection bad here. A notice read on the way stays queued for the
    // next result.
    for (int i = 0; i < 3 && PQstatus(conn) == CONNECTION_OK; ++i)
        if (!PQconsumeInput(conn))
            break;
    return PQstatus(conn) != CONNECTION_OK;
}

void Database::beforeStatement(const QString& sql)
{
    if (inTransaction())
        return;
    if (settings_.engine == Engine::Postgres) {
        bool dead = false;
        if (suspect_) {
            // A statement failed before: ask the server once.
            QSqlQuery probe(handle());
            dead = !isOpen() || !probe.exec(QStringLiteral("SELECT 1"));
        } else {
            dead = isOpen() && serverConnectionGone();
        }
        suspect_ = false;
        if (dead && !reconnect()) {
            suspect_ = true;
            throw DbError(ConnectionLostMessage, sql);
        }
    }
    if (writes(sql))
        guardWrite();
}

bool Database::reconnect()
{
    const QString known = identity_;
    const bool wasReplaced = replaced_;
    if (const Outcome o = connect(); !o) {
        qWarning("database reconnect failed: %s", qUtf8Printable(o.message()));
        return false;
    }
    replaced_ = wasReplaced;
    const QString now = identity();
    if (!known.isEmpty() && !now.isEmpty() && now != known)
        replaced_ = true;
    else
        identity_ = now;
    return true;
}

bool Database::retryAfterLoss(const QSqlError& error, const QString& sql, int attempt)
{
    static const QRegularExpression begin(QStringLiteral("^\\s*BEGIN\\b"), QRegularExpression::CaseInsensitiveOption);
    if (attempt > 0 || inTransaction() || settings_.engine != Engine::Postgres || !connectionLost(error) ||
        !(isSelect(sql) || begin.match(sql).hasMatch()))
        return false;
    qWarning("database connection lost, reading again: %s", qUtf8Printable(engineMessage(error)));
    return reconnect();
}

QString Database::identity()
{
    // Read without failing when the table is not there (an older layout, a
    // database being emptied), which on a server would end the transaction.
    if (settings_.engine == Engine::Sqlite) {
        if (!exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :t"), {{QStringLiteral("t"), IdentityTable}}))
            return {};
        return scalar(QStringLiteral("SELECT id FROM database_identity")).toString();
    }
    // A database restored over this one by hand brings its old id back, but
    // never the same table: the table's number goes with the id.
    const QVariant table = scalar(QStringLiteral("SELECT CAST(to_regclass(:t) AS oid)"), {{QStringLiteral("t"), IdentityTable}});
    if (!table.isValid() || table.isNull())
        return {};
    return scalar(QStringLiteral("SELECT id FROM database_identity")).toString() + QLatin1Char(':') + table.toString();
}

bool Database::sameFileAsOpened()
{
    const FileId now = fileIdOf(settings_.sqliteFile);
    if (!(now == FileId{fileDevice_, fileInode_, true}))
        return false;
    if (!now.sameStamp(FileId{0, 0, true, fileSize_, fileModified_})) {
        // Written by someone since: a file copied over in place keeps its
        // inode, and in log mode SQLite keeps trusting the pages it holds,
        // so the id is read from the file again.
        const QVariant h = handle().driver()->handle();
        if (qstrcmp(h.typeName(), "sqlite3*") == 0)
            if (sqlite3* conn = *static_cast<sqlite3* const*>(h.constData()))
                sqlite3_db_release_memory(conn);
        fileSize_ = now.size;
        fileModified_ = now.modified;
    }
    return true;
}

void Database::guardWrite()
{
    if (!replaced_) {
        if (fileKnown_ && !sameFileAsOpened()) {
            replaced_ = true;
        } else {
            const QString now = identity();
            if (!identity_.isEmpty() && !now.isEmpty() && now != identity_)
                replaced_ = true;
            else
                identity_ = now;
        }
    }
    if (replaced_) {
        qWarning("database %s was replaced under this program; nothing more is written", qUtf8Printable(settings_.describe()));
        throw DbError(ReplacedMessage);
    }
}

int Database::exec(const QString& sql, const Params& params)
{
    if (!cached_.contains(sql) && runPlain(sql, params)) {
        QSqlQuery q = query(sql, params);
        return q.numRowsAffected();
    }
    QSqlQuery& q = runCached(sql, params);
    const int n = q.numRowsAffected();
    handBack(q, params.keys());
    return n;
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    if (!cached_.contains(sql) && runPlain(sql, params)) {
        QSqlQuery q = query(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    QSqlQuery& q = runCached(sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    handBack(q, params.keys());
    return v;
}

bool Database::exists(const QString& sql, const Params& params)
{
    if (!cached_.contains(sql) && runPlain(sql, params)) {
        QSqlQuery q = query(sql, params);
        return q.next();
    }
    QSqlQuery& q = runCached(sql, params);
    const bool found = q.next();
    handBack(q, params.keys());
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
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    exec(dialect_->beginTransaction());
    rollbackOnly_ = false;
    depth_ = 1;
    // Checked inside the transaction: on SQLite it holds the write lock, so
    // nothing can replace the file between the check and the writes.
    try {
        guardWrite();
    } catch (...) {
        rollbackOuter();
        throw;
    }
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
    applog::committed(this);
}

void Database::rollbackOuter()
{
    depth_ = 0;
    rollbackOnly_ = false;
    applog::rolledBack(this);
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
    abandon();
}

void Transaction::abandon()
{
    if (done_)
        return;
    done_ = true;
    if (outer_) {
        db_.rollbackOuter();
    } else {
        db_.rollbackOnly_ = true;
        --db_.depth_;
    }
}

QVariantList Transaction::commitAfter(const QString& sql, const Params& params)
{
    return commitAfter(QList<Statement>{{sql, params}}).constFirst();
}

QList<QVariantList> Transaction::commitAfter(const QList<Statement>& statements)
{
    if (!done_ && outer_ && !db_.rollbackOnly_) {
        done_ = true;
        if (std::optional<QList<QVariantList>> values = db_.runThenCommit(statements))
            return *values;
        done_ = false;
    }
    QList<QVariantList> values;
    try {
        for (const Statement& st : statements) {
            QVariantList rows;
            QSqlQuery q = db_.query(st.sql, st.params);
            while (q.next())
                rows << q.value(0);
            values << rows;
        }
    } catch (const DbError&) {
        // Ends here as a refused commit would.
        abandon();
        throw;
    }
    commit();
    return values;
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
