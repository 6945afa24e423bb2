#pragma once

#include "data/login_context.h"
#include "data/outcome.h"

#include <QList>
#include <QString>
#include <vector>

class Database;

namespace permissions {

struct TreeRow {
    int id;
    int parentId;
    const char* name;
};

// The fixed tree of permission items: groups (parent 0) with their items.
const std::vector<TreeRow>& tree();

inline const QString TablesFailedMessage = QStringLiteral("更新权限表出错!");

// Creates Promise and UserPromis with the tree when the database has no
// Promise table; all in one transaction. Returns the refusal to show when
// that failed (nothing of it is kept then).
Outcome ensurePermissionTables(Database& db);

// The rights of the staff member who logged in last: names compared without
// regard to letter case. A name that occurs twice in the tree is granted
// when either of its items is enabled for the user.
class RightsList {
public:
    struct Entry {
        QString name;
        bool enabled;
    };

    void clear() { entries_.clear(); }
    void add(const QString& name, bool enabled);
    bool isEnabled(const QString& name) const;
    const QList<Entry>& entries() const { return entries_; }

private:
    QList<Entry> entries_; // sorted by name, one entry per name
};

RightsList loadUserRights(Database& db, int userId);

// Administrator: always. Anyone else: the name must be enabled in the list.
bool checkRight(const LoginContext& login, const RightsList& rights, const QString& name);

// The refusal shown by a guarded command, with its title.
QString refusalText(const QString& name);
inline const QString RefusalTitle = QStringLiteral("权限检查");

} // namespace permissions
