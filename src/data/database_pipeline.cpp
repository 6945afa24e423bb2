// A transaction's last statement and its commit in one round trip to a
// PostgreSQL server (libpq's pipeline), under Qt's driver.
#include "data/database.h"

#include "data/app_log.h"

#include <QSqlDriver>
#include <QSqlError>
#include <vector>

#include <libpq-fe.h>

namespace {

// A statement with "$n" for its ":name" placeholders and the values in
// that order, as text.
struct Numbered {
    QByteArray text;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    bool ok = true; // false: a value or placeholder best left to Qt's driver
};

bool textValue(const QVariant& v, QByteArray& out)
{
    switch (v.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        out = v.toString().toUtf8();
        // A text value ends at its first NUL on the way to the server.
        return !out.contains('\0');
    default:
        return false;
    }
}

Numbered numberedStatement(const QString& sql, const Params& params)
{
    Numbered out;
    QHash<QString, int> positions;
    QString text;
    text.reserve(sql.size());
    const qsizetype n = sql.size();
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or name, as it stands (a doubled quote inside is
            // two quoted parts back to back).
            qsizetype j = i + 1;
            while (j < n && sql[j] != c)
                ++j;
            j = std::min(j + 1, n);
            text += QStringView(sql).mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            text += QLatin1String("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameChar(sql[i + 1]) && !sql[i + 1].isDigit()) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            auto it = positions.constFind(name);
            if (it == positions.cend()) {
                const auto value = params.constFind(name);
                if (value == params.cend()) {
                    out.ok = false;
                    return out;
                }
                QByteArray v;
                const bool null = value->isNull();
                if (!null && !textValue(*value, v)) {
                    out.ok = false;
                    return out;
                }
                out.values.push_back(v);
                out.nulls.push_back(null);
                it = positions.insert(name, int(out.values.size()));
            }
            text += QLatin1Char('$') + QString::number(*it);
            i = j;
        } else {
            text += c;
            ++i;
        }
    }
    out.text = text.toUtf8();
    return out;
}

} // namespace

std::optional<QList<QVariantList>> Database::runThenCommit(const QList<Statement>& statements)
{
    if (depth_ != 1 || rollbackOnly_ || statements.isEmpty())
        return std::nullopt;
    PGconn* conn = serverConnection();
    if (!conn || PQstatus(conn) != CONNECTION_OK || PQpipelineStatus(conn) != PQ_PIPELINE_OFF)
        return std::nullopt;
    // Qt's driver leaves the end of its last statement unread; it drops it
    // itself before it sends another, as here.
    for (int i = 0; i < 16 && PQtransactionStatus(conn) == PQTRANS_ACTIVE; ++i)
        if (PGresult* r = PQgetResult(conn))
            PQclear(r);
    if (PQtransactionStatus(conn) != PQTRANS_INTRANS)
        return std::nullopt;
    std::vector<Numbered> numbered;
    for (const Statement& st : statements) {
        numbered.push_back(numberedStatement(st.sql, st.params));
        if (!numbered.back().ok)
            return std::nullopt;
    }
    if (!PQenterPipelineMode(conn))
        return std::nullopt;

    // From here the transaction ends, kept or not. Each statement is
    // prepared once on this connection, in the pipeline that first runs it.
    depth_ = 0;
    // What each command of the pipeline is: a statement's preparation, a
    // statement (by index) or the commit.
    enum Kind { Prepare, Run, Commit };
    struct Command {
        Kind kind;
        int statement;
        QByteArray name;
    };
    std::vector<Command> commands;
    bool sent = true;
    for (int i = 0; i < int(statements.size()) && sent; ++i) {
        const Numbered& n = numbered[i];
        QByteArray name = pipelined_.value(statements[i].sql);
        if (name.isEmpty()) {
            name = "chengyan_last_" + QByteArray::number(++pipelineNames_);
            sent = PQsendPrepare(conn, name.constData(), n.text.constData(), int(n.values.size()), nullptr);
            commands.push_back({Prepare, i, name});
        }
        std::vector<const char*> values;
        for (size_t v = 0; v < n.values.size(); ++v)
            values.push_back(n.nulls[v] ? nullptr : n.values[v].constData());
        sent = sent && PQsendQueryPrepared(conn, name.constData(), int(values.size()), values.data(), nullptr, nullptr, 0);
        commands.push_back({Run, i, name});
    }
    sent = sent && PQsendQueryParams(conn, "COMMIT", 0, nullptr, nullptr, nullptr, nullptr, 0) && PQpipelineSync(conn);
    commands.push_back({Commit, -1, {}});

    QList<QVariantList> rows(statements.size());
    QString error, code;
    int failed = -1; // the statement refused
    bool committed = false;
    if (sent) {
        // One null closes each command's results; the sync's result comes
        // last. Two nulls in a row would mean nothing more is coming.
        size_t command = 0;
        bool closed = false;
        for (;;) {
            PGresult* r = PQgetResult(conn);
            if (!r) {
                if (closed || PQstatus(conn) != CONNECTION_OK)
                    break;
                closed = true;
                ++command;
                continue;
            }
            closed = false;
            const ExecStatusType status = PQresultStatus(r);
            const Command* c = command < commands.size() ? &commands[command] : nullptr;
            if (status == PGRES_FATAL_ERROR && error.isEmpty()) {
                error = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
                code = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
                failed = c ? c->statement : -1;
            } else if (c && c->kind == Prepare && status == PGRES_COMMAND_OK) {
                pipelined_.insert(statements[c->statement].sql, c->name);
            } else if (c && c->kind == Run && (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE)) {
                // Row by row when the driver left single-row mode set.
                for (int row = 0; row < PQntuples(r); ++row)
                    rows[c->statement] << (PQgetisnull(r, row, 0) ? QVariant() : QVariant(QString::fromUtf8(PQgetvalue(r, row, 0))));
            } else if (c && c->kind == Commit && status == PGRES_COMMAND_OK) {
                committed = qstrcmp(PQcmdStatus(r), "COMMIT") == 0;
            }
            PQclear(r);
            if (status == PGRES_PIPELINE_SYNC)
                break;
        }
    }
    if (!PQexitPipelineMode(conn)) {
        // Results still owed: the connection cannot be trusted for more.
        suspect_ = true;
        if (error.isEmpty())
            error = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    // The server said COMMIT: the save is kept, whatever came after.
    if (committed) {
        applog::committed(this);
        return rows;
    }
    const QString sql = failed >= 0 ? statements[failed].sql : QStringLiteral("COMMIT");
    // A plan prepared before the layout changed is prepared again next time.
    if (code == QLatin1String("0A000"))
        pipelined_.remove(sql);
    if (PQstatus(conn) == CONNECTION_OK && PQpipelineStatus(conn) == PQ_PIPELINE_OFF)
        rollbackOuter();
    else {
        rollbackOnly_ = false;
        applog::rolledBack(this);
    }
    if (error.isEmpty() && PQstatus(conn) == CONNECTION_OK)
        error = QStringLiteral("提交没有完成");
    fail(QSqlError(QString(), error, QSqlError::StatementError, code), sql);
}
