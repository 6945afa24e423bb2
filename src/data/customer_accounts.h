#pragma once

#include "data/money.h"

#include <QString>

class Database;

// Each customer's account row in zhuangwu: a credit balance (jieyujine) and a
// debt (quankuanjine), at most one of them above zero after every operation.
namespace accounts {

inline const QString WalkInCustomerName = QStringLiteral("普通客户");
inline const QString WalkInCustomerInitials = QStringLiteral("ptkh");

// Nets credit against debt when both are above zero.
void offsetCustomerAccount(Database& db, const QString& customerNo);

// Removes account rows whose two amounts are both zero; rows of the same
// customer that still hold money stay. Returns how many rows went.
int clearZeroAccounts(Database& db);

// Older databases may hold several account rows for one customer (two tills
// that both found none and both inserted). Gives every row the customer kind,
// merges each customer's rows into one (summed, netted, dropped when it comes
// to (0, 0)) and adds the unique index that keeps it so. Nothing happens when
// the index is there already. Returns whether it did the work.
bool makeAccountsUnique(Database& db);

struct Customer {
    QString number;
    QString name;
};

// The walk-in customer, created when missing.
Customer ensureDefaultCustomer(Database& db);

} // namespace accounts
