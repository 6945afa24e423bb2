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

// Highest well-formed sequence already in the table. Walks the index down
// from the top of the prefix's range; a malformed value there (letters in
// the number part) is stepped over rather than stopping the numbering.
int highestInTable(Database& db, const Series& s)
{
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= :lo AND %1 <= :hi AND LENGTH(%1) = :len "
                                       "ORDER BY %1 DESC LIMIT 1")
                            .arg(s.field, s.table);
    QString hi = s.prefix + QString(Digits, QLatin1Char('9'));
    const QString lo = s.prefix + QString(Digits, QLatin1Char('0'));
    const int len = int(s.prefix.size()) + Digits;
    for (;;) {
        const QVariant v = db.scalar(sql, {{"lo", lo}, {"hi", hi}, {"len", len}});
        if (!v.isValid() || v.isNull())
            return 0;
        const QString found = v.toString();
        const QStringView tail = QStringView(found).right(Digits);
        if (allDigits(tail))
            return tail.toInt();
        // Everything of the same length below the malformed value.
        hi = found;
        hi[hi.size() - 1] = QChar(hi[hi.size() - 1].unicode() - 1);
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
    // Write first: the row lock (the database lock on SQLite) makes a second
    // till wait here until the first one has committed its number.
    db.exec(QStringLiteral("INSERT INTO numbering_state (series, last_value) VALUES (:k, 0) "
                           "ON CONFLICT (series) DO NOTHING"),
            {{"k", key}});
    db.exec(QStringLiteral("UPDATE numbering_state SET last_value = last_value WHERE series = :k"), {{"k", key}});
    const int next = std::max(highestInTable(db, s), highestRecorded(db, key)) + 1;
    if (next > MaxSequence)
        throw DbError(QStringLiteral("编号“%1”已用完，无法再生成新编号").arg(s.prefix));
    db.exec(QStringLiteral("UPDATE numbering_state SET last_value = :v WHERE series = :k"), {{"k", key}, {"v", next}});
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
