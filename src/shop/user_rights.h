#pragma once

#include <QList>
#include <QString>

class Database;

// The rights of one staff member as the rights editor shows and saves them.
namespace userrights {

struct Node {
    int id = 0;
    int parentId = 0;
    QString name;
    QString description;
    bool enabled = false;
    QList<Node> children;
};

// Gives the user a row (not enabled) for every item it lacks, groups
// included; these rows stay even when the editor is closed without saving.
void addMissingRows(Database& db, int userId);

// The user's rights as a tree, from the rows ordered by parent: the top
// level is the leading rows that share the first row's parent, the children
// of a node are the rows whose parent is its ID, in row order.
QList<Node> loadTree(Database& db, int userId);

struct Saved {
    int id;
    bool fullyChecked; // a group in the mixed state is not
};

// Replaces the user's rows: -1 for a fully checked node, 0 otherwise. One
// transaction.
void save(Database& db, int userId, const QList<Saved>& nodes);

} // namespace userrights
