#pragma once

#include "data/outcome.h"

#include <QString>
#include <memory>

class Database;

// Opens the database of an existing data folder for a command without a
// screen. A folder whose settings name SQLite but hold no database file is
// refused (opening would create an empty one), as is a server that cannot
// be reached; the refusal is the text to print.
Result<std::unique_ptr<Database>> openDataFolderDatabase(const QString& dir);
