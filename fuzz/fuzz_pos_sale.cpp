// A counter sale driven by typed input: every quantity, price and discount
// goes through the number dialog's check as in the window, and product
// texts may hold anything. Then the receipt is built from the sale.
#include "fuzz_support.h"
#include "pos/pos_query.h"
#include "pos/pos_sale.h"
#include "pos/receipt.h"

namespace {

// The exact line amount in ten-thousandths of a fen, as a fraction over
// DiscountScale, kept apart from the program's own arithmetic.
bool amountFits(const pos::PosLine& l)
{
    const __int128 exact = __int128(l.price.units()) * l.quantity * (pos::DiscountScale - l.discount);
    const __int128 got = __int128(l.amount.units()) * pos::DiscountScale;
    const __int128 diff = exact > got ? exact - got : got - exact;
    return 2 * diff <= pos::DiscountScale;
}

pos::PosLine product(FuzzedDataProvider& in, int n)
{
    pos::PosLine l;
    l.productNo = QStringLiteral("P%1").arg(n);
    l.barcode = QStringLiteral("690%1").arg(n);
    l.name = fuzz::takeText(in, 30);
    l.model = fuzz::takeText(in, 10);
    l.unit = QStringLiteral("支");
    l.price = Money::fromUnits(in.ConsumeIntegralInRange<qint64>(0, 100'000'000));
    l.discountedPrice = l.price;
    l.avgPrice = l.price;
    return l;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    pos::PosDraft draft;
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        const int row = draft.isEmpty() ? 0 : in.ConsumeIntegralInRange(0, draft.size() - 1);
        switch (in.ConsumeIntegralInRange(0, 6)) {
        case 0:
            if (draft.size() < 8)
                draft.add(product(in, in.ConsumeIntegralInRange(0, 9)));
            break;
        case 1: {
            const QString t = fuzz::takeText(in, 24);
            if (pos::numberAccepted(pos::NumberMode::Quantity, t))
                (void)draft.setQuantity(row, t.trimmed().toInt());
            break;
        }
        case 2: {
            const QString t = fuzz::takeText(in, 24);
            if (pos::numberAccepted(pos::NumberMode::Price, t))
                draft.setPrice(row, *Money::parse(t.trimmed()));
            break;
        }
        case 3: {
            const QString t = fuzz::takeText(in, 8);
            if (pos::numberAccepted(pos::NumberMode::Percentage, t))
                draft.discountLine(row, t.trimmed().toInt());
            break;
        }
        case 4: {
            const QString t = fuzz::takeText(in, 8);
            if (pos::numberAccepted(pos::NumberMode::Percentage, t))
                draft.discountAll(t.trimmed().toInt());
            break;
        }
        case 5:
            draft.removeLine(row);
            break;
        case 6:
            draft.setModes(in.ConsumeBool(), in.ConsumeBool());
            break;
        }
        __int128 total = 0;
        qint64 quantity = 0;
        for (const pos::PosLine& l : draft.lines()) {
            FUZZ_CHECK(amountFits(l));
            FUZZ_CHECK(!draft.returnMode() || l.quantity < 0);
            total += l.amount.units();
            quantity += l.quantity;
        }
        FUZZ_CHECK(total == draft.total().units());
        FUZZ_CHECK(quantity == draft.totalQuantity());
    }

    pos::ReceiptInput r;
    r.title1 = fuzz::takeText(in, 30);
    r.footer1 = fuzz::takeText(in, 30);
    r.number = QStringLiteral("20261213-0001");
    r.at = QDateTime(QDate(2026, 12, 13), QTime(9, 5));
    r.dueText = draft.total().toFixed2();
    r.receivedText = fuzz::takeText(in, 20);
    r.lines = draft.lines();
    r.columns = {{0, QStringLiteral("品名"), QStringLiteral("商品名称"), 12, 0},
                 {1, QStringLiteral("型号"), QStringLiteral("型号"), 6, 0},
                 {2, QStringLiteral("数量"), QStringLiteral("数量"), 4, 1},
                 {3, QStringLiteral("金额"), QStringLiteral("小计金额"), 8, 1}};
    const Result<QByteArray> receipt = pos::buildReceipt(r);
    FUZZ_CHECK(bool(receipt));
    // With the printer's control codes switched off, no text of a product
    // or of the settings may reach the printer as a command.
    for (char c : *receipt) {
        const auto b = static_cast<unsigned char>(c);
        FUZZ_CHECK(b >= 0x20 || b == '\r' || b == '\n');
    }
    return 0;
}
