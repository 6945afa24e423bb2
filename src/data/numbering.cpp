#include "data/numbering.h"

#include "data/database.h"
#include "data/dialect.h"
#include "data/schema.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace numbering {

namespace {

QString seriesKey(const Series& s)
{
    return s.table.toLower() + QLatin1Char('.') + s.field.toLower() + QLatin1Char(':') + s.prefix;
}

bool allDigits(QStringView v)
{
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !v.isEmpty();
}

// Highest well-formed sequence already in the table. MAX() over the
// prefix's range is read from the top of the index on both engines,
// whatever the planner knows of the table; an ORDER BY ... LIMIT 1 with a
// further condition let PostgreSQL, before its statistics caught up, read
// and sort every number of the day instead, slower with each sale. A
// malformed value at the top (letters in the number part, another length)
// is stepped over rather than stopping the numbering.
int highestInTable(Database& db, const Series& s)
{
    const QString sql = QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 >= :lo AND %1 < :below").arg(s.field, s.table);
    const QString lo = s.prefix + QString(Digits, QLatin1Char('0'));
    // Above every well-formed number of the prefix.
    QString below = s.prefix + QString(Digits + 1, QLatin1Char('9'));
    const qsizetype len = s.prefix.size() + Digits;
    for (;;) {
        const QVariant v = db.scalar(sql, {{"lo", lo}, {"below", below}});
        if (!v.isValid() || v.isNull())
            return 0;
        const QString found = v.toString();
        const QStringView tail = QStringView(found).right(Digits);
        if (found.size() == len && allDigits(tail))
            return tail.toInt();
        below = found;
    }
}

int highestRecorded(Database& db, const QString& key)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT last_value FROM numbering_state WHERE series = :k"), {{"k", key}});
    return v.isValid() ? v.toInt() : 0;
}

QString compose(const Series& s, int seq)
{
    return s.prefix + QStringLiteral("%1").arg(seq, Digits, 10, QLatin1Char('0'));
}

// One statement locks the series row (the database on SQLite), takes the
// next number and records it: a second till waits on this row only for the
// rest of the first one's save, not for a round of look-ups. Values
// :drawn_series and :drawn_candidate (one above the table's highest number).
QString takeNext()
{
    return QStringLiteral("INSERT INTO numbering_state (series, last_value) VALUES (:drawn_series, :drawn_candidate) "
                          "ON CONFLICT (series) DO UPDATE SET last_value = CASE "
                          "WHEN numbering_state.last_value + 1 > excluded.last_value "
                          "THEN numbering_state.last_value + 1 ELSE excluded.last_value END "
                          "RETURNING last_value");
}

void checkNotUsedUp(const Series& s, int next)
{
    if (next > MaxSequence)
        throw DbError(QStringLiteral("编号“%1”已用完，无法再生成新编号").arg(s.prefix));
}

} // namespace

Series master(const QString& field, const QString& table, const QString& prefix)
{
    return {table, field, prefix};
}

Series daily(const QString& field, const QString& table, const QString& prefix, const QDate& day)
{
    return {table, field, prefix + day.toString(QStringLiteral("yyMMdd"))};
}

QString propose(Database& db, const Series& s)
{
    const int next = std::max(highestInTable(db, s), highestRecorded(db, seriesKey(s))) + 1;
    return compose(s, std::min(next, MaxSequence));
}

QString draw(Database& db, const Series& s)
{
    Transaction tx(db);
    // The table's highest number is read before the series is locked: every
    // save records the number it draws, so one committed meanwhile is in the
    // recorded value that the lock then reads.
    const int next = db.scalar(takeNext(), {{"drawn_series", seriesKey(s)}, {"drawn_candidate", highestInTable(db, s) + 1}}).toInt();
    checkNotUsedUp(s, next);
    tx.commit();
    return compose(s, next);
}

Ahead ahead(Database& db, const Series& series)
{
    return {series, highestInTable(db, series)};
}

namespace {

// The INSERT that draws its own number (engines that write inside WITH).
// A used-up series stops it by a division by zero, so that no row is
// saved with a number out of range even when it is committed unseen.
QString drawingInsert(const Ahead& a, const std::function<QString(const QString&)>& insert, QVariantMap& params)
{
    params.insert(QStringLiteral("drawn_series"), seriesKey(a.series));
    params.insert(QStringLiteral("drawn_candidate"), a.inTable + 1);
    params.insert(QStringLiteral("drawn_prefix"), a.series.prefix);
    return QStringLiteral("WITH drawn AS (%1), drawn_number AS (SELECT last_value, CAST(:drawn_prefix AS TEXT) || "
                          "lpad(CAST(last_value / CASE WHEN last_value > %2 THEN 0 ELSE 1 END AS TEXT), %3, '0') AS no "
                          "FROM drawn) ")
               .arg(takeNext())
               .arg(MaxSequence)
               .arg(Digits)
           + insert(QStringLiteral("(SELECT no FROM drawn_number)"))
           + QStringLiteral(" RETURNING (SELECT last_value FROM drawn_number)");
}

// The number the drawing INSERT returned.
int drawnBy(const Ahead& a, const QVariantList& returned)
{
    const int next = returned.isEmpty() ? 0 : returned.first().toInt();
    if (next <= 0)
        throw DbError(QStringLiteral("编号“%1”没有取到").arg(a.series.prefix));
    checkNotUsedUp(a.series, next);
    return next;
}

// A drawing INSERT refused: its division by zero is the used-up series.
[[noreturn]] void refused(const Ahead& a, const QString& drawing, const DbError& e)
{
    if (e.code() == QLatin1String("22012") && e.statement() == drawing)
        checkNotUsedUp(a.series, MaxSequence + 1);
    throw e;
}

} // namespace

QString drawInto(Database& db, const Ahead& a, const std::function<QString(const QString&)>& insert, QVariantMap params)
{
    Transaction tx(db);
    int next = 0;
    if (db.dialect().writesInWith()) {
        QVariantList returned;
        const QString drawing = drawingInsert(a, insert, params);
        try {
            QSqlQuery q = db.query(drawing, params);
            while (q.next())
                returned << q.value(0);
        } catch (const DbError& e) {
            refused(a, drawing, e);
        }
        next = drawnBy(a, returned);
    } else {
        next = db.scalar(takeNext(), {{"drawn_series", seriesKey(a.series)}, {"drawn_candidate", a.inTable + 1}}).toInt();
        checkNotUsedUp(a.series, next);
        params.insert(QStringLiteral("drawn"), compose(a.series, next));
        db.exec(insert(QStringLiteral(":drawn")), params);
    }
    tx.commit();
    return compose(a.series, next);
}

QString drawIntoAndCommit(Database& db, Transaction& tx, const Ahead& a,
                          const std::function<QString(const QString&)>& insert, QVariantMap params,
                          const QList<Statement>& before)
{
    if (!db.dialect().writesInWith()) {
        for (const Statement& st : before)
            db.exec(st.sql, st.params);
        const QString number = drawInto(db, a, insert, std::move(params));
        tx.commit();
        return number;
    }
    QList<Statement> statements = before;
    const QString drawing = drawingInsert(a, insert, params);
    statements.append({drawing, params});
    QList<QVariantList> returned;
    try {
        returned = tx.commitAfter(statements);
    } catch (const DbError& e) {
        refused(a, drawing, e);
    }
    return compose(a.series, drawnBy(a, returned.constLast()));
}

QMap<QString, int> drawnSoFar(Database& db)
{
    QMap<QString, int> drawn;
    if (!db.hasTable(schema::numberingTable().name))
        return drawn;
    QSqlQuery q = db.query(QStringLiteral("SELECT series, last_value FROM numbering_state"));
    while (q.next())
        drawn.insert(q.value(0).toString(), q.value(1).toInt());
    q.finish();
    // A number saved without being recorded (an older release) counts too.
    static const QRegularExpression key(QStringLiteral("^(\\w+)\\.(\\w+):(.*)$"), QRegularExpression::UseUnicodePropertiesOption);
    for (auto it = drawn.begin(); it != drawn.end(); ++it) {
        const QRegularExpressionMatch m = key.match(it.key());
        if (!m.hasMatch() || !db.hasColumn(m.captured(1), m.captured(2)))
            continue;
        it.value() = std::max(it.value(), highestInTable(db, {m.captured(1), m.captured(2), m.captured(3)}));
    }
    return drawn;
}

void continueAbove(Database& db, const QMap<QString, int>& drawn)
{
    Transaction tx(db);
    if (!db.hasTable(schema::numberingTable().name))
        for (const QString& sql : schema::createStatements(schema::numberingTable(), db.dialect()))
            db.exec(sql);
    for (auto it = drawn.constBegin(); it != drawn.constEnd(); ++it) {
        db.exec(QStringLiteral("INSERT INTO numbering_state (series, last_value) VALUES (:k, 0) "
                               "ON CONFLICT (series) DO NOTHING"),
                {{"k", it.key()}});
        db.exec(QStringLiteral("UPDATE numbering_state SET last_value = :v WHERE series = :k AND last_value < :w"),
                {{"k", it.key()}, {"v", it.value()}, {"w", it.value()}});
    }
    tx.commit();
}

} // namespace numbering
