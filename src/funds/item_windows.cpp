/*
 * Shows the funds items and accounts as list windows, each working either as a manager with add,
 * edit and delete or as a chooser that returns the double-clicked row. The item window adds a
 * category tree that filters the grid. All changes go through the checked functions of funds.cpp,
 * and refusals are shown as messages. The add and edit dialogs emit saved, which the list windows
 * use to reload. The openers at the end run each window modally on the stack and, for choosers,
 * return chosen() after exec.
 */
#include "funds/item_windows.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "kit/pinyin.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace funds {

namespace {

using Kind = kit::ColumnSpec::Kind;

// The aliases match the column specs and the key field set in the constructor, and cell() reads
// rows by these names.
const QString ItemSelect = QStringLiteral("SELECT bianhao AS 编号, itemname AS 收支项目名称, py AS 名称拼音简码, "
                                          "leibie AS 类别 FROM item");
const QString RootText = QStringLiteral("全部收支项目");
// Only category nodes store data under this role. The root has none, so its empty value means all
// items.
constexpr int CategoryRole = Qt::UserRole + 1;

QString cell(kit::ListModel& m, int row, const QString& field)
{
    return m.value(row, field).toString();
}

// The chooser's look: its heading and the hint of the double click.
void showAsChooser(kit::ListWindow& w, const QString& heading)
{
    w.setTitle(heading);
    w.setStatusText(ChooserStatus);
}

// Returns true only when fn succeeds. A refused Outcome is shown as information, and a DbError as
// an error. In both cases false is returned, and nothing propagates.
template <typename Fn>
bool attempt(QWidget* parent, Fn fn)
{
    try {
        const Outcome o = fn();
        if (!o) {
            msg::information(parent, o.message());
            return false;
        }
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

} // namespace

// ---- items -------------------------------------------------------------------

ItemListWindow::ItemListWindow(AppContext& ctx, ChooserSetup chooser, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("编号"), QStringLiteral("编号")},
                       {QStringLiteral("收支项目名称"), QStringLiteral("收支项目名称")},
                       {QStringLiteral("名称拼音简码"), QStringLiteral("名称拼音简码")},
                       {QStringLiteral("类别"), QStringLiteral("类别")}},
                      parent)
    , ctx_(ctx)
    , chooser_(std::move(chooser))
    , tree_(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("gongshi_inout_set_frm"));
    setTitle(QStringLiteral("本公司收支项目设置"));
    addTool(QStringLiteral("  新增  "), [this] { addItem(); });
    addTool(QStringLiteral("  修改  "), [this] { editItem(); })->setToolTip(QStringLiteral("点击鼠标右键操作其他"));
    addTool(QStringLiteral("  删除  "), [this] { deleteItem(); });
    addCloseTool();
    model().setKeyField(QStringLiteral("编号"));
    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Label, QStringLiteral("合计："));
    model().setFooter(QStringLiteral("收支项目名称"), kit::FooterKind::Count);

    tree_->setObjectName(QStringLiteral("categoryTree"));
    tree_->setHeaderHidden(true);
    tree_->setAccessibleName(QStringLiteral("收支项目类别"));
    auto* splitter = new QSplitter(this);
    // Moves the grid into a splitter at the grid's old position in the layout, with the tree on
    // the left. This assumes the ListWindow layout is a QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(layout());
    const int at = box->indexOf(&grid());
    box->removeWidget(&grid());
    splitter->addWidget(tree_);
    splitter->addWidget(&grid());
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 620});
    box->insertWidget(at, splitter, 1);
    // Both signals are needed: itemClicked lists a node again when it is already current, which
    // emits no currentItemChanged. currentItemChanged also follows keyboard moves. It can pass
    // null, which is why that case is guarded.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { listCategory(node); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) {
        if (node)
            listCategory(node);
    });
    // The same double click either picks the row, in a chooser, or opens it for editing.
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int row) {
        if (chooser_.active)
            chooseRow(row);
        else
            editItem();
    });

    if (chooser_.active) {
        showAsChooser(*this, QStringLiteral("选择收入支出项目"));
        // A chooser lists items by direction only, so the category tree is hidden.
        tree_->hide();
    }
    reload();
    resize(820, 520);
}

void ItemListWindow::reload()
{
    if (chooser_.active) {
        // In a chooser with a direction, only items whose category is exactly that text are
        // listed, e.g. 支出.
        if (chooser_.direction)
            model().setQuery(ItemSelect + QStringLiteral(" WHERE leibie = :leibie"), {{"leibie", *chooser_.direction}});
        else
            model().setQuery(ItemSelect);
        return;
    }
    // Blocks the tree's signals so that clear() and setCurrentItem() do not run listCategory
    // halfway through the rebuild. The grid query is set explicitly at the end instead.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {RootText});
    try {
        for (const QString& c : itemCategories(ctx_.dm.db())) {
            auto* node = new QTreeWidgetItem(root, {c});
            node->setData(0, CategoryRole, c);
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    root->setExpanded(true);
    tree_->setCurrentItem(root);
    model().setQuery(ItemSelect);
}

void ItemListWindow::listCategory(const QTreeWidgetItem* node)
{
    // A null node or the root gives an empty category, which lists every item.
    const QString category = node ? node->data(0, CategoryRole).toString() : QString();
    if (category.isEmpty())
        model().setQuery(ItemSelect);
    else
        model().setQuery(ItemSelect + QStringLiteral(" WHERE leibie = :leibie"), {{"leibie", category}});
}

void ItemListWindow::selectCategory(const QString& category)
{
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    if (!root)
        return;
    // Falls back to the root when no child matches, which lists every item. listCategory is called
    // directly because setCurrentItem emits nothing when the target is already current.
    QTreeWidgetItem* target = root;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, CategoryRole).toString() == category)
            target = root->child(i);
    tree_->setCurrentItem(target);
    listCategory(target);
}

// Uses the grid's current row, or the first row when none is current, and returns -1 only for an
// empty list.
int ItemListWindow::actingRow()
{
    if (model().rowCount() == 0)
        return -1;
    const int row = grid().currentRow();
    return row >= 0 ? row : 0;
}

// A chooser may be opened by someone who holds only the booking right.
bool ItemListWindow::mayChange()
{
    // Outside a chooser this returns true without a check. Inside one it asks checkRightWarn for
    // ItemRight, which can refuse.
    return !chooser_.active || checkRightWarn(ctx_, ItemRight, this);
}

void ItemListWindow::addItem()
{
    if (!mayChange())
        return;
    // An item added or edited from a chooser has its category fixed to the chooser's direction.
    ItemDialog d(ctx_, std::nullopt, chooser_.active ? chooser_.direction : std::nullopt, this);
    connect(&d, &ItemDialog::saved, this, [this] { reload(); });
    d.exec();
}

void ItemListWindow::editItem()
{
    if (!mayChange())
        return;
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, QStringLiteral("没有数据"));
        return;
    }
    kit::ListModel& m = model();
    // The Item is built from the grid's cells, so the dialog shows the values as last loaded, not
    // as they are now in the database.
    const Item item{cell(m, row, QStringLiteral("编号")), cell(m, row, QStringLiteral("收支项目名称")),
                    cell(m, row, QStringLiteral("名称拼音简码")), cell(m, row, QStringLiteral("类别"))};
    ItemDialog d(ctx_, item, chooser_.active ? chooser_.direction : std::nullopt, this);
    connect(&d, &ItemDialog::saved, this, [this] { reload(); });
    d.exec();
}

void ItemListWindow::deleteItem()
{
    if (!mayChange())
        return;
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, NothingToDelete);
        return;
    }
    const QString number = cell(model(), row, QStringLiteral("编号"));
    const QString name = cell(model(), row, QStringLiteral("收支项目名称"));
    // mayRemoveItem runs before the question, so a refusal is shown without asking. Answering no
    // returns success, so attempt shows nothing. removeItem then checks again before deleting.
    attempt(this, [&] {
        const Outcome may = mayRemoveItem(ctx_.dm.db(), number);
        if (!may)
            return may;
        if (!msg::question(this, number + QLatin1Char('\n') + name, QStringLiteral("询问：要删除此\"收支项目名称\"吗？")))
            return Outcome::success();
        const Outcome removed = removeItem(ctx_.dm.db(), number);
        if (removed)
            msg::information(this, DeletedMessage);
        return removed;
    });
    // Reloads whatever the outcome, so a row deleted elsewhere also disappears from the grid.
    reload();
}

void ItemListWindow::chooseRow(int row)
{
    if (row < 0 || row >= model().rowCount())
        return;
    // chosen_ is set only here, just before the window closes. A chooser closed any other way
    // leaves it as it was.
    chosen_ = Choice{cell(model(), row, QStringLiteral("编号")), cell(model(), row, QStringLiteral("收支项目名称"))};
    accept();
}

ItemDialog::ItemDialog(AppContext& ctx, const std::optional<Item>& item, const std::optional<QString>& fixedCategory,
                       QWidget* parent)
    : masterdata::EntryWindow(parent)
    , ctx_(ctx)
    , editing_(item.has_value())
{
    setObjectName(editing_ ? QStringLiteral("edit_item_frm") : QStringLiteral("new_item_frm"));
    setWindowTitle(editing_ ? QStringLiteral("修改收入支出项目") : QStringLiteral("新增收入支出项目"));
    setTitlePanel(QStringLiteral("本公司收入支出项目"));
    number_ = addLine(QStringLiteral("编号："), QStringLiteral("number"));
    number_->setReadOnly(true);
    name_ = addLine(QStringLiteral("收支项目名称："), QStringLiteral("name"), QStringLiteral("（必填）"));
    pinyin_ = addLine(QStringLiteral("名称拼音间码："), QStringLiteral("pinyin"));
    category_ = addCombo(QStringLiteral("类别："), QStringLiteral("category"), {IncomeKind, ExpenseKind});
    // textEdited fires only on user typing, not on the setText below. Loading an existing item
    // therefore keeps its stored pinyin, and each keystroke in the name replaces any hand-typed
    // pinyin.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { pinyin_->setText(pinyin::head(text)); });

    if (item) {
        number_->setText(item->number);
        name_->setText(item->name);
        pinyin_->setText(item->pinyin);
        category_->setEditText(item->category);
    } else {
        try {
            // On a database error the number field stays empty. The real number is drawn when the
            // item is saved.
            number_->setText(proposeItemNumber(ctx_.dm));
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
    }
    // Adds the fixed category to the combo when it is not among the presets, selects it and
    // disables the combo, so the item's category cannot be changed here.
    if (fixedCategory) {
        category_->setEditable(false);
        if (category_->findText(*fixedCategory) < 0)
            category_->addItem(*fixedCategory);
        category_->setCurrentIndex(category_->findText(*fixedCategory));
        category_->setEnabled(false);
    }
    name_->setFocus();
    resize(420, sizeHint().height());
}

void ItemDialog::save()
{
    const Item item{number_->text(), name_->text(), pinyin_->text(), category_->currentText()};
    // Editing rewrites the item under the read-only number, while adding draws a fresh number in
    // addItem.
    const bool done = attempt([&] {
        if (editing_)
            return editItem(ctx_.dm.db(), item);
        return funds::addItem(ctx_.dm, item).outcome();
    });
    // On failure the dialog stays open with focus back on the name, so the user can correct it.
    if (!done) {
        name_->setFocus();
        return;
    }
    // saved is emitted before the message box, so the list behind has already reloaded when the
    // user sees it.
    emit saved();
    msg::information(this, editing_ ? EditedMessage : AddedMessage);
    accept();
}

// ---- accounts ----------------------------------------------------------------

AccountListWindow::AccountListWindow(AppContext& ctx, ChooserSetup chooser, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("编号"), QStringLiteral("编号")},
                       {QStringLiteral("收支帐号名称"), QStringLiteral("收支帐号名称")}},
                      parent)
    , ctx_(ctx)
    , chooser_(std::move(chooser))
{
    setObjectName(QStringLiteral("zhanghao_list_frm"));
    setTitle(QStringLiteral("本公司收支帐号管理"));
    addTool(QStringLiteral("  新增  "), [this] { addAccount(); });
    addTool(QStringLiteral("  修改  "), [this] { editAccount(); })->setToolTip(QStringLiteral("点击鼠标右键操作其他"));
    addTool(QStringLiteral("  删除  "), [this] { deleteAccount(); });
    addCloseTool();
    model().setKeyField(QStringLiteral("编号"));
    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Label, QStringLiteral("合计："));
    model().setFooter(QStringLiteral("收支帐号名称"), kit::FooterKind::Count);
    // As in the item window: a chooser picks the row, while a manager opens it for editing.
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int row) {
        if (chooser_.active)
            chooseRow(row);
        else
            editAccount();
    });
    if (chooser_.active)
        showAsChooser(*this, QStringLiteral("选择收入支出帐号"));
    reload();
    resize(620, 480);
}

void AccountListWindow::reload()
{
    // Accounts have no categories, so a reload always lists every account.
    model().setQuery(QStringLiteral("SELECT bianhao AS 编号, itemname AS 收支帐号名称 FROM zhanghao"));
}

int AccountListWindow::actingRow()
{
    if (model().rowCount() == 0)
        return -1;
    const int row = grid().currentRow();
    return row >= 0 ? row : 0;
}

bool AccountListWindow::mayChange()
{
    // As in the item window, only a chooser checks a right here, in this case AccountRight.
    return !chooser_.active || checkRightWarn(ctx_, AccountRight, this);
}

void AccountListWindow::addAccount()
{
    if (!mayChange())
        return;
    AccountDialog d(ctx_, std::nullopt, this);
    connect(&d, &AccountDialog::saved, this, [this] { reload(); });
    d.exec();
}

void AccountListWindow::editAccount()
{
    if (!mayChange())
        return;
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, QStringLiteral("没有数据"));
        return;
    }
    // The dialog gets the number and name shown in the current row.
    AccountDialog d(ctx_, Choice{cell(model(), row, QStringLiteral("编号")), cell(model(), row, QStringLiteral("收支帐号名称"))},
                    this);
    connect(&d, &AccountDialog::saved, this, [this] { reload(); });
    d.exec();
}

void AccountListWindow::deleteAccount()
{
    if (!mayChange())
        return;
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, NothingToDelete);
        return;
    }
    const QString number = cell(model(), row, QStringLiteral("编号"));
    const QString name = cell(model(), row, QStringLiteral("收支帐号名称"));
    // The same order as deleting an item: a read-only check, the question, then a delete that
    // checks again inside its transaction.
    attempt(this, [&] {
        const Outcome may = mayRemoveAccount(ctx_.dm.db(), number);
        if (!may)
            return may;
        if (!msg::question(this, number + QLatin1Char('\n') + name, QStringLiteral("询问：要删除此\"收支帐号名称\"吗？")))
            return Outcome::success();
        const Outcome removed = removeAccount(ctx_.dm.db(), number);
        if (removed)
            msg::information(this, DeletedMessage);
        return removed;
    });
    reload();
}

void AccountListWindow::chooseRow(int row)
{
    if (row < 0 || row >= model().rowCount())
        return;
    chosen_ = Choice{cell(model(), row, QStringLiteral("编号")), cell(model(), row, QStringLiteral("收支帐号名称"))};
    accept();
}

AccountDialog::AccountDialog(AppContext& ctx, const std::optional<Choice>& account, QWidget* parent)
    : masterdata::EntryWindow(parent)
    , ctx_(ctx)
    , editing_(account.has_value())
{
    setObjectName(editing_ ? QStringLiteral("edit_zhanghao_frm") : QStringLiteral("new_zhanghao_frm"));
    setWindowTitle(editing_ ? QStringLiteral("修改本公司收入支出帐号") : QStringLiteral("新增本公司收入支出帐号"));
    setTitlePanel(QStringLiteral("本公司收入支出帐号"));
    number_ = addLine(QStringLiteral("编号："), QStringLiteral("number"));
    number_->setReadOnly(true);
    name_ = addLine(QStringLiteral("收支帐号名称："), QStringLiteral("name"));
    if (account) {
        number_->setText(account->number);
        name_->setText(account->name);
    } else {
        try {
            // Shows a proposed number only. addAccount draws the stored one when the account is
            // saved.
            number_->setText(proposeAccountNumber(ctx_.dm));
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
    }
    name_->setFocus();
    resize(400, sizeHint().height());
}

void AccountDialog::save()
{
    const bool done = attempt([&] {
        // The number comes from the read-only field, so an edit always rewrites the account the
        // dialog was opened for.
        if (editing_)
            return funds::editAccount(ctx_.dm.db(), number_->text(), name_->text());
        return funds::addAccount(ctx_.dm, name_->text()).outcome();
    });
    if (!done) {
        name_->setFocus();
        return;
    }
    emit saved();
    msg::information(this, editing_ ? EditedMessage : AddedMessage);
    accept();
}

// ---- openers -----------------------------------------------------------------

void openItemList(AppContext& ctx, QWidget* parent)
{
    // Default ChooserSetup, so the window opens as a manager with add, edit and delete.
    ItemListWindow w(ctx, {}, parent);
    w.exec();
}

void openAccountList(AppContext& ctx, QWidget* parent)
{
    AccountListWindow w(ctx, {}, parent);
    w.exec();
}

std::optional<Choice> chooseItem(AppContext& ctx, QWidget* parent, const QString& direction)
{
    // direction limits the list to items of that category and fixes the category of any item added
    // or edited from the chooser.
    ItemListWindow w(ctx, {true, direction}, parent);
    w.exec();
    return w.chosen();
}

std::optional<Choice> chooseAccount(AppContext& ctx, QWidget* parent)
{
    // Accounts are not filtered, so the chooser lists every account.
    AccountListWindow w(ctx, {true, std::nullopt}, parent);
    w.exec();
    return w.chosen();
}

} // namespace funds
