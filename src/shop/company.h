#pragma once

#include "data/outcome.h"

#include <QString>
#include <optional>

class Database;

// The shop that uses the system: the first row of userunit.
namespace company {

struct Info {
    QString name;
    QString address;
    QString phone;
    QString contact;
};

inline const QString EmptyNameMessage = QStringLiteral("请输入公司名称!");

std::optional<Info> read(Database& db);
// Updates the first row, or inserts it into an empty table.
Outcome save(Database& db, const Info& info);

} // namespace company
