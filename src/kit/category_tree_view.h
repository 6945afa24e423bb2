#pragma once

#include "data/outcome.h"
#include "kit/category_tree.h"

#include <QSet>
#include <QTreeWidget>

class Database;

// The category tree beside product lists and reports. Each category node
// carries its key (KeyRole); the optional root node carries none and stands
// for "no category". Selecting a node reports its key with the keys of
// everything below it, which is how lists restrict themselves to a category.
namespace kit {

class CategoryTreeView : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit CategoryTreeView(QWidget* parent = nullptr);

    // A root node above the top level ("所有" unless told otherwise). Takes
    // effect at the next load.
    void setRootNode(bool add, const QString& text = QStringLiteral("所有"));
    bool hasRootNode() const { return addRoot_; }
    const QString& rootText() const { return rootText_; }
    // Fully expanded after a load (the category chooser); otherwise only the
    // root node is opened.
    void setExpandAll(bool all) { expandAll_ = all; }

    // Reads the rows and builds the tree; on a refusal the tree stays empty.
    Outcome load(Database& db, const QString& sql = categoryTreeQuery, const TreeFields& fields = {});
    void setRows(const QList<TreeRow>& rows);
    void clearTree();

    QTreeWidgetItem* rootItem() const;
    bool isRoot(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemForKey(const QString& key) const;
    static QString keyOf(const QTreeWidgetItem* item);
    // Null for the root node and when nothing is selected.
    QString currentKey() const;
    bool selectKey(const QString& key);

    // The node's key and the keys below it, in display order; the root node
    // gives every key.
    QStringList keysBelow(const QTreeWidgetItem* item) const;
    QSet<QString> subtreeKeys(const QTreeWidgetItem* item) const;
    QSet<QString> currentSubtreeKeys() const;

    // A node added after the load (a new category), under parent or the root
    // node, or at the top level when parent is null and there is no root.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& key, const QString& name);

signals:
    // The selected node changed: key is null for the root node (no filter),
    // keys holds the node's key and every key below it.
    void categoryChanged(const QString& key, const QSet<QString>& keys);

private:
    void onCurrentChanged(QTreeWidgetItem* current);

    bool addRoot_ = true;
    QString rootText_ = QStringLiteral("所有");
    bool expandAll_ = false;
};

} // namespace kit
