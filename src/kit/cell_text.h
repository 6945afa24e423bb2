#pragma once

#include "data/money.h"
#include "kit/table_source.h"

#include <QList>
#include <QString>
#include <QVariant>

// How a list's values read as text, the same on screen, in exports and on
// paper, and the column titles split into their levels.
namespace kit {

// The cell as the grid shows it: money "￥#,##0.00", numbers as
// quantityText with the column's decimals, dates yyyy-MM-dd; null gives "".
QString cellText(const ColumnSpec& column, const QVariant& value);
// A quantity or stock figure: whole values without decimals ("12", not
// "12.00"), others with the given decimals ("12.50").
QString quantityText(double value, int decimals);
// A footer entry (sum, count or label) under that column.
QString footerText(const ColumnSpec& column, const QVariant& value);

// The money held by a value: a Money, or what a driver returns for one.
Money moneyOf(const QVariant& value);
bool holdsMoney(const QVariant& value);

// Positions in columns() of the columns that are shown, in order.
QList<int> visibleColumns(const QList<ColumnSpec>& columns);

// "上级|下级" gives {"上级", "下级"}; a plain title gives {title}.
QStringList titleLevels(const QString& title);
// One-line form of a title for formats with a single title row.
QString flatTitle(const QString& title);

// The title rows over the given columns: one row when no title has two
// levels, otherwise two, where neighbours with the same upper title share
// one upper cell and a one-level title spans both rows.
struct TitleCell {
    QString text;
    int first = 0; // index into the given columns
    int span = 1;  // columns covered
    int rows = 1;  // rows covered
};
QList<QList<TitleCell>> titleRows(const QList<ColumnSpec>& columns);

bool isNumeric(ColumnSpec::Kind kind);

} // namespace kit
