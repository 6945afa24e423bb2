#pragma once

#include "data/outcome.h"

#include <QList>
#include <QMap>
#include <QString>

class Database;

// Label layouts: the size of one label, how labels sit on a page, the fields
// a label shows and their font sizes. Kept in LabelLayout; the first start
// writes the common sizes.
namespace labels {

enum class Field { Shop, Name, Guige, Model, Unit, Price, Barcode, Date };

// The fields in the order a label shows them, each with its caption.
const QList<Field>& allFields();
QString fieldCaption(Field f);
QString fieldKey(Field f);

struct LabelLayout {
    int id = 0;
    QString name;
    double pageWidth = 40, pageHeight = 30;   // mm
    double labelWidth = 40, labelHeight = 30; // mm
    int columns = 1, rows = 1;
    double marginLeft = 0, marginTop = 0; // page edge to the first label, mm
    double gapX = 0, gapY = 0;            // between labels, mm
    int dpi = 203;                        // printer resolution the bars are fitted to
    QList<Field> fields;
    QMap<Field, double> fontSizes;        // points; the barcode's size is that of its digits
    bool isDefault = false;

    int labelsPerPage() const { return columns * rows; }
    bool shows(Field f) const { return fields.contains(f); }
    double fontSize(Field f) const;
};

// Inside a label nothing is printed nearer the edge than this.
constexpr double LabelPaddingMm = 1.5;
// Bars shorter than this are hard to scan by hand.
constexpr double MinBarHeightMm = 5.0;
constexpr double MaxBarHeightMm = 15.0;
// Height of a text line of the given size, in mm.
double lineHeightMm(double points);
// Size of one printer dot, in mm.
inline double dotMm(int dpi) { return 25.4 / dpi; }
// Narrowest and widest module, in whole printer dots at the layout's
// resolution: at least about 0.25 mm (the narrowest that cheap scanners
// read), at most about 0.4 mm.
int minModuleDots(int dpi);
int maxModuleDots(int dpi);
// Modules of an EAN-13 with its quiet zones: the widest code a layout with
// a barcode must take at the narrowest module.
constexpr int Ean13TotalModules = 113;

// Refuses a layout that cannot be printed as laid out: sizes, the labels on
// the page, and every field (one line each, the barcode at least
// MinBarHeightMm high) inside the label, an EAN-13 with its quiet zones no
// wider than the label.
Outcome checkLayout(const LabelLayout& layout);

// The layouts written at the first start; the first one is the default.
QList<LabelLayout> defaultLayouts();

// Writes the default layouts when the table has none; returns how many.
int ensureLayouts(Database& db);
QList<LabelLayout> loadLayouts(Database& db);
// By name; an empty name gives the default layout.
Result<LabelLayout> findLayout(Database& db, const QString& name);
// Checks and saves (a new one when id is 0); names are unique. Making one
// the default takes that from the others, in one transaction.
Result<int> saveLayout(Database& db, const LabelLayout& layout);
Outcome deleteLayout(Database& db, int id);

inline const QString LayoutNameEmpty = QStringLiteral("版式名称不能为空");
inline const QString LayoutNameTaken = QStringLiteral("已有同名的标签版式，请换一个名称");
inline const QString DefaultLayoutKept = QStringLiteral("默认版式不能删除，请先把另一个版式设为默认");

} // namespace labels
