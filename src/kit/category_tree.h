#pragma once

#include "data/outcome.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Database;

// The tree of product categories (or any rows with a key, a name and a
// parent key), as every window shows it: the top level is the rows without
// a parent, whatever order the engine returned them in; children follow
// their parent in key order; a row whose parent is not among the rows (and
// so everything below it) is left out.
namespace kit {

struct TreeRow {
    QString key;
    QString parent; // null or blank: top level
    QString name;
};

struct TreeFields {
    QString key = QStringLiteral("CataID");
    QString name = QStringLiteral("CataName");
    QString parent = QStringLiteral("ParentID");
};

// The statement the category trees are read with.
inline const QString categoryTreeQuery = QStringLiteral("select * from sptype order by ParentID");

class CategoryTree {
public:
    CategoryTree() = default;
    // Linear in the rows, apart from putting siblings into key order where
    // they did not arrive so.
    explicit CategoryTree(QList<TreeRow> rows);

    const QList<TreeRow>& rows() const { return rows_; }
    // Indexes into rows().
    const QList<int>& topLevel() const { return top_; }
    QList<int> children(int row) const { return children_.value(row); }
    // Index of a shown row; -1 for a key that is not shown.
    int indexOf(const QString& key) const;
    bool isShown(const QString& key) const { return indexOf(key) >= 0; }
    // Number of rows shown.
    int size() const { return int(order_.size()); }
    // Shown rows in display order (each node before its children).
    const QList<int>& displayOrder() const { return order_; }

    // The key followed by the keys of everything below it, in display order;
    // a null key (the root node) gives every shown key; a key not shown
    // gives nothing.
    QStringList keysBelow(const QString& key) const;
    QSet<QString> subtreeKeys(const QString& key) const;

private:
    void appendBelow(int row, QList<int>& out) const;

    QList<TreeRow> rows_;
    QList<int> top_;
    QList<QList<int>> children_; // per row
    QHash<QString, int> shownIndex_;
    QList<int> order_;
};

// The key and every key below it among the rows (see CategoryTree).
QSet<QString> subtreeKeys(const QList<TreeRow>& rows, const QString& key);

// Reads tree rows with the given statement; keys and parents are read as
// text. A missing column or a refused statement gives the reason.
Result<QList<TreeRow>> readTreeRows(Database& db, const QString& sql = categoryTreeQuery,
                                    const TreeFields& fields = {});

} // namespace kit
