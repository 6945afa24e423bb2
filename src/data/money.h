#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>

// An amount of money held exactly as ten-thousandths of a yuan, the
// precision of the Currency columns. Stored in the database as that integer.
class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromYuan(qint64 yuan)
    {
        qint64 r = 0;
        return Money(__builtin_mul_overflow(yuan, Scale, &r) ? (yuan < 0 ? Min : Max) : r);
    }
    // Rounds half away from zero to the nearest ten-thousandth.
    static Money fromDouble(double yuan);
    // Reads what a driver returns for a money column or aggregate; null is 0.
    static Money fromVariant(const QVariant& v);
    // Plain decimal text as typed ("12", "-3.5", "0.1234", "1,234.50").
    // Empty or garbled text, or a digit other than 0 past the fourth decimal
    // (finer than an amount holds; rounding it would change what was typed):
    // nullopt.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / Scale; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(units_); }
    constexpr bool isZero() const { return units_ == 0; }
    constexpr bool isNegative() const { return units_ < 0; }
    Money abs() const { return units_ < 0 ? -*this : *this; }

    // Rounded half away from zero to whole fen (two decimals).
    Money roundedToFen() const;
    // Quantity times price, the quantity taken as the decimal it was typed as
    // (0.3, not the double nearest to it), rounded half away from zero to a
    // ten-thousandth; beyond what an amount holds it stops at the largest one.
    Money times(double quantity) const;

    // Checked forms for amounts that are saved: nullopt when the result
    // does not fit (or the quantity is not finite).
    static std::optional<Money> checkedAdd(Money a, Money b);
    static std::optional<Money> checkedSub(Money a, Money b);
    std::optional<Money> checkedTimes(double quantity) const;

    // "1234.5" style: up to four decimals, trailing zeros dropped, no grouping.
    QString toPlainString() const;
    // Two decimals, no currency sign ("1234.50").
    QString toFixed2() const;
    // Grid form "￥#,##0.00"; a negative amount reads "-￥1,234.50".
    QString format() const;

    // The plain operators stop at the largest amount instead of wrapping, so
    // that a sum shown on screen can never be undefined behaviour; what is
    // saved goes through the checked forms and refuses instead.
    friend constexpr Money operator+(Money a, Money b) { return Money(saturated(a.units_, b.units_)); }
    friend constexpr Money operator-(Money a, Money b)
    {
        qint64 r = 0;
        if (__builtin_sub_overflow(a.units_, b.units_, &r))
            return Money(b.units_ < 0 ? Max : Min);
        return Money(r);
    }
    constexpr Money operator-() const { return Money(units_ == Min ? Max : -units_); }
    Money& operator+=(Money o) { return *this = *this + o; }
    Money& operator-=(Money o) { return *this = *this - o; }
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    static constexpr qint64 Max = std::numeric_limits<qint64>::max();
    static constexpr qint64 Min = std::numeric_limits<qint64>::min();
    static constexpr qint64 saturated(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a, b, &r))
            return b > 0 ? Max : Min;
        return r;
    }
    constexpr explicit Money(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

Q_DECLARE_METATYPE(Money)
