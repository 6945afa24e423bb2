// Money and quantity texts as typed into any amount, price, quantity or
// labour-fee box.
#include "data/money.h"
#include "fuzz_support.h"
#include "sales/sales_document.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString t = fuzz::text(data, size);

    if (const std::optional<Money> m = Money::parse(t)) {
        // Every form the program writes an amount in reads back as that amount.
        const std::optional<Money> plain = Money::parse(m->toPlainString());
        FUZZ_CHECK(plain && *plain == *m);
        const Money fen = m->roundedToFen();
        const std::optional<Money> fixed = Money::parse(m->toFixed2());
        FUZZ_CHECK(fixed && *fixed == fen);
        const std::optional<Money> grid = Money::parse(m->format());
        if (!grid || *grid != fen)
            fuzz::show("grid form", m->format());
        FUZZ_CHECK(grid && *grid == fen);
        // Rounding to fen moves an amount by at most half a fen.
        FUZZ_CHECK((fen - *m).abs() <= Money::fromUnits(Money::Scale / 200));
        FUZZ_CHECK(m->isNegative() == (*m < Money()));
    }

    if (const Result<Money> price = sales::parsePrice(t)) {
        FUZZ_CHECK(!price->isNegative());
        FUZZ_CHECK(*price <= Money::fromYuan(100'000'000));
        FUZZ_CHECK(Money::parse(t) == *price);
    }
    if (const Result<double> q = sales::parseQuantity(t)) {
        FUZZ_CHECK(std::isfinite(*q) && *q > 0 && *q <= 1e6);
        // The amount of a line stays far inside what Money can hold.
        const Money amount = Money::fromYuan(100'000'000).times(*q);
        FUZZ_CHECK(!amount.isNegative());
    }
    if (const Result<int> fee = sales::parseLabourFee(t)) {
        FUZZ_CHECK(*fee >= 0 && *fee <= 100'000'000);
    }
    return 0;
}
