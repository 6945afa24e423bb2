/*
 * Keeps each product's moving average cost in spinfo.AvgPrice and finds products by barcode.
 * movingAverage holds the arithmetic, and updateAvgPrice applies it to a locked row inside a
 * transaction.
 */
#include "data/product_costs.h"

#include "data/amount_bounds.h"
#include "data/database.h"

#include <cmath>
#include <limits>

namespace products {

Money movingAverage(Money oldCost, double stock, int quantity, Money price)
{
    // A zero cost means none yet, so the price is taken as it is.
    if (oldCost.isZero())
        return price;
    // Negative stock counts by its size: cost 100 units, stock -3, quantity 1 and price 200 give
    // (300 + 200) / 4 = 125.
    const long double base = std::fabs(static_cast<long double>(stock));
    const long double denominator = base + quantity;
    // Stock 2 with a return of 2 gives 0, so the old cost is kept instead of dividing.
    if (denominator == 0)
        return oldCost;
    const long double units =
        (static_cast<long double>(oldCost.units()) * base + static_cast<long double>(price.units()) * quantity) /
        denominator;
    // Rounds half away from zero: 12.5 gives 13, and -12.5 gives -13.
    const long double rounded = units < 0 ? -std::floor(-units + 0.5L) : std::floor(units + 0.5L);
    // A cost past what an amount holds (a large return against a small
    // stock) stops at the end instead of converting undefined; the saver
    // refuses it as out of range.
    constexpr long double limit = 9223372036854775807.0L;
    if (!(rounded < limit && rounded > -limit))
        return Money::fromUnits(rounded < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max());
    return Money::fromUnits(qint64(rounded));
}

void updateAvgPrice(Database& db, const QString& productNo, int quantity, Money price)
{
    Transaction tx(db);
    // The dialect's forUpdate suffix makes this read part of the transaction that writes the new
    // cost.
    QSqlQuery q = db.query(QStringLiteral("SELECT AvgPrice, kucun FROM spinfo WHERE bianhao = :no") + db.dialect().forUpdate(), {{"no", productNo}});
    if (!q.next())
        throw DbError(QStringLiteral("没有找到产品“%1”").arg(productNo));
    const Money oldCost = Money::fromVariant(q.value(0));
    const double stock = q.value(1).toDouble();
    const Money cost = movingAverage(oldCost, stock, quantity, price);
    // An out-of-range cost throws before the UPDATE, so the commit is never reached.
    if (!bounds::amountInRange(cost))
        throw DbError(bounds::AmountOutOfRangeMessage);
    db.exec(QStringLiteral("UPDATE spinfo SET AvgPrice = :cost WHERE bianhao = :no"),
            {{"cost", cost.toVariant()}, {"no", productNo}});
    tx.commit();
}

void resetAvgPriceFromLastPurchase(Database& db, const QString& productNo)
{
    // Dated rows come first, newest first, and undated rows come last; ties go to the higher ID.
    const QVariant price = db.scalar(QStringLiteral("SELECT jtjg FROM inout WHERE cpbh = :no ORDER BY "
                                                    "CASE WHEN riqi IS NULL THEN 1 ELSE 0 END, riqi DESC, ID DESC LIMIT 1"),
                                     {{"no", productNo}});
    if (!price.isValid())
        return;
    db.exec(QStringLiteral("UPDATE spinfo SET AvgPrice = :cost WHERE bianhao = :no"),
            {{"cost", Money::fromVariant(price).toVariant()}, {"no", productNo}});
}

int repairAvgPrices(Database& db)
{
    QStringList numbers;
    // All numbers are read before any update changes the rows this query selects.
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao FROM spinfo WHERE AvgPrice IS NULL OR AvgPrice = 0"));
    while (q.next())
        numbers << q.value(0).toString();
    Transaction tx(db);
    for (const QString& no : numbers)
        resetAvgPriceFromLastPurchase(db, no);
    tx.commit();
    // The count includes products left unchanged because they have no inout row.
    return int(numbers.size());
}

bool barcodeExists(Database& db, const QString& code)
{
    // Only this look-up trims the code; productByBarcode matches it exactly as given.
    return db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE tiaoxingma = :code LIMIT 1"), {{"code", code.trimmed()}});
}

QString productByBarcode(Database& db, const QString& code)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT bianhao FROM spinfo WHERE tiaoxingma = :code LIMIT 1"), {{"code", code}});
    return v.isValid() ? v.toString() : QString();
}

} // namespace products
