/*
 * Turns cell and footer values into display text by the column's kind, and splits two-level column
 * titles into rows of header cells. cellText dispatches on ColumnSpec::Kind to money, number,
 * integer and date formatting. footerText reuses the number formatting only for double sums.
 * titleRows builds upper and lower title cells with column and row spans for a caller to lay out.
 */
#include "kit/cell_text.h"

#include "data/money.h"

#include <QDate>
#include <QDateTime>

namespace kit {

bool holdsMoney(const QVariant& value)
{
    // Only a QVariant holding a Money itself counts. A string or number returned for a money field
    // gives false here.
    return value.metaType() == QMetaType::fromType<Money>();
}

Money moneyOf(const QVariant& value)
{
    return holdsMoney(value) ? value.value<Money>() : Money::fromVariant(value);
}

QString quantityText(double value, int decimals)
{
    // Negative decimals are treated as 0.
    QString s = QString::number(value, 'f', qMax(0, decimals));
    const qsizetype dot = s.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return s;
    // Trailing zeros are dropped only all together: 12.0 at 2 decimals prints "12.00" and ends as
    // "12", while 12.5 stays "12.50".
    for (qsizetype i = dot + 1; i < s.size(); ++i)
        if (s[i] != QLatin1Char('0'))
            return s;
    s.truncate(dot);
    // A small negative such as -0.001 at 2 decimals prints "-0.00", which would otherwise end as
    // "-0".
    return s == QStringLiteral("-0") ? QStringLiteral("0") : s;
}

static QString numberText(const QVariant& value, int decimals)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A value that is not a number is shown as its own text.
    if (!ok)
        return value.toString();
    return quantityText(d, decimals);
}

static QString dateText(const QVariant& value)
{
    QDate d;
    if (value.metaType() == QMetaType::fromType<QDateTime>())
        d = value.toDateTime().date();
    else if (value.metaType() == QMetaType::fromType<QDate>())
        d = value.toDate();
    else
        d = QDate::fromString(value.toString().left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : value.toString();
}

QString cellText(const ColumnSpec& column, const QVariant& value)
{
    // Invalid and null values both give an empty cell before the kind is looked at.
    if (!value.isValid() || value.isNull())
        return {};
    switch (column.kind) {
    case ColumnSpec::Kind::Money:
        return moneyOf(value).format();
    case ColumnSpec::Kind::Number:
        return numberText(value, column.decimals);
    case ColumnSpec::Kind::Integer: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Integers are rounded from a double, so 2.6 shows "3". Non-numeric text passes through.
        return ok ? QString::number(qRound64(d)) : value.toString();
    }
    case ColumnSpec::Kind::Date:
        return dateText(value);
    case ColumnSpec::Kind::Text:
        break;
    }
    // A Text column still formats a held Money rather than use its QVariant string.
    if (holdsMoney(value))
        return value.value<Money>().format();
    return value.toString();
}

QString footerText(const ColumnSpec& column, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (holdsMoney(value))
        return value.value<Money>().format();
    // A sum under a quantity reads like the cells above it; a count or a
    // label is shown as given.
    if (column.kind == ColumnSpec::Kind::Number && value.metaType() == QMetaType::fromType<double>())
        return numberText(value, column.decimals);
    return value.toString();
}

QList<int> visibleColumns(const QList<ColumnSpec>& columns)
{
    QList<int> shown;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].visible)
            shown << i;
    return shown;
}

QStringList titleLevels(const QString& title)
{
    const qsizetype bar = title.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {title};
    // Only the first bar splits: "A|B|C" gives "A" and "B|C".
    return {title.left(bar), title.mid(bar + 1)};
}

QString flatTitle(const QString& title)
{
    const QStringList levels = titleLevels(title);
    return levels.size() == 1 ? levels[0] : levels[0] + QLatin1Char('-') + levels[1];
}

QList<QList<TitleCell>> titleRows(const QList<ColumnSpec>& columns)
{
    bool twoLevels = false;
    for (const ColumnSpec& c : columns)
        twoLevels = twoLevels || titleLevels(c.title).size() > 1;
    QList<TitleCell> upper;
    QList<TitleCell> lower;
    for (int i = 0; i < columns.size(); ++i) {
        const QStringList levels = titleLevels(columns[i].title);
        if (!twoLevels || levels.size() == 1) {
            upper << TitleCell{levels[0], i, 1, twoLevels ? 2 : 1};
            continue;
        }
        // An upper cell is shared only by adjacent two-level titles with the same upper text. For
        // "A", "B|x", "B|y", "C|z" the upper row is A (rows 2), B (first 1, span 2) and C (first
        // 3), and the lower row is x, y, z at 1, 2, 3. A one-level cell (rows 2) is never
        // extended.
        const bool joins = !upper.isEmpty() && upper.last().rows == 1 && upper.last().text == levels[0]
                           && upper.last().first + upper.last().span == i;
        if (joins)
            ++upper.last().span;
        else
            upper << TitleCell{levels[0], i, 1, 1};
        lower << TitleCell{levels[1], i, 1, 1};
    }
    if (!twoLevels)
        return {upper};
    return {upper, lower};
}

bool isNumeric(ColumnSpec::Kind kind)
{
    return kind == ColumnSpec::Kind::Integer || kind == ColumnSpec::Kind::Number || kind == ColumnSpec::Kind::Money;
}

} // namespace kit
