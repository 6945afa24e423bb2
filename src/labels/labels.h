#pragma once

#include "data/money.h"
#include "data/outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Database;

// Price tags: what a label shows of a product, which tags are out of date,
// the record of every printed label. Shop codes for products without a
// barcode are a product rule (masterdata/shop_codes.h).
namespace labels {

struct LabelProduct {
    QString number; // bianhao
    QString name, guige, model, unit;
    QString barcode; // tiaoxingma
    Money price;     // cankaoshoujia
};

struct LabelLine {
    LabelProduct product;
    int copies = 1;
};

// In the permission tree under 基本数据, so that it can be given to clerks.
inline const QString RightName = QStringLiteral("打印标签");

// The products in the order asked for; a number that names no product is
// refused by name and nothing is returned.
Result<QList<LabelProduct>> productsByNumbers(Database& db, const QStringList& numbers);
// Every product filed under the category or below it, in number order.
Result<QList<LabelProduct>> productsOfCategory(Database& db, const QString& categoryKey);

struct StaleProduct {
    LabelProduct product;
    bool everTagged = false;
    Money tagPrice;        // price on the last printed tag
    QDateTime lastPrinted; // invalid when never tagged
};
// "价签待更新": products whose reference price differs from the price on
// their last printed tag; with includeNeverTagged also those never tagged.
QList<StaleProduct> staleProducts(Database& db, bool includeNeverTagged);

// One row per line: product, price printed, copies, when and by whom.
void recordPrinted(Database& db, const QList<LabelLine>& lines, const QString& user, const QDateTime& when);

// Barcode symbologies a label uses.
enum class Symbology { Ean13, Ean8, UpcA, Code128 };
// EAN-13, EAN-8 and UPC-A for digit strings of their length whose check
// digit is right; Code 128 for anything else.
Symbology symbologyFor(const QString& code);

} // namespace labels
