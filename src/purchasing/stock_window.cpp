/*
 * The stock list with a category tree beside it. Picking a category filters the rows by pBianhao.
 * The toolbar, search bar and context menu open the purchase and return documents, the line lists
 * and a single product's lines. After each window that may change stock, the list reloads and
 * reselects the previously current product, found again by 编号. The document buttons show only when
 * withDocuments is true, and each one must first pass mayWrite's clerk, right and empty-list
 * checks.
 */
#include "workbench/list_printing.h"
#include "purchasing/stock_window.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "kit/report_printer.h"
#include "purchasing/purchase_document_window.h"
#include "purchasing/purchase_return_window.h"
#include "purchasing/purchasing.h"
#include "purchasing/purchasing_windows.h"

#include <QAction>
#include <QBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>

namespace purchasing {

namespace {

using Kind = kit::ColumnSpec::Kind;

// Field names come from the stock statement and are shown under shorter captions. The hidden text
// columns stay in the model, so the search box matches them too.
QList<kit::ColumnSpec> stockColumns()
{
    return {
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("库存数量"), QStringLiteral("库存量"), Kind::Number},
        {QStringLiteral("进价"), QStringLiteral("平均进价"), Kind::Money},
        {QStringLiteral("库存金额"), QStringLiteral("库存金额"), Kind::Money},
        {QStringLiteral("计量单位"), QStringLiteral("单位"), Kind::Text, 2, false},
        {QStringLiteral("参考销售价格"), QStringLiteral("参考售价"), Kind::Money},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        // Not shown, but searched by the search box.
        {QStringLiteral("编号"), QStringLiteral("编号"), Kind::Text, 2, false},
        {QStringLiteral("名称拼音简码"), QStringLiteral("名称拼音简码"), Kind::Text, 2, false},
        {QStringLiteral("型号"), QStringLiteral("型号"), Kind::Text, 2, false},
        {QStringLiteral("描述"), QStringLiteral("描述"), Kind::Text, 2, false},
        {QStringLiteral("备注"), QStringLiteral("备注"), Kind::Text, 2, false},
    };
}

// Adds a button to the search box's bar. If the bar's layout is not a box layout, the button is
// created but never placed.
QPushButton* searchBarButton(QLineEdit* search, const QString& text, std::function<void()> onClick)
{
    QWidget* bar = search->parentWidget();
    auto* b = new QPushButton(text, bar);
    b->setAutoDefault(false);
    // The callback is moved into the lambda. Using the bar as context ties the connection's
    // lifetime to the bar.
    QObject::connect(b, &QPushButton::clicked, bar, [fn = std::move(onClick)] { fn(); });
    if (auto* layout = qobject_cast<QBoxLayout*>(bar->layout()))
        layout->addWidget(b);
    return b;
}

} // namespace

StockWindow::StockWindow(AppContext& ctx, bool withDocuments, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), stockColumns(), parent)
    , ctx_(ctx)
    , tree_(new kit::CategoryTreeView(this))
{
    openMaximised();
    setObjectName(QStringLiteral("kucun_frm"));
    setTitle(QStringLiteral("库存管理"));
    setStatusText(QStringLiteral("提示：1、在表格上点击鼠标右键，可以查看该产品的“进货”或者“退货”明细。"
                                 "2、点表格内某产品，再进行“进货”或“退货”操作。"));

    purchase_ = addTool(QStringLiteral("  进货  "), [this] { purchase(); });
    return_ = addTool(QStringLiteral("退货"), [this] { purchaseReturn(); });
    return_->setToolTip(QStringLiteral("点击鼠标右键操作其他"));
    // Both buttons exist in either mode; withDocuments only decides whether they are shown.
    purchase_->setVisible(withDocuments);
    return_->setVisible(withDocuments);
    addTool(QStringLiteral("打印"), [this] { print(); });
    addTool(QStringLiteral("刷新"), [this] { reload(); });
    addCloseTool(QStringLiteral("  退出  "));

    QLineEdit* search = addSearchBox(QStringLiteral("全文检索："));
    searchBarButton(search, QStringLiteral("所有进货明细"), [this] { showAllLines(PurchaseKind); });
    searchBarButton(search, QStringLiteral("所有退货明细"), [this] { showAllLines(ReturnKind); });
    searchBarButton(search, QStringLiteral("去除零库存商品"), [this] { removeZeroStock(); });

    QMenu* menu = grid().contextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("查看进货明细"), this, [this] { showProductLines(PurchaseKind); });
    menu->addAction(QStringLiteral("查看退货明细"), this, [this] { showProductLines(ReturnKind); });

    // The category tree left of the grid.
    tree_->setObjectName(QStringLiteral("tree"));
    tree_->setRootNode(true, QStringLiteral("全部产品"));
    auto* split = new QSplitter(this);
    // The layout hands back the grid's old item: ours to delete.
    delete layout()->replaceWidget(&grid(), split);
    split->addWidget(tree_);
    split->addWidget(&grid());
    split->setStretchFactor(1, 1);
    split->setSizes({180, 720});
    // A null key clears the filter. Any other key limits pBianhao to every value in keys.
    connect(tree_, &kit::CategoryTreeView::categoryChanged, this, [this](const QString& key, const QSet<QString>& keys) {
        if (key.isNull()) {
            model().clearValueFilter();
            return;
        }
        QVariantList values;
        for (const QString& k : keys)
            values << k;
        model().setValueFilter(QStringLiteral("pBianhao"), values);
    });

    model().setKeyField(QStringLiteral("编号"));
    model().setFooter(QStringLiteral("产品名称"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("库存数量"), kit::FooterKind::Sum);
    model().setFooter(QStringLiteral("库存金额"), kit::FooterKind::Sum);
    // Opens with every stock product, including zero stock. 去除零库存商品 later swaps in the nonZero
    // statement.
    const ListQuery q = stockList(false);
    model().setQuery(q.sql, q.params);
    // If the tree fails to load, the error is shown but the list stays open and unfiltered.
    const Outcome loaded = tree_->load(ctx_.dm.db());
    if (!loaded)
        msg::error(this, loaded.message());
}

StockWindow::~StockWindow() = default;

QString StockWindow::currentProductNo()
{
    // With no current row, the first row stands in, so the menu and the return window still get a
    // product. An empty list gives an empty number.
    int row = grid().currentRow();
    if (row < 0 && model().rowCount() > 0)
        row = 0;
    return row < 0 ? QString() : model().value(row, QStringLiteral("编号")).toString();
}

void StockWindow::selectProduct(const QString& productNo)
{
    if (productNo.isEmpty())
        return;
    // A linear search by 编号 over the loaded rows. A product that is no longer listed leaves the
    // selection unchanged.
    for (int r = 0; r < model().rowCount(); ++r)
        if (model().value(r, QStringLiteral("编号")).toString() == productNo) {
            grid().selectRow(r);
            return;
        }
}

bool StockWindow::mayWrite(const QString& right, const QString& emptyText)
{
    // Clerks are refused before any right is checked. Next comes the named right, then an empty
    // list, which is refused with the caller's own message.
    if (ctx_.dm.login().isClerk()) {
        msg::information(this, NoRightMessage);
        return false;
    }
    if (!checkRightWarn(ctx_, right, this))
        return false;
    if (model().totalRows() == 0) {
        msg::information(this, emptyText);
        return false;
    }
    return true;
}

void StockWindow::purchase()
{
    if (!mayWrite(QStringLiteral("公司进货单据"), OnlyStockPurchase))
        return;
    // The current product is captured before the window opens, because the reload afterwards may
    // reorder the rows.
    const QString current = currentProductNo();
    {
        PurchaseDocumentWindow w(ctx_, this);
        w.exec();
    }
    reload();
    selectProduct(current);
}

void StockWindow::purchaseReturn()
{
    if (!mayWrite(QStringLiteral("公司退货单据"), OnlyStockReturn))
        return;
    const QString current = currentProductNo();
    {
        // The return window starts on the captured product, which is empty when no row exists.
        PurchaseReturnWindow w(ctx_, current, this);
        w.exec();
    }
    reload();
    selectProduct(current);
}

kit::Report StockWindow::report()
{
    return kit::Report{QStringLiteral("kucun"), QStringLiteral("库存报表"),
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void StockWindow::print()
{
    printList(ctx_, this, report());
}

void StockWindow::reload()
{
    // A model that is not open is left alone.
    if (model().isOpen())
        model().refresh();
}

void StockWindow::removeZeroStock()
{
    // Replacing the statement keeps zero-stock rows out after later refreshes, until the window is
    // reopened.
    const ListQuery q = stockList(true);
    model().setQuery(q.sql, q.params);
}

void StockWindow::showProductLines(const QString& kind)
{
    const QString productNo = currentProductNo();
    // Without a row there is no product, so no window opens.
    if (productNo.isEmpty())
        return;
    openProductLines(ctx_, this, kind, productNo, std::nullopt);
}

void StockWindow::showAllLines(const QString& kind)
{
    const QString current = currentProductNo();
    // The list may delete lines, which moves the stock shown here.
    openLineList(ctx_, this, kind, true);
    // Reselects by 编号, since the refresh may reorder or drop rows.
    reload();
    selectProduct(current);
}

} // namespace purchasing
