/*
 * Keeps label layouts in the LabelLayout table. Each layout's field list and font sizes are stored
 * as text built from fieldTable's keys and parsed back the same way. checkLayout validates
 * geometry, fonts and barcode room before any save. ensureLayouts seeds defaultLayouts into an
 * empty table. findLayout, saveLayout and deleteLayout keep a single row flagged as default
 * through saves and refuse to delete it.
 */
#include "labels/label_layouts.h"

#include "data/database.h"

#include <QSqlQuery>
#include <cmath>

namespace labels {

namespace {

struct FieldInfo {
    Field field;
    const char* key;
    const char* caption;
};

// The keys are what the Fields and FontSizes columns store; renaming one makes stored layouts
// silently drop that field on load.
const FieldInfo fieldTable[] = {
    {Field::Shop, "shop", "店名"},       {Field::Name, "name", "品名"},     {Field::Guige, "guige", "规格"},
    {Field::Model, "model", "型号"},     {Field::Unit, "unit", "计量单位"}, {Field::Price, "price", "参考售价"},
    {Field::Barcode, "barcode", "条形码"}, {Field::Date, "date", "打印日期"},
};

// Linear search; a Field missing from the table falls back to the first entry.
const FieldInfo& info(Field f)
{
    for (const FieldInfo& i : fieldTable)
        if (i.field == f)
            return i;
    return fieldTable[0];
}

// Used by LabelLayout::fontSize when a layout has no size stored for the field.
double defaultFontSize(Field f)
{
    switch (f) {
    case Field::Price:
        return 14;
    case Field::Name:
        return 9;
    default:
        return 7;
    }
}

QString fieldsText(const LabelLayout& l)
{
    QStringList keys;
    for (Field f : l.fields)
        keys << fieldKey(f);
    return keys.join(QLatin1Char(','));
}

// QMap iterates in Field order, so {Price:14, Name:9} is written "name=9;price=14".
QString sizesText(const LabelLayout& l)
{
    QStringList parts;
    for (auto it = l.fontSizes.cbegin(); it != l.fontSizes.cend(); ++it)
        parts << QStringLiteral("%1=%2").arg(fieldKey(it.key())).arg(it.value());
    return parts.join(QLatin1Char(';'));
}

std::optional<Field> fieldOfKey(const QString& key)
{
    for (const FieldInfo& i : fieldTable)
        if (key == QLatin1String(i.key))
            return i.field;
    return std::nullopt;
}

// Column indexes must follow SelectLayouts' column order. Unknown field keys are skipped, and a
// size entry with an unknown key or a non-numeric value is dropped.
LabelLayout fromQuery(const QSqlQuery& q)
{
    LabelLayout l;
    l.id = q.value(0).toInt();
    l.name = q.value(1).toString();
    l.pageWidth = q.value(2).toDouble();
    l.pageHeight = q.value(3).toDouble();
    l.labelWidth = q.value(4).toDouble();
    l.labelHeight = q.value(5).toDouble();
    l.columns = q.value(6).toInt();
    l.rows = q.value(7).toInt();
    l.marginLeft = q.value(8).toDouble();
    l.marginTop = q.value(9).toDouble();
    l.gapX = q.value(10).toDouble();
    l.gapY = q.value(11).toDouble();
    l.dpi = q.value(12).toInt();
    for (const QString& k : q.value(13).toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const auto f = fieldOfKey(k))
            l.fields << *f;
    for (const QString& part : q.value(14).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0);
        bool ok = false;
        const double size = part.section(QLatin1Char('='), 1).toDouble(&ok);
        if (const auto f = fieldOfKey(key); f && ok)
            l.fontSizes[*f] = size;
    }
    l.isDefault = q.value(15).toInt() != 0;
    return l;
}

// The trailing space lets callers append ORDER BY or WHERE directly.
const QString SelectLayouts = QStringLiteral(
    "SELECT ID, Name, PageWidth, PageHeight, LabelWidth, LabelHeight, ColumnCount, RowCount, MarginLeft, MarginTop, "
    "GapX, GapY, Dpi, Fields, FontSizes, IsDefault FROM LabelLayout ");

const QString InsertLayout = QStringLiteral(
    "INSERT INTO LabelLayout (Name, PageWidth, PageHeight, LabelWidth, LabelHeight, ColumnCount, RowCount, MarginLeft, "
    "MarginTop, GapX, GapY, Dpi, Fields, FontSizes, IsDefault) VALUES (:name, :pw, :ph, :lw, :lh, :cols, :rows, :ml, "
    ":mt, :gx, :gy, :dpi, :fields, :sizes, :def)");

// The name is trimmed here, as in the uniqueness check and in findLayout's comparison.
Params layoutParams(const LabelLayout& l)
{
    return {{"name", l.name.trimmed()}, {"pw", l.pageWidth},     {"ph", l.pageHeight}, {"lw", l.labelWidth},
            {"lh", l.labelHeight},      {"cols", l.columns},     {"rows", l.rows},     {"ml", l.marginLeft},
            {"mt", l.marginTop},        {"gx", l.gapX},          {"gy", l.gapY},       {"dpi", l.dpi},
            {"fields", fieldsText(l)},  {"sizes", sizesText(l)}, {"def", l.isDefault ? 1 : 0}};
}

// One label per page at 203 dpi; only size, gapY, fields and sizes are set, and everything else
// keeps LabelLayout's defaults.
LabelLayout single(const QString& name, double w, double h, double gap, QList<Field> fields,
                   QMap<Field, double> sizes)
{
    LabelLayout l;
    l.name = name;
    // A roll label printer takes one label per page; the gap is the
    // printer's to skip, kept here so that the media can be set to match.
    l.pageWidth = l.labelWidth = w;
    l.pageHeight = l.labelHeight = h;
    l.gapY = gap;
    l.dpi = 203;
    l.fields = std::move(fields);
    l.fontSizes = std::move(sizes);
    return l;
}

// A4 at 300 dpi without gaps. For the 4×10 layout: width 8 + 4×48.5 = 202 ≤ 210, height 21.5 +
// 10×25.4 = 275.5 ≤ 297.
LabelLayout sheet(const QString& name, int cols, int rows, double w, double h, double left, double top,
                  QList<Field> fields, QMap<Field, double> sizes)
{
    LabelLayout l;
    l.name = name;
    l.pageWidth = 210;
    l.pageHeight = 297;
    l.labelWidth = w;
    l.labelHeight = h;
    l.columns = cols;
    l.rows = rows;
    l.marginLeft = left;
    l.marginTop = top;
    l.dpi = 300;
    l.fields = std::move(fields);
    l.fontSizes = std::move(sizes);
    return l;
}

} // namespace

const QList<Field>& allFields()
{
    static const QList<Field> all = {Field::Shop, Field::Name, Field::Guige,    Field::Model,
                                     Field::Unit, Field::Price, Field::Barcode, Field::Date};
    return all;
}

QString fieldCaption(Field f) { return QString::fromUtf8(info(f).caption); }
QString fieldKey(Field f) { return QString::fromLatin1(info(f).key); }

double LabelLayout::fontSize(Field f) const { return fontSizes.value(f, defaultFontSize(f)); }

// Points to millimetres times 1.2 line spacing: 10 pt gives 10×25.4/72×1.2 ≈ 4.23 mm.
double lineHeightMm(double points) { return points * 25.4 / 72.0 * 1.2; }

// The smallest whole number of dots reaching 0.25 in dotMm's unit, and at least 1. The −0.01 keeps
// a quotient just above a whole number from rounding up.
int minModuleDots(int dpi) { return std::max(1, int(std::ceil(0.25 / dotMm(dpi) - 0.01))); }
// Never below the minimum, so the range is non-empty even at low dpi.
int maxModuleDots(int dpi) { return std::max(minModuleDots(dpi), int(std::floor(0.40 / dotMm(dpi)))); }

// Rules are checked in order and the first failure's message is returned. The 0.01 slack absorbs
// floating-point rounding: the A4 3×8 layout fills exactly 0 + 3×70 = 210 mm of width.
Outcome checkLayout(const LabelLayout& l)
{
    auto fail = [](const QString& m) { return Outcome::failure(m); };
    if (l.name.trimmed().isEmpty())
        return fail(LayoutNameEmpty);
    if (l.labelWidth <= 0 || l.labelHeight <= 0 || l.pageWidth <= 0 || l.pageHeight <= 0)
        return fail(QStringLiteral("纸张和标签的宽度、高度都必须大于 0"));
    if (l.columns < 1 || l.rows < 1 || l.columns > 20 || l.rows > 40)
        return fail(QStringLiteral("每页的列数应在 1 到 20 之间，行数应在 1 到 40 之间"));
    if (l.marginLeft < 0 || l.marginTop < 0 || l.gapX < 0 || l.gapY < 0)
        return fail(QStringLiteral("边距和间距不能小于 0"));
    if (l.dpi != 203 && l.dpi != 300 && l.dpi != 600)
        return fail(QStringLiteral("打印机分辨率只能是 203、300 或 600 dpi"));
    const double usedWidth = l.marginLeft + l.columns * l.labelWidth + (l.columns - 1) * l.gapX;
    const double usedHeight = l.marginTop + l.rows * l.labelHeight + (l.rows - 1) * l.gapY;
    constexpr double slack = 0.01;
    if (usedWidth > l.pageWidth + slack)
        return fail(QStringLiteral("%1 列标签连同边距和间距共宽 %2 毫米，超出纸宽 %3 毫米")
                        .arg(l.columns).arg(usedWidth, 0, 'f', 1).arg(l.pageWidth, 0, 'f', 1));
    if (usedHeight > l.pageHeight + slack)
        return fail(QStringLiteral("%1 行标签连同边距和间距共高 %2 毫米，超出纸高 %3 毫米")
                        .arg(l.rows).arg(usedHeight, 0, 'f', 1).arg(l.pageHeight, 0, 'f', 1));
    if (l.fields.isEmpty())
        return fail(QStringLiteral("请至少选择一个要打印的项目"));
    for (Field f : l.fields) {
        const double size = l.fontSize(f);
        if (size < 4 || size > 72)
            return fail(QStringLiteral("“%1”的字号应在 4 到 72 磅之间").arg(fieldCaption(f)));
    }
    // Each chosen field takes one line at its own size, and the barcode also needs MinBarHeightMm
    // of bars. The sum must fit inside the label less padding on both sides.
    const double innerHeight = l.labelHeight - 2 * LabelPaddingMm;
    double needed = 0;
    for (Field f : l.fields)
        needed += lineHeightMm(l.fontSize(f)) + (f == Field::Barcode ? MinBarHeightMm : 0);
    if (needed > innerHeight + slack)
        return fail(QStringLiteral("所选项目至少需要 %1 毫米高，标签内只有 %2 毫米，请减少项目或调小字号")
                        .arg(needed, 0, 'f', 1).arg(innerHeight, 0, 'f', 1));
    if (l.shows(Field::Barcode)) {
        // The quiet zones may reach into the padding: they are white anyway.
        const double barcodeWidth = Ean13TotalModules * minModuleDots(l.dpi) * dotMm(l.dpi);
        if (barcodeWidth > l.labelWidth + slack)
            return fail(QStringLiteral("条形码（含两侧空白）至少需要 %1 毫米宽，标签只有 %2 毫米")
                            .arg(barcodeWidth, 0, 'f', 1).arg(l.labelWidth, 0, 'f', 1));
    }
    return Outcome::success();
}

// The first layout (40×30) is flagged default. Seeding order fixes their IDs and so loadLayouts'
// order.
QList<LabelLayout> defaultLayouts()
{
    using F = Field;
    QList<LabelLayout> all;
    all << single(QStringLiteral("单张 40×30"), 40, 30, 2, {F::Name, F::Guige, F::Price, F::Barcode},
                  {{F::Name, 8}, {F::Guige, 6}, {F::Price, 14}, {F::Barcode, 6}});
    all << single(QStringLiteral("单张 50×30"), 50, 30, 2, {F::Shop, F::Name, F::Guige, F::Price, F::Barcode},
                  {{F::Shop, 6}, {F::Name, 9}, {F::Guige, 6}, {F::Price, 16}, {F::Barcode, 7}});
    all << single(QStringLiteral("单张 60×40"), 60, 40, 3,
                  {F::Shop, F::Name, F::Guige, F::Model, F::Unit, F::Price, F::Barcode, F::Date},
                  {{F::Shop, 7}, {F::Name, 10}, {F::Guige, 7}, {F::Model, 7}, {F::Unit, 7}, {F::Price, 18},
                   {F::Barcode, 7}, {F::Date, 6}});
    all << sheet(QStringLiteral("A4 3×8 (70×37)"), 3, 8, 70, 37, 0, 0.5,
                 {F::Shop, F::Name, F::Guige, F::Price, F::Barcode, F::Date},
                 {{F::Shop, 7}, {F::Name, 10}, {F::Guige, 7}, {F::Price, 16}, {F::Barcode, 7}, {F::Date, 6}});
    all << sheet(QStringLiteral("A4 4×10 (48.5×25.4)"), 4, 10, 48.5, 25.4, 8, 21.5,
                 {F::Name, F::Guige, F::Price, F::Barcode},
                 {{F::Name, 8}, {F::Guige, 6}, {F::Price, 12}, {F::Barcode, 6}});
    all.first().isDefault = true;
    return all;
}

// Checked again inside the transaction, so a table filled between the two checks is not seeded
// twice. Returns the number inserted, and 0 when any row exists.
int ensureLayouts(Database& db)
{
    if (db.exists(QStringLiteral("SELECT 1 FROM LabelLayout")))
        return 0;
    Transaction tx(db);
    if (db.exists(QStringLiteral("SELECT 1 FROM LabelLayout")))
        return 0;
    const QList<LabelLayout> all = defaultLayouts();
    for (const LabelLayout& l : all)
        db.exec(InsertLayout, layoutParams(l));
    tx.commit();
    return int(all.size());
}

// Ordered by ID, so the first entry is the oldest layout.
QList<LabelLayout> loadLayouts(Database& db)
{
    QList<LabelLayout> out;
    QSqlQuery q = db.query(SelectLayouts + QStringLiteral("ORDER BY ID"));
    while (q.next())
        out << fromQuery(q);
    return out;
}

// An empty name means the flagged default, or failing that the first layout by ID. A given name is
// compared trimmed against stored names.
Result<LabelLayout> findLayout(Database& db, const QString& name)
{
    const QList<LabelLayout> all = loadLayouts(db);
    for (const LabelLayout& l : all)
        if (name.isEmpty() ? l.isDefault : l.name == name.trimmed())
            return l;
    if (name.isEmpty() && !all.isEmpty())
        return all.first();
    return Result<LabelLayout>::failure(name.isEmpty() ? QStringLiteral("还没有标签版式")
                                                       : QStringLiteral("没有名为“%1”的标签版式").arg(name));
}

// An id of 0 inserts a new row; any other id updates that row. The name-taken check runs inside
// the same transaction as the write. Failures return before commit.
Result<int> saveLayout(Database& db, const LabelLayout& layout)
{
    if (const Outcome ok = checkLayout(layout); !ok)
        return Result<int>::failure(ok.message());
    Transaction tx(db);
    if (db.exists(QStringLiteral("SELECT 1 FROM LabelLayout WHERE Name = :name AND ID <> :id"),
                  {{"name", layout.name.trimmed()}, {"id", layout.id}}))
        return Result<int>::failure(LayoutNameTaken);
    Params p = layoutParams(layout);
    int id = layout.id;
    if (id == 0) {
        db.exec(InsertLayout, p);
        // Names are unique apart from this row, so the highest ID with that name is the row just
        // inserted.
        id = db.scalar(QStringLiteral("SELECT MAX(ID) FROM LabelLayout WHERE Name = :name"), {{"name", layout.name.trimmed()}})
                 .toInt();
    } else {
        p.insert(QStringLiteral("id"), id);
        if (db.exec(QStringLiteral("UPDATE LabelLayout SET Name = :name, PageWidth = :pw, PageHeight = :ph, "
                                   "LabelWidth = :lw, LabelHeight = :lh, ColumnCount = :cols, RowCount = :rows, "
                                   "MarginLeft = :ml, MarginTop = :mt, GapX = :gx, GapY = :gy, Dpi = :dpi, "
                                   "Fields = :fields, FontSizes = :sizes, IsDefault = :def WHERE ID = :id"),
                    p) == 0)
            return Result<int>::failure(QStringLiteral("此标签版式已经不存在，可能已被删除！"));
    }
    // Saving as default clears the flag elsewhere. Saving a non-default when no default remains
    // flags this one, so a save always leaves one default.
    if (layout.isDefault)
        db.exec(QStringLiteral("UPDATE LabelLayout SET IsDefault = 0 WHERE ID <> :id"), {{"id", id}});
    else if (!db.exists(QStringLiteral("SELECT 1 FROM LabelLayout WHERE IsDefault <> 0")))
        db.exec(QStringLiteral("UPDATE LabelLayout SET IsDefault = 1 WHERE ID = :id"), {{"id", id}});
    tx.commit();
    return id;
}

// The default layout is refused. An id that no longer exists still deletes nothing and reports
// success.
Outcome deleteLayout(Database& db, int id)
{
    Transaction tx(db);
    if (db.exists(QStringLiteral("SELECT 1 FROM LabelLayout WHERE ID = :id AND IsDefault <> 0"), {{"id", id}}))
        return Outcome::failure(DefaultLayoutKept);
    db.exec(QStringLiteral("DELETE FROM LabelLayout WHERE ID = :id"), {{"id", id}});
    tx.commit();
    return Outcome::success();
}

} // namespace labels
