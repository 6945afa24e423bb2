/*
 * Loads, validates and writes a product's recorded prices through a kit::RowSet with the fields
 * ID, GoodsID, price and Notes. newPriceRows builds the set, and loadPrices fills it from
 * SpJianGe. writePrices runs checkPrices before handing the set to a kit::SqlGenerator, so nothing
 * is written while any row fails. recordedPrices reads the same rows as plain values, in the same
 * ID order.
 */
#include "masterdata/product_prices.h"

#include "data/amount_bounds.h"
#include "data/database.h"
#include "kit/row_set.h"
#include "kit/sql_generator.h"
#include "masterdata/products.h"

namespace masterdata {

std::unique_ptr<kit::RowSet> newPriceRows(QObject* parent)
{
    using K = kit::Field::Kind;
    return std::make_unique<kit::RowSet>(QList<kit::Field>{{QStringLiteral("ID"), K::Integer, false},
                                                           {QStringLiteral("GoodsID"), K::Text, false},
                                                           {QStringLiteral("price"), K::Money, true},
                                                           {QStringLiteral("Notes"), K::Text, true}},
                                         parent);
}

void loadPrices(Database& db, kit::RowSet& rows, const QString& productNo)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, GoodsID, price, Notes FROM SpJianGe WHERE GoodsID = :no ORDER BY ID"),
                           {{"no", productNo}});
    rows.load(q);
}

Outcome checkPrices(const kit::RowSet& rows)
{
    for (int r = 0; r < rows.count(); ++r) {
        // The first failing row ends the check. With PriceNotesWidth at 50, a note of 51
        // characters fails with a message naming 50.
        if (rows.value(r, QStringLiteral("price")).isNull())
            return Outcome::failure(EmptyPrice);
        const QVariant price = rows.value(r, QStringLiteral("price"));
        // After editing, a price can hold the typed text rather than a Money, so either form is
        // turned into Money before the range check.
        const Money m = price.metaType() == QMetaType::fromType<Money>() ? price.value<Money>() : Money::fromVariant(price);
        if (!bounds::amountInRange(m))
            return Outcome::failure(bounds::AmountOutOfRangeMessage);
        if (rows.value(r, QStringLiteral("Notes")).toString().size() > PriceNotesWidth)
            return Outcome::failure(QStringLiteral("说明不能超过%1个字").arg(PriceNotesWidth));
    }
    return Outcome::success();
}

Outcome writePrices(Database& db, kit::RowSet& rows, const QString& productNo)
{
    if (const Outcome o = checkPrices(rows); !o)
        return o;
    // Every row, whether new or loaded, is written under productNo, whatever GoodsID it held
    // before.
    for (int r = 0; r < rows.count(); ++r)
        rows.setValue(r, QStringLiteral("GoodsID"), productNo);
    kit::SqlGenerator gen;
    gen.setRowSet(&rows);
    gen.setTableName(QStringLiteral("SpJianGe"));
    gen.setKeyField(QStringLiteral("ID"));
    // ID is the key column, and the mapping lists the four fields in the same order as
    // newPriceRows.
    gen.setFieldMapping({QStringLiteral("ID"), QStringLiteral("GoodsID"), QStringLiteral("price"), QStringLiteral("Notes")});
    return gen.execute(db);
}

QList<RecordedPrice> recordedPrices(Database& db, const QString& productNo)
{
    QList<RecordedPrice> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT price, Notes FROM SpJianGe WHERE GoodsID = :no ORDER BY ID"),
                           {{"no", productNo}});
    while (q.next())
        out << RecordedPrice{Money::fromVariant(q.value(0)), q.value(1).toString()};
    return out;
}

} // namespace masterdata
