#pragma once

#include "data/outcome.h"

#include <QString>
#include <QStringList>

class Database;

// GS1 check digits and the shop's own EAN-13 codes ("店内码") for products
// that came without a maker's barcode. Kept beside the product records so
// that the product list and the label window hand out the same codes.
namespace masterdata {

// The GS1 check digit of the digits before it (mod 10, weights 3 and 1
// from the right).
int gs1CheckDigit(const QString& digitsWithoutCheck);
bool hasValidCheckDigit(const QString& digits);

// 2, a variant digit, the ten digits of the product number's serial, and
// the check digit. Empty when the number has no serial of at most ten
// digits.
QString shopCodeFor(const QString& productNumber, int variant = 0);

struct ShopCodeResult {
    QStringList assigned; // "CP000001 → 2000000000015"
    QStringList skipped;  // products that had a barcode already
};
// Gives each listed product without a barcode its shop code, in one
// transaction; a code another product has is never handed out. An unknown
// number or a product no code can be made for is refused by name, and
// nothing is written then.
Result<ShopCodeResult> generateShopCodes(Database& db, const QStringList& numbers);

} // namespace masterdata
