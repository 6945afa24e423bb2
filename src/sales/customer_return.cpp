/*
 * Validates and books a customer return. It writes one negative line in xf and a matching negative
 * entry in the khjiaofei_m ledger, puts the returned quantity back on the product's stock and
 * moves the customer's account. All writes run in one transaction that also draws the document
 * number. Any DbError becomes a failed Result carrying its message.
 */
#include "sales/customer_return.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "data/db_error.h"
#include "data/dialect.h"
#include "sales/texts.h"

#include <cmath>
#include <optional>

namespace sales {

namespace {

// A quantity typed without sign: a finite number above zero. "0.0" and "-2"
// are refused like "0".
std::optional<double> returnQuantity(const QString& text)
{
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(q) || q <= 0)
        return std::nullopt;
    return q;
}

std::optional<Money> returnPrice(const QString& text)
{
    // A price that does not parse, is negative or is zero is refused, so the stored return price
    // is always positive.
    const auto price = Money::parse(text.trimmed());
    if (!price || price->isNegative() || price->isZero())
        return std::nullopt;
    return price;
}

} // namespace

QString proposeReturnNumber(DataModule& dm)
{
    // This is only a proposal for display: the saved return draws its own number with
    // NewDateBillNo inside the save's transaction and ignores this one.
    return dm.ProposeDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), ReturnNumberPrefix);
}

Result<QString> saveCustomerReturn(DataModule& dm, const CustomerReturn& in)
{
    // The checks run in a fixed order and the first one that fails decides the message: customer,
    // staff, product, price, quantity, then the amount bounds and the line amount.
    if (in.customerName.trimmed().isEmpty() || in.customerNo.trimmed().isEmpty())
        return Result<QString>::failure(NoCustomerMessage);
    if (in.staffName.trimmed().isEmpty())
        return Result<QString>::failure(NoStaffMessage);
    if (in.productNo.trimmed().isEmpty())
        return Result<QString>::failure(NoReturnProductMessage);
    const auto price = returnPrice(in.priceText);
    if (!price)
        return Result<QString>::failure(ReturnPriceMessage);
    const auto quantity = returnQuantity(in.quantityText);
    if (!quantity)
        return Result<QString>::failure(ReturnQuantityMessage);
    if (!bounds::amountInRange(*price))
        return Result<QString>::failure(bounds::AmountOutOfRangeMessage);
    if (!bounds::quantityInRange(*quantity))
        return Result<QString>::failure(bounds::QuantityOutOfRangeMessage);
    const std::optional<Money> lineAmount = bounds::lineAmount(*price, *quantity);
    if (!lineAmount)
        return Result<QString>::failure(bounds::AmountOutOfRangeMessage);
    // An invalid date, such as a null one, falls back to the data module's today.
    const QDate date = in.date.isValid() ? in.date : dm.today();
    const Money amount = *lineAmount;

    Database& db = dm.db();
    try {
        Transaction tx(db);
        QSqlQuery p = db.query(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", in.productNo.trimmed()}});
        // When the product row is gone, the transaction is committed with nothing written and the
        // save fails.
        if (!p.next())
            return (tx.commit(), Result<QString>::failure(NoReturnProductMessage));
        const Money cost = Money::fromVariant(p.value(0));
        // The product query is finished before the next statements run on the same connection.
        p.finish();
        if (!db.exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 编号 = :no"), {{"no", in.customerNo.trimmed()}}))
            return (tx.commit(), Result<QString>::failure(UnknownCustomerMessage));

        const QString number = dm.NewDateBillNo(QStringLiteral("luishuihao"), QStringLiteral("xf"), ReturnNumberPrefix);
        const QString customer = in.customerNo.trimmed();
        // Quantity and amount go in negated while price and cost stay positive: returning 2 stores
        // xiaoshoushuliang -2, and a line amount of 25.00 stores xiaojijine -25.00.
        db.exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, chanpinbianhao, kehubianhao, zhiyuanbianhao, beizhu, "
                               "xiaoshoudanjia, xiaoshoushuliang, xiaojijine, AvgPrice) "
                               "VALUES (:no, :riqi, :cp, :kh, :zy, :bz, :price, :q, :amount, :cost)"),
                {{"no", number}, {"riqi", Dialect::date(date)}, {"cp", in.productNo.trimmed()}, {"kh", customer},
                 {"zy", in.staffNo.trimmed()}, {"bz", ReturnRemark}, {"price", price->toVariant()},
                 {"q", -*quantity}, {"amount", (-amount).toVariant()}, {"cost", cost.toVariant()}});
        const Money ledgerAmount = -amount;
        db.exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
                               "VALUES (:kh, :riqi, :amount, :zy, :staff, :pz)"),
                {{"kh", customer}, {"riqi", Dialect::date(date)}, {"amount", ledgerAmount.toVariant()},
                 {"zy", ledger::ReturnSummary}, {"staff", in.staffNo.trimmed()}, {"pz", number}});
        // The stock takes the unsigned quantity, so the same return of 2 raises kucun by 2.
        db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun + :q WHERE bianhao = :no"),
                {{"q", *quantity}, {"no", in.productNo.trimmed()}});
        ledger::moveAccount(db, customer, ledger::accountEffect(ledger::Kind::CustomerReturn, ledgerAmount));
        applog::onCommit(db, QStringLiteral("保存客户退货单 %1（客户 %2）").arg(number, customer));
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

} // namespace sales
