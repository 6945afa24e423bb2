#pragma once

#include "kit/memory_table.h"
#include "kit/report.h"
#include "pos/pos_checkout.h"

class Database;

// The invoice form printed instead of the text receipt when
// "打印成单据样式" is on: layout rm/PosReport, the sale's lines as its
// rows, and the named texts SeriesNumber, Payee, CompanyName, Address,
// Phone and Contact (from the first userunit row).
namespace pos {

inline const QString InvoiceReportName = QStringLiteral("PosReport");

// Fills table with the lines and returns the report reading from it.
kit::Report invoiceReport(Database& db, const CheckoutResult& sale, const QString& number, const QString& payee,
                          kit::MemoryTable& table);

} // namespace pos
