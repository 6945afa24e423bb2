/*
 * Maintains one user's rows in UserPromis against the Promise list. addMissingRows fills gaps with
 * disabled rows. loadTree joins the two tables and nests the rows by ParentID. save rewrites all
 * of the user's rows in one transaction. loadTree returns only items that have a row for the user,
 * so calling addMissingRows first shows the full list.
 */
#include "shop/user_rights.h"

#include "data/database.h"

#include <QHash>
#include <QSet>

#include <functional>

namespace userrights {

void addMissingRows(Database& db, int userId)
{
    // Only Promise IDs that have no row for this user are inserted, so calling it again adds
    // nothing. The same ID is bound once for each placeholder name.
    db.exec(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) "
                           "SELECT :uid, ID, 0 FROM Promise WHERE NOT EXISTS "
                           "(SELECT 1 FROM UserPromis WHERE UserPromis.PromiseID = Promise.ID AND UserID = :uid2)"),
            {{"uid", userId}, {"uid2", userId}});
}

QList<Node> loadTree(Database& db, int userId)
{
    QList<Node> rows;
    QSqlQuery q = db.query(QStringLiteral("SELECT P.ID, P.ParentID, P.PromiseName, P.Description, U.Enabled "
                                          "FROM Promise P INNER JOIN UserPromis U ON P.ID = U.PromiseID "
                                          "WHERE U.UserID = :uid ORDER BY P.ParentID, P.ID"),
                           {{"uid", userId}});
    while (q.next())
        rows << Node{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toInt() != 0, {}};
    if (rows.isEmpty())
        return {};

    QHash<int, QList<int>> childrenOf; // parent id -> row indexes, in row order
    // Each list keeps the query's order, so siblings come out sorted by ID.
    for (int i = 0; i < rows.size(); ++i)
        childrenOf[rows[i].parentId].append(i);

    // A parent chain that loops back is cut where it would repeat.
    QSet<int> onPath;
    // The function recurses: each call copies its row and appends its built children. onPath holds
    // the IDs on the current chain, so a child whose ID is already on it is left out and a cycle
    // ends there. An ID leaves onPath after its subtree is built, so the same item may still
    // appear under another branch.
    std::function<Node(int)> build = [&](int index) {
        Node n = rows[index];
        onPath.insert(n.id);
        for (int child : childrenOf.value(n.id))
            if (!onPath.contains(rows[child].id))
                n.children << build(child);
        onPath.remove(n.id);
        return n;
    };
    QList<Node> top;
    // Rows are ordered by ParentID, so the top level is the first run of rows sharing the smallest
    // ParentID. Parents 0, 0, 3, 3 give two top nodes, and the rows with parent 3 hang under the
    // node whose ID is 3.
    const int topParent = rows.first().parentId;
    for (int i = 0; i < rows.size() && rows[i].parentId == topParent; ++i)
        top << build(i);
    return top;
}

void save(Database& db, int userId, const QList<Saved>& nodes)
{
    Transaction tx(db);
    // All of the user's rows are deleted and only the given nodes are inserted back, so an item
    // missing from nodes has no row until addMissingRows runs again.
    db.exec(QStringLiteral("DELETE FROM UserPromis WHERE UserID = :uid"), {{"uid", userId}});
    for (const Saved& s : nodes)
        db.exec(QStringLiteral("INSERT INTO UserPromis (UserID, PromiseID, Enabled) VALUES (:uid, :pid, :en)"),
                {{"uid", userId}, {"pid", s.id}, {"en", s.fullyChecked ? -1 : 0}});
    tx.commit();
}

} // namespace userrights
