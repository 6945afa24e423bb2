#include "data/numbering.h"

#include "data/database.h"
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
    const QString key = seriesKey(s);
    Transaction tx(db);
    // The table's highest number is read before the series is locked: every
    // save records the number it draws, so one committed meanwhile is in the
    // recorded value that the lock then reads.
    const int inTable = highestInTable(db, s);
    // One statement locks the series row (the database on SQLite), takes the
    // next number and records it: a second till waits on this row only for
    // the rest of the first one's save, not for a round of look-ups.
    const int next = db.scalar(QStringLiteral("INSERT INTO numbering_state (series, last_value) VALUES (:k, :candidate) "
                                              "ON CONFLICT (series) DO UPDATE SET last_value = CASE "
                                              "WHEN numbering_state.last_value + 1 > excluded.last_value "
                                              "THEN numbering_state.last_value + 1 ELSE excluded.last_value END "
                                              "RETURNING last_value"),
                               {{"k", key}, {"candidate", inTable + 1}})
                         .toInt();
    if (next > MaxSequence)
        throw DbError(QStringLiteral("编号“%1”已用完，无法再生成新编号").arg(s.prefix));
    tx.commit();
    return compose(s, next);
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
