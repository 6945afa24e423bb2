#pragma once

#include <QString>

// The kinds of row in inout, the table of stock movements other than sales.
// Purchases and stock-take gains add their quantity to the stock; returns
// and stock-take losses take it off. Quantities are stored positive.
namespace stockkinds {

inline const QString Purchase = QStringLiteral("进货");
inline const QString Return = QStringLiteral("退货");
inline const QString Gain = QStringLiteral("盘盈");
inline const QString Loss = QStringLiteral("盘亏");

// The signed quantity of an inout row aliased `alias`, with :kin_p and
// :kin_g bound to Purchase and Gain.
inline QString signedQuantity(const QString& alias)
{
    return QStringLiteral("CASE WHEN %1.leibei IN (:kin_p, :kin_g) THEN %1.shuliang ELSE 0 - %1.shuliang END").arg(alias);
}

} // namespace stockkinds
