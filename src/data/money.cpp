#include "data/money.h"

#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Rounded half away from zero; nullopt when not finite or outside qint64
// (converting such a value would be undefined).
std::optional<qint64> roundedUnits(long double v)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const long double r = v < 0 ? -std::floor(-v + 0.5L) : std::floor(v + 0.5L);
    // 2^63 is exact in long double; the largest qint64 is not in double.
    constexpr long double limit = 9223372036854775808.0L;
    if (r >= limit || r < -limit)
        return std::nullopt;
    return qint64(r);
}

// units × quantity, with the quantity read as the shortest decimal that
// gives back the same double: the number as it was typed ("0.3"), not its
// binary neighbour (0.29999999999999998...), so that a half is a half.
// Rounded half away from zero; nullopt when not finite or outside qint64.
std::optional<qint64> timesDecimal(qint64 units, double quantity)
{
    if (!std::isfinite(quantity))
        return std::nullopt;
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, quantity, std::chars_format::scientific);
    if (ec != std::errc())
        return std::nullopt;
    // d[.ddd]e±xx
    const char* p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    __int128 digits = 0;
    int count = 0;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') {
            digits = digits * 10 + (*p - '0');
            ++count;
        }
    int exponent = 0;
    if (p >= end || std::from_chars(p + (p[1] == '+' ? 2 : 1), end, exponent).ec != std::errc())
        return std::nullopt;
    int shift = exponent - (count - 1);   // quantity = ±digits × 10^shift
    __int128 product = digits * units;    // < 10^17 × 2^63: fits
    constexpr __int128 limit = std::numeric_limits<qint64>::max();
    for (; shift > 0; --shift) {
        product *= 10;
        if (product > limit * 10 || product < -limit * 10)
            return std::nullopt;
    }
    if (shift < 0) {
        if (shift < -38)
            return qint64(0);   // far below half a unit
        __int128 divisor = 1;
        for (int i = 0; i < -shift; ++i)
            divisor *= 10;
        const __int128 magnitude = product < 0 ? -product : product;
        __int128 q = magnitude / divisor;
        if ((magnitude % divisor) * 2 >= divisor)
            ++q;
        product = product < 0 ? -q : q;
    }
    if (negative)
        product = -product;
    if (product > limit || product < -limit - 1)
        return std::nullopt;
    return qint64(product);
}

// Values read for display that do not fit stop at the nearest end.
qint64 roundHalfAway(long double v)
{
    if (const auto r = roundedUnits(v))
        return *r;
    if (std::isnan(v))
        return 0;
    return v < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// |units| without overflow for the smallest qint64.
quint64 magnitude(qint64 units)
{
    return units < 0 ? quint64(0) - quint64(units) : quint64(units);
}

QString groupThousands(const QString& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits[i];
    }
    return out;
}

} // namespace

Money Money::fromDouble(double yuan)
{
    return Money(roundHalfAway(static_cast<long double>(yuan) * Scale));
}

Money Money::fromVariant(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return Money();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return Money(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Aggregates of integer units may come back as floating values.
        return Money(roundHalfAway(static_cast<long double>(v.toDouble())));
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    bool ok = false;
    const qlonglong whole = s.toLongLong(&ok);
    if (ok)
        return Money(whole);
    const double d = QLocale::c().toDouble(s, &ok);
    return ok ? Money(roundHalfAway(static_cast<long double>(d))) : Money();
}

std::optional<Money> Money::parse(const QString& text)
{
    QString s = text.trimmed();
    s.remove(QLatin1Char(','));
    // One sign, before the currency sign as the grid writes a negative
    // amount ("-￥1,234.50") or after it.
    bool negative = false;
    bool signSeen = false;
    auto takeSign = [&] {
        if (!signSeen && !s.isEmpty() && (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+'))) {
            negative = s[0] == QLatin1Char('-');
            signSeen = true;
            s.remove(0, 1);
        }
    };
    takeSign();
    if (s.startsWith(QStringLiteral("￥")))
        s.remove(0, 1);
    takeSign();
    if (s.isEmpty())
        return std::nullopt;
    int i = 0;
    qint64 whole = 0;
    qint64 frac = 0;
    int fracDigits = 0;
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('.')) {
            if (seenPoint)
                return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        seenDigit = true;
        const int d = c.unicode() - '0';
        if (!seenPoint) {
            if (whole > (std::numeric_limits<qint64>::max() / Scale - 9) / 10)
                return std::nullopt; // beyond any amount the columns can hold
            whole = whole * 10 + d;
        } else if (fracDigits < 4) {
            frac = frac * 10 + d;
            ++fracDigits;
        } else if (d != 0) {
            return std::nullopt; // finer than an amount holds: not silently rounded
        }
    }
    if (!seenDigit)
        return std::nullopt;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    qint64 units = whole * Scale + frac;
    return Money(negative ? -units : units);
}

Money Money::roundedToFen() const
{
    constexpr qint64 step = Scale / 100;
    // At the very ends of the range the next whole fen does not exist.
    const qint64 a = units_ < 0 ? (units_ == Min ? Max : -units_) : units_;
    const qint64 r = a > Max - step ? a / step * step : (a + step / 2) / step * step;
    return Money(units_ < 0 ? -r : r);
}

Money Money::times(double quantity) const
{
    if (const auto r = timesDecimal(units_, quantity))
        return Money(*r);
    if (std::isnan(quantity) || units_ == 0)
        return Money();
    return (quantity < 0) != (units_ < 0) ? Money(Min) : Money(Max);
}

std::optional<Money> Money::checkedAdd(Money a, Money b)
{
    qint64 r = 0;
    if (__builtin_add_overflow(a.units_, b.units_, &r))
        return std::nullopt;
    return Money(r);
}

std::optional<Money> Money::checkedSub(Money a, Money b)
{
    qint64 r = 0;
    if (__builtin_sub_overflow(a.units_, b.units_, &r))
        return std::nullopt;
    return Money(r);
}

std::optional<Money> Money::checkedTimes(double quantity) const
{
    const auto r = timesDecimal(units_, quantity);
    if (!r)
        return std::nullopt;
    return Money(*r);
}

QString Money::toPlainString() const
{
    const quint64 a = magnitude(units_);
    QString s = QString::number(a / Scale);
    const qint64 frac = qint64(a % Scale);
    if (frac != 0) {
        QString f = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (f.endsWith(QLatin1Char('0')))
            f.chop(1);
        s += QLatin1Char('.') + f;
    }
    return units_ < 0 ? QLatin1Char('-') + s : s;
}

QString Money::toFixed2() const
{
    const Money r = roundedToFen();
    const quint64 a = magnitude(r.units_);
    const QString s = QStringLiteral("%1.%2").arg(a / Scale).arg((a % Scale) / 100, 2, 10, QLatin1Char('0'));
    return r.units_ < 0 ? QLatin1Char('-') + s : s;
}

QString Money::format() const
{
    const Money r = roundedToFen();
    const quint64 a = magnitude(r.units_);
    const QString s = QStringLiteral("￥%1.%2")
                          .arg(groupThousands(QString::number(a / Scale)))
                          .arg((a % Scale) / 100, 2, 10, QLatin1Char('0'));
    return r.units_ < 0 ? QLatin1Char('-') + s : s;
}
