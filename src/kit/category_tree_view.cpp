/*
 * A single-column tree of categories built from database rows, with an optional root item above
 * them. load reads the rows and hands them to setRows, which rebuilds every item with signals
 * blocked. Afterwards each change of current item goes through onCurrentChanged, which emits
 * categoryChanged with the item's key and the keys of its whole subtree. Items carry their key
 * under KeyRole and the root is marked under RootRole, so the lookup methods tell the two apart by
 * data rather than by position.
 */
#include "kit/category_tree_view.h"

#include "data/database.h"

#include <QHeaderView>
#include <QTreeWidgetItemIterator>

namespace kit {

namespace {

// Marks the root item. It sits beside KeyRole (UserRole + 1) and is never set on a category item,
// so isRoot reads false for those.
constexpr int RootRole = Qt::UserRole + 2;

} // namespace

CategoryTreeView::CategoryTreeView(QWidget* parent)
    : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAccessibleName(QStringLiteral("类别"));
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { onCurrentChanged(current); });
}

void CategoryTreeView::setRootNode(bool add, const QString& text)
{
    addRoot_ = add;
    rootText_ = text;
}

Outcome CategoryTreeView::load(Database& db, const QString& sql, const TreeFields& fields)
{
    // Cleared with signals blocked, so emptying the tree emits no categoryChanged even when the
    // load is then refused.
    clearTree();
    if (!db.isOpen())
        return Outcome::failure(objectName() + QStringLiteral(".DBTreeMan 没有连接到数据或者数据没有打开！"));
    const auto rows = readTreeRows(db, sql, fields);
    if (!rows)
        return rows.outcome();
    setRows(*rows);
    return Outcome::success();
}

void CategoryTreeView::clearTree()
{
    // Blocks currentItemChanged while the items go, so listeners get no categoryChanged for the
    // vanishing selection.
    const QSignalBlocker quiet(this);
    clear();
}

void CategoryTreeView::setRows(const QList<TreeRow>& rows)
{
    const CategoryTree tree(rows);
    // Blocked for the whole rebuild, so neither clearing nor adding items emits categoryChanged.
    const QSignalBlocker quiet(this);
    // Repaints are held back until the end, so the many inserts cost a single repaint.
    setUpdatesEnabled(false);
    clear();

    // Items are built detached and handed to the view in one step.
    QTreeWidgetItem* root = nullptr;
    if (addRoot_) {
        root = new QTreeWidgetItem(QStringList{rootText_});
        root->setData(0, RootRole, true);
    }
    QList<QTreeWidgetItem*> top;
    QList<QTreeWidgetItem*> itemOf(tree.rows().size(), nullptr);
    // parentOf is filled as rows are visited: a row records itself as the parent of its children,
    // so a child visited later finds its parent's item. For example, visiting row 0 with child 1
    // sets parentOf[1] = 0, and row 1 then goes under itemOf[0]. A row whose parent was not
    // visited first keeps -1 and lands at the top level or under the root.
    QList<int> parentOf(tree.rows().size(), -1);
    for (int r : tree.displayOrder()) {
        for (int c : tree.children(r))
            parentOf[c] = r;
        const TreeRow& row = tree.rows()[r];
        auto* item = new QTreeWidgetItem(QStringList{row.name});
        item->setData(0, KeyRole, row.key);
        item->setToolTip(0, row.name);
        itemOf[r] = item;
        if (parentOf[r] >= 0)
            itemOf[parentOf[r]]->addChild(item);
        else if (root)
            root->addChild(item);
        else
            top << item;
    }
    // The root, with everything under it, or the collected top-level items enter the view in one
    // insert.
    if (root)
        addTopLevelItem(root);
    else
        addTopLevelItems(top);

    // expandAll_ opens every level. Otherwise only the root is opened, leaving its top categories
    // visible but collapsed.
    if (expandAll_)
        expandAll();
    else if (root)
        root->setExpanded(true);
    setUpdatesEnabled(true);
}

QTreeWidgetItem* CategoryTreeView::rootItem() const
{
    // When a root was built it is the only top-level item, because addNode also adds under the
    // root; any other first item is a category.
    QTreeWidgetItem* first = topLevelItem(0);
    return first && isRoot(first) ? first : nullptr;
}

bool CategoryTreeView::isRoot(const QTreeWidgetItem* item) const
{
    return item && item->data(0, RootRole).toBool();
}

QString CategoryTreeView::keyOf(const QTreeWidgetItem* item)
{
    if (!item)
        return {};
    const QVariant v = item->data(0, KeyRole);
    return v.isValid() ? v.toString() : QString();
}

QTreeWidgetItem* CategoryTreeView::itemForKey(const QString& key) const
{
    // A null key returns at once. The root is skipped in the walk, so only category items can be
    // found.
    if (key.isNull())
        return nullptr;
    // Walks every item in pre-order, collapsed or not, and returns the first match, so among
    // duplicate keys the earliest in display order wins.
    for (QTreeWidgetItemIterator it(const_cast<CategoryTreeView*>(this)); *it; ++it)
        if (!isRoot(*it) && keyOf(*it) == key)
            return *it;
    return nullptr;
}

QString CategoryTreeView::currentKey() const { return keyOf(currentItem()); }

bool CategoryTreeView::selectKey(const QString& key)
{
    QTreeWidgetItem* item = itemForKey(key);
    if (!item)
        return false;
    // When the item is not already current, setCurrentItem fires currentItemChanged, so this emits
    // categoryChanged just as a click does.
    setCurrentItem(item);
    scrollToItem(item);
    return true;
}

QStringList CategoryTreeView::keysBelow(const QTreeWidgetItem* item) const
{
    QStringList keys;
    if (!item)
        return keys;
    // Children are pushed last to first so the first child is popped next, giving pre-order. For
    // root R with A (child A1) and B, the keys come out A, A1, B.
    QList<const QTreeWidgetItem*> stack{item};
    while (!stack.isEmpty()) {
        const QTreeWidgetItem* node = stack.takeLast();
        // The root adds no key but its children are still walked, which is how the root yields
        // every category key.
        if (!isRoot(node))
            keys << keyOf(node);
        for (int i = node->childCount() - 1; i >= 0; --i)
            stack << node->child(i);
    }
    return keys;
}

QSet<QString> CategoryTreeView::subtreeKeys(const QTreeWidgetItem* item) const
{
    const QStringList keys = keysBelow(item);
    return QSet<QString>(keys.cbegin(), keys.cend());
}

QSet<QString> CategoryTreeView::currentSubtreeKeys() const { return subtreeKeys(currentItem()); }

QTreeWidgetItem* CategoryTreeView::addNode(QTreeWidgetItem* parent, const QString& key, const QString& name)
{
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, KeyRole, key);
    item->setToolTip(0, name);
    // With no parent given, a new item goes under the root when there is one.
    if (!parent)
        parent = rootItem();
    if (parent) {
        parent->addChild(item);
        // The parent is opened so the new category shows at once.
        parent->setExpanded(true);
    } else {
        addTopLevelItem(item);
    }
    return item;
}

void CategoryTreeView::onCurrentChanged(QTreeWidgetItem* current)
{
    // A change to no current item emits nothing.
    if (!current)
        return;
    // The root reports a null key together with every category key, so receivers treat it as no
    // filter.
    emit categoryChanged(isRoot(current) ? QString() : keyOf(current), subtreeKeys(current));
}

} // namespace kit
