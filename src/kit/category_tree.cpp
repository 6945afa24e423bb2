/*
 * Turns flat rows of key, parent and name into a display tree and reads such rows from the
 * database. The constructor indexes keys, skips repeated keys, hangs each row under its parent or
 * at the top, sorts siblings by key, then walks depth-first from the top to fix the display order
 * and the set of shown rows. Orphans, repeated keys and rows in parent loops are never reached, so
 * they are not shown. keysBelow and subtreeKeys walk the stored child lists, so they see exactly
 * the shown rows.
 */
#include "kit/category_tree.h"

#include "data/database.h"

#include <QSqlRecord>
#include <algorithm>

namespace kit {

namespace {

bool isTop(const QString& parent) { return parent.trimmed().isEmpty(); }

void sortByKey(QList<int>& rows, const QList<TreeRow>& all)
{
    // Compares keys as text, so "10" sorts before "9".
    auto less = [&all](int a, int b) { return all[a].key < all[b].key; };
    // Rows usually arrive in key order already.
    if (!std::is_sorted(rows.begin(), rows.end(), less))
        std::stable_sort(rows.begin(), rows.end(), less);
}

} // namespace

CategoryTree::CategoryTree(QList<TreeRow> rows)
    : rows_(std::move(rows))
{
    QHash<QString, int> byKey;
    byKey.reserve(rows_.size());
    // The first row with a key wins; any later row with that key is marked and left out of the
    // tree.
    QList<bool> duplicate(rows_.size(), false);
    children_.resize(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) {
        if (byKey.contains(rows_[i].key))
            duplicate[i] = true; // a key names one node only
        else
            byKey.insert(rows_[i].key, i);
    }
    for (int i = 0; i < rows_.size(); ++i) {
        if (duplicate[i])
            continue;
        const QString& parent = rows_[i].parent;
        // A null, empty or whitespace-only parent makes a top-level row.
        if (isTop(parent)) {
            top_ << i;
            continue;
        }
        const auto p = byKey.constFind(parent);
        if (p != byKey.constEnd())
            children_[p.value()] << i;
        // else: an orphan, not shown
    }
    sortByKey(top_, rows_);
    for (QList<int>& c : children_)
        sortByKey(c, rows_);

    // Walking down from the top reaches every node once; rows in a loop of
    // parents are never reached.
    order_.reserve(rows_.size());
    QList<int> stack;
    // Pushing in reverse makes takeLast pop the smallest key first, giving preorder: for top [A,
    // B], A and all of its descendants come out before B.
    for (auto it = top_.crbegin(); it != top_.crend(); ++it)
        stack << *it;
    while (!stack.isEmpty()) {
        const int row = stack.takeLast();
        // Only rows the walk reaches get an index, so indexOf gives -1 for orphans, repeated keys
        // and rows in loops.
        shownIndex_.insert(rows_[row].key, row);
        order_ << row;
        const QList<int>& c = children_[row];
        for (auto it = c.crbegin(); it != c.crend(); ++it)
            stack << *it;
    }
}

int CategoryTree::indexOf(const QString& key) const { return shownIndex_.value(key, -1); }

void CategoryTree::appendBelow(int row, QList<int>& out) const
{
    QList<int> stack{row};
    while (!stack.isEmpty()) {
        const int r = stack.takeLast();
        out << r;
        const QList<int>& c = children_[r];
        for (auto it = c.crbegin(); it != c.crend(); ++it)
            stack << *it;
    }
}

QStringList CategoryTree::keysBelow(const QString& key) const
{
    QStringList keys;
    // A null key means the root; any other key is looked up among the shown rows.
    if (key.isNull()) {
        keys.reserve(order_.size());
        for (int r : order_)
            keys << rows_[r].key;
        return keys;
    }
    const int row = indexOf(key);
    if (row < 0)
        return keys;
    QList<int> below;
    appendBelow(row, below);
    for (int r : std::as_const(below))
        keys << rows_[r].key;
    return keys;
}

QSet<QString> CategoryTree::subtreeKeys(const QString& key) const
{
    const QStringList keys = keysBelow(key);
    return QSet<QString>(keys.cbegin(), keys.cend());
}

QSet<QString> subtreeKeys(const QList<TreeRow>& rows, const QString& key)
{
    // Builds a whole tree on each call, so repeated lookups should reuse one CategoryTree.
    return CategoryTree(rows).subtreeKeys(key);
}

Result<QList<TreeRow>> readTreeRows(Database& db, const QString& sql, const TreeFields& fields)
{
    using R = Result<QList<TreeRow>>;
    try {
        QSqlQuery q = db.query(sql);
        const QSqlRecord rec = q.record();
        const int key = rec.indexOf(fields.key);
        const int name = rec.indexOf(fields.name);
        const int parent = rec.indexOf(fields.parent);
        // All three columns are checked before any row is read, and the first missing one is
        // named.
        const QList<std::pair<QString, int>> needed{{fields.key, key}, {fields.name, name}, {fields.parent, parent}};
        for (const auto& [column, at] : needed)
            if (at < 0)
                return R::failure(QStringLiteral("数据中没有字段 %1").arg(column));
        QList<TreeRow> rows;
        while (q.next()) {
            // A null parent stays a null QString, which isTop treats as top level.
            const QVariant p = q.value(parent);
            rows << TreeRow{q.value(key).toString(), p.isNull() ? QString() : p.toString(), q.value(name).toString()};
        }
        return rows;
    } catch (const DbError& e) {
        return R::failure(e.message());
    }
}

} // namespace kit
