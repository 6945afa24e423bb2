#pragma once

#include "data/outcome.h"

#include <QString>

class Database;
class DataModule;

// Deleting saved sales, repair and return documents from the lists. Each
// deletion undoes exactly what saving wrote, read back from the stored rows
// inside one transaction.
namespace sales {

// "普通职员" may not delete documents; anyone else needs the list's right.
Outcome mayDelete(const DataModule& dm, const QString& listRight);

// A sales or repair document: every line's quantity back to stock, its xf
// rows deleted, its settlement ledger row (its customer's, summary beginning
// "单据号" + number + "第一次交费") deleted and the account moved back by that
// row's effect. A document without settlement row (a counter sale) changes
// no account. A document that is gone changes nothing and says so.
Outcome deleteSalesDocument(Database& db, const QString& documentNo);

// A customer return: the whole document, the stock of every line taken
// back, and the "客户退货" ledger row with the return's number as voucher
// together with the credit it gave (counter returns have none).
Outcome deleteCustomerReturn(Database& db, const QString& documentNo);

} // namespace sales
