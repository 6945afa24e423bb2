/*
 * Builds the product list window on kit::ListWindow: toolbar commands, a barcode box before the
 * full-text search, and a category pane split to the left of the grid. Its context menu has 选定,
 * which hands the current row to an open document. Most commands start from currentRow, where an
 * empty list gives -1 and no current row gives the first. They read fields from the model by the
 * aliases in ProductListSql and refresh the model after changing data. The file also holds
 * giveShopCodes, the two open helpers and the price-history window.
 */
#include "workbench/list_printing.h"
#include "masterdata/product_list_window.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "data/money.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "kit/report_printer.h"
#include "masterdata/category_windows.h"
#include "masterdata/product_window.h"
#include "masterdata/products.h"
#include "masterdata/shop_codes.h"

#include <QAction>
#include <QDir>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace masterdata {

namespace {

using Kind = kit::ColumnSpec::Kind;

// The reference price as the label shows it; empty for a product gone.
QString referencePrice(Database& db, const QString& number)
{
    // With no row for the number, the variant is invalid and the text empty, so a deleted product
    // never triggers the price prompt.
    const QVariant v = db.scalar(QStringLiteral("SELECT cankaoshoujia FROM spinfo WHERE bianhao = :no"), {{"no", number}});
    return v.isValid() ? Money::fromVariant(v).format() : QString();
}

QList<kit::ColumnSpec> productColumns()
{
    // The first name of each entry is the alias in ProductListSql. PosDiscount is the only one
    // shown under a different caption, 折扣率.
    return {
        {QStringLiteral("编号"), QStringLiteral("编号")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("名称拼音简码"), QStringLiteral("名称拼音简码"), Kind::Text, 2, false},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {QStringLiteral("描述"), QStringLiteral("描述")},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位")},
        {QStringLiteral("进价"), QStringLiteral("进价"), Kind::Money, 2, false},
        {QStringLiteral("参考销售价格"), QStringLiteral("参考销售价格"), Kind::Money},
        {QStringLiteral("备注"), QStringLiteral("备注"), Kind::Text, 2, false},
        {QStringLiteral("PosDiscount"), QStringLiteral("折扣率"), Kind::Number, 2},
    };
}

// The placeholder name is the key the caller binds. The aliases 日期 and 成交价格 match
// PriceHistoryWindow's two columns.
const QString SalesPricesSql =
    QStringLiteral("select riqi as 日期,xiaoshoudanjia as 成交价格 from xf where chanpinbianhao=:chanpinbianhao");
// leibei is bound to 进货 by showPurchasePrices, so only purchases are listed.
const QString PurchasePricesSql =
    QStringLiteral("select riqi as 日期,jtjg as 成交价格 from inout where leibei=:leibei and cpbh=:cpbh");

} // namespace

ProductListWindow::ProductListWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), productColumns(), parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("chanpin_frm"));
    setWindowTitle(QStringLiteral("产品"));
    setTitle(QStringLiteral("产品资料管理"));

    addTool(QStringLiteral("  新增  "), [this] { addProduct(); });
    addTool(QStringLiteral("  修改  "), [this] { editProduct(); })->setToolTip(QStringLiteral("点击鼠标右键操作其他"));
    addTool(QStringLiteral("  删除  "), [this] { deleteProduct(); });
    addTool(QStringLiteral("打印"), [this] { print(); });
    addTool(QStringLiteral("打印标签"), [this] { printLabels(); });
    addTool(QStringLiteral("价签待更新"), [this] { ctx_.open(QStringLiteral("jiaqian_gx"), this); });
    addTool(QStringLiteral("生成店内码"), [this] { generateShopCodes(); })
        ->setToolTip(QStringLiteral("为没有条形码的产品生成以 2 开头的店内条形码"));
    addCloseTool(QStringLiteral("退出"));

    // "条形码：" goes in front of the full-text search on the same bar.
    QLineEdit* search = addSearchBox(QStringLiteral("或者全文检索："));
    // Parented to the search box's container so both sit on the same bar.
    barcode_ = new QLineEdit(search->parentWidget());
    barcode_->setObjectName(QStringLiteral("barcodeBox"));
    // The filter turns Enter in this box into searchBarcode.
    barcode_->installEventFilter(this);
    auto* barcodeLabel = new QLabel(QStringLiteral("条形码："), search->parentWidget());
    barcodeLabel->setBuddy(barcode_);
    // If that bar is not a QHBoxLayout, the label and box are created but never placed.
    if (auto* bar = qobject_cast<QHBoxLayout*>(search->parentWidget()->layout())) {
        bar->insertWidget(0, barcodeLabel);
        bar->insertWidget(1, barcode_, 1);
    }
    // Tab goes from the barcode box to the full-text search.
    setTabOrder(barcode_, search);

    // The category tree on the left of the grid.
    pane_ = new CategoryPane(ctx.dm.db(), this);
    // The grid is taken out of the window's vertical layout and put back, at the same index,
    // inside a splitter with the pane. Without a QVBoxLayout the pane stays unplaced.
    if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
        const int at = layout->indexOf(&grid());
        auto* split = new QSplitter(Qt::Horizontal, this);
        split->setObjectName(QStringLiteral("categorySplit"));
        layout->removeWidget(&grid());
        split->addWidget(pane_);
        split->addWidget(&grid());
        split->setStretchFactor(1, 1);
        // Only the starting widths; the splitter's stretch gives later growth to the grid.
        split->setSizes({200, 700});
        layout->insertWidget(at, split, 1);
    }
    connect(pane_, &CategoryPane::categoryChanged, this, [this](const QString& key) { showCategory(key); });

    QMenu* menu = grid().contextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("选定"), this, &ProductListWindow::choose)->setObjectName(QStringLiteral("chooseAction"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("查看历史销售价格"), this, &ProductListWindow::showSalesPrices);
    menu->addAction(QStringLiteral("查看历史进货价格"), this, &ProductListWindow::showPurchasePrices);
    menu->addSeparator();
    menu->addAction(QStringLiteral("更改类别"), this, &ProductListWindow::changeCategory);
    // Activating a row does the same as the menu's 选定.
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int) { choose(); });

    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Label, QStringLiteral("合计："));
    model().setFooter(QStringLiteral("产品名称"), kit::FooterKind::Count);
    // Rows are identified by 编号, the same field numberAt reads.
    model().setKeyField(QStringLiteral("编号"));
    model().setQuery(ProductListSql);
}

void ProductListWindow::setPickerLook(const documents::PickerLook& look)
{
    setTitle(PickerTitle);
    // Looked up by object name; without such a label the title keeps its alignment.
    if (auto* title = findChild<QLabel*>(QStringLiteral("titlePanel")))
        title->setAlignment(Qt::AlignCenter);
    setStatusText(PickerStatus);
    if (look.hideToolbar)
        toolBar().hide();
    if (look.hideCategoryHeading)
        pane_->heading()->hide();
}

int ProductListWindow::currentRow() const
{
    auto& self = const_cast<ProductListWindow&>(*this);
    // An empty list has no row to act on.
    if (self.model().rowCount() == 0)
        return -1;
    // Like a dataset, the list always stands on a row: the first one until
    // another is chosen.
    return std::max(0, self.grid().currentRow());
}

QString ProductListWindow::numberAt(int row) const
{
    // Reads 编号 by alias, so it works whatever the column order.
    return const_cast<ProductListWindow&>(*this).model().value(row, QStringLiteral("编号")).toString();
}

documents::ProductChoice ProductListWindow::choiceAt(int row) const
{
    auto& m = const_cast<ProductListWindow&>(*this).model();
    documents::ProductChoice c;
    c.number = m.value(row, QStringLiteral("编号")).toString();
    c.name = m.value(row, QStringLiteral("产品名称")).toString();
    c.model = m.value(row, QStringLiteral("型号")).toString();
    c.guige = m.value(row, QStringLiteral("规格")).toString();
    c.description = m.value(row, QStringLiteral("描述")).toString();
    c.barcode = m.value(row, QStringLiteral("条形码")).toString();
    c.kind = m.value(row, QStringLiteral("产品种类")).toString();
    // The stock of this moment, not of when the list was read.
    c.stock = ctx_.dm.db()
                  .scalar(QStringLiteral("select kucun from spinfo where bianhao=:bianhao"), {{"bianhao", c.number}})
                  .toDouble();
    return c;
}

void ProductListWindow::addProduct()
{
    try {
        // mayCreateIn decides from whether a node is selected and which key it holds. Its refusal
        // is shown as information and no window opens.
        if (const Outcome o = mayCreateIn(ctx_.dm.db(), pane_->anyNodeSelected(), pane_->selectedKey()); !o) {
            msg::information(this, o.message());
            return;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // The new product is filed under the selected category key.
    ProductWindow w(ctx_.dm.db(), ctx_.dataDir, ProductWindow::Mode::New, pane_->selectedKey(), this);
    connect(&w, &ProductWindow::productSaved, this, [this] { model().refresh(); });
    w.exec();
}

void ProductListWindow::editProduct()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    openEditWindow(numberAt(row));
}

void ProductListWindow::openEditWindow(const QString& number)
{
    ProductWindow w(ctx_.dm.db(), ctx_.dataDir, ProductWindow::Mode::Edit, number, this);
    // Nothing opens when the product could not be loaded.
    if (!w.loaded())
        return;
    connect(&w, &ProductWindow::productSaved, this, [this] { model().refresh(); });
    // Compared as formatted text: "12.00" before and "13.50" after prompts. An empty after, for a
    // product deleted in the window, does not.
    const QString before = referencePrice(ctx_.dm.db(), number);
    w.exec();
    // A new price makes the shelf tag wrong: offer the new one at once.
    const QString after = referencePrice(ctx_.dm.db(), number);
    if (after != before && !after.isEmpty() &&
        msg::yesNo(this, QStringLiteral("参考售价已改为 %1，现在打印新的价签吗？").arg(after), QStringLiteral("打印标签")))
        ctx_.open(QStringLiteral("biaoqian"), this, {{QStringLiteral("products"), QVariant(QStringList{number})}});
}

QList<int> ProductListWindow::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : const_cast<ProductListWindow&>(*this).grid().selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ProductListWindow::fetchWholeList()
{
    // The model loads rows in batches; this pulls in every row so rowCount counts the whole list.
    while (model().canFetchMore({}))
        model().fetchMore({});
}

void ProductListWindow::printLabels()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    QList<int> rows = selectedRows();
    // With two or more rows selected, exactly those are printed without asking. Otherwise the
    // whole list is loaded and the user is asked.
    if (rows.size() <= 1) {
        fetchWholeList();
        const int all = model().rowCount();
        rows = {row};
        // Asked only when the list has more than one row: 30 rows gives "全部 30". "否" keeps just
        // the current row.
        if (all > 1 &&
            msg::yesNo(this,
                       QStringLiteral("要打印列表中全部 %1 个产品的标签吗？\n选“否”只打印当前产品“%2”的标签。")
                           .arg(all)
                           .arg(model().value(row, QStringLiteral("产品名称")).toString()),
                       QStringLiteral("打印标签"))) {
            rows.clear();
            for (int r = 0; r < all; ++r)
                rows << r;
        }
    }
    QStringList numbers;
    for (int r : rows)
        numbers << numberAt(r);
    // The numbers go to the label window under the key "products".
    ctx_.open(QStringLiteral("biaoqian"), this, {{QStringLiteral("products"), QVariant(numbers)}});
    // The label window may have given shop codes.
    model().refresh();
}

void ProductListWindow::generateShopCodes()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    const QString title = QStringLiteral("生成店内码");
    auto lacksCode = [this](int r) { return model().value(r, QStringLiteral("条形码")).toString().trimmed().isEmpty(); };
    auto nameAt = [this](int r) { return model().value(r, QStringLiteral("产品名称")).toString(); };
    QList<int> rows;
    const QList<int> selected = selectedRows();
    // Several rows selected: only those without a barcode count, and the user confirms or cancels.
    if (selected.size() > 1) {
        for (int r : selected)
            if (lacksCode(r))
                rows << r;
        if (rows.isEmpty()) {
            msg::information(this, QStringLiteral("选中的产品都已经有条形码"));
            return;
        }
        if (!msg::yesNo(this, QStringLiteral("要为选中的产品中没有条形码的 %1 个生成店内码吗？").arg(rows.size()), title))
            return;
    } else {
        // Otherwise the whole list is loaded and every row without a barcode is a candidate.
        fetchWholeList();
        for (int r = 0; r < model().rowCount(); ++r)
            if (lacksCode(r))
                rows << r;
        if (rows.isEmpty()) {
            msg::information(this, QStringLiteral("列表中的产品都已经有条形码"));
            return;
        }
        // Only the current product lacks a code: ask about it alone.
        if (rows == QList<int>{row}) {
            if (!msg::yesNo(this, QStringLiteral("要为产品“%1”生成店内码吗？").arg(nameAt(row)), title))
                return;
        } else if (lacksCode(row)) {
            if (!msg::yesNo(this,
                            QStringLiteral("要为列表中没有条形码的全部 %1 个产品生成店内码吗？\n选“否”只为当前产品“%2”生成。")
                                .arg(rows.size())
                                .arg(nameAt(row)),
                            title))
                rows = {row};
        } else if (!msg::yesNo(this, QStringLiteral("要为列表中没有条形码的 %1 个产品生成店内码吗？").arg(rows.size()), title)) {
            return;
        }
    }
    QStringList numbers;
    for (int r : rows)
        numbers << numberAt(r);
    // Taken before the refresh, which may move rows; the current product is found again by number.
    const QString current = numberAt(row);
    if (!giveShopCodes(ctx_.dm.db(), numbers, this))
        return;
    model().refresh();
    for (int r = 0; r < model().rowCount(); ++r)
        if (numberAt(r) == current)
            grid().selectRow(r);
}

void ProductListWindow::deleteProduct()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    // Read before any refresh, since the row may change afterwards.
    const QString number = numberAt(row);
    const QString name = model().value(row, QStringLiteral("产品名称")).toString();
    try {
        if (const Outcome o = mayDeleteProduct(ctx_.dm.db(), number); !o) {
            msg::information(this, o.message());
            return;
        }
        if (!msg::question(this, number + QLatin1Char('\n') + name, QStringLiteral("询问：要删除此商品吗？")))
            return;
        // A refusal at delete time means the list may be stale, so it is read again.
        if (const Outcome o = masterdata::deleteProduct(ctx_.dm.db(), number); !o) {
            msg::information(this, o.message());
            model().refresh();
            return;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    model().refresh();
    // Keeps the same position, or the new last row. Deleting the only row gives -1.
    grid().selectRow(std::min(row, model().rowCount() - 1));
    msg::information(this, DeletedMessage);
}

kit::Report ProductListWindow::report() const
{
    kit::Report r;
    r.name = QStringLiteral("chanpin_list");
    r.title = QStringLiteral("产品资料");
    // The report's memo fields Memo16 and Memo17 get the company name and the date text.
    r.texts = {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
               {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}};
    // The report prints from the live model, with its current filter and rows.
    r.source = &const_cast<ProductListWindow&>(*this).model();
    return r;
}

void ProductListWindow::print()
{
    printList(ctx_, this, report());
}

void ProductListWindow::choose()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    documents::PickResult picked;
    try {
        // choiceAt reads the stock from the database, which is why a DbError is caught here.
        picked = documents::handProduct(choiceAt(row), this);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    switch (picked.pick) {
    case documents::Pick::NoDocument:
        // With no document waiting for a product, choosing opens the product for editing.
        openEditWindow(numberAt(row));
        break;
    case documents::Pick::Taken:
        // The document took the product, so the picker closes accepted.
        accept();
        break;
    case documents::Pick::Refused:
        if (!picked.message.isEmpty()) // empty: the document keeps the list open
            msg::information(this, picked.message);
        break;
    }
}

void ProductListWindow::showSalesPrices()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    PriceHistoryWindow w(ctx_.dm.db(), QStringLiteral("查看历史销售价格"), SalesPricesSql,
                         {{"chanpinbianhao", numberAt(row)}}, this);
    w.exec();
}

void ProductListWindow::showPurchasePrices()
{
    // Purchase prices are withheld from clerks; sales prices are not.
    if (ctx_.dm.login().isClerk()) {
        msg::information(this, kit::NoPrintRightMessage);
        return;
    }
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    PriceHistoryWindow w(ctx_.dm.db(), QStringLiteral("查看历史进货价格"), PurchasePricesSql,
                         {{"leibei", QStringLiteral("进货")}, {"cpbh", numberAt(row)}}, this);
    w.exec();
}

void ProductListWindow::changeCategory()
{
    const int row = currentRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    const QString number = numberAt(row);
    const auto chosen = CategoryChooser::choose(ctx_.dm.db(), QStringLiteral("CataID"), QStringLiteral("CataName"),
                                                QStringLiteral("ParentID"), QStringLiteral("sptype"), this);
    // A cancelled chooser changes nothing.
    if (!chosen.ok)
        return;
    try {
        // A refusal is shown but the list is still read again; a DbError returns without reading.
        if (const Outcome o = moveProduct(ctx_.dm.db(), number, chosen.key); !o)
            msg::information(this, o.message());
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // Read again, so that a product moved out of the chosen category leaves
    // the list at once.
    model().refresh();
}

void ProductListWindow::searchBarcode()
{
    const QString code = barcode_->text().trimmed();
    // An empty box restores the unfiltered statement.
    if (code.isEmpty())
        model().setQuery(ProductListSql);
    else
        model().setQuery(ProductListSql + QStringLiteral("WHERE tiaoxingma = :code"), {{"code", code}});
}

void ProductListWindow::showCategory(const QString& key)
{
    // A null key is the root "全部产品", which shows every product.
    if (key.isNull()) {
        model().clearValueFilter();
        return;
    }
    QVariantList keys;
    // The keys come from the tree's current item, not from the key argument; products are kept
    // whose pbianhao is one of them.
    for (const QString& k : pane_->tree()->keysBelow(pane_->tree()->currentItem()))
        keys << k;
    model().setValueFilter(QStringLiteral("pbianhao"), keys);
}

bool ProductListWindow::eventFilter(QObject* watched, QEvent* event)
{
    // barcode_ may still be null here, which only makes this comparison false.
    if (watched == barcode_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            searchBarcode();
            // Consumed, so Enter does not also reach the dialog's default handling.
            return true;
        }
    }
    return kit::ListWindow::eventFilter(watched, event);
}

bool giveShopCodes(Database& db, const QStringList& numbers, QWidget* parent)
{
    try {
        const auto done = generateShopCodes(db, numbers);
        if (!done) {
            // A refusal from generateShopCodes is shown as a warning.
            msg::warning(parent, done.message());
            return false;
        }
        // Nothing needed a code: false, so callers skip their refresh.
        if (done->assigned.isEmpty()) {
            msg::information(parent, QStringLiteral("这些产品都已经有条形码"));
            return false;
        }
        msg::information(parent, QStringLiteral("已生成店内码：\n") + done->assigned.join(QLatin1Char('\n')));
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

void openProductList(AppContext& ctx, QWidget* parent)
{
    ProductListWindow w(ctx, parent);
    // Opened maximized and modal; it returns when the list is closed.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

void openProductPicker(AppContext& ctx, QWidget* parent, const documents::PickerLook& look)
{
    ProductListWindow w(ctx, parent);
    // The picker look is applied before exec, so the window first appears as a picker.
    w.setPickerLook(look);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

PriceHistoryWindow::PriceHistoryWindow(Database& db, const QString& title, const QString& sql, const Params& params,
                                       QWidget* parent)
    : kit::ListWindow(db,
                      {{QStringLiteral("日期"), QStringLiteral("日期"), Kind::Date},
                       {QStringLiteral("成交价格"), QStringLiteral("成交价格"), Kind::Money}},
                      parent)
{
    setObjectName(QStringLiteral("lishijiage_frm"));
    setWindowTitle(title);
    setTitle(title);
    addCloseTool(QStringLiteral("关闭"));
    // The opener's parameters are bound to the statement it supplies.
    model().setQuery(sql, params);
    resize(420, 480);
}

} // namespace masterdata
