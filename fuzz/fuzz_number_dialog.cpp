// The number dialog of the counter sale: quantity, percentage and price
// texts. Checked against a reading written here from the dialog's rules:
// whole quantities up to a million either way, prices up to 100 million yuan.
#include "data/money.h"
#include "fuzz_support.h"
#include "pos/pos_query.h"

#include <QRegularExpression>

namespace {

// An optional sign and decimal digits, as the dialog's whole numbers are typed.
std::optional<qint64> wholeNumber(const QString& t)
{
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]{1,18}$"));
    if (!whole.match(t).hasMatch())
        return std::nullopt;
    return t.toLongLong();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = fuzz::text(data, size);
    const QString trimmed = t.trimmed();
    const std::optional<qint64> n = wholeNumber(trimmed);

    const bool quantity = pos::numberAccepted(pos::NumberMode::Quantity, t);
    if (quantity) {
        // The sale reads the dialog's (trimmed) text with toInt: it must be that number.
        FUZZ_CHECK(trimmed.toInt() != 0);
    }
    if (n)
        FUZZ_CHECK(quantity == (*n != 0 && *n >= -1'000'000 && *n <= 1'000'000));

    const bool percentage = pos::numberAccepted(pos::NumberMode::Percentage, t);
    if (percentage)
        FUZZ_CHECK(trimmed.toInt() >= 2 && trimmed.toInt() <= 99);
    if (n)
        FUZZ_CHECK(percentage == (*n >= 2 && *n <= 99));

    const bool price = pos::numberAccepted(pos::NumberMode::Price, t);
    const std::optional<Money> m = Money::parse(trimmed);
    FUZZ_CHECK(price == (m && !m->isZero() && m->abs() <= Money::fromYuan(100'000'000)));
    return 0;
}
