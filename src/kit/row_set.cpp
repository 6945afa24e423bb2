/*
 * Keeps the rows of a document in memory as a Qt table model. Each row holds its current values,
 * the values it was added with, and a state. Removing a row that is not Inserted moves its
 * original values to a deletion list. Values entering through addRow, setValue or setData pass
 * through normalize, which converts them to the field's kind or refuses them; load reads query
 * values through fromDatabase instead, which understands stored forms such as integer flags.
 * Inserts, removals and edits raise the model's notifications so attached views stay in step, and
 * acceptChanges ends a save by making the current values the originals and clearing deletions.
 */
#include "kit/row_set.h"

#include "data/dialect.h"
#include "data/money.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace kit {

namespace {

// Money has no built-in type id, so it is recognised by comparing meta types.
bool isMoney(const QVariant& v) { return v.metaType() == QMetaType::fromType<Money>(); }

// Bool is not numeric here: the Integer kind converts it separately, while Number and Money refuse
// it.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// QByteArray counts as text, so raw bytes from a driver are parsed like strings through toString.
bool isText(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// A stored value read back from the engine, to the field's kind.
QVariant fromDatabase(Field::Kind kind, const QVariant& v)
{
    // Null stays null for every kind, before any conversion.
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case Field::Kind::Money:
        // Money columns go through Money::fromVariant, not normalize, whose numeric path reads a
        // number as yuan through Money::fromDouble; the header describes stored money as integer
        // ten-thousandths.
        return QVariant::fromValue(Money::fromVariant(v));
    case Field::Kind::Date: {
        // A date the engine form cannot yield becomes null instead of failing the load.
        const QDate d = Dialect::toDate(v);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case Field::Kind::Bool:
        // Any non-zero stored integer is true, so both 1 and -1 read as true.
        return QVariant(v.toLongLong() != 0);
    default:
        // Other kinds use normalize without ok, so a value that does not convert is loaded as
        // null.
        return RowSet::normalize(kind, v);
    }
}

} // namespace

// The field list is fixed for the life of the model; each row's value lists are sized to it.
RowSet::RowSet(QList<Field> fields, QObject* parent)
    : QAbstractTableModel(parent)
    , fields_(std::move(fields))
{
}

// Linear scan where the first case-insensitive match wins, so of two fields differing only in case
// the second cannot be found by name.
int RowSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RowSet::normalize(Field::Kind kind, const QVariant& v, bool* ok)
{
    // ok starts true so that the null return just below counts as success: null is accepted for
    // every kind.
    if (ok)
        *ok = true;
    // A text value holding a null string counts as null, but an empty non-null string does not.
    if (!v.isValid() || v.isNull() || (isText(v) && v.toString().isNull()))
        return {};
    // Every refusal goes through fail, which reports false only when the caller passed ok.
    auto fail = [ok]() {
        if (ok)
            *ok = false;
        return QVariant();
    };
    // The C locale fixes the decimal point, so parsing does not depend on the user's locale
    // settings.
    const QLocale c = QLocale::c();
    switch (kind) {
    // Any value becomes text; Money goes through toPlainString rather than a variant conversion.
    case Field::Kind::Text:
        if (isMoney(v))
            return v.value<Money>().toPlainString();
        return v.toString();
    case Field::Kind::Integer: {
        if (v.typeId() == QMetaType::Bool)
            return QVariant(qlonglong(v.toBool() ? 1 : 0));
        // A floating value must be finite, whole and at most 9.0e15 in magnitude: 3.0 gives 3,
        // while 3.5 or 1e16 fail.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 9.0e15)
                return fail();
            return QVariant(qlonglong(d));
        }
        if (isNumeric(v))
            return QVariant(v.toLongLong());
        if (isText(v)) {
            bool good = false;
            // Text is trimmed and must parse whole, so " 42 " gives 42 but "42.0" fails.
            const qlonglong n = c.toLongLong(v.toString().trimmed(), &good);
            return good ? QVariant(n) : fail();
        }
        return fail();
    }
    case Field::Kind::Number: {
        // Money becomes a double in yuan, the same form EditRole hands to editors.
        if (isMoney(v))
            return QVariant(v.value<Money>().toDouble());
        if (isNumeric(v)) {
            const double d = v.toDouble();
            return std::isfinite(d) ? QVariant(d) : fail();
        }
        if (isText(v)) {
            bool good = false;
            const double d = c.toDouble(v.toString().trimmed(), &good);
            return good && std::isfinite(d) ? QVariant(d) : fail();
        }
        return fail();
    }
    // An existing Money passes unchanged. Numbers are taken as yuan and limited to 9.0e11 in
    // magnitude, so 12.5 converts and 1e12 fails. Text goes to Money::parse, and its empty result
    // is a refusal.
    case Field::Kind::Money: {
        if (isMoney(v))
            return v;
        if (isNumeric(v)) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.0e11)
                return fail();
            return QVariant::fromValue(Money::fromDouble(d));
        }
        if (isText(v)) {
            const auto m = Money::parse(v.toString());
            return m ? QVariant::fromValue(*m) : fail();
        }
        return fail();
    }
    // Only QDate, the date part of QDateTime, and ISO text are read; any other type leaves d
    // invalid and fails.
    case Field::Kind::Date: {
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (isText(v))
            d = QDate::fromString(v.toString().trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : fail();
    }
    // Numbers are true when non-zero. After trimming and lowering case, text accepts "true", "1"
    // and "-1" as true and "false" and "0" as false, so "YES" fails.
    case Field::Kind::Bool: {
        if (v.typeId() == QMetaType::Bool)
            return v;
        if (isNumeric(v))
            return QVariant(v.toDouble() != 0);
        if (isText(v)) {
            const QString s = v.toString().trimmed().toLower();
            if (s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("-1"))
                return QVariant(true);
            if (s == QLatin1String("false") || s == QLatin1String("0"))
                return QVariant(false);
        }
        return fail();
    }
    }
    // Reached only for a kind outside the switch.
    return fail();
}

// Invalid and null are treated alike, so a null from the database equals a cell never set.
bool RowSet::sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull();
    const bool bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    // Money never equals a non-Money value, even a number of the same amount.
    if (isMoney(a) || isMoney(b))
        return isMoney(a) && isMoney(b) && a.value<Money>() == b.value<Money>();
    return a == b;
}

// Keys that name no field are ignored, and values that fail normalize leave their cell null.
// Original starts equal to current, so a new row shows no differences until edited.
int RowSet::addRow(const QVariantMap& values, State state)
{
    Row r;
    r.state = state;
    r.current.resize(fields_.size());
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const int f = fieldIndex(it.key());
        if (f < 0)
            continue;
        bool ok = false;
        const QVariant v = normalize(fields_[f].kind, it.value(), &ok);
        if (ok)
            r.current[f] = v;
    }
    r.original = r.current;
    // The index is taken before the append, and the append is wrapped in the insert notification
    // that views require.
    const int at = int(rows_.size());
    beginInsertRows({}, at, at);
    rows_.append(std::move(r));
    endInsertRows();
    return at;
}

// Columns are looked up once, by field name, in the result's record; a field with no matching
// column stays null in every row.
int RowSet::load(QSqlQuery& query)
{
    QList<int> columnOf(fields_.size(), -1);
    const QSqlRecord rec = query.record();
    for (int f = 0; f < fields_.size(); ++f)
        columnOf[f] = rec.indexOf(fields_[f].name);
    // Rows are collected first and inserted under a single notification; an empty result emits
    // nothing and returns 0.
    QList<Row> fresh;
    while (query.next()) {
        Row r;
        r.current.resize(fields_.size());
        for (int f = 0; f < fields_.size(); ++f)
            if (columnOf[f] >= 0)
                r.current[f] = fromDatabase(fields_[f].kind, query.value(columnOf[f]));
        r.original = r.current;
        fresh.append(std::move(r));
    }
    if (fresh.isEmpty())
        return 0;
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(fresh.size()) - 1);
    rows_.append(std::move(fresh));
    endInsertRows();
    // Returns the number of rows added, not the new total.
    return int(rows_.size()) - first;
}

int RowSet::addLoaded(const QVariantMap& values) { return addRow(values, State::Unchanged); }

int RowSet::append(const QVariantMap& values) { return addRow(values, State::Inserted); }

// An out-of-range row or field gives an invalid QVariant, indistinguishable from a null cell.
QVariant RowSet::value(int row, int field) const
{
    if (!validRow(row) || field < 0 || field >= fields_.size())
        return {};
    return rows_[row].current[field];
}

// An unknown name gives -1, which the range check turns into an invalid QVariant.
QVariant RowSet::value(int row, const QString& field) const { return value(row, fieldIndex(field)); }

QVariant RowSet::originalValue(int row, int field) const
{
    if (!validRow(row) || field < 0 || field >= fields_.size())
        return {};
    return rows_[row].original[field];
}

QVariant RowSet::originalValue(int row, const QString& field) const
{
    return originalValue(row, fieldIndex(field));
}

bool RowSet::setValue(int row, int field, const QVariant& value)
{
    if (!validRow(row) || field < 0 || field >= fields_.size())
        return false;
    bool ok = false;
    const QVariant v = normalize(fields_[field].kind, value, &ok);
    if (!ok)
        return false;
    Row& r = rows_[row];
    // Setting an equal value succeeds without touching the state or emitting, so entering the same
    // amount again does not mark the row Modified.
    if (sameValue(r.current[field], v))
        return true;
    r.current[field] = v;
    // Inserted rows stay Inserted. Only Unchanged becomes Modified, and a Modified row never
    // returns to Unchanged, even when edits restore the loaded values; hasChanges uses differs to
    // tell those rows apart.
    if (r.state == State::Unchanged)
        r.state = State::Modified;
    const QModelIndex at = index(row, field);
    emit dataChanged(at, at);
    return true;
}

bool RowSet::setValue(int row, const QString& field, const QVariant& value)
{
    return setValue(row, fieldIndex(field), value);
}

// An invalid row reports Unchanged rather than an error.
RowSet::State RowSet::state(int row) const
{
    return validRow(row) ? rows_[row].state : State::Unchanged;
}

// The original values, not the edited ones, are kept for deletion, so the delete targets the row
// as it was loaded.
bool RowSet::remove(int row)
{
    if (!validRow(row))
        return false;
    beginRemoveRows({}, row, row);
    Row r = rows_.takeAt(row);
    if (r.state != State::Inserted)
        deleted_.append(std::move(r.original));
    endRemoveRows();
    return true;
}

// Compares field by field with sameValue, so a null and an invalid value count as equal.
bool RowSet::differs(int row) const
{
    if (!validRow(row))
        return false;
    const Row& r = rows_[row];
    for (int f = 0; f < fields_.size(); ++f)
        if (!sameValue(r.current[f], r.original[f]))
            return true;
    return false;
}

// Any deletion or Inserted row counts, even an Inserted row with every cell null. A Modified row
// counts only while differs still finds a difference.
bool RowSet::hasChanges() const
{
    if (!deleted_.isEmpty())
        return true;
    for (int i = 0; i < rows_.size(); ++i) {
        if (rows_[i].state == State::Inserted)
            return true;
        if (rows_[i].state == State::Modified && differs(i))
            return true;
    }
    return false;
}

// No model signal is emitted, because no displayed value changes.
void RowSet::acceptChanges()
{
    for (Row& r : rows_) {
        r.original = r.current;
        r.state = State::Unchanged;
    }
    deleted_.clear();
}

// A model reset is used because rows and deletions all go at once.
void RowSet::clear()
{
    beginResetModel();
    rows_.clear();
    deleted_.clear();
    endResetModel();
}

int RowSet::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int RowSet::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(fields_.size()); }

QVariant RowSet::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !validRow(index.row()) || index.column() >= fields_.size())
        return {};
    const QVariant& v = rows_[index.row()].current[index.column()];
    switch (role) {
    case ValueRole:
        return v;
    // Display shows Money with two decimals through toFixed2 and dates as ISO text; other values
    // pass as stored.
    case Qt::DisplayRole:
        if (isMoney(v))
            return v.value<Money>().toFixed2();
        if (v.typeId() == QMetaType::QDate)
            return v.toDate().toString(Qt::ISODate);
        return v;
    // Editors receive Money as a double, and setValue turns the double back into Money through the
    // numeric yuan path.
    case Qt::EditRole:
        if (isMoney(v))
            return v.value<Money>().toDouble();
        return v;
    default:
        return {};
    }
}

// Accepts only EditRole and ValueRole writes, and only on editable fields; a conversion refusal
// comes back as false from setValue.
bool RowSet::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || (role != Qt::EditRole && role != ValueRole))
        return false;
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    return setValue(index.row(), index.column(), value);
}

Qt::ItemFlags RowSet::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.column() >= fields_.size())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (fields_[index.column()].editable)
        f |= Qt::ItemIsEditable;
    return f;
}

// Rows are numbered from 1 in the vertical header.
QVariant RowSet::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < fields_.size() ? QVariant(fields_[section].name) : QVariant();
    return section + 1;
}

// The whole range is checked first, so no partial removal happens. Each remove at the same index
// takes the next row, because later rows shift up.
bool RowSet::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || count <= 0 || row < 0 || row + count > rows_.size())
        return false;
    for (int i = 0; i < count; ++i)
        remove(row); // top to bottom: that is the order of deletion
    return true;
}

} // namespace kit
