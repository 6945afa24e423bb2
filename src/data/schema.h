#pragma once

#include "data/dialect.h"

#include <QString>
#include <QStringList>
#include <vector>

class Database;

namespace schema {

struct Column {
    QString name;
    Dialect::ColumnType type;
    int width = 0;          // declared text width; 0 = unbounded
    QString defaultValue;   // SQL default literal, or "CURRENT_DATE"
    bool code = false;      // a document or master number
    int seed = 1;           // counters: first value and step
    int step = 1;
};

struct Index {
    QString name;
    QStringList columns;
    bool unique = false;
};

struct Table {
    QString name;
    std::vector<Column> columns;
    std::vector<Index> indexes;
};

// Every table of a new database except the permission tables, which the
// permission check creates with their tree.
const std::vector<Table>& tables();
const Table& promiseTable();
const Table& userPromisTable();
// Bookkeeping of our own: the highest number ever drawn per number series.
const Table& numberingTable();
// Label layouts and the record of printed labels (also in tables()).
const Table& labelLayoutTable();
const Table& labelPrintTable();
// The random id of this database (one row), which tells it from any other
// and from a restored copy of itself.
const Table& identityTable();
const Table* find(const QString& name);

QStringList createStatements(const Table& table, const Dialect& dialect);

// Creates every table when the database holds none of them (a new file or
// an empty server database); otherwise leaves the layout to the upgrade.
// Always makes sure our own bookkeeping table and the tables added later
// (stock-takes) exist. Returns whether the
// full layout was created.
bool ensure(Database& db);

// Gives a database without an id one (a new or an older layout).
void ensureIdentity(Database& db);
// Gives the database a new random id, creating the table when it has none:
// a restored database or a backup copy is no longer the one it was taken
// from. Inside the caller's transaction, or one of its own.
void renewIdentity(Database& db);

} // namespace schema
