#pragma once

#include "data/outcome.h"
#include "pos/pos_checkout.h"
#include "pos/pos_settings.h"
#include "pos/receipt.h"

#include <QByteArray>

// Printing after checkout: the settings decide whether and where; the last
// receipt is kept so that it can be printed again.
namespace pos {

inline const QString NoPrinterMessage = QStringLiteral("请选择小票打印机!");
inline const QString NothingToReprintMessage = QStringLiteral("还没有可以重打的小票。");
inline const QString InvoiceFormMessage =
    QStringLiteral("“打印成单据样式”已打开：请在“小票设置 [F9]”中关闭它以打印小票。");

// The receipt of a checked-out sale: its number (练习 in practice mode),
// its moment, the completed lines and the checkout's two amount texts.
ReceiptInput receiptOf(const CheckoutResult& sale, const CheckoutRequest& request, const QString& dueText,
                       const QList<ReceiptColumn>& columns);

class ReceiptPrinter {
public:
    // Builds the receipt from the settings and the sale and sends it. The
    // drawer is kicked only for a real sale. Failures come back as text.
    Outcome print(const PrintSettings& settings, ReceiptInput input, bool realSale);
    // The last receipt again, to the printer now set, without the drawer kick.
    Outcome reprint(const PrintSettings& settings);
    bool hasLast() const { return !last_.isEmpty(); }
    const QByteArray& last() const { return last_; }

private:
    QByteArray last_;
};

} // namespace pos
