#pragma once

#include "data/outcome.h"

#include <QString>
#include <functional>

class Database;

// Brings a database of an older layout up to the current one without losing
// data: missing tables, columns, column types and defaults, indexes; the fill
// of new columns; the repair of missing product costs. Each step (a column
// and the fill of its existing rows) is one transaction, so a step that
// failed is simply done again by the next run. Running it again changes
// nothing more.
namespace maintenance {

inline const QString UpgradeDoneMessage = QStringLiteral("数据库升级成功!");

using UpgradeLog = std::function<void(const QString& statement)>;

// Every statement that changes the layout or the data goes to log as it
// runs. A refused statement stops the upgrade; what ran before stays.
Outcome upgradeDatabase(Database& db, const UpgradeLog& log = {});

} // namespace maintenance
