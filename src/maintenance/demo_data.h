#pragma once

#include "data/outcome.h"

#include <QDate>
#include <QString>
#include <functional>

// The demonstration database for learning mode: a shop of the program's own
// layout with a few months of believable trade. Every row is written by the
// same service operations the windows call, so stock, customer accounts and
// money accounts agree with their movements exactly as in a real shop.
namespace maintenance {

// Always a local SQLite file of the data folder, also for a shop whose data
// lives on a PostgreSQL server: learning mode never touches the shared data.
QString demoDatabaseFile(const QString& dataDir);

struct DemoOptions {
    QDate today;           // the last day of trade; the local date when not set
    int days = 120;        // how far back the trade goes
    quint64 seed = 20260611;
};

// Called after each day of trade with (days done, days in all).
using DemoProgress = std::function<void(int, int)>;

// Builds the database into file, which is replaced only once the new one is
// complete. The same options give the same rows.
Outcome buildDemoDatabase(const QString& file, const DemoOptions& options = {}, const DemoProgress& progress = {});

} // namespace maintenance
