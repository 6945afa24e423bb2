#pragma once

#include "data/money.h"
#include "data/outcome.h"

#include <QList>
#include <QString>
#include <memory>

class Database;
class QObject;

namespace kit {
class RowSet;
}

// The recorded prices of a product (SpJianGe): price choices offered when
// the product is sold. The product windows edit them in memory; they reach
// the database only with the product itself.
namespace masterdata {

inline const int PriceNotesWidth = 50;

// Fields ID, GoodsID, price (Money) and Notes; ID and GoodsID are not edited.
std::unique_ptr<kit::RowSet> newPriceRows(QObject* parent = nullptr);
// Appends the product's rows, oldest first.
void loadPrices(Database& db, kit::RowSet& rows, const QString& productNo);
// Every row needs a price ("价格不能为空"); notes fit their column.
Outcome checkPrices(const kit::RowSet& rows);
// Gives every row the product number and writes the pending changes inside
// the caller's transaction. The caller accepts the changes after committing.
Outcome writePrices(Database& db, kit::RowSet& rows, const QString& productNo);

struct RecordedPrice {
    Money price;
    QString notes;
};
QList<RecordedPrice> recordedPrices(Database& db, const QString& productNo);

} // namespace masterdata
