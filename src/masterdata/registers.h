#pragma once

#include "data/database.h"
#include "data/outcome.h"

#include <QString>

class DataModule;

// The registers of named records that carry a prefixed number: customers
// and staff.
namespace registers {

struct Register {
    QString table;
    QString numberColumn;
    QString nameColumn;
    QString prefix;
};

// Whether a record already has the name, letter case ignored (as the shop's
// earlier engine compared names), on both engines.
bool nameTaken(Database& db, const Register& reg, const QString& name);

// Draws the register's next number and inserts the row (its number bound as
// ":bh"), refusing a name the register already holds. One transaction, or
// the caller's.
Result<QString> insertNamed(DataModule& dm, const Register& reg, const QString& name, const QString& insertSql,
                            Params params, const QString& duplicateMessage);

} // namespace registers
