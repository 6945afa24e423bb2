/*
 * Builds sample receipt lines, a three-column receipt layout and a fixed timestamp, so
 * counter-sale tests give repeatable output.
 */
#pragma once

// Small sales and layouts shared by the counter-sale tests.
#include "pos/pos_checkout.h"
#include "pos/receipt.h"

#include <QDateTime>

namespace posfixture {

inline pos::PosLine product(const QString& no, const QString& barcode, const QString& name, const QString& price,
                            int discount = 0)
{
    pos::PosLine l;
    l.productNo = no;
    l.barcode = barcode;
    l.name = name;
    l.unit = QStringLiteral("支");
    l.price = *Money::parse(price);
    l.discount = discount;
    // The discounted price and the amount are derived with the pos helpers for a quantity of one,
    // so they stay consistent with the price and the discount.
    l.discountedPrice = pos::discountedPriceExact(l.price, discount);
    l.quantity = 1;
    l.amount = pos::lineAmount(l.price, 1, discount);
    // The average price is fixed at one yuan, whatever the price is.
    l.avgPrice = Money::fromYuan(1);
    return l;
}

inline QList<pos::ReceiptColumn> layout()
{
    return {{0, QStringLiteral("品名"), QStringLiteral("商品名称"), 12, 0},
            {1, QStringLiteral("数量"), QStringLiteral("数量"), 4, 1},
            {2, QStringLiteral("金额"), QStringLiteral("小计金额"), 8, 1}};
}

inline QDateTime moment()
{
    return QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7));
}

} // namespace posfixture
