/*
 * ListModel serves an SQL statement as a Qt table model. It wraps the statement as the subquery
 * "q", builds WHERE conditions from a date range, a value list, per-column filter texts and a
 * quick search, adds an ORDER BY that makes the order total, and reads pages with LIMIT/OFFSET:
 * 128 rows first, then pages that double up to 8192 as the view calls fetchMore. Footer counts,
 * sums and averages come with the first page as window aggregates, from a synchronous query, or
 * from a background FooterRead that footersArrived applies; waitForFooters blocks for them before
 * printing or export. Every filter and sort setter ends in reload, which resets the model.
 * forEachRow streams every filtered row, from memory or from a fresh statement that resumes after
 * an interruption.
 */
#include "kit/list_model.h"

#include "kit/cell_text.h"
#include "kit/footer_reader.h"

#include <QLocale>
#include <QSqlError>
#include <QSqlRecord>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kit {

namespace {

// The first screen needs few rows; later pages grow so that reading a long
// list to its end takes a handful of statements, not hundreds.
constexpr int FirstPage = 128;
// fetchMore doubles nextPage_ up to this cap, so successive page sizes run 128, 256, 512, 1024,
// 2048, 4096, 8192, then 8192 again.
constexpr int LargestPage = 8192;
// Rows held at a time when streaming the whole list to print or export.
constexpr int StreamChunk = 2000;

// footerText appends this to the caption of a count, sum or average whose background read is still
// pending.
const QString CountingText = QStringLiteral("计算中…");

// Only plain names reach the SQL text: letters (Chinese included), digits
// and underscores, not starting with a digit.
bool isPlainName(const QString& name)
{
    // The empty name and a leading digit fail here. "单号" and "qty_2" pass; "2qty", "a.b" and "a b"
    // fail on a digit first or on a character that is neither a letter, a digit nor '_'.
    if (name.isEmpty() || name.front().isDigit())
        return false;
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_'))
            return false;
    return true;
}

// The LIKE pattern that finds the text anywhere, with the wildcard signs of
// the text taken literally ('!' is the escape named in the statement).
QString containsPattern(const QString& text)
{
    // Reserving two more characters covers the two '%' around the pattern. Each escaped sign adds
    // one more character and may grow the string past this.
    QString escaped;
    escaped.reserve(text.size() + 2);
    for (const QChar c : text) {
        // SQLite ends a pattern at a NUL (leaving "%", every row) and
        // PostgreSQL refuses one: it stands for nothing.
        if (c.isNull())
            continue;
        // Example: "50%_off" becomes "50!%!_off", and the return adds the outer signs to give
        // "%50!%!_off%".
        if (c == QLatin1Char('!') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            escaped += QLatin1Char('!');
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// Letter case is ignored by the engine's own case-blind LIKE; only a column
// that does not hold text needs turning into text first.
QString containsCondition(const Dialect& dialect, const QString& field, const QString& param, bool text)
{
    // The field takes the subquery alias q. A non-text column is cast so that, for example, a
    // number 1234 matches the search text "23".
    const QString expr = text ? QStringLiteral("q.") + field : QStringLiteral("CAST(q.%1 AS TEXT)").arg(field);
    // The dialect supplies the engine's case-blind LIKE. The parameter name gets ':' to make it
    // the bound placeholder, and the ESCAPE clause matches the '!' used by containsPattern.
    return dialect.likeIgnoringCase(expr, QLatin1Char(':') + param) + QStringLiteral(" ESCAPE '!'");
}

// Splits "<= 12" into the comparison and the value; no sign means equality.
std::pair<QString, QString> splitComparison(const QString& text)
{
    // Two-character signs are tried before their one-character prefixes, so ">=5" is not read as
    // ">" with the value "=5". "!=" is returned as "<>". "<= 12" gives {"<=", "12"}; "12" gives
    // {"", "12"}.
    static const QStringList ops = {QStringLiteral(">="), QStringLiteral("<="), QStringLiteral("<>"),
                                    QStringLiteral("!="), QStringLiteral(">"),  QStringLiteral("<"),
                                    QStringLiteral("=")};
    for (const QString& op : ops)
        if (text.startsWith(op))
            return {op == QLatin1String("!=") ? QStringLiteral("<>") : op, text.mid(op.size()).trimmed()};
    return {QString(), text};
}

// '/' and '.' are turned into '-' first, so "2024/1/31" and "2024.01.31" read like "2024-1-31". A
// text no format accepts gives an invalid date.
QDate readDate(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    // The formats are tried in turn and the first valid date wins. "yyyyMMdd" takes the compact
    // form "20240131".
    for (const char* format : {"yyyy-M-d", "yyyy-MM-dd", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(s, QLatin1String(format));
        if (d.isValid())
            return d;
    }
    return {};
}

// The condition of one filter-row cell, its values added to params; or the
// message that says why the text cannot be used.
Result<QString> columnCondition(const Dialect& dialect, const ColumnSpec& column, int index, const QString& text,
                                Params& params)
{
    // Names carry the column index, so filters on several columns never share a placeholder. They
    // also differ from the date range (kit_from/kit_until), the value list (kit_vN) and the quick
    // search (kit_qN). The "b" name is the second bound of a date day range.
    const QString name = QStringLiteral("kit_c%1").arg(index);
    const QString other = name + QStringLiteral("b");
    const QString& f = column.field;
    const auto [op, value] = splitComparison(text);

    // A text column uses the whole text, sign included: "<5" on a text column searches for the
    // characters "<5". A date column with no sign searches its text form the same way, for example
    // "2024-01" finds every day of that month.
    if (column.kind == ColumnSpec::Kind::Text || (column.kind == ColumnSpec::Kind::Date && op.isEmpty())) {
        params.insert(name, containsPattern(text));
        return containsCondition(dialect, f, name, column.kind == ColumnSpec::Kind::Text);
    }
    // A lone sign such as ">=" leaves nothing after it.
    if (value.isEmpty())
        return Result<QString>::failure(QStringLiteral("“%1”的过滤条件不完整，请在比较符号后输入数值").arg(column.title));

    if (column.kind == ColumnSpec::Kind::Date) {
        const QDate d = readDate(value);
        if (!d.isValid())
            return Result<QString>::failure(
                QStringLiteral("“%1”不是有效的日期，请按 2024-01-31 的格式输入").arg(value));
        // Half-open day ranges also hold for values that carry a time.
        params.insert(name, Dialect::date(d));
        params.insert(other, Dialect::date(d.addDays(1)));
        const QString a = QStringLiteral("q.%1 >= :%2").arg(f, name);
        const QString b = QStringLiteral("q.%1 < :%2").arg(f, other);
        if (op == QLatin1String("="))
            return QStringLiteral("(%1 AND %2)").arg(a, b);
        if (op == QLatin1String("<>"))
            return QStringLiteral("(q.%1 < :%2 OR q.%1 >= :%3)").arg(f, name, other);
        // ">" a day starts at the following day. "<" stops before the day itself. "<=" (the
        // fall-through b) stops before the following day.
        if (op == QLatin1String(">"))
            return QStringLiteral("q.%1 >= :%2").arg(f, other);
        if (op == QLatin1String(">="))
            return a;
        if (op == QLatin1String("<"))
            return QStringLiteral("q.%1 < :%2").arg(f, name);
        return b; // <=
    }

    // On number and money columns a bare value means equality: "12" becomes q.f = :kit_cN.
    const QString cmp = op.isEmpty() ? QStringLiteral("=") : op;
    if (column.kind == ColumnSpec::Kind::Money) {
        const std::optional<Money> m = Money::parse(value);
        if (!m)
            return Result<QString>::failure(QStringLiteral("“%1”不是有效的金额").arg(value));
        params.insert(name, m->toVariant());
        return QStringLiteral("q.%1 %2 :%3").arg(f, cmp, name);
    }
    // Thousands separators are dropped, so "1,234.5" reads as 1234.5. The C locale makes '.' the
    // decimal point whatever the system locale is, and the isfinite test turns away infinities and
    // NaN.
    QString plain = value;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double d = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(d))
        return Result<QString>::failure(QStringLiteral("“%1”不是有效的数字").arg(value));
    params.insert(name, d);
    // The cast keeps a fraction when the column is an integer one.
    return QStringLiteral("q.%1 %2 CAST(:%3 AS DOUBLE PRECISION)").arg(f, cmp, name);
}

} // namespace

// ListRow reads through pointers to the model's field index and a row's values, so it answers only
// while those still live. An unknown field, or a position past the row's end, gives an invalid
// QVariant.
QVariant ListRow::value(const QString& field) const
{
    const int i = index_->value(field.toLower(), -1);
    return i >= 0 && i < values_->size() ? values_->at(i) : QVariant();
}

ListModel::ListModel(Database& db, QList<ColumnSpec> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , db_(db)
    , columns_(std::move(columns))
{
    // recordIndex_ stays -1 until the first fetch resolves the result's names. A column whose
    // field is not a plain name is marked unusable: it is never sorted or filtered, and it gets no
    // sum or average.
    const int n = int(columns_.size());
    validField_.resize(n);
    recordIndex_.fill(-1, n);
    footerKinds_.fill(FooterKind::None, n);
    footerLabels_.resize(n);
    for (int c = 0; c < n; ++c) {
        validField_[c] = isPlainName(columns_[c].field);
        if (!validField_[c])
            qWarning("list column \"%s\" is not a plain result name; it is neither sorted nor filtered",
                     qPrintable(columns_[c].field));
    }
}

ListModel::~ListModel()
{
    // Cancels a footer read still pending, so its answer has no model to reach.
    dropPendingFooters(); // not begun: skipped
}

bool ListModel::usable(int column) const
{
    // Guards every use of a column index taken from outside, and keeps names that are not plain
    // out of the SQL text.
    return column >= 0 && column < columns_.size() && validField_[column];
}

int ListModel::columnOf(const QString& field) const
{
    // The match ignores letter case, and the first column wins when two share a field.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

Outcome ListModel::fail(const QString& message)
{
    // Emits failed and also returns the failure, so a caller can report the error and pass it up
    // in one step.
    emit failed(message);
    return Outcome::failure(message);
}

// ---- statements -----------------------------------------------------------

QString ListModel::whereSql(const Filters& f, Params& params) const
{
    // Conditions are joined with AND. params collects their bindings; callers pass a copy of
    // params_ so the statement's own parameters stay unchanged.
    QStringList conds;
    if (!f.dateField.isEmpty()) {
        // The range is half-open through the day after `to`: from 2024-01-01 to 2024-01-31 binds
        // kit_until 2024-02-01, so the whole last day counts even with times.
        conds << QStringLiteral("q.%1 >= :kit_from AND q.%1 < :kit_until").arg(f.dateField);
        params.insert(QStringLiteral("kit_from"), Dialect::date(f.from));
        params.insert(QStringLiteral("kit_until"), Dialect::date(f.to.addDays(1)));
    }
    if (!f.valueField.isEmpty()) {
        // An empty value list matches no row rather than dropping the filter.
        if (f.values.isEmpty()) {
            conds << QStringLiteral("1 = 0");
        } else {
            QStringList holders;
            for (int i = 0; i < f.values.size(); ++i) {
                const QString name = QStringLiteral("kit_v%1").arg(i);
                params.insert(name, f.values[i]);
                holders << QLatin1Char(':') + name;
            }
            conds << QStringLiteral("q.%1 IN (%2)").arg(f.valueField, holders.join(QStringLiteral(", ")));
        }
    }
    // setColumnFilter already checked each stored text, so a condition that still fails here is
    // only left out of the WHERE.
    for (auto it = f.columns.constBegin(); it != f.columns.constEnd(); ++it) {
        const Result<QString> cond = columnCondition(db_.dialect(), columns_[it.key()], it.key(), it.value(), params);
        if (cond)
            conds << *cond;
    }
    // The quick search ORs a contains-test over every usable text column. With no such column it
    // matches nothing.
    if (!f.quick.isEmpty()) {
        QStringList any;
        for (int c = 0; c < columns_.size(); ++c) {
            if (!usable(c) || columns_[c].kind != ColumnSpec::Kind::Text)
                continue;
            const QString name = QStringLiteral("kit_q%1").arg(c);
            params.insert(name, containsPattern(f.quick));
            any << containsCondition(db_.dialect(), columns_[c].field, name, true);
        }
        conds << (any.isEmpty() ? QStringLiteral("1 = 0") : QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    }
    return conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

// The clicked (or first) column, then the key column or else every other
// column, so that the order is total and pages read at different times
// never overlap or leave gaps.
// Empty values come first going up and last going down on both engines
// (SQLite's own order, so its indexes still serve the first key).
QString ListModel::orderSql() const
{
    QStringList keys;
    auto add = [&](int c, Qt::SortOrder order) {
        if (!usable(c))
            return;
        keys << QStringLiteral("q.%1 %2").arg(columns_[c].field, direction(c, order == Qt::AscendingOrder));
    };
    // With no clicked column, column 0 sorts ascending. Example with columns A, B, C, B clicked
    // descending and no key: "ORDER BY q.B DESC NULLS LAST, q.A ASC NULLS FIRST, q.C ASC NULLS
    // FIRST".
    const int first = sortColumn_ >= 0 ? sortColumn_ : 0;
    add(first, sortColumn_ >= 0 ? sortOrder_ : Qt::AscendingOrder);
    if (keyColumn_ >= 0) {
        if (keyColumn_ != first)
            add(keyColumn_, Qt::AscendingOrder);
    } else {
        for (int c = 0; c < columns_.size(); ++c)
            if (c != first)
                add(c, Qt::AscendingOrder);
    }
    return keys.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + keys.join(QStringLiteral(", "));
}

// A key read along its index (never empty: a document's number) takes the
// index's own order on PostgreSQL, whose indexes keep empty values last;
// asking for them first there would sort every row before the first page.
QString ListModel::direction(int column, bool up) const
{
    if (column == keyColumn_ && sortedInside() && db_.engine() != Database::Engine::Sqlite)
        return up ? QStringLiteral("ASC") : QStringLiteral("DESC");
    return up ? QStringLiteral("ASC NULLS FIRST") : QStringLiteral("DESC NULLS LAST");
}

bool ListModel::sortedInside() const
{
    // True only when setSortInside enabled it, the key column is usable, and the sort column
    // (column 0 when none was clicked) is that key.
    return sortInside_ && usable(keyColumn_) && (sortColumn_ >= 0 ? sortColumn_ : 0) == keyColumn_;
}

QString ListModel::selectSql(const Filters& f, Params& params) const
{
    // Otherwise the order comes only from the outer ORDER BY.
    if (!sortedInside())
        return QStringLiteral("SELECT * FROM (%1) q").arg(sql_) + whereSql(f, params) + orderSql();
    // SQLite reads an ordered statement in a FROM along its index and keeps
    // that order through a plain outer SELECT, so the first page needs no
    // sort of every row. PostgreSQL follows the outer ORDER BY, which the
    // inner order lets it satisfy the same way.
    const bool up = sortColumn_ < 0 || sortOrder_ == Qt::AscendingOrder;
    const QString inner = QStringLiteral("%1 ORDER BY %2 %3").arg(sql_, columns_[keyColumn_].field, direction(keyColumn_, up));
    return QStringLiteral("SELECT * FROM (%1) q").arg(inner) + whereSql(f, params)
        + (db_.engine() == Database::Engine::Sqlite ? QString() : orderSql());
}

// COUNT(*) and the footer sums and averages, in that order; `at` gets the
// place of each footer column among them (-1 for none).
QStringList ListModel::aggregateTerms(QVector<int>& at) const
{
    // COUNT(*) is always term 0. With a sum on column 3 and an average on column 5, parts is
    // ["COUNT(*)", "SUM(q.x)", "AVG(q.y)"], at[3] = 1, at[5] = 2, and every other entry is -1.
    QStringList parts{QStringLiteral("COUNT(*)")};
    at.fill(-1, columns_.size());
    for (int c = 0; c < columns_.size(); ++c) {
        const FooterKind k = footerKinds_[c];
        if (!usable(c) || (k != FooterKind::Sum && k != FooterKind::Average))
            continue;
        at[c] = int(parts.size());
        parts << QStringLiteral("%1(q.%2)").arg(k == FooterKind::Sum ? QStringLiteral("SUM") : QStringLiteral("AVG"),
                                               columns_[c].field);
    }
    return parts;
}

QString ListModel::aggregateSql(const Filters& f, Params& params, QVector<int>& at) const
{
    const QString where = whereSql(f, params);
    const QStringList parts = aggregateTerms(at);
    // There is no ORDER BY: totals do not depend on order.
    return QStringLiteral("SELECT %1 FROM (%2) q").arg(parts.join(QStringLiteral(", ")), sql_) + where;
}

ListModel::Aggregates ListModel::aggregatesFrom(const QVariantList& row, const QVector<int>& at) const
{
    // An empty row (no answer) leaves total 0 and every footer value invalid.
    Aggregates a;
    a.values.resize(columns_.size());
    if (row.isEmpty())
        return a;
    a.total = row.value(0).toLongLong();
    for (int c = 0; c < columns_.size() && c < at.size(); ++c)
        if (at[c] >= 0)
            a.values[c] = row.value(at[c]);
    return a;
}

ListModel::Aggregates ListModel::aggregates(const Filters& f) const
{
    // This is a copy, so the bindings whereSql adds never stay in params_.
    Params p = params_;
    QVector<int> at;
    const QString sql = aggregateSql(f, p, at);
    QSqlQuery q = db_.query(sql, p);
    QVariantList row;
    // An aggregate query without GROUP BY returns one row, which is read field by field into row.
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            row << q.value(i);
    return aggregatesFrom(row, at);
}

bool ListModel::hasCountingFooters() const
{
    // A count needs no field, so it counts even on an unusable column. Sums, averages and other
    // value kinds count only on usable columns.
    for (int c = 0; c < columns_.size(); ++c)
        if (footerKinds_[c] == FooterKind::Count || (usable(c) && footerKinds_[c] != FooterKind::None
                                                     && footerKinds_[c] != FooterKind::Label))
            return true;
    return false;
}

bool ListModel::hasSumFooters() const
{
    for (int c = 0; c < columns_.size(); ++c)
        if (usable(c) && (footerKinds_[c] == FooterKind::Sum || footerKinds_[c] == FooterKind::Average))
            return true;
    return false;
}

void ListModel::applyFooters(const Aggregates& a)
{
    // Cancels any background read first, so a late answer cannot overwrite these totals.
    dropPendingFooters();
    total_ = a.total;
    footerValues_ = a.values;
}

void ListModel::dropPendingFooters()
{
    if (pending_)
        pending_->cancel();
    pending_.reset();
}

void ListModel::loadFooters()
{
    dropPendingFooters();
    uncounted_ = false;
    // Four paths follow. Nothing counts: take the loaded rows. All rows loaded and only counts:
    // count them. All rows loaded or inside a transaction: aggregate now. Otherwise: read in the
    // background.
    if (!hasCountingFooters()) {
        // Nothing shows a total: the rows read so far are all that is
        // needed to tell an empty list, and reading them all makes it exact.
        total_ = rows_.size();
        footerValues_ = QVariantList(columns_.size());
        // While more rows remain, the total is only what was loaded so far. uncounted_ marks that
        // for fetchMore and waitForFooters.
        uncounted_ = !atEnd_;
        return;
    }
    if (atEnd_ && !hasSumFooters()) {
        applyFooters({qint64(rows_.size()), QVariantList(columns_.size())});
        return;
    }
    // A short list costs little to total; inside a transaction only this
    // connection sees the rows.
    if (atEnd_ || db_.inTransaction()) {
        applyFooters(aggregates(filters_));
        return;
    }
    // pendingAt_ keeps the mapping from answer fields to columns until footersArrived uses it.
    Params p = params_;
    const QString sql = aggregateSql(filters_, p, pendingAt_);
    // Until the answer arrives, footerCell gives no value and footerText shows CountingText.
    total_ = rows_.size();
    footerValues_.clear();
    // The callback goes through footersArrived, whose guard ignores it if this read was cancelled
    // or replaced meanwhile.
    pending_ = FooterRead::start(db_.settings(), sql, p, this, [this] { footersArrived(); });
}

void ListModel::footersArrived()
{
    // Returns when no read is pending or the answer is not in yet; waitForFooters calls this again
    // after waiting.
    if (!pending_ || !pending_->ready())
        return;
    const FooterRead::Answer answer = pending_->wait();
    // The mapping is copied and pending_ cleared before any signal, so footerCell no longer
    // reports a pending value and a handler that reloads can start a new read.
    const QVector<int> at = pendingAt_;
    pending_.reset();
    // On error the total falls back to the loaded rows and the sums go empty. footerChanged comes
    // before failed, so the footer redraws before the error is reported.
    if (!answer.error.isEmpty()) {
        total_ = rows_.size();
        footerValues_.clear();
        emit footerChanged();
        fail(answer.error);
        return;
    }
    applyFooters(aggregatesFrom(answer.row, at));
    emit footerChanged();
}

void ListModel::waitForFooters()
{
    // uncounted_ means no counting footer but an unfinished list. One full aggregate query gives
    // the exact total; its sums are not used.
    if (uncounted_) {
        try {
            total_ = aggregates(filters_).total;
            uncounted_ = false;
        } catch (const DbError& e) {
            fail(e.message());
        }
        return;
    }
    if (!pending_)
        return;
    // Blocks until the background read ends, then applies it through footersArrived.
    pending_->wait();
    footersArrived();
}

void ListModel::resolveFields(const QSqlRecord& record)
{
    fieldIndex_.clear();
    for (int i = 0; i < record.count(); ++i) {
        // Names are kept in lower case, matching ListRow::value, which lowers the name it is asked
        // for.
        const QString key = record.fieldName(i).toLower();
        // A name that appears twice in the result, as a join can give, keeps its first position.
        if (!fieldIndex_.contains(key))
            fieldIndex_.insert(key, i);
    }
    for (int c = 0; c < columns_.size(); ++c)
        recordIndex_[c] = fieldIndex_.value(columns_[c].field.toLower(), -1);
}

QList<ListModel::Row> ListModel::fetchRows(int offset, int count, Aggregates* totals)
{
    Params p = params_;
    QString sql;
    QVector<int> at;
    // extra counts the window-aggregate fields added after the statement's own ones.
    int extra = 0;
    if (totals) {
        // The footers ride along as window aggregates over every row that
        // passes the filters (computed before the LIMIT), so the statement
        // runs once, not once for the footers and again for the first page.
        QStringList terms = aggregateTerms(at);
        extra = int(terms.size());
        for (int i = 0; i < extra; ++i)
            terms[i] += QStringLiteral(" OVER () AS kit_a%1").arg(i);
        sql = QStringLiteral("SELECT q.*, %1 FROM (%2) q").arg(terms.join(QStringLiteral(", ")), sql_)
            + whereSql(filters_, p) + orderSql();
    } else {
        sql = selectSql(filters_, p);
    }
    // The offset is the number of rows already loaded, so each page continues the total order set
    // by orderSql.
    sql += QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(offset);
    QSqlQuery q = db_.query(sql, p);
    QSqlRecord record = q.record();
    const int width = record.count() - extra;
    // Removing at `width` again and again drops each aggregate field in turn, because later fields
    // shift down. This keeps the kit_a names out of fieldIndex_.
    for (int i = 0; i < extra; ++i)
        record.remove(width);
    resolveFields(record);
    if (totals) {
        // No row: nothing passed the filters, as COUNT(*) and SUM say then.
        *totals = Aggregates();
        totals->values.resize(columns_.size());
    }
    QList<Row> rows;
    while (q.next()) {
        // Window aggregates are the same on every row, so only the first row is read for them.
        if (totals && rows.isEmpty()) {
            totals->total = q.value(width).toLongLong();
            for (int c = 0; c < columns_.size(); ++c)
                if (at[c] >= 0)
                    totals->values[c] = q.value(width + at[c]);
        }
        Row r;
        r.values.reserve(width);
        for (int i = 0; i < width; ++i)
            r.values << q.value(i);
        // Each row is judged as a return row once, when it is fetched.
        if (isReturn_)
            r.isReturn = isReturn_(ListRow(&fieldIndex_, &r.values));
        rows << std::move(r);
    }
    return rows;
}

Outcome ListModel::reload(bool withAggregates)
{
    // A closed model has no statement; the reload succeeds and does nothing.
    if (!open_)
        return Outcome::success();
    Aggregates a;
    QList<Row> first;
    // Footers come with the first page only when they were asked for and setFootersWithFirstPage
    // enabled it.
    const bool together = withAggregates && footersWithFirstPage_;
    try {
        first = fetchRows(0, FirstPage, together ? &a : nullptr);
    } catch (const DbError& e) {
        // A failed statement empties the list and its footers, so no rows from the earlier
        // statement stay on screen.
        beginResetModel();
        rows_.clear();
        atEnd_ = true;
        dropPendingFooters();
        total_ = 0;
        footerValues_.clear();
        endResetModel();
        emit footerChanged();
        return fail(e.message());
    }
    beginResetModel();
    // A short first page means the statement is used up. atEnd_ is set before loadFooters, which
    // picks its path by it.
    atEnd_ = first.size() < FirstPage;
    rows_ = std::move(first);
    // The first fetchMore asks for 256 rows.
    nextPage_ = FirstPage * 2;
    Outcome footers = Outcome::success();
    if (together) {
        applyFooters(a);
    } else if (withAggregates) {
        try {
            loadFooters();
        } catch (const DbError& e) {
            // A footer error keeps the rows that were read; the count falls back to them.
            total_ = rows_.size();
            footerValues_.clear();
            footers = Outcome::failure(e.message());
        }
    }
    // The reset ends before footerChanged and failed, so their handlers see the new rows.
    endResetModel();
    if (withAggregates)
        emit footerChanged();
    if (!footers)
        return fail(footers.message());
    return Outcome::success();
}

// ---- the list's life --------------------------------------------------------

Outcome ListModel::setQuery(const QString& sql, const Params& params)
{
    // Trailing semicolons are stripped because the statement is wrapped as "SELECT * FROM (...) q"
    // and gets a LIMIT appended: "select ...;;" becomes "select ...".
    QString s = sql.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s.chop(1);
    sql_ = s;
    params_ = params;
    // open_ must be set before reload, which returns at once on a closed model.
    open_ = true;
    return reload(true);
}

Outcome ListModel::refresh()
{
    return reload(true);
}

void ListModel::close()
{
    // After close, every reload succeeds without a query until setQuery opens the model again.
    beginResetModel();
    open_ = false;
    sql_.clear();
    params_.clear();
    rows_.clear();
    atEnd_ = true;
    dropPendingFooters();
    uncounted_ = false;
    total_ = 0;
    footerValues_.clear();
    endResetModel();
    emit footerChanged();
}

QVariant ListModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    return ListRow(&fieldIndex_, &rows_[row].values).value(field);
}

ListRow ListModel::row(int row) const
{
    // A static empty list gives out-of-range rows a ListRow whose pointer stays valid and that
    // answers invalid for every field.
    static const QVariantList none;
    if (row < 0 || row >= rows_.size())
        return ListRow(&fieldIndex_, &none);
    return ListRow(&fieldIndex_, &rows_[row].values);
}

void ListModel::setColumnVisible(const QString& field, bool visible)
{
    const int c = columnOf(field);
    // An unknown field, or no change, emits nothing.
    if (c < 0 || columns_[c].visible == visible)
        return;
    columns_[c].visible = visible;
    emit columnVisibilityChanged(c, visible);
}

// ---- footers --------------------------------------------------------------

void ListModel::setFooter(const QString& field, FooterKind kind, const QString& label)
{
    const int c = columnOf(field);
    // An unknown field is ignored.
    if (c < 0)
        return;
    footerKinds_[c] = kind;
    footerLabels_[c] = label;
    // None and Label need no query, and a closed model only records the kind; both still redraw
    // the footer.
    if (!open_ || kind == FooterKind::None || kind == FooterKind::Label) {
        emit footerChanged();
        return;
    }
    try {
        loadFooters();
    } catch (const DbError& e) {
        fail(e.message());
    }
    emit footerChanged();
}

bool ListModel::hasFooter() const
{
    for (const FooterKind k : footerKinds_)
        if (k != FooterKind::None)
            return true;
    return false;
}

FooterCell ListModel::footerCell(int column) const
{
    // A closed model shows no footer.
    if (column < 0 || column >= columns_.size() || !open_)
        return {};
    const FooterKind kind = footerKinds_[column];
    const QString& label = footerLabels_[column];
    const ColumnSpec& colSpec = columns_[column];
    switch (kind) {
    case FooterKind::None:
        return {};
    case FooterKind::Label:
        return {label, {}};
    case FooterKind::Count:
        return {label.isEmpty() ? QStringLiteral("行数:") : label,
                pending_ ? QVariant() : QVariant::fromValue<qlonglong>(total_)};
    case FooterKind::Sum:
    case FooterKind::Average: {
        const QVariant v = column < footerValues_.size() ? footerValues_[column] : QVariant();
        const bool sum = kind == FooterKind::Sum;
        QVariant value;
        switch (colSpec.kind) {
        case ColumnSpec::Kind::Money:
            value = QVariant::fromValue(Money::fromVariant(v));
            break;
        case ColumnSpec::Kind::Integer:
            // An integer sum stays an integer, while its average is a double.
            value = sum ? QVariant::fromValue<qlonglong>(v.toLongLong()) : QVariant(v.toDouble());
            break;
        case ColumnSpec::Kind::Number:
            value = v.toDouble();
            break;
        default:
            value = v.toString();
            break;
        }
        // A label set with setFooter replaces the default caption.
        const QString prefix = !label.isEmpty() ? label : sum ? QStringLiteral("合计:") : QStringLiteral("平均:");
        return {prefix, pending_ ? QVariant() : value, sum};
    }
    }
    return {};
}

QString ListModel::footerText(int column) const
{
    const FooterCell cell = footerCell(column);
    // A count or a sum still being read says so after its caption.
    if (pending_ && column >= 0 && column < footerKinds_.size() && footerKinds_[column] != FooterKind::None
        && footerKinds_[column] != FooterKind::Label)
        return cell.caption + CountingText;
    if (!cell.value.isValid())
        return cell.caption;
    const ColumnSpec& colSpec = columns_[column];
    QString text;
    // Money is formatted by Money itself. A double (a Number column, or any average) shows the
    // column's decimals for Number and 2 otherwise.
    if (holdsMoney(cell.value))
        text = cell.value.value<Money>().format();
    else if (cell.value.typeId() == QMetaType::Double)
        text = quantityText(cell.value.toDouble(), colSpec.kind == ColumnSpec::Kind::Number ? colSpec.decimals : 2);
    else
        text = cell.value.toString();
    return cell.caption + text;
}

QList<FooterCell> ListModel::footerCells() const
{
    QList<FooterCell> out;
    if (!hasFooter())
        return out;
    // Exports carry the real totals.
    const_cast<ListModel*>(this)->waitForFooters();
    for (int c = 0; c < columns_.size(); ++c)
        out << footerCell(c);
    return out;
}

QVariantList ListModel::footer() const
{
    if (!hasFooter())
        return {};
    // What is printed or exported carries the real totals.
    const_cast<ListModel*>(this)->waitForFooters();
    QVariantList out;
    for (int c = 0; c < columns_.size(); ++c)
        out << footerText(c);
    return out;
}

// ---- filters ----------------------------------------------------------------

Outcome ListModel::setDateRange(const QString& field, const QDate& from, const QDate& to)
{
    // The field must be a plain name because it goes into the SQL text. Setting from and to to the
    // same day keeps just that day.
    if (!isPlainName(field) || !from.isValid() || !to.isValid())
        return Outcome::failure(QStringLiteral("请选择开始和结束日期"));
    filters_.dateField = field;
    filters_.from = from;
    filters_.to = to;
    return reload(true);
}

Outcome ListModel::clearDateRange()
{
    // Both branches reload, whether or not a range was set.
    if (filters_.dateField.isEmpty())
        return reload(true);
    filters_.dateField.clear();
    return reload(true);
}

Outcome ListModel::setValueFilter(const QString& field, const QVariantList& values)
{
    if (!isPlainName(field))
        return Outcome::failure(QStringLiteral("没有这一列：%1").arg(field));
    filters_.valueField = field;
    filters_.values = values;
    return reload(true);
}

Outcome ListModel::clearValueFilter()
{
    if (filters_.valueField.isEmpty())
        return Outcome::success();
    filters_.valueField.clear();
    filters_.values.clear();
    return reload(true);
}

QuickFilterResult ListModel::quickFilter(const QString& text)
{
    // Surrounding spaces never count, and an empty text clears the search.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (!filters_.quick.isEmpty()) {
            filters_.quick.clear();
            reload(true);
            emit filterChanged();
        }
        return QuickFilterResult::Cleared;
    }
    if (!open_)
        return QuickFilterResult::NoMatch;
    // The same search, ignoring letter case, needs no new query.
    if (!filters_.quick.isEmpty() && t.compare(filters_.quick, Qt::CaseInsensitive) == 0)
        return QuickFilterResult::Filtered;

    // The search is tried on a copy, so one that finds nothing never narrows the list.
    Filters candidate = filters_;
    candidate.quick = t;
    // Whether anything matches needs one row, not the count: a long list's
    // count follows in the background.
    bool found = false;
    try {
        Params p = params_;
        found = db_.query(QStringLiteral("SELECT 1 FROM (%1) q").arg(sql_) + whereSql(candidate, p)
                              + QStringLiteral(" LIMIT 1"),
                          p)
                    .next();
    } catch (const DbError& e) {
        fail(e.message());
        return QuickFilterResult::NoMatch;
    }
    if (!found) {
        // Nothing found: the whole list shows again.
        if (!filters_.quick.isEmpty()) {
            filters_.quick.clear();
            reload(true);
            emit filterChanged();
        }
        return QuickFilterResult::NoMatch;
    }
    filters_ = candidate;
    reload(true);
    emit filterChanged();
    return QuickFilterResult::Filtered;
}

Outcome ListModel::setColumnFilter(int column, const QString& text)
{
    if (column < 0 || column >= columns_.size())
        return Outcome::failure(QStringLiteral("没有这一列"));
    // Empty text removes the column's filter, and a column without one is left as it is.
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (!filters_.columns.contains(column))
            return Outcome::success();
        filters_.columns.remove(column);
    } else {
        if (!usable(column))
            return Outcome::failure(QStringLiteral("“%1”不能过滤").arg(columns_[column].title));
        // The throwaway params only check the text; whereSql rebuilds the condition from the
        // stored text on each reload.
        Params unused;
        const Result<QString> cond = columnCondition(db_.dialect(), columns_[column], column, t, unused);
        if (!cond)
            return cond.outcome();
        filters_.columns.insert(column, t);
    }
    // filterChanged is emitted even when the reload failed.
    const Outcome o = reload(true);
    emit filterChanged();
    return o;
}

void ListModel::clearColumnFilters()
{
    if (filters_.columns.isEmpty())
        return;
    filters_.columns.clear();
    reload(true);
    emit filterChanged();
}

// ---- sorting ----------------------------------------------------------------

int ListModel::sortBy(int column, int currentRow)
{
    if (!usable(column))
        return currentRow;
    // The current row's raw values are kept so the same row can be found after the new order.
    QVariantList key;
    if (currentRow >= 0 && currentRow < rows_.size())
        key = rows_[currentRow].values;
    // Clicking the sorted column while ascending turns it descending. Any other click, including a
    // third on the same column, sorts ascending.
    const bool again = sortColumn_ == column && sortOrder_ == Qt::AscendingOrder;
    sortColumn_ = column;
    sortOrder_ = again ? Qt::DescendingOrder : Qt::AscendingOrder;
    const Outcome o = reload(false);
    emit sortChanged();
    if (!o || key.isEmpty())
        return -1;
    // Pages are read until a row with equal values appears; this may load the whole list. Among
    // identical rows the first wins, and -1 means the row was not found.
    for (int i = 0;; ++i) {
        if (i == rows_.size()) {
            if (!canFetchMore({}))
                return -1;
            fetchMore({});
            if (i == rows_.size())
                return -1;
        }
        if (rows_[i].values == key)
            return i;
    }
}

void ListModel::sort(int column, Qt::SortOrder order)
{
    if (!usable(column))
        return;
    // Unlike sortBy, the order is given and not toggled, and no row is tracked.
    sortColumn_ = column;
    sortOrder_ = order;
    reload(false);
    emit sortChanged();
}

void ListModel::setKeyField(const QString& field)
{
    const int c = columnOf(field);
    // An unknown or unusable field clears the key column.
    keyColumn_ = usable(c) ? c : -1;
    reload(false);
}

void ListModel::setFootersWithFirstPage(bool together)
{
    footersWithFirstPage_ = together;
}

void ListModel::setSortInside(bool inside)
{
    sortInside_ = inside;
}

void ListModel::setHideSortDuplicates(bool hide)
{
    hideSortDuplicates_ = hide;
    // data blanks a sort-column cell equal to the one above it, so every loaded cell is repainted.
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

void ListModel::setReturnRows(std::function<bool(const ListRow&)> isReturn, const QStringList& amountFields)
{
    isReturn_ = std::move(isReturn);
    amountColumns_.clear();
    // Unknown fields are ignored; the columns found are shown without sign on return rows.
    for (const QString& f : amountFields)
        if (const int c = columnOf(f); c >= 0)
            amountColumns_.insert(c);
    // Rows already loaded are judged again; clearing the function unmarks them all.
    for (Row& r : rows_)
        r.isReturn = isReturn_ && isReturn_(ListRow(&fieldIndex_, &r.values));
    if (!rows_.isEmpty())
        emit dataChanged(index(0, 0), index(int(rows_.size()) - 1, int(columns_.size()) - 1));
}

// ---- the model ----------------------------------------------------------------

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

bool ListModel::canFetchMore(const QModelIndex& parent) const
{
    // No more rows exist for a child index, a closed model or a finished list.
    return !parent.isValid() && open_ && !atEnd_;
}

void ListModel::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    QList<Row> more;
    try {
        // Later pages carry no window aggregates.
        more = fetchRows(int(rows_.size()), nextPage_);
    } catch (const DbError& e) {
        atEnd_ = true;
        fail(e.message());
        return;
    }
    // Example: after the 128-row first page, a 256-row request that returns 100 rows ends the
    // list; otherwise the next request asks for 512.
    atEnd_ = more.size() < nextPage_;
    nextPage_ = std::min(nextPage_ * 2, LargestPage);
    // An empty page ends the list, so a total counted from loaded rows is now exact.
    if (more.isEmpty()) {
        uncounted_ = false;
        return;
    }
    const int first = int(rows_.size());
    beginInsertRows({}, first, first + int(more.size()) - 1);
    rows_.append(std::move(more));
    endInsertRows();
    // While uncounted, the total follows the loaded rows until the end is reached.
    if (uncounted_) {
        total_ = rows_.size();
        uncounted_ = !atEnd_;
    }
}

bool ListModel::shownWithoutSign(const Row& row, int column) const
{
    return row.isReturn && amountColumns_.contains(column);
}

QVariant ListModel::typed(int column, const QVariant& raw) const
{
    // SQL NULL gives an invalid value, which shows as an empty cell.
    if (raw.isNull() || !raw.isValid())
        return {};
    switch (columns_[column].kind) {
    case ColumnSpec::Kind::Money:
        return QVariant::fromValue(Money::fromVariant(raw));
    case ColumnSpec::Kind::Date: {
        const QDate d = Dialect::toDate(raw);
        // A date Dialect::toDate cannot read keeps its raw value.
        return d.isValid() ? QVariant(d) : raw;
    }
    case ColumnSpec::Kind::Integer:
        return QVariant::fromValue<qlonglong>(raw.toLongLong());
    case ColumnSpec::Kind::Number:
        return raw.toDouble();
    case ColumnSpec::Kind::Text:
        break;
    }
    return raw.toString();
}

QString ListModel::display(int column, const QVariant& raw, bool withoutSign) const
{
    if (raw.isNull() || !raw.isValid())
        return {};
    const ColumnSpec& colSpec = columns_[column];
    switch (colSpec.kind) {
    case ColumnSpec::Kind::Money: {
        const Money m = Money::fromVariant(raw);
        // On return rows the sign is dropped: an amount of -30 shows as the amount 30, and data's
        // RedRole marks the cell.
        return (withoutSign ? m.abs() : m).format();
    }
    case ColumnSpec::Kind::Number: {
        const double d = raw.toDouble();
        return quantityText(withoutSign ? std::fabs(d) : d, colSpec.decimals);
    }
    case ColumnSpec::Kind::Integer: {
        const qlonglong v = raw.toLongLong();
        return QString::number(withoutSign && v < 0 ? -v : v);
    }
    case ColumnSpec::Kind::Date: {
        const QDate d = Dialect::toDate(raw);
        return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : raw.toString();
    }
    case ColumnSpec::Kind::Text:
        break;
    }
    return raw.toString();
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= columns_.size())
        return {};
    const Row& r = rows_[index.row()];
    const int c = index.column();
    const int at = recordIndex_[c];
    const QVariant raw = at >= 0 && at < r.values.size() ? r.values[at] : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Example: with the sort column holding A, A, B, the second row shows an empty cell there.
        if (hideSortDuplicates_ && c == sortColumn_ && index.row() > 0 && at >= 0
            && rows_[index.row() - 1].values.value(at) == raw)
            return QString();
        return display(c, raw, shownWithoutSign(r, c));
    case Qt::TextAlignmentRole:
        // Numeric kinds align right, every other kind left.
        return int(Qt::AlignVCenter | (isNumeric(columns_[c].kind) ? Qt::AlignRight : Qt::AlignLeft));
    // ValueRole gives the typed value, made absolute on the same cells that DisplayRole shows
    // without sign.
    case ValueRole: {
        QVariant v = typed(c, raw);
        if (!shownWithoutSign(r, c) || !v.isValid())
            return v;
        switch (columns_[c].kind) {
        case ColumnSpec::Kind::Money:
            return QVariant::fromValue(v.value<Money>().abs());
        case ColumnSpec::Kind::Number:
            return std::fabs(v.toDouble());
        case ColumnSpec::Kind::Integer:
            return QVariant::fromValue<qlonglong>(std::llabs(v.toLongLong()));
        default:
            return v;
        }
    }
    case ReturnRowRole:
        return r.isReturn;
    case RedRole:
        return shownWithoutSign(r, c);
    // True for text cells that contain the quick search text, ignoring letter case.
    case MatchRole:
        return !filters_.quick.isEmpty() && columns_[c].kind == ColumnSpec::Kind::Text
            && raw.toString().contains(filters_.quick, Qt::CaseInsensitive);
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString& title = columns_[section].title;
    // A title "A|B" shows "B" and gives "A" as its group title; a title without '|' has no group.
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return bar < 0 ? title : title.mid(bar + 1);
    case GroupTitleRole:
        return bar < 0 ? QString() : title.left(bar);
    // The first click on a title sorts ascending, as sortBy does.
    case Qt::InitialSortOrderRole:
        return QVariant::fromValue(Qt::AscendingOrder);
    default:
        return {};
    }
}

Qt::ItemFlags ListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// ---- streaming ------------------------------------------------------------------

void ListModel::forEachRow(const std::function<bool(const QVariantList& row)>& fn) const
{
    if (!open_)
        return;
    if (atEnd_) {
        // Every row is loaded already (a short list, a top ten): they are
        // what the list shows, and reading them again would run the whole
        // statement once more.
        for (const Row& r : std::as_const(rows_)) {
            QVariantList out;
            out.reserve(columns_.size());
            for (int c = 0; c < columns_.size(); ++c) {
                const int i = recordIndex_[c];
                // Rows give the typed value of each column in column order, as the streaming path
                // does.
                out << (i >= 0 && i < r.values.size() ? typed(c, r.values[i]) : QVariant());
            }
            if (!fn(out))
                return;
        }
        return;
    }
    Params p = params_;
    const QString sql = selectSql(filters_, p);
    // One statement read row by row. The server drops the rest of its result
    // when the caller runs a statement of its own meanwhile; reading then
    // goes on with a new statement from the row where it stopped.
    qint64 done = 0;
    for (;;) {
        // Retries need LIMIT before OFFSET, so the largest qint64 stands in for no limit while
        // skipping the rows already delivered.
        QSqlQuery q = db_.query(done == 0 ? sql
                                          : sql + QStringLiteral(" LIMIT %1 OFFSET %2")
                                                      .arg(std::numeric_limits<qint64>::max())
                                                      .arg(done),
                                p);
        const QSqlRecord rec = q.record();
        QVector<int> at(columns_.size(), -1);
        for (int c = 0; c < columns_.size(); ++c)
            at[c] = rec.indexOf(columns_[c].field);
        qint64 got = 0;
        QList<QVariantList> chunk;
        bool more = true;
        while (more) {
            // Up to StreamChunk rows are read before any of them reaches fn.
            while (chunk.size() < StreamChunk && (more = q.next())) {
                QVariantList out;
                out.reserve(columns_.size());
                for (int c = 0; c < columns_.size(); ++c)
                    out << (at[c] >= 0 ? typed(c, q.value(at[c])) : QVariant());
                chunk << std::move(out);
            }
            // got counts the rows this statement delivered.
            got += chunk.size();
            for (const QVariantList& row : std::as_const(chunk))
                if (!fn(row))
                    return;
            chunk.clear();
        }
        // No error means this statement was read to its end.
        if (!q.lastError().isValid())
            return;
        // An error before any row is not an interruption and is thrown with the statement. After
        // rows, reading resumes past the done + got rows.
        if (got == 0)
            throw DbError(q.lastError().text(), sql);
        done += got;
    }
}

} // namespace kit
