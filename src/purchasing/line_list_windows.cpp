/*
 * Two list windows over purchase or return lines, chosen by a kind string, where any kind other
 * than ReturnKind counts as a purchase. LineListWindow lists all lines in a date range or over all
 * dates, with printing, label printing for purchases and guarded deletion; ProductLinesWindow
 * lists one product's lines and can switch product by barcode. Both get their SQL from lineList or
 * productLines and hand it to the kit list model, whose footers count and sum columns.
 * installListWindows registers the two openers, through which other code opens these windows
 * modally.
 */
#include "workbench/list_printing.h"
#include "purchasing/line_list_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/report_printer.h"
#include "purchasing/purchasing_windows.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace purchasing {

using Kind = kit::ColumnSpec::Kind;

namespace {

// The prefix word of the titles; footers and visibility look columns up by the same titles, so
// they must be built with the same word.
QString word(const QString& kind)
{
    return kind == ReturnKind ? QStringLiteral("退货") : QStringLiteral("进货");
}

QString priceTitle(const QString& kind)
{
    return kind == ReturnKind ? QStringLiteral("退货价") : QStringLiteral("进价");
}

// Each spec uses one text for both the title and the field.
QList<kit::ColumnSpec> lineColumns(const QString& kind)
{
    const QString w = word(kind);
    return {
        {QStringLiteral("流水号"), QStringLiteral("流水号")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {w + QStringLiteral("日期"), w + QStringLiteral("日期"), Kind::Date},
        {priceTitle(kind), priceTitle(kind), Kind::Money},
        {w + QStringLiteral("数量"), w + QStringLiteral("数量"), Kind::Integer},
        {QStringLiteral("总金额"), QStringLiteral("总金额"), Kind::Money},
    };
}

QList<kit::ColumnSpec> productLineColumns(const QString& kind)
{
    const QString w = word(kind);
    return {
        {w + QStringLiteral("日期"), w + QStringLiteral("日期"), Kind::Date},
        {w + QStringLiteral("数量"), w + QStringLiteral("数量"), Kind::Integer},
    };
}

void preview(AppContext& ctx, QWidget* parent, const kit::Report& report)
{
    printList(ctx, parent, report);
}

// Return lines: every cell on sky blue, the quantity and amount in red.
void showAsReturns(kit::ListModel& model, const QStringList& redFields)
{
    // The predicate accepts every row, because in a return list every line is a return.
    model.setReturnRows([](const kit::ListRow&) { return true; }, redFields);
}

} // namespace

// ---- purchase and return lists ----------------------------------------------

LineListWindow::LineListWindow(AppContext& ctx, const QString& kind, bool allowDelete, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), lineColumns(kind), parent)
    , ctx_(ctx)
    , kind_(kind == ReturnKind ? ReturnKind : PurchaseKind)
{
    openMaximised();
    const bool returns = isReturnList();
    const QString w = word(kind_);
    setObjectName(returns ? QStringLiteral("tuihuo_m_all_frm") : QStringLiteral("jinhuo_m_all_frm"));
    setTitle(w + QStringLiteral("列表"));
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    // Label printing is offered only for purchases.
    if (kind_ == PurchaseKind)
        addTool(QStringLiteral("打印标签"), [this] { printLabels(); });
    addCloseTool();
    addDatePanel({}, QStringLiteral("全部产品"));
    // The window opens on today's lines.
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showWhole(); });
    // The button always exists, hidden unless allowDelete; deleteCurrentLine checks rights again
    // on its own.
    deleteButton_ = addPanelButton(QStringLiteral("删除单据"), [this] { deleteCurrentLine(); });
    deleteButton_->setObjectName(QStringLiteral("deleteButton"));
    deleteButton_->setVisible(allowDelete);

    kit::ListModel& m = model();
    // Footers are keyed by column title: a label under the name, a count of dates, and sums of
    // quantity and amount.
    m.setFooter(QStringLiteral("产品名称"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(w + QStringLiteral("日期"), kit::FooterKind::Count);
    m.setFooter(w + QStringLiteral("数量"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("总金额"), kit::FooterKind::Sum);
    if (returns)
        showAsReturns(m, {w + QStringLiteral("数量"), QStringLiteral("总金额")});
    // Ordinary staff see neither what was paid nor the amounts.
    if (ctx.dm.login().isClerk()) {
        // Hidden columns leave the footers and the query unchanged; only what is shown differs.
        m.setColumnVisible(priceTitle(kind_), false);
        m.setColumnVisible(QStringLiteral("总金额"), false);
    }
    // Moving the current row shows that line's product in the status bar.
    connect(grid().selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { rowChanged(current.row()); });
    // Loaded last, after the footers, colours and visibility are set.
    load();
}

void LineListWindow::load()
{
    // An empty range_ gives the whole list; report reads the same range_ to print the period.
    const ListQuery q = lineList(kind_, range_);
    model().setQuery(q.sql, q.params);
}

void LineListWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    load();
}

void LineListWindow::showWhole()
{
    // Clearing the range shows every line and makes the report say all data.
    range_.reset();
    load();
}

void LineListWindow::rowChanged(int row)
{
    // row is -1 when no row is current.
    if (row < 0)
        return;
    // The product number comes from the row's bianhao field, which no column shows.
    const QString productNo = model().value(row, QStringLiteral("bianhao")).toString();
    try {
        // An unknown product leaves the status text as it was.
        if (const auto product = productByNumber(ctx_.dm.db(), productNo))
            setStatusText(productStatusText(*product));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void LineListWindow::printLabels()
{
    const int row = grid().currentRow();
    if (row < 0) {
        msg::information(this, QStringLiteral("请先点选一张进货单据"));
        return;
    }
    // Labels are printed for the whole document of the selected line, found by its 流水号.
    printDocumentLabels(ctx_, this, model().value(row, QStringLiteral("流水号")).toString());
}

void LineListWindow::deleteCurrentLine()
{
    const bool returns = isReturnList();
    const QString w = word(kind_);
    // Clerks are refused before any right is checked, with kit::NoPrintRightMessage as the text.
    if (ctx_.dm.login().isClerk()) {
        msg::information(this, kit::NoPrintRightMessage);
        return;
    }
    // Deleting writes stock: it needs the right of the list, not only of the
    // command that happened to open it.
    if (!checkRightWarn(ctx_, returns ? QStringLiteral("公司退货列表") : QStringLiteral("公司进货列表"), this))
        return;
    const int row = grid().currentRow();
    // An empty list or no current row leaves nothing to delete.
    if (model().totalRows() == 0 || row < 0) {
        msg::information(this, QStringLiteral("没有%1明细可供删除。").arg(w));
        return;
    }
    // A return is deleted by document number alone; a purchase line needs the document and the
    // product.
    const QString documentNo = model().value(row, QStringLiteral("流水号")).toString();
    const QString productNo = model().value(row, QStringLiteral("bianhao")).toString();
    if (!msg::question(this, QStringLiteral("真的要将这条张%1明细删除吗？").arg(w), QStringLiteral("询问：要删除吗？")))
        return;
    Outcome done = Outcome::success();
    try {
        // done stays success only if the delete call reports it; a database error stops here with
        // its message.
        done = returns ? deleteReturn(ctx_.dm.db(), documentNo) : deletePurchaseLine(ctx_.dm.db(), documentNo, productNo);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    if (!done) {
        // Someone else got there first: show what is there now.
        msg::information(this, done.message());
        load();
        return;
    }
    // After a delete the date fields return to today while the list shows every line.
    setDates(ctx_.dm.today(), ctx_.dm.today());
    showWhole();
    msg::information(this, QStringLiteral("本次删除成功！"));
}

kit::Report LineListWindow::report()
{
    const bool returns = isReturnList();
    const LoginContext& login = ctx_.dm.login();
    // Memo4 prints the period when a range is set, otherwise the all-data text.
    return kit::Report{
        returns ? QStringLiteral("tuihuo_m_all") : QStringLiteral("jinhuo_m_all"),
        returns ? QStringLiteral("退货明细报表") : QStringLiteral("进货明细报表"),
        {{QStringLiteral("Memo16"), login.CompanyName},
         {QStringLiteral("Memo4"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
         {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
        &model(),
    };
}

void LineListWindow::print()
{
    preview(ctx_, this, report());
}

// ---- purchase and return details ----------------------------------------------

ProductLinesWindow::ProductLinesWindow(AppContext& ctx, const QString& kind, const QString& productNo,
                                       const std::optional<DateRange>& range, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), productLineColumns(kind), parent)
    , ctx_(ctx)
    , kind_(kind == ReturnKind ? ReturnKind : PurchaseKind)
    , numberLabel_(new QLabel(this))
    , productLabel_(new QLabel(this))
{
    openMaximised();
    // Unlike LineListWindow, the kind is compared directly; the constructor has already normalised
    // kind_.
    const bool returns = kind_ == ReturnKind;
    const QString w = word(kind_);
    setObjectName(returns ? QStringLiteral("tuihuo_m_frm") : QStringLiteral("jinhuo_m_frm"));
    setTitle(w + QStringLiteral("明细"));
    addTool(QStringLiteral("打印"), [this] { print(); });
    addCloseTool();
    addSearchBox(QStringLiteral("条形码："));

    // The product: its number, then name, model, size (规格) and
    // description on lines of their own.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("productPanel"));
    auto* form = new QFormLayout(panel);
    form->setContentsMargins(4, 2, 4, 2);
    numberLabel_->setObjectName(QStringLiteral("productNumber"));
    productLabel_->setObjectName(QStringLiteral("productText"));
    productLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(QStringLiteral("编号："), numberLabel_);
    form->addRow(productLabel_);
    // The product panel goes into the window's vertical layout just above the grid.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(&grid()), panel);

    kit::ListModel& m = model();
    m.setFooter(w + QStringLiteral("日期"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(w + QStringLiteral("数量"), kit::FooterKind::Sum);
    if (returns)
        showAsReturns(m, {w + QStringLiteral("数量")});

    // A product that is not found still shows productNo as its number, with empty text.
    try {
        if (const auto product = productByNumber(ctx.dm.db(), productNo))
            showProduct(productNo, product->number, product->text());
        else
            showProduct(productNo, productNo, {});
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    // The first query uses the range the window was opened with.
    const ListQuery q = productLines(kind_, productNo, range);
    m.setQuery(q.sql, q.params);
}

void ProductLinesWindow::showProduct(const QString& productNo, const QString& number, const QString& text)
{
    productNo_ = productNo;
    numberLabel_->setText(number);
    productLabel_->setText(text);
}

QString ProductLinesWindow::productText() const
{
    return productLabel_->text();
}

bool ProductLinesWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the barcode field looks the product up instead of searching
    // the list.
    if (watched == searchBox() && event->type() == QEvent::KeyPress) {
        // Only Enter is taken; other keys reach the search box as usual.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            lookUpBarcode();
            return true;
        }
    }
    // Every other event goes to the base class.
    return kit::ListWindow::eventFilter(watched, event);
}

void ProductLinesWindow::lookUpBarcode()
{
    QLineEdit* edit = searchBox();
    // Starts as a failure so found holds a value before the lookup in the try assigns it.
    Result<StockProductInfo> found = Result<StockProductInfo>::failure(NoStockProductForBarcode);
    try {
        found = stockProductByBarcode(ctx_.dm.db(), edit->text());
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    if (!found) {
        msg::information(this, found.message());
        // On a miss the field is cleared and keeps focus for the next scan, and the list stays as
        // it was.
        edit->clear();
        edit->setFocus();
        return;
    }
    // productNo_ now follows the scanned product, not the one the window opened with.
    showProduct(found->number, found->number, found->text());
    // Every line of the new product, whatever range the window opened with.
    const ListQuery q = productLines(kind_, found->number, std::nullopt);
    model().setQuery(q.sql, q.params);
}

kit::Report ProductLinesWindow::report()
{
    const bool returns = kind_ == ReturnKind;
    // No period memo here, unlike the line list report.
    return kit::Report{
        returns ? QStringLiteral("tuihuo_m") : QStringLiteral("jinhuo_m"),
        word(kind_) + QStringLiteral("明细"),
        {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
         {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
        &model(),
    };
}

void ProductLinesWindow::print()
{
    preview(ctx_, this, report());
}

// ---- openers ----------------------------------------------------------------

void openLineListWindow(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete)
{
    // Modal and on the stack: the window lives until exec returns.
    LineListWindow w(ctx, kind, allowDelete, parent);
    w.exec();
}

void openProductLinesWindow(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                            std::optional<DateRange> range)
{
    ProductLinesWindow w(ctx, kind, productNo, range, parent);
    w.exec();
}

void installListWindows()
{
    // Registers both openers, so the windows can be opened through the registered callbacks.
    setLineListOpener(openLineListWindow);
    setProductLinesOpener(openProductLinesWindow);
}

} // namespace purchasing
