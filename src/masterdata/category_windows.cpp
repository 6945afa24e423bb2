/*
 * Dialogs and a pane that maintain a category tree. CategoryPane shows the tree under a root node
 * with a right-click menu. Its actions open NewCategoryWindow or RenameCategoryWindow, or ask
 * before deleting, then call the masterdata storage functions and patch the tree nodes in place
 * instead of reloading. RenameCategoryWindow does its own write in confirm and hands back the
 * stored name through newName, while NewCategoryWindow only collects text and leaves the write to
 * the pane. CategoryChooser loads every row of a named table into a fully expanded tree with no
 * root node and reports the selected node after exec. Storage refusals appear as information
 * messages, DbError exceptions as error messages.
 */
#include "masterdata/category_windows.h"

#include "kit/messages.h"
#include "data/database.h"
#include "kit/category_tree_view.h"
#include "masterdata/product_categories.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace masterdata {

NewCategoryWindow::NewCategoryWindow(const QString& nodeText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("new_fenlei_frm"));
    setWindowTitle(QStringLiteral("新增客户分类"));
    auto* where = new QLabel(QStringLiteral("在：") + nodeText, this);
    where->setObjectName(QStringLiteral("nodeText"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("Nametext"));
    auto* form = new QFormLayout;
    form->addRow(where);
    form->addRow(QStringLiteral("下面新增分类："), name_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("保存"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter in the name field accepts straight away, so an empty name can still close the dialog;
    // CategoryPane::addCategory checks for that after exec.
    connect(name_, &QLineEdit::returnPressed, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    name_->setFocus();
}

// Returns the text exactly as typed; the caller trims it only to test for emptiness.
QString NewCategoryWindow::name() const { return name_->text(); }

RenameCategoryWindow::RenameCategoryWindow(Database& db, const QString& key, const QString& oldName, QWidget* parent)
    : QDialog(parent)
    , db_(db)
    , key_(key)
{
    setObjectName(QStringLiteral("edit_sp_fenlei_frm"));
    setWindowTitle(QStringLiteral("修改分类名称"));
    auto* old = new QLabel(oldName, this);
    old->setObjectName(QStringLiteral("oldName"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("newName"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("原分类名称："), old);
    form->addRow(QStringLiteral("新分类名称："), name_);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("放弃"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &RenameCategoryWindow::confirm);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    name_->setFocus();
}

// Runs in place of accept, so the dialog closes only after the rename was stored.
void RenameCategoryWindow::confirm()
{
    // Answering no to the question closes the whole dialog as rejected rather than returning to
    // the field.
    if (!msg::question(this, QStringLiteral("真的要修改此分类名称吗？"), QStringLiteral("询问："))) {
        reject();
        return;
    }
    try {
        // A refusal keeps the dialog open so the name can be corrected and confirmed again.
        if (const Outcome o = renameCategory(db_, key_, name_->text()); !o) {
            msg::information(this, o.message());
            return;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // The trimmed text is what newName reports, and the pane writes it into the node.
    stored_ = name_->text().trimmed();
    msg::information(this, CategoryRenamed);
    accept();
}

CategoryChooser::CategoryChooser(Database& db, const QString& keyField, const QString& nameField,
                                 const QString& parentField, const QString& table, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSelectCatalog"));
    setWindowTitle(QStringLiteral("编辑类别"));
    auto* heading = new QLabel(QStringLiteral("选择类别"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* hint = new QLabel(QStringLiteral("选择一个类别并按确定返回>>>"), this);
    tree_ = new kit::CategoryTreeView(this);
    tree_->setObjectName(QStringLiteral("catalogTree"));
    tree_->setRootNode(false);
    tree_->setExpandAll(true);
    // Only a plain table name reaches the statement.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A table name that fails the pattern leaves the tree empty without any message; "khinfo"
    // passes, "a b" or "x;y" does not.
    if (identifier.match(table).hasMatch()) {
        const Outcome loaded =
            tree_->load(db, QStringLiteral(" SELECT * FROM %1 ").arg(table), {keyField, nameField, parentField});
        if (!loaded)
            msg::error(this, loaded.message());
    }
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定(&Y)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts with the clicked item already current, so choice reports it.
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(hint);
    layout->addWidget(tree_, 1);
    layout->addWidget(buttons);
    resize(320, 420);
}

CategoryChooser::Choice CategoryChooser::choice() const
{
    const QTreeWidgetItem* item = tree_->currentItem();
    // Both cancel and an accept with no current item give a default Choice: ok false, empty key
    // and text.
    if (result() != QDialog::Accepted || !item)
        return {};
    return {true, kit::CategoryTreeView::keyOf(item), item->text(0)};
}

// Runs the chooser modally on the stack and reads the choice before the dialog is destroyed.
CategoryChooser::Choice CategoryChooser::choose(Database& db, const QString& keyField, const QString& nameField,
                                                const QString& parentField, const QString& table, QWidget* parent)
{
    CategoryChooser w(db, keyField, nameField, parentField, table, parent);
    w.exec();
    return w.choice();
}

CategoryPane::CategoryPane(Database& db, QWidget* parent)
    : QWidget(parent)
    , db_(db)
{
    setObjectName(QStringLiteral("categoryPane"));
    heading_ = new QLabel(QStringLiteral("产品分类"), this);
    heading_->setObjectName(QStringLiteral("categoryHeading"));
    heading_->setAlignment(Qt::AlignCenter);
    tree_ = new kit::CategoryTreeView(this);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setRootNode(true, CategoryRootText);
    auto* hint = new QLabel(QStringLiteral("提示：点鼠标右键操作分类。"), this);

    menu_ = new QMenu(this);
    menu_->addAction(QStringLiteral("     新增分类"), this, &CategoryPane::addCategory);
    menu_->addAction(QStringLiteral("修改分类名称"), this, &CategoryPane::renameCategory);
    menu_->addAction(QStringLiteral("删除分类名称"), this, &CategoryPane::deleteCategory);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Positions from customContextMenuRequested are in viewport coordinates, so the item is looked
    // up there and the point is mapped from the viewport. Making the clicked item current first
    // lets the menu actions act on it; a click on empty space keeps the previous selection.
    connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QTreeWidgetItem* item = tree_->itemAt(at))
            tree_->setCurrentItem(item);
        menu_->popup(tree_->viewport()->mapToGlobal(at));
    });
    connect(tree_, &kit::CategoryTreeView::categoryChanged, this,
            [this](const QString& key, const QSet<QString>& keys) {
                // A null key means the root node was chosen, so current_ keeps the last real
                // category.
                if (!key.isNull())
                    current_ = key;
                emit categoryChanged(key, keys);
            });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading_);
    layout->addWidget(tree_, 1);
    layout->addWidget(hint);
    reload();
}

void CategoryPane::reload()
{
    const Outcome loaded = tree_->load(db_);
    if (!loaded)
        msg::error(this, loaded.message());
}

bool CategoryPane::anyNodeSelected() const { return tree_->currentItem() != nullptr; }

QString CategoryPane::selectedKey() const { return tree_->currentKey(); }

// The name is checked before the selection, so with no node selected the dialog opens with an
// empty location text and then reports NoLevelSelected.
void CategoryPane::addCategory()
{
    QTreeWidgetItem* node = tree_->currentItem();
    NewCategoryWindow w(node ? node->text(0) : QString(), this);
    if (w.exec() != QDialog::Accepted)
        return;
    if (w.name().trimmed().isEmpty()) {
        msg::information(this, EmptyCategoryName);
        return;
    }
    if (!node) {
        msg::information(this, NoLevelSelected);
        return;
    }
    try {
        // The root node maps to a null parent key, which adds the category at the top level. The
        // key the storage returns is used for the new child node, so the tree needs no reload.
        const auto key = masterdata::addCategory(db_, tree_->isRoot(node) ? QString() : tree_->keyOf(node), w.name());
        if (!key) {
            msg::information(this, key.message());
            return;
        }
        tree_->addNode(node, *key, w.name());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void CategoryPane::renameCategory()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node) {
        msg::information(this, NoLevelSelected);
        return;
    }
    // The root cannot be renamed, so the window is never opened for it.
    if (tree_->isRoot(node)) {
        msg::information(this, RootNotRenamed);
        return;
    }
    RenameCategoryWindow w(db_, tree_->keyOf(node), node->text(0), this);
    if (w.exec() == QDialog::Accepted) {
        // Only an accepted window has stored the name, and the label and tooltip both take the
        // trimmed form.
        node->setText(0, w.newName());
        node->setToolTip(0, w.newName());
    }
}

void CategoryPane::deleteCategory()
{
    QTreeWidgetItem* node = tree_->currentItem();
    if (!node) {
        msg::information(this, NoLevelSelected);
        return;
    }
    // The confirmation comes before the root check, so choosing the root asks first and is then
    // refused.
    if (!msg::question(this, node->text(0), QStringLiteral("询问：真的要删除此分类名称吗？")))
        return;
    if (tree_->isRoot(node)) {
        msg::information(this, RootNotDeleted);
        return;
    }
    try {
        if (const Outcome o = masterdata::deleteCategory(db_, tree_->keyOf(node)); !o) {
            msg::information(this, o.message());
            return;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    msg::information(this, CategoryDeleted);
    // The node leaves the view only when it has no children; a node with children stays shown
    // after a successful delete.
    if (node->childCount() == 0)
        delete node;
}

} // namespace masterdata
