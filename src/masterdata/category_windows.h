#pragma once

#include <QDialog>
#include <QSet>
#include <QString>

class Database;
class QLabel;
class QLineEdit;
class QMenu;
class QTreeWidgetItem;

namespace kit {
class CategoryTreeView;
}

// The small windows that keep the category tree, and the pane with the tree
// that the product list shows on its left.
namespace masterdata {

// "新增客户分类": the name of a new category under the node shown.
class NewCategoryWindow : public QDialog {
    Q_OBJECT
public:
    NewCategoryWindow(const QString& nodeText, QWidget* parent = nullptr);
    QString name() const;

private:
    QLineEdit* name_;
};

// "修改分类名称": asks, renames the category and closes.
class RenameCategoryWindow : public QDialog {
    Q_OBJECT
public:
    RenameCategoryWindow(Database& db, const QString& key, const QString& oldName, QWidget* parent = nullptr);
    // The name as stored after 确定.
    QString newName() const { return stored_; }

private:
    void confirm();

    Database& db_;
    QString key_;
    QLineEdit* name_;
    QString stored_;
};

// "编辑类别": every category of a table, fully expanded, no root node.
class CategoryChooser : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        bool ok = false;
        QString key;
        QString text;
    };

    CategoryChooser(Database& db, const QString& keyField, const QString& nameField, const QString& parentField,
                    const QString& table, QWidget* parent = nullptr);
    kit::CategoryTreeView* tree() const { return tree_; }
    // OK with a node selected: its key and text; otherwise not ok.
    Choice choice() const;

    static Choice choose(Database& db, const QString& keyField, const QString& nameField, const QString& parentField,
                         const QString& table, QWidget* parent = nullptr);

private:
    kit::CategoryTreeView* tree_;
};

// "产品分类": the tree with the root node "全部产品" and its right-click menu
// to add, rename and delete categories.
class CategoryPane : public QWidget {
    Q_OBJECT
public:
    explicit CategoryPane(Database& db, QWidget* parent = nullptr);

    kit::CategoryTreeView* tree() const { return tree_; }
    QMenu* menu() const { return menu_; }
    QLabel* heading() const { return heading_; }
    void reload();

    // Whether any node is selected, and the selected node's key (null for
    // the root node).
    bool anyNodeSelected() const;
    QString selectedKey() const;
    // The last category (not the root node) that was selected.
    QString currentCategory() const { return current_; }

    void addCategory();
    void renameCategory();
    void deleteCategory();

signals:
    // A node was selected: the key is null for the root node, keys holds the
    // node's key with every key below it.
    void categoryChanged(const QString& key, const QSet<QString>& keys);

private:
    Database& db_;
    QLabel* heading_;
    kit::CategoryTreeView* tree_;
    QMenu* menu_;
    QString current_;
};

} // namespace masterdata
