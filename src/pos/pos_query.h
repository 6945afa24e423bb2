#pragma once

#include "data/amount_bounds.h"
#include "data/money.h"
#include "data/outcome.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

// One day's sales totals by product or by counter-sale group, and their
// summary printed on the receipt printer; the number dialog's checks.
namespace pos {

enum class SalesBy { Product, Group };

struct SalesTotal {
    QString name;
    double quantity = 0;
    Money amount;
    Money commission; // 商品提成: Σ line amount × commission rate
};

QList<SalesTotal> salesTotals(Database& db, SalesBy by, const QDate& day);

QString noHistoryPrinterMessage(const QString& printer);

// The summary's bytes, each line ending in LF; refuses a bad format.
Result<QByteArray> salesSummaryReceipt(const QString& format, const QDate& day, const QList<SalesTotal>& rows,
                                       const QDateTime& printedAt);

enum class NumberMode { Quantity = 0, Percentage = 1, Price = 2 };

// Whether the number dialog may close with this text: a whole quantity
// other than 0, a whole percentage from 2 to 99, a price other than 0.
// Quantity and price take the shop's bounds; checkout checks the amounts.
constexpr int MaxDialogQuantity = bounds::MaxQuantity;
constexpr qint64 MaxDialogPriceYuan = bounds::MaxAmountYuan;
bool numberAccepted(NumberMode mode, const QString& text);

} // namespace pos
