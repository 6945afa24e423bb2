#pragma once

#include <QtGlobal>

class Database;

// The customer money side of a generated shop: settlement rows for the
// customers' own documents (not the walk-in customer's), payments and cash
// refunds with their refund rows, and every customer's account as the ledger
// rows' effects add up.
namespace shopgen {

struct LedgerSummary {
    qint64 ledgerRows = 0;
    qint64 refunds = 0;
    int accounts = 0;
};

// Adds about `rows` ledger rows (nine in ten settlements of existing sales
// documents, the rest payments and refunds) in one transaction. The same
// shop and seed always give the same rows.
LedgerSummary addCustomerLedger(Database& db, qint64 rows, quint64 seed);

} // namespace shopgen
