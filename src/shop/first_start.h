#pragma once

#include "data/outcome.h"

#include <QStringList>

class DataModule;

// What a start does to the database before anyone logs in; each step only
// adds what is missing, so a second start changes nothing.
namespace firststart {

inline const QString AdministratorUser = QStringLiteral("系统管理员");
inline const QString TransferItem = QStringLiteral("公司帐号之间划转");

// Creates the tables of a new database and the permission tables. A refusal
// means the program cannot go on with this database.
Outcome prepareDatabase(DataModule& dm);

struct Report {
    QStringList added;       // what this start created, for the admin tool
    bool companyMissing = false;
};

// Clears empty customer accounts, makes sure of the walk-in customer, the
// administrator user and the transfer item, and loads the company name and
// the walk-in customer into the login context. One transaction.
Report ensureRecords(DataModule& dm);

// Reads the company name into the login context (after the company window).
void loadCompanyName(DataModule& dm);

} // namespace firststart
