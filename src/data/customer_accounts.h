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

struct Customer {
    QString number;
    QString name;
};

// The walk-in customer, created when missing.
Customer ensureDefaultCustomer(Database& db);

} // namespace accounts
