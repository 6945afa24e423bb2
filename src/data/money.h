#pragma once

#include <QString>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <optional>

// An amount of money held exactly as ten-thousandths of a yuan, the
// precision of the Currency columns. Stored in the database as that integer.
class Money {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 units) { return Money(units); }
    static constexpr Money fromYuan(qint64 yuan) { return Money(yuan * Scale); }
    // Rounds half away from zero to the nearest ten-thousandth.
    static Money fromDouble(double yuan);
    // Reads what a driver returns for a money column or aggregate; null is 0.
    static Money fromVariant(const QVariant& v);
    // Plain decimal text as typed ("12", "-3.5", "0.1234", "1,234.50");
    // digits past the fourth decimal are rounded. Empty or garbled text: nullopt.
    static std::optional<Money> parse(const QString& text);

    constexpr qint64 units() const { return units_; }
    double toDouble() const { return double(units_) / Scale; }
    QVariant toVariant() const { return QVariant::fromValue<qlonglong>(units_); }
    constexpr bool isZero() const { return units_ == 0; }
    constexpr bool isNegative() const { return units_ < 0; }
    Money abs() const { return Money(units_ < 0 ? -units_ : units_); }

    // Rounded half away from zero to whole fen (two decimals).
    Money roundedToFen() const;
    // Quantity times price, rounded half away from zero to a ten-thousandth.
    Money times(double quantity) const;

    // "1234.5" style: up to four decimals, trailing zeros dropped, no grouping.
    QString toPlainString() const;
    // Two decimals, no currency sign ("1234.50").
    QString toFixed2() const;
    // Grid form "￥#,##0.00"; a negative amount reads "-￥1,234.50".
    QString format() const;

    friend constexpr Money operator+(Money a, Money b) { return Money(a.units_ + b.units_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.units_ - b.units_); }
    constexpr Money operator-() const { return Money(-units_); }
    Money& operator+=(Money o) { units_ += o.units_; return *this; }
    Money& operator-=(Money o) { units_ -= o.units_; return *this; }
    friend constexpr auto operator<=>(Money a, Money b) = default;

private:
    constexpr explicit Money(qint64 units) : units_(units) {}
    qint64 units_ = 0;
};

Q_DECLARE_METATYPE(Money)
