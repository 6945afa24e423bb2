#pragma once

#include "data/money.h"

#include <QString>
#include <cmath>
#include <optional>

// The largest amount and quantity the shop takes anywhere. A price or amount
// typed in any window, a line's quantity × price and a document's total stay
// within ±MaxAmount; a line's quantity within ±MaxQuantity. Far inside what
// Money holds, so sums over years of documents in the reports cannot wrap
// either, and a barcode typed into a price field is refused, not saved.
namespace bounds {

// One hundred million yuan and one million pieces: what the counter's
// number dialog and the sales line dialog already took.
constexpr qint64 MaxAmountYuan = 100'000'000;
constexpr Money MaxAmount = Money::fromYuan(MaxAmountYuan);
constexpr int MaxQuantity = 1'000'000;

// "进价超出范围（不能超过100000000元）！" for a named field.
inline QString amountOutOfRangeFor(const QString& what)
{
    return what + QStringLiteral("超出范围（不能超过100000000元）！");
}
inline const QString AmountOutOfRangeMessage = amountOutOfRangeFor(QStringLiteral("金额"));
inline const QString QuantityOutOfRangeMessage = QStringLiteral("数量超出范围（不能超过1000000）！");

constexpr bool amountInRange(Money m)
{
    return m >= -MaxAmount && m <= MaxAmount;
}

// Finite and at most MaxQuantity either side of 0.
inline bool quantityInRange(double q)
{
    return std::isfinite(q) && std::fabs(q) <= MaxQuantity;
}

// price × quantity as Money::times rounds it; nullopt when it leaves the bound.
inline std::optional<Money> lineAmount(Money price, double quantity)
{
    const std::optional<Money> m = price.checkedTimes(quantity);
    if (!m || !amountInRange(*m))
        return std::nullopt;
    return m;
}

// a + b; nullopt when it leaves the bound.
inline std::optional<Money> add(Money a, Money b)
{
    const std::optional<Money> m = Money::checkedAdd(a, b);
    if (!m || !amountInRange(*m))
        return std::nullopt;
    return m;
}

} // namespace bounds
