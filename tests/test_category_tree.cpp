// The category tree: which categories are shown where, the keys a chosen
// category stands for, and the tree view read from sptype on both engines.
#include "data/database.h"
#include "data/schema.h"
#include "kit/category_tree.h"
#include "kit/category_tree_view.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QtTest>

using kit::CategoryTree;
using kit::CategoryTreeView;
using kit::TreeRow;

namespace {

// T000007's parent does not exist; T000008 hangs below it; T000011 and
// T000012 are each other's parent; T000013 is its own parent.
QList<TreeRow> fixtureRows()
{
    // The rows are deliberately out of key order. Only six are reachable from a top-level
    // category: T000001 with T000002, T000003 and T000006 below it, plus T000004 (null parent) and
    // T000005 (empty-string parent).
    return {
        {QStringLiteral("T000004"), {}, QStringLiteral("纸张")},
        {QStringLiteral("T000006"), QStringLiteral("T000002"), QStringLiteral("钢笔")},
        {QStringLiteral("T000002"), QStringLiteral("T000001"), QStringLiteral("笔")},
        {QStringLiteral("T000008"), QStringLiteral("T000007"), QStringLiteral("孤儿之子")},
        {QStringLiteral("T000001"), {}, QStringLiteral("文具")},
        {QStringLiteral("T000003"), QStringLiteral("T000002"), QStringLiteral("铅笔")},
        {QStringLiteral("T000007"), QStringLiteral("T999999"), QStringLiteral("孤儿")},
        {QStringLiteral("T000005"), QStringLiteral(""), QStringLiteral("办公")},
        {QStringLiteral("T000011"), QStringLiteral("T000012"), QStringLiteral("环甲")},
        {QStringLiteral("T000012"), QStringLiteral("T000011"), QStringLiteral("环乙")},
        {QStringLiteral("T000013"), QStringLiteral("T000013"), QStringLiteral("自环")},
    };
}

QSet<QString> keySet(const QString& commaSeparated)
{
    // Splitting with SkipEmptyParts turns an empty or null expected string into an empty set.
    const QStringList keys = commaSeparated.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return QSet<QString>(keys.cbegin(), keys.cend());
}

// The tree as indented lines "text key".
void outline(const QTreeWidgetItem* item, int depth, QStringList& out)
{
    // Each depth level indents by two spaces, which matches the leading spaces in the expected
    // outlines.
    QString line = QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    const QString key = CategoryTreeView::keyOf(item);
    // A null key marks the root node, so its line carries only its text.
    if (!key.isNull())
        line += QLatin1Char(' ') + key;
    out << line;
    for (int i = 0; i < item->childCount(); ++i)
        outline(item->child(i), depth + 1, out);
}

QStringList outline(const QTreeWidget& view)
{
    QStringList out;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        outline(view.topLevelItem(i), 0, out);
    return out;
}

} // namespace

class CategoryTreeTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void subtreeKeys_data();
    void subtreeKeys();
    void displayOrderFollowsTheKeys();
    void deepTreesBuild();

    void treeFromTheDatabase_data();
    void treeFromTheDatabase();
    void selectingANodeReportsItsKeys();
    void keyboardWalksTheTree();
    void addedNodeBelongsToItsParent();
    void closedDatabaseLeavesTheTreeEmpty();
    void manyCategoriesAllShown();

private:
    void storeFixture();
    // Each test gets a fresh database in this directory from init and drops it again in cleanup.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void CategoryTreeTest::init()
{
    // The database starts empty apart from the schema, so each test stores only the rows it needs.
    db_ = testdb::fresh(dir_);
    schema::ensure(*db_);
}

void CategoryTreeTest::cleanup() { db_.reset(); }

void CategoryTreeTest::storeFixture()
{
    // All the fixture rows are inserted in one transaction and committed together.
    Transaction tx(*db_);
    for (const TreeRow& r : fixtureRows())
        db_->exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (:k, :p, :n)"),
                  {{"k", r.key}, {"p", r.parent.isNull() ? QVariant() : QVariant(r.parent)}, {"n", r.name}});
    tx.commit();
}

void CategoryTreeTest::subtreeKeys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The expected keys are comma-separated and compared as a set, so their order does not matter.
    QTest::newRow("top with grandchildren") << QStringLiteral("T000001") << QStringLiteral("T000001,T000002,T000003,T000006");
    QTest::newRow("middle") << QStringLiteral("T000002") << QStringLiteral("T000002,T000003,T000006");
    QTest::newRow("leaf") << QStringLiteral("T000003") << QStringLiteral("T000003");
    QTest::newRow("blank parent is top") << QStringLiteral("T000005") << QStringLiteral("T000005");
    // A null key stands for the root and yields every shown key; orphans and cycles are still
    // excluded.
    QTest::newRow("root: every shown key") << QString() << QStringLiteral("T000001,T000002,T000003,T000004,T000005,T000006");
    // The orphan, its child, the two-node cycle and the self-parented row cannot be reached from
    // any top-level category, so each of them gives an empty set, just as an unknown key does.
    QTest::newRow("orphan") << QStringLiteral("T000007") << QString();
    QTest::newRow("below an orphan") << QStringLiteral("T000008") << QString();
    QTest::newRow("loop of parents") << QStringLiteral("T000011") << QString();
    QTest::newRow("own parent") << QStringLiteral("T000013") << QString();
    QTest::newRow("unknown") << QStringLiteral("T123456") << QString();
}

void CategoryTreeTest::subtreeKeys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(kit::subtreeKeys(fixtureRows(), key), keySet(expected));
}

void CategoryTreeTest::displayOrderFollowsTheKeys()
{
    const CategoryTree tree(fixtureRows());
    // Only the six reachable categories are counted.
    QCOMPARE(tree.size(), 6);
    // The keys come out depth-first: each category is followed by its subtree, and siblings are
    // ordered by key. That is why T000004 comes after T000006.
    QCOMPARE(tree.keysBelow(QString()),
             QStringList({"T000001", "T000002", "T000003", "T000006", "T000004", "T000005"}));
    QCOMPARE(tree.keysBelow(QStringLiteral("T000002")), QStringList({"T000002", "T000003", "T000006"}));
    QVERIFY(!tree.isShown(QStringLiteral("T000007")));

    // The same rows in any order give the same tree.
    QList<TreeRow> reversed = fixtureRows();
    std::reverse(reversed.begin(), reversed.end());
    // Building from the reversed row list must give the same order, so the result cannot depend on
    // input order.
    QCOMPARE(CategoryTree(reversed).keysBelow(QString()), tree.keysBelow(QString()));

    // A key that appears twice names the first row only.
    QList<TreeRow> twice = fixtureRows();
    // This second T000002 claims T000004 as its parent, but only the first row for a key counts,
    // so T000004's subtree stays just itself.
    twice << TreeRow{QStringLiteral("T000002"), QStringLiteral("T000004"), QStringLiteral("重复")};
    QCOMPARE(kit::subtreeKeys(twice, QStringLiteral("T000004")), keySet(QStringLiteral("T000004")));
}

void CategoryTreeTest::deepTreesBuild()
{
    // Each category under the one before: nothing may recurse per level.
    QList<TreeRow> chain;
    // 20000 levels would risk overflowing the stack if the tree were built or walked with one
    // recursive call per level.
    const int depth = 20000;
    for (int i = 0; i < depth; ++i)
        chain << TreeRow{QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')),
                         i == 0 ? QString() : QStringLiteral("K%1").arg(i - 1, 6, 10, QLatin1Char('0')),
                         QStringLiteral("n")};
    const CategoryTree tree(chain);
    QCOMPARE(tree.size(), depth);
    QCOMPARE(tree.subtreeKeys(QStringLiteral("K000000")).size(), depth);
    // The second-last link has only the last one below it.
    QCOMPARE(tree.keysBelow(QStringLiteral("K019998")), QStringList({"K019998", "K019999"}));
}

void CategoryTreeTest::treeFromTheDatabase_data()
{
    QTest::addColumn<bool>("withRoot");
    QTest::addColumn<QString>("rootText");
    // The two rows with a root node use different root texts; the chooser row has no root.
    QTest::newRow("reports") << true << QStringLiteral("所有");
    QTest::newRow("product list") << true << QStringLiteral("全部产品");
    QTest::newRow("chooser") << false << QString();
}

void CategoryTreeTest::treeFromTheDatabase()
{
    QFETCH(bool, withRoot);
    QFETCH(QString, rootText);
    storeFixture();
    CategoryTreeView view;
    view.setObjectName(QStringLiteral("CataTree"));
    // The root text is set before load, so it is in place when the tree is filled from sptype.
    view.setRootNode(withRoot, rootText);
    const Outcome o = view.load(*db_);
    QVERIFY2(o.ok(), qPrintable(o.message()));

    // Categories without a parent make the top level on both engines, even
    // where the engine sorts empty parents last; siblings in key order;
    // orphans and loops are left out.
    const QStringList categories{
        QStringLiteral("文具 T000001"),     QStringLiteral("  笔 T000002"), QStringLiteral("    铅笔 T000003"),
        QStringLiteral("    钢笔 T000006"), QStringLiteral("纸张 T000004"), QStringLiteral("办公 T000005"),
    };
    QStringList expected;
    // With a root, every category line moves two spaces deeper, below the root's own line.
    if (withRoot) {
        expected << rootText;
        for (const QString& line : categories)
            expected << QStringLiteral("  ") + line;
    } else {
        expected = categories;
    }
    QCOMPARE(outline(view), expected);
    QVERIFY(!view.itemForKey(QStringLiteral("T000007")));
    QVERIFY(!view.itemForKey(QStringLiteral("T000008")));

    if (withRoot) {
        QTreeWidgetItem* root = view.rootItem();
        QVERIFY(root);
        QVERIFY(view.isRoot(root));
        QVERIFY(CategoryTreeView::keyOf(root).isNull());
        // The root is opened one level only.
        QVERIFY(root->isExpanded());
        // Only the root is opened; first-level categories stay closed.
        QVERIFY(!view.itemForKey(QStringLiteral("T000001"))->isExpanded());
        QCOMPARE(view.subtreeKeys(root), kit::subtreeKeys(fixtureRows(), QString()));
    } else {
        QVERIFY(!view.rootItem());
        // Without a root, the three first-level categories T000001, T000004 and T000005 are the
        // top-level items.
        QCOMPARE(view.topLevelItemCount(), 3);
    }
    // Every node can be opened.
    view.expandAll();
    QTreeWidgetItem* pencil = view.itemForKey(QStringLiteral("T000003"));
    QVERIFY(pencil);
    // After expandAll, every ancestor of the pencil node is open.
    for (QTreeWidgetItem* up = pencil->parent(); up; up = up->parent())
        QVERIFY(up->isExpanded());
}

void CategoryTreeTest::selectingANodeReportsItsKeys()
{
    storeFixture();
    CategoryTreeView view;
    view.setRootNode(true, QStringLiteral("全部产品"));
    QVERIFY(view.load(*db_).ok());

    QStringList keys;
    QList<QSet<QString>> sets;
    // The handler records each announced key and the set of keys below it, in the order they are
    // emitted.
    connect(&view, &CategoryTreeView::categoryChanged, &view, [&](const QString& key, const QSet<QString>& below) {
        keys << key;
        sets << below;
    });
    QVERIFY(view.selectKey(QStringLiteral("T000002")));
    // Selecting the root announces a null key together with every shown key.
    view.setCurrentItem(view.rootItem());
    QVERIFY(view.selectKey(QStringLiteral("T000003")));
    QCOMPARE(keys, QStringList({QStringLiteral("T000002"), QString(), QStringLiteral("T000003")}));
    QVERIFY(keys[1].isNull());
    QCOMPARE(sets[0], keySet(QStringLiteral("T000002,T000003,T000006")));
    QCOMPARE(sets[1], keySet(QStringLiteral("T000001,T000002,T000003,T000004,T000005,T000006")));
    QCOMPARE(sets[2], keySet(QStringLiteral("T000003")));
    QCOMPARE(view.currentKey(), QStringLiteral("T000003"));
    QCOMPARE(view.currentSubtreeKeys(), keySet(QStringLiteral("T000003")));
    // A key that is not shown cannot be selected.
    QVERIFY(!view.selectKey(QStringLiteral("T000007")));

    // Loading again announces nothing by itself.
    keys.clear();
    QVERIFY(view.load(*db_).ok());
    // A reload that changes nothing emits no categoryChanged.
    QVERIFY(keys.isEmpty());
}

void CategoryTreeTest::keyboardWalksTheTree()
{
    storeFixture();
    CategoryTreeView view;
    view.setRootNode(true, QStringLiteral("所有"));
    QVERIFY(view.load(*db_).ok());
    view.show();
    // Key clicks only reach the view once its window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setFocus();
    // The "-" sentinel differs from the null key that the root announces, so the final check can
    // tell "root selected" from "nothing announced".
    QString last = QStringLiteral("-");
    connect(&view, &CategoryTreeView::categoryChanged, &view, [&](const QString& key, const QSet<QString>&) { last = key; });

    view.setCurrentItem(view.rootItem());
    QCOMPARE(view.currentItem(), view.rootItem());
    // Down from the root moves to the first category, T000001.
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(last, QStringLiteral("T000001"));
    QTest::keyClick(&view, Qt::Key_Right); // opens 文具
    QVERIFY(view.currentItem()->isExpanded());
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(last, QStringLiteral("T000002"));
    // Right opens 笔 so that Down can reach its first child, 铅笔.
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Down);
    QCOMPARE(last, QStringLiteral("T000003"));
    // End moves to the last visible item, the last first-level category T000005.
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(last, QStringLiteral("T000005"));
    // Home goes back to the root, whose key is null.
    QTest::keyClick(&view, Qt::Key_Home);
    QVERIFY(last.isNull());
}

void CategoryTreeTest::addedNodeBelongsToItsParent()
{
    storeFixture();
    CategoryTreeView view;
    view.setRootNode(true, QStringLiteral("全部产品"));
    QVERIFY(view.load(*db_).ok());

    QTreeWidgetItem* pens = view.itemForKey(QStringLiteral("T000002"));
    QTreeWidgetItem* added = view.addNode(pens, QStringLiteral("T000020"), QStringLiteral("圆珠笔"));
    QCOMPARE(added->parent(), pens);
    // The new key is counted in its grandparent's subtree straight away, without a reload.
    QCOMPARE(view.subtreeKeys(view.itemForKey(QStringLiteral("T000001"))),
             keySet(QStringLiteral("T000001,T000002,T000003,T000006,T000020")));
    // Without a parent it goes under the root node, as a first-level category.
    QTreeWidgetItem* top = view.addNode(nullptr, QStringLiteral("T000021"), QStringLiteral("耗材"));
    QCOMPARE(top->parent(), view.rootItem());
    QCOMPARE(view.itemForKey(QStringLiteral("T000021")), top);
}

void CategoryTreeTest::closedDatabaseLeavesTheTreeEmpty()
{
    storeFixture();
    CategoryTreeView view;
    view.setObjectName(QStringLiteral("CataTree"));
    QVERIFY(view.load(*db_).ok());
    // No setRootNode call was made, yet there is only one top-level item where the fixture has
    // three first-level categories, so a default view puts a root above them.
    QCOMPARE(view.topLevelItemCount(), 1);

    db_->close();
    const Outcome o = view.load(*db_);
    QVERIFY(!o);
    // The refusal message begins with the view's object name, set above as CataTree.
    QCOMPARE(o.message(), QStringLiteral("CataTree.DBTreeMan 没有连接到数据或者数据没有打开！"));
    QCOMPARE(view.topLevelItemCount(), 0);
    // A failed load clears the tree, so no key stays current.
    QVERIFY(view.currentKey().isNull());

    // A statement without the tree's columns is refused the same way.
    QVERIFY(db_->open().ok());
    // The statement lacks ParentID, so load refuses it and the message names the missing column.
    const Outcome wrong = view.load(*db_, QStringLiteral("select CataID, CataName from sptype"));
    QVERIFY(!wrong);
    QVERIFY2(wrong.message().contains(QStringLiteral("ParentID")), qPrintable(wrong.message()));
    QCOMPARE(view.topLevelItemCount(), 0);
}

void CategoryTreeTest::manyCategoriesAllShown()
{
    // 20 first-level categories, 99 below each.
    {
        Transaction tx(*db_);
        int n = 0;
        for (int top = 0; top < 20; ++top) {
            // A single counter numbers every row, so each first-level key is followed by its 99
            // children. The 20th top key is T001901 and its last child is T002000.
            const QString topKey = QStringLiteral("T%1").arg(++n, 6, 10, QLatin1Char('0'));
            db_->exec(QStringLiteral("INSERT INTO sptype (CataID, CataName) VALUES (:k, :n)"),
                      {{"k", topKey}, {"n", QStringLiteral("类%1").arg(top)}});
            for (int sub = 0; sub < 99; ++sub)
                db_->exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (:k, :p, :n)"),
                          {{"k", QStringLiteral("T%1").arg(++n, 6, 10, QLatin1Char('0'))},
                           {"p", topKey},
                           {"n", QStringLiteral("子%1").arg(sub)}});
        }
        tx.commit();
    }
    CategoryTreeView view;
    view.setRootNode(true, QStringLiteral("所有"));
    QVERIFY(view.load(*db_).ok());
    QTreeWidgetItem* root = view.rootItem();
    QCOMPARE(root->childCount(), 20);
    // 20 first-level keys plus 20 × 99 children makes 2000; the root itself has no key.
    QCOMPARE(view.subtreeKeys(root).size(), 2000);
    QCOMPARE(root->child(19)->childCount(), 99);
    QCOMPARE(CategoryTreeView::keyOf(root->child(19)->child(98)), QStringLiteral("T002000"));
}

CHENGYAN_DB_GUI_TEST_MAIN(CategoryTreeTest)
#include "test_category_tree.moc"
