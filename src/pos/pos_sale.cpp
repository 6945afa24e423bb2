/*
 * Prices POS lines and keeps the till's draft sale. Amounts are integer Money units and discounts
 * integers out of DiscountScale; each derived price or amount is computed in __int128 and rounded
 * half to even. productByBarcode and searchProducts read spinfo, and PosDraft reprices a line
 * after each change to its quantity, price or discount.
 */
#include "pos/pos_sale.h"

#include "data/amount_bounds.h"
#include "data/database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <limits>

namespace pos {

namespace {

// num / den rounded to the nearest integer, a half to the even neighbour.
__int128 divHalfEvenWide(__int128 num, __int128 den)
{
    // Negating both keeps the quotient and leaves a positive divisor; the sign of num then sets
    // the result's sign. E.g. 7/2: q 3, r 1, 2r equals den and q is odd, so 4; 5/2 gives 2; -7/2
    // gives -4.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool neg = num < 0;
    const __int128 a = neg ? -num : num;
    __int128 q = a / den;
    const __int128 r = a % den;
    if (2 * r > den || (2 * r == den && (q % 2) != 0))
        ++q;
    return neg ? -q : q;
}

// The same in qint64; past its range it stops at the end (only shown, never
// saved: checkout takes checkedLineAmount).
qint64 divHalfEven(__int128 num, __int128 den)
{
    const __int128 q = divHalfEvenWide(num, den);
    if (q > std::numeric_limits<qint64>::max())
        return std::numeric_limits<qint64>::max();
    if (q < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(q);
}

} // namespace

Money lineAmount(Money price, int quantity, int discount)
{
    // Price times quantity times the paid share can pass qint64 before the division, hence
    // __int128. A discount above DiscountScale makes the paid share negative.
    return Money::fromUnits(divHalfEven(__int128(price.units()) * quantity * (DiscountScale - discount), DiscountScale));
}

std::optional<Money> checkedLineAmount(Money price, int quantity, int discount)
{
    const __int128 a = divHalfEvenWide(__int128(price.units()) * quantity * (DiscountScale - discount), DiscountScale);
    // The bound is checked on the wide value, so the narrowing below never drops high bits.
    if (a > bounds::MaxAmount.units() || a < -bounds::MaxAmount.units())
        return std::nullopt;
    return Money::fromUnits(qint64(a));
}

Money discountedPriceRounded(Money price, int discount)
{
    // A fen is Money::Scale/100 units. The price is rounded to whole fen first and then scaled
    // back, so within qint64 it lands on a whole fen, unlike discountedPriceExact.
    constexpr qint64 fen = Money::Scale / 100;
    const __int128 fens = divHalfEvenWide(__int128(price.units()) * (DiscountScale - discount), __int128(DiscountScale) * fen);
    return Money::fromUnits(divHalfEven(fens * fen, 1));
}

Money discountedPriceExact(Money price, int discount)
{
    return Money::fromUnits(divHalfEven(__int128(price.units()) * (DiscountScale - discount), DiscountScale));
}

QString discountText(int discount)
{
    if (discount == 0)
        return QStringLiteral("无折扣");
    // Paid 8550 gives "85" plus remainder "50", whose trailing zero is dropped: "85.5折"; paid 8505
    // gives "85.05折".
    const int paid = DiscountScale - discount; // hundredths of a percent
    const int a = paid < 0 ? -paid : paid;
    QString s = QString::number(a / 100);
    if (a % 100) {
        QString f = QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
        if (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return (paid < 0 ? QStringLiteral("-") : QString()) + s + QStringLiteral("折");
}

int fractionToDiscount(double fraction)
{
    // A NaN, infinite or very large stored fraction counts as no discount.
    if (!std::isfinite(fraction) || std::fabs(fraction) > 1000)
        return 0;
    return int(std::llround(fraction * DiscountScale));
}

QString discountPlain(int discount)
{
    return Money::fromUnits(discount).toPlainString();
}

std::optional<PosLine> productByBarcode(Database& db, const QString& barcode)
{
    const QString code = barcode.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, tiaoxingma, mingcheng, xinghao, guige, jiliangdanwei, "
                                          "cankaoshoujia, AvgPrice, Discount, PosDiscount, pinyin "
                                          "FROM spinfo WHERE tiaoxingma = :code LIMIT 1"),
                           {{"code", code}});
    if (!q.next())
        return std::nullopt;
    PosLine l;
    l.productNo = q.value(0).toString();
    l.barcode = q.value(1).toString();
    l.name = q.value(2).toString();
    l.model = q.value(3).toString();
    l.guige = q.value(4).toString();
    l.unit = q.value(5).toString();
    l.price = Money::fromVariant(q.value(6));
    l.avgPrice = Money::fromVariant(q.value(7));
    // NULL Discount or PosDiscount reads as 0. A new line gets the exact discounted price;
    // setPrice and discountLine later store the fen-rounded one.
    l.discount = q.value(8).isNull() ? 0 : fractionToDiscount(q.value(8).toDouble());
    l.commission = q.value(9).isNull() ? 0 : fractionToDiscount(q.value(9).toDouble());
    l.pinyin = q.value(10).toString();
    l.quantity = 1;
    l.discountedPrice = discountedPriceExact(l.price, l.discount);
    l.amount = lineAmount(l.price, l.quantity, l.discount);
    return l;
}

QList<ProductHit> searchProducts(Database& db, const QString& text, int limit)
{
    QString t = text.trimmed();
    // Wildcards typed by the user are plain characters here. The engine
    // ends a pattern at a NUL, which would leave "%": every product.
    t.remove(QLatin1Char('%')).remove(QLatin1Char('_')).remove(QLatin1Char('\\')).remove(QChar(0));
    QList<ProductHit> hits;
    if (t.isEmpty())
        return hits;
    const Dialect& d = db.dialect();
    QStringList conds;
    Params params;
    const QString pattern = QLatin1Char('%') + t + QLatin1Char('%');
    int n = 0;
    // Each column gets its own placeholder bound to the same pattern; one match is enough.
    for (const char* col : {"tiaoxingma", "mingcheng", "pinyin", "xinghao", "guige"}) {
        const QString name = QStringLiteral("p%1").arg(++n);
        conds << d.likeIgnoringCase(QLatin1String(col), QLatin1Char(':') + name);
        params.insert(name, pattern);
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT tiaoxingma, mingcheng, pinyin, xinghao, guige FROM spinfo WHERE %1 "
                                          "ORDER BY mingcheng, bianhao LIMIT %2")
                               .arg(conds.join(QStringLiteral(" OR ")))
                               .arg(limit),
                           params);
    while (q.next())
        hits.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return hits;
}

void PosDraft::setModes(bool returnMode, bool practiceMode)
{
    returnMode_ = returnMode;
    practiceMode_ = practiceMode;
    // Switching modes drops every line, so none keeps the other mode's sign.
    lines_.clear();
}

QString PosDraft::modeText() const
{
    QString t = practiceMode_ ? QStringLiteral("练习") : QStringLiteral("正常");
    if (returnMode_)
        t += QStringLiteral(" +  退货");
    return t;
}

void PosDraft::reprice(PosLine& l)
{
    l.amount = lineAmount(l.price, l.quantity, l.discount);
}

int PosDraft::add(const PosLine& product)
{
    // Lines match by barcode; a match gets one more, or one less in return mode, and keeps its own
    // price and discount.
    const int step = returnMode_ ? -1 : 1;
    for (int i = 0; i < lines_.size(); ++i) {
        if (lines_[i].barcode == product.barcode) {
            lines_[i].quantity += step;
            reprice(lines_[i]);
            return i;
        }
    }
    PosLine l = product;
    l.quantity = step;
    reprice(l);
    lines_.append(l);
    return int(lines_.size()) - 1;
}

Outcome PosDraft::setQuantity(int row, int quantity)
{
    // An out-of-range row is ignored and reported as success; zero passes here and prepareCheckout
    // refuses it.
    if (row < 0 || row >= lines_.size())
        return Outcome::success();
    if (returnMode_ && quantity > 0)
        return Outcome::failure(ReturnQuantityMessage);
    lines_[row].quantity = quantity;
    reprice(lines_[row]);
    return Outcome::success();
}

void PosDraft::setPrice(int row, Money price)
{
    if (row < 0 || row >= lines_.size())
        return;
    PosLine& l = lines_[row];
    l.price = price;
    l.discountedPrice = discountedPriceRounded(price, l.discount);
    // The amount comes from price and discount, not from the rounded discountedPrice, so the two
    // can differ.
    reprice(l);
}

void PosDraft::discountLine(int row, int percentPaid)
{
    if (row < 0 || row >= lines_.size())
        return;
    PosLine& l = lines_[row];
    // 85 percent paid gives a discount of DiscountScale − 8500.
    l.discount = DiscountScale - percentPaid * 100;
    l.discountedPrice = discountedPriceRounded(l.price, l.discount);
    reprice(l);
}

void PosDraft::discountAll(int percentPaid)
{
    for (int i = 0; i < lines_.size(); ++i)
        discountLine(i, percentPaid);
}

void PosDraft::removeLine(int row)
{
    if (row >= 0 && row < lines_.size())
        lines_.removeAt(row);
}

int PosDraft::totalQuantity() const
{
    int n = 0;
    for (const PosLine& l : lines_)
        n += l.quantity;
    return n;
}

Money PosDraft::total() const
{
    Money m;
    for (const PosLine& l : lines_)
        m += l.amount;
    return m;
}

} // namespace pos
