/*
 * Turns the pending changes of a RowSet into INSERT, UPDATE and DELETE statements for one table,
 * and can run them inside a transaction the caller already opened. build first resolves which
 * column each field maps to, either from set mapping lines or from the table's columns read
 * through the database and cached per table. It then walks the rows in order: Inserted rows give
 * inserts of their non-null values, Modified rows give updates of the changed fields keyed by the
 * loaded key, and deleted rows give deletes last. Each statement carries a readable text with
 * literal values and an sql form with placeholders p0, p1… bound through bindable. execute runs
 * the sql forms and checks how many rows each one touched.
 */
#include "kit/sql_generator.h"

#include "data/dialect.h"
#include "data/money.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace kit {

namespace {

const QString kNotSet = QStringLiteral("没有设置TableName 或者KeyField!");
const QString kNoConnection = QStringLiteral("SQLGen Require a ADOConnection Object!");
// Line ends in the readable texts are CR LF.
const QString kCrlf = QStringLiteral("\r\n");

// Names go into the statement itself, so only plain identifiers pass.
bool isIdentifier(const QString& name)
{
    // Static, so the pattern is compiled once. A name starts with a letter or underscore, followed
    // by letters, digits or underscores of any script: "金额" and "qty_2" pass, "a b" fails.
    static const QRegularExpression re(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re.match(name).hasMatch();
}

// Brackets appear only in the readable text; the sql form uses bare names.
QString bracketed(const QString& column) { return QLatin1Char('[') + column + QLatin1Char(']'); }

// Placeholders are numbered by their position among one statement's parameters.
QString placeholder(int n) { return QStringLiteral("p%1").arg(n); }

// Null text counts as null, as in RowSet::normalize; an empty non-null string is a real value.
bool isNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

// Used for keys in error messages, so Money shows as plain digits.
QString plainText(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toPlainString();
    return v.toString();
}

} // namespace

void SqlGenerator::setTableName(const QString& table)
{
    // A change of table, ignoring letter case, drops the cached catalog columns so the next
    // mapping reads them again.
    if (table.compare(table_, Qt::CaseInsensitive) != 0) {
        catalogColumns_.clear();
        catalogTable_.clear();
    }
    table_ = table;
}

void SqlGenerator::setFieldMapping(const QStringList& lines)
{
    // Each line is "field=column", or a single name used for both; mapping parses them.
    customMapping_ = true;
    mappingLines_ = lines;
}

void SqlGenerator::useTableColumns()
{
    customMapping_ = false;
    mappingLines_.clear();
}

// Literals are padded with spaces or wrapped. Bool becomes -1 or 0, dates sit between # marks, and
// every other type becomes a quoted string with each ' doubled, so it's becomes 'it''s'.
QString SqlGenerator::literal(const QVariant& v)
{
    if (isNullValue(v))
        return QStringLiteral(" NULL ");
    if (v.metaType() == QMetaType::fromType<Money>())
        return QLatin1Char(' ') + v.value<Money>().toPlainString() + QLatin1Char(' ');
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral(" -1 ") : QStringLiteral(" 0 ");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QLatin1Char(' ') + v.toString() + QLatin1Char(' ');
    case QMetaType::Double:
    case QMetaType::Float:
        // QString::number never follows the user's locale.
        return QLatin1Char(' ') + QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest) + QLatin1Char(' ');
    case QMetaType::QDate:
        return QLatin1Char('#') + v.toDate().toString(Qt::ISODate) + QLatin1Char('#');
    case QMetaType::QDateTime:
        return QLatin1Char('#') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('#');
    default:
        break;
    }
    QString text = v.toString();
    text.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Prepares values for the driver: Money through its own toVariant, bool as 1 or 0 (unlike -1 in
// literal), and dates through Dialect::date.
QVariant SqlGenerator::bindable(const QVariant& v)
{
    if (isNullValue(v))
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toVariant();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QDate:
        return Dialect::date(v.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is bound as a date alone; any other time becomes text with
        // seconds.
        if (dt.time() == QTime(0, 0))
            return Dialect::date(dt.date());
        return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    default:
        return v;
    }
}

QStringList SqlGenerator::texts(const QList<GeneratedStatement>& statements)
{
    // Keeps statement order, so the texts line up with the generated list.
    QStringList out;
    for (const GeneratedStatement& s : statements)
        out << s.text;
    return out;
}

Result<QList<SqlGenerator::Mapping>> SqlGenerator::mapping(Database* db)
{
    QList<Mapping> out;
    if (customMapping_) {
        for (const QString& line : mappingLines_) {
            // Blank lines are skipped; a line without '=' maps a name to itself.
            if (line.trimmed().isEmpty())
                continue;
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            Mapping m;
            m.field = (eq < 0 ? line : line.left(eq)).trimmed();
            m.column = (eq < 0 ? line : line.mid(eq + 1)).trimmed();
            out << m;
        }
    } else {
        // Only the catalog path needs a connection, so custom mappings work through generate()
        // without a database.
        if (!db || !db->isOpen())
            return Result<QList<Mapping>>::failure(kNoConnection);
        // The catalog is read again when the table changed or the cache is empty, so a table with
        // no columns is queried on every call.
        if (catalogTable_.compare(table_, Qt::CaseInsensitive) != 0 || catalogColumns_.isEmpty()) {
            catalogColumns_ = db->columnNames(table_);
            catalogTable_ = table_;
        }
        // An empty column list is reported as the table being absent.
        if (catalogColumns_.isEmpty())
            return Result<QList<Mapping>>::failure(QStringLiteral("数据库中没有表 %1").arg(table_));
        // The catalog spells names in capitals; the row set's own spelling
        // reads better in the statement.
        for (const QString& column : std::as_const(catalogColumns_)) {
            // Field and column get the same spelling. A catalog column that matches no field keeps
            // the catalog spelling and is dropped later in build.
            const int f = rows_ ? rows_->fieldIndex(column) : -1;
            const QString name = f >= 0 ? rows_->fields()[f].name : column;
            out << Mapping{name, name};
        }
    }
    // Every column is checked, even one matching no field, so one unusable name refuses the whole
    // generation.
    for (const Mapping& m : std::as_const(out))
        if (!isIdentifier(m.column))
            return Result<QList<Mapping>>::failure(QStringLiteral("列名“%1”不能用于语句").arg(m.column));
    return out;
}

Result<QList<GeneratedStatement>> SqlGenerator::generate(Database& db) { return build(&db); }

Result<QList<GeneratedStatement>> SqlGenerator::generate() { return build(nullptr); }

Result<QList<GeneratedStatement>> SqlGenerator::build(Database* db)
{
    using R = Result<QList<GeneratedStatement>>;
    const QString table = table_.trimmed();
    // A blank table name or key field is refused first, even when no row set is attached.
    if (table.isEmpty() || keyField_.trimmed().isEmpty())
        return R::failure(kNotSet);
    // Without a row set, generation succeeds with an empty list.
    if (!rows_)
        return QList<GeneratedStatement>();
    if (!isIdentifier(table))
        return R::failure(QStringLiteral("表名“%1”不能用于语句").arg(table));

    const auto map = mapping(db);
    if (!map)
        return R::failure(map.message());

    // Pairs a row set field index with its column; mappings naming no field are dropped here.
    struct Taken {
        int field;
        QString column;
    };
    QList<Taken> fields;
    QString keyColumn = keyField_.trimmed();
    for (const Mapping& m : *map) {
        // The key column follows the mapping when the key field is mapped; otherwise it is the key
        // name itself.
        if (m.field.compare(keyField_.trimmed(), Qt::CaseInsensitive) == 0)
            keyColumn = m.column;
        const int f = rows_->fieldIndex(m.field);
        if (f >= 0)
            fields << Taken{f, m.column};
    }
    if (!isIdentifier(keyColumn))
        return R::failure(QStringLiteral("列名“%1”不能用于语句").arg(keyColumn));
    // keyIndex may be -1; that fails only later, when an update or delete needs a key.
    const int keyIndex = rows_->fieldIndex(keyField_.trimmed());
    const QString noKey = QStringLiteral("%1 中没有关键字段 %2").arg(table, keyField_.trimmed());

    QList<GeneratedStatement> out;
    for (int row = 0; row < rows_->count(); ++row) {
        const RowSet::State state = rows_->state(row);
        // kinds_ is a flag set; rows of a kind left out give no statement.
        if (state == RowSet::State::Inserted && (kinds_ & StatementKind::Insert)) {
            QStringList textColumns, textValues, columns, marks;
            Params params;
            for (const Taken& t : std::as_const(fields)) {
                const QVariant v = rows_->value(row, t.field);
                // Null cells are left out of the insert, so the column's database default applies;
                // a row whose cells are all null gives no statement.
                if (v.isNull())
                    continue;
                textColumns << bracketed(t.column);
                textValues << literal(v);
                // The number is the count bound so far, so the names stay p0, p1… without gaps
                // after skipped nulls.
                const QString p = placeholder(int(params.size()));
                columns << t.column;
                marks << QLatin1Char(':') + p;
                params.insert(p, bindable(v));
            }
            if (columns.isEmpty())
                continue;
            GeneratedStatement s;
            s.kind = StatementKind::Insert;
            s.row = row;
            s.text = QStringLiteral("INSERT INTO %1 \r\n     (%2) \r\nVALUES \r\n     (%3) ")
                         .arg(table, textColumns.join(QStringLiteral(", ")), textValues.join(QStringLiteral(", ")));
            s.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            s.params = params;
            out << s;
        } else if (state == RowSet::State::Modified && (kinds_ & StatementKind::Update)) {
            QStringList textSets, sets;
            Params params;
            for (const Taken& t : std::as_const(fields)) {
                // The key field itself is never set by an update.
                if (t.field == keyIndex)
                    continue;
                const QVariant now = rows_->value(row, t.field);
                // Only fields that differ from their loaded value are written; a row edited back
                // to its loaded values yields no statement.
                if (RowSet::sameValue(now, rows_->originalValue(row, t.field)))
                    continue;
                const QString p = placeholder(int(params.size()));
                textSets << QStringLiteral("    %1 = %2").arg(bracketed(t.column), literal(now));
                sets << QStringLiteral("%1 = :%2").arg(t.column, p);
                params.insert(p, bindable(now));
            }
            if (sets.isEmpty())
                continue;
            // The key check comes after the no-change skip, so a missing key field fails only when
            // an update is really needed.
            if (keyIndex < 0)
                return R::failure(noKey);
            // The row is found by the key it has in the database, which an
            // edit of the key field in memory does not change.
            const QVariant key = rows_->originalValue(row, keyIndex);
            // The key parameter is always last: with two changed fields it is p2. execute relies
            // on this to name the key in messages.
            const QString p = placeholder(int(params.size()));
            params.insert(p, bindable(key));
            GeneratedStatement s;
            s.kind = StatementKind::Update;
            s.row = row;
            s.text = QStringLiteral("UPDATE %1 SET\r\n").arg(table) + textSets.join(QStringLiteral(", ") + kCrlf) + kCrlf
                + QStringLiteral("WHERE \r\n    %1=%2 ").arg(bracketed(keyColumn), literal(key));
            s.sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%4")
                        .arg(table, sets.join(QStringLiteral(", ")), keyColumn, p);
            s.params = params;
            out << s;
        }
    }
    // Deletes come after all inserts and updates, in deletion order; s.row is the index in
    // deletedRows, not in the row set.
    if (kinds_ & StatementKind::Delete) {
        const QList<QVariantList>& deleted = rows_->deletedRows();
        for (int i = 0; i < deleted.size(); ++i) {
            if (keyIndex < 0)
                return R::failure(noKey);
            // value() gives an invalid QVariant for an index beyond the list, which literal writes
            // as NULL.
            const QVariant key = deleted[i].value(keyIndex);
            GeneratedStatement s;
            s.kind = StatementKind::Delete;
            s.row = i;
            s.text = QStringLiteral("DELETE FROM %1 WHERE %2 = %3 ").arg(table, bracketed(keyColumn), literal(key));
            // A delete has one parameter, p0, the key, so the key is again the last parameter.
            s.sql = QStringLiteral("DELETE FROM %1 WHERE %2 = :p0").arg(table, keyColumn);
            s.params.insert(placeholder(0), bindable(key));
            out << s;
        }
    }
    return out;
}

Outcome SqlGenerator::execute(Database& db)
{
    // Refuses to run unless the caller has already begun a transaction.
    if (!db.inTransaction())
        return Outcome::failure(QStringLiteral("保存明细必须在事务中进行"));
    // Joins the caller's transaction; left uncommitted it dooms it.
    Transaction guard(db);
    const auto statements = build(&db);
    if (!statements)
        return statements.outcome();
    try {
        for (const GeneratedStatement& s : *statements) {
            // Statements run in build order; the first failure returns at once, leaving the guard
            // uncommitted.
            const int touched = db.exec(s.sql, s.params);
            if (s.kind == StatementKind::Insert)
                continue;
            // Inserts skip the count checks. For updates and deletes, the key is taken from the
            // last parameter, for example p2 of an update that sets two columns.
            const QString key = plainText(s.params.value(placeholder(int(s.params.size()) - 1)));
            // More than one touched row means the key is not unique, and the save stops.
            if (touched > 1)
                return Outcome::failure(QStringLiteral("%1 中关键字段为 %2 的记录不止一条，没有保存").arg(table_, key));
            // A delete that touches nothing passes, since the row is already gone; an update that
            // touches nothing is refused.
            if (touched == 0 && s.kind == StatementKind::Update)
                return Outcome::failure(QStringLiteral("%1 中已没有关键字段为 %2 的记录，修改没有保存").arg(table_, key));
        }
    } catch (const DbError& e) {
        // Database errors arrive as DbError exceptions and become a failed outcome carrying their
        // message.
        return Outcome::failure(e.message());
    }
    // Reached only when every statement has run and passed its count check.
    guard.commit();
    return Outcome::success();
}

} // namespace kit
