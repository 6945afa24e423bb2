#pragma once

#include "data/money.h"

#include <QString>

class Database;

// Moving average cost and barcode look-ups of products.
namespace products {

// Cost after a purchase line, called before the line's quantity is added to
// the stock: (cost × |stock| + price × quantity) / (|stock| + quantity),
// rounded to the ten-thousandth. A product without a cost takes the price.
// When the stock after the line would be 0 the old cost stays.
void updateAvgPrice(Database& db, const QString& productNo, int quantity, Money price);

// The product's cost becomes the price of its latest purchase-side line;
// nothing changes when it has none.
void resetAvgPriceFromLastPurchase(Database& db, const QString& productNo);

// Every product without a cost (null or 0) takes its latest purchase price.
// Returns how many products were looked at.
int repairAvgPrices(Database& db);

// Whether any product carries the code (trimmed before the look-up).
bool barcodeExists(Database& db, const QString& code);

// Number of the product with exactly this code; empty when there is none.
QString productByBarcode(Database& db, const QString& code);

// The pure rule, for the services above and their tests.
Money movingAverage(Money oldCost, double stock, int quantity, Money price);

} // namespace products
