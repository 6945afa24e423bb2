#include "data/money.h"

#include <QLocale>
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
    bool roundUp = false;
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
        } else if (fracDigits == 4) {
            roundUp = d >= 5;
            ++fracDigits;
        }
    }
    if (!seenDigit)
        return std::nullopt;
    while (fracDigits < 4) {
        frac *= 10;
        ++fracDigits;
    }
    qint64 units = whole * Scale + frac + (roundUp ? 1 : 0);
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
    return Money(roundHalfAway(static_cast<long double>(units_) * quantity));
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
    const auto r = roundedUnits(static_cast<long double>(units_) * quantity);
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
