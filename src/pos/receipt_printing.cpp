/*
 * Turns a checked-out sale into a ReceiptInput, and through ReceiptPrinter applies the print
 * settings, builds the bytes with buildReceipt and hands them to sendToPrinter. print keeps the
 * drawer-free bytes in last_ before it checks the printer, and reprint resends exactly those bytes
 * without rebuilding them.
 */
#include "pos/receipt_printing.h"

#include "pos/receipt_sink.h"

namespace pos {

ReceiptInput receiptOf(const CheckoutResult& sale, const CheckoutRequest& request, const QString& dueText,
                       const QList<ReceiptColumn>& columns)
{
    ReceiptInput in;
    // In practice mode the receipt carries PracticeNumber in place of the sale's number.
    in.number = request.practiceMode ? PracticeNumber : sale.number;
    in.staffNo = request.staffNo;
    in.customerNo = request.customerNo;
    in.groupId = sale.group.id;
    in.at = sale.at;
    in.dueText = dueText;
    in.receivedText = request.receivedText;
    in.lines = sale.lines;
    in.columns = columns;
    return in;
}

// The order of the checks matters: with printPos off nothing happens and success is returned, and
// the invoice-form setting fails before anything is built or kept.
Outcome ReceiptPrinter::print(const PrintSettings& settings, ReceiptInput input, bool realSale)
{
    if (!settings.printPos)
        return Outcome::success();
    if (settings.printAsInvoice)
        return Outcome::failure(InvoiceFormMessage);
    input.title1 = settings.title1;
    input.title2 = settings.title2;
    input.footer1 = settings.footer1;
    input.footer2 = settings.footer2;
    input.initialize = settings.initialize;
    input.cutPaper = settings.cutPaper;
    // Forced off here so that the copy stored in last_, which reprint sends, never holds the
    // drawer kick.
    input.openDrawer = false;
    const Result<QByteArray> plain = buildReceipt(input);
    if (!plain)
        return plain.outcome();
    // Kept even when the printer is away, so that it can be printed again.
    last_ = *plain;
    if (settings.printer.trimmed().isEmpty())
        return Outcome::failure(NoPrinterMessage);
    QByteArray bytes = *plain;
    // A second build, with the kick, goes only to the printer; last_ keeps the plain copy.
    if (realSale && settings.openDrawer) {
        input.openDrawer = true;
        bytes = *buildReceipt(input);
    }
    return sendToPrinter(settings.printer, bytes);
}

Outcome ReceiptPrinter::reprint(const PrintSettings& settings)
{
    if (last_.isEmpty())
        return Outcome::failure(NothingToReprintMessage);
    if (settings.printer.trimmed().isEmpty())
        return Outcome::failure(NoPrinterMessage);
    return sendToPrinter(settings.printer, last_);
}

} // namespace pos
