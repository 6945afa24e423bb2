#pragma once

#include "data/outcome.h"

#include <QDate>
#include <QString>

class DataModule;

// A customer brings goods back: one product, its return price and quantity.
namespace sales {

struct CustomerReturn {
    QString customerNo;
    QString customerName;
    QString staffNo;
    QString staffName;
    QString productNo;    // empty while no product is chosen
    QDate date;
    QString priceText;    // as typed
    QString quantityText; // as typed, without sign
};

// Checks in the window's order (customer, staff, product, price, quantity)
// and, in one transaction, draws the "KHTH" number, writes the return line
// (negative quantity, the product's average cost), the "客户退货" ledger row
// with the return's number as voucher, raises the stock by the quantity and
// credits the customer's account with its value. Returns the number; a
// refusal writes nothing.
Result<QString> saveCustomerReturn(DataModule& dm, const CustomerReturn& input);

// What the window shows as the next number; the saved one is drawn anew.
QString proposeReturnNumber(DataModule& dm);

} // namespace sales
