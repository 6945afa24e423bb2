/*
 * Builds the list windows for sales and repair documents and for customer returns, plus a
 * read-only view of one document's lines. Each list derives from kit::ListWindow. The date panel
 * emits rangeQueried or allQueried, the handlers set range_ and a flag or customer name, and
 * load() turns that state into a ListQuery for the model, so every reload goes through load().
 * Deletion checks the right named after the list, asks for confirmation, deletes through the sales
 * deletion helpers, then reloads and reports. Printing builds a kit::Report from the current
 * state, and the opener functions show each window modally with exec().
 */
#include "sales/sales_list_windows.h"

#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/memory_table.h"
#include "kit/messages.h"
#include "kit/report_printer.h"
#include "sales/customer_return_window.h"
#include "sales/sales_deletion.h"
#include "sales/texts.h"

#include <QDir>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace sales {

using Kind = kit::ColumnSpec::Kind;

namespace {

// Right names handed to mayDelete; which one is checked depends on the list the deletion starts
// from.
const QString SalesListRight = QStringLiteral("客户销售列表");
const QString RepairListRight = QStringLiteral("维修列表");
const QString ReturnListRight = QStringLiteral("客户退货列表");
// Caption of the tree's root item; clicking it, since it has no parent, clears the customer
// filter.
const QString TreeRoot = QStringLiteral("有消费记录的客户");

// Shared by the sales and repair lists; the constructor hides the last three repair columns in
// sales mode.
QList<kit::ColumnSpec> documentColumns()
{
    return {
        {QStringLiteral("流水号"), QStringLiteral("流水号")},
        {QStringLiteral("日期"), QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("总数量"), QStringLiteral("总数量"), Kind::Number},
        {QStringLiteral("总金额"), QStringLiteral("总金额"), Kind::Money},
        {QStringLiteral("本单实收金额"), QStringLiteral("本单实收金额"), Kind::Money},
        {QStringLiteral("经办职员"), QStringLiteral("经办职员")},
        {QStringLiteral("备注"), QStringLiteral("备注")},
        {QStringLiteral("维修工时费"), QStringLiteral("维修工时费"), Kind::Integer},
        {QStringLiteral("维修项目"), QStringLiteral("维修项目")},
        {QStringLiteral("维修备注"), QStringLiteral("维修备注")},
    };
}

QList<kit::ColumnSpec> lineColumns()
{
    return {
        {QStringLiteral("编号"), QStringLiteral("编号"), Kind::Text, 2, false},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("商品名称"), QStringLiteral("商品名称")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {QStringLiteral("描述"), QStringLiteral("描述")},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位")},
        {QStringLiteral("单价"), QStringLiteral("单价"), Kind::Money},
        {QStringLiteral("数量"), QStringLiteral("数量"), Kind::Number},
        {QStringLiteral("小计金额"), QStringLiteral("小计金额"), Kind::Money},
    };
}

QList<kit::ColumnSpec> returnColumns()
{
    return {
        {QStringLiteral("流水号"), QStringLiteral("流水号")},
        {QStringLiteral("日期"), QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("退货单价"), QStringLiteral("退货单价"), Kind::Money},
        {QStringLiteral("退货数量"), QStringLiteral("退货数量"), Kind::Number},
        {QStringLiteral("退货金额"), QStringLiteral("退货金额"), Kind::Money},
        {QStringLiteral("经办职员"), QStringLiteral("经办职员")},
        {QStringLiteral("备注"), QStringLiteral("备注")},
    };
}

// Shows a stored date as yyyy-MM-dd; when Dialect::toDate gives an invalid date the value's own
// text is shown instead.
QString dateText(const QVariant& v)
{
    const QDate d = Dialect::toDate(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
}

} // namespace

// ---- sales and repair list ----------------------------------------------------

SalesListWindow::SalesListWindow(AppContext& ctx, const QString& mode, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), documentColumns(), parent)
    , ctx_(ctx)
    , repair_(mode == RepairMode)
{
    setObjectName(QStringLiteral("xfgl_frm"));
    setTitle(repair_ ? QStringLiteral("维修记录列表") : QStringLiteral("销售列表"));
    addDatePanel();
    // Both date edits start on today; openingLoad sets them again for the sales list.
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showWhole(); });
    QPushButton* print = addPanelButton(QStringLiteral("打印"), [this] { this->print(); });
    print->setObjectName(QStringLiteral("printButton"));
    addPanelButton(QStringLiteral("删除单据"), [this] { deleteCurrent(); })->setObjectName(QStringLiteral("deleteButton"));
    // The list is reloaded after ctx_.open returns, so the new document's row appears if it was
    // saved by then.
    QPushButton* newDocument = addPanelButton(QStringLiteral("客户消费"), [this] {
        ctx_.open(QStringLiteral("xiaos_khthdj"), this);
        load();
    });
    newDocument->setObjectName(QStringLiteral("newDocumentButton"));
    addPanelButton(QStringLiteral("退出"), [this] { close(); });
    // The repair list offers only deletion and exit on its panel; printing and new documents
    // belong to the sales list.
    print->setVisible(!repair_);
    newDocument->setVisible(!repair_);
    toolBar().setVisible(false);

    QMenu* menu = grid().contextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("打印单据"), this, [this] { viewCurrent(); });
    menu->addAction(QStringLiteral("删除单据"), this, [this] { deleteCurrent(); });
    // Activating a row opens the same view as the 打印单据 menu entry.
    connect(&grid(), &kit::Grid::rowActivated, this, [this] { viewCurrent(); });
    setStatusText(QStringLiteral("提示：点鼠标右键可以按“客户”或者“经办职员”过虑。"));

    kit::ListModel& m = model();
    // Rows are identified by 流水号, the same field deletion and viewing read from the current row.
    m.setKeyField(QStringLiteral("流水号"));
    // Documents are grouped from their lines: the engine reads every line
    // before the first page either way.
    m.setFootersWithFirstPage(true);
    m.setFooter(QStringLiteral("流水号"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("总数量"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("总金额"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("本单实收金额"), kit::FooterKind::Sum);
    // The labour fee total only matters in repair mode, where its column is also the only one of
    // the three made visible.
    if (repair_)
        m.setFooter(QStringLiteral("维修工时费"), kit::FooterKind::Sum);
    for (const char* f : {"维修工时费", "维修项目", "维修备注"})
        m.setColumnVisible(QString::fromUtf8(f), repair_);
    // Picks the first query: the repair list shows every document, the sales list only today's
    // sales.
    openingLoad();
    resize(1000, 600);
}

void SalesListWindow::load()
{
    // An empty range_ means no date limit; salesOnly_ only reaches salesDocuments, the repair
    // query ignores it.
    const ListQuery q = repair_ ? repairDocuments(range_) : salesDocuments(range_, salesOnly_);
    model().setQuery(q.sql, q.params);
}

void SalesListWindow::openingLoad()
{
    // salesOnly_ is true only for the sales list's opening view; queryRange and showWhole both
    // clear it.
    if (repair_) {
        range_.reset();
        salesOnly_ = false;
    } else {
        setDates(ctx_.dm.today(), ctx_.dm.today());
        range_ = DateRange{ctx_.dm.today(), ctx_.dm.today()};
        salesOnly_ = true;
    }
    load();
}

void SalesListWindow::queryRange()
{
    // The day count is the absolute difference, so a range from the 3rd back to the 1st still
    // reports 2 days; the range itself is stored unswapped.
    setStatusText(QStringLiteral("您查看的天数是：%1天").arg(std::llabs(fromDate().daysTo(toDate()))));
    range_ = DateRange{fromDate(), toDate()};
    salesOnly_ = false;
    load();
}

void SalesListWindow::showWhole()
{
    range_.reset();
    salesOnly_ = false;
    load();
}

void SalesListWindow::deleteCurrent()
{
    // Without the right only the Outcome's message is shown and nothing is changed.
    if (const Outcome may = mayDelete(ctx_.dm, repair_ ? RepairListRight : SalesListRight); !may) {
        msg::information(this, may.message());
        return;
    }
    try {
        ctx_.dm.ClearZeroAccounts();
    } catch (const DbError&) {
        // Only tidying; the deletion below keeps the accounts netted itself.
    }
    // The row is checked after the tidying call, so that call runs even when nothing is selected.
    const int row = grid().currentRow();
    if (model().totalRows() == 0 || row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    const QString number = model().value(row, QStringLiteral("流水号")).toString();
    if (!msg::question(this, DeleteQuestionText, DeleteQuestionTitle))
        return;
    Outcome done = Outcome::success();
    try {
        // A DbError shows its message and skips the reload; a failed Outcome still reloads and
        // shows its own message instead of DeletedMessage.
        done = deleteSalesDocument(ctx_.dm.db(), number);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    load();
    msg::information(this, done ? DeletedMessage : done.message());
}

void SalesListWindow::viewCurrent()
{
    const int row = grid().currentRow();
    if (model().totalRows() == 0 || row < 0) {
        msg::information(this, NothingToViewMessage);
        return;
    }
    // Reads one field of the selected row as text.
    auto text = [&](const char* field) { return model().value(row, QString::fromUtf8(field)).toString(); };
    // The fields follow Head's order; the labour fee comes through as an int, which DocumentView
    // uses to choose the repair layout.
    DocumentView::Head head{text("流水号"), dateText(model().value(row, QStringLiteral("日期"))), text("客户名称"),
                            text("经办职员"), text("备注"), model().value(row, QStringLiteral("维修工时费")).toInt(),
                            text("维修项目"), text("维修备注")};
    DocumentView view(ctx_, head, this);
    view.exec();
}

// Has the DocumentViewer signature, so it can be registered with setDocumentViewer. An unknown
// number returns without any message.
void openDocumentView(AppContext& ctx, QWidget* parent, const QString& documentNo)
{
    QSqlQuery q = ctx.dm.db().query(
        QStringLiteral("SELECT xf.riqi, khinfo.客户名称, zyinfo.姓名, xf.beizhu, xf.weixiufei, xf.weixiuxiangmu, xf.weixiubeizhu "
                       "FROM xf LEFT JOIN khinfo ON khinfo.编号 = xf.kehubianhao "
                       "LEFT JOIN zyinfo ON zyinfo.编号 = xf.zhiyuanbianhao WHERE xf.luishuihao = :n"),
        {{"n", documentNo}});
    if (!q.next())
        return;
    // Values are read by position in the SELECT list; customer and staff come from left joins, so
    // an unmatched number gives an empty name.
    DocumentView::Head head{documentNo, dateText(q.value(0)), q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString(), q.value(4).toInt(), q.value(5).toString(), q.value(6).toString()};
    DocumentView view(ctx, head, parent);
    view.exec();
}

kit::Report SalesListWindow::report()
{
    // With no range_ the date edits are still read, but Memo14 then prints AllDataText rather than
    // a period.
    const QDate from = range_ ? range_->from : fromDate();
    const QDate to = range_ ? range_->to : toDate();
    return kit::Report{QStringLiteral("xfgl"),
                       QStringLiteral("客户消费列表"),
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo14"), range_ ? kit::periodText(from, to) : kit::AllDataText},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void SalesListWindow::print()
{
    printList(ctx_, this, report());
}

// ---- document view --------------------------------------------------------------

DocumentView::DocumentView(AppContext& ctx, const Head& head, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), lineColumns(), parent)
    , ctx_(ctx)
    , head_(head)
{
    // A document counts as repair only when its labour fee is above zero; a fee of 0 gets the
    // sales title, no repair row and the 销售单据 report title.
    const bool repair = head.labourFee > 0;
    setObjectName(QStringLiteral("xf_mx_frm"));
    setTitle(repair ? QStringLiteral("查看维修记录") : QStringLiteral("查看客户消费"));
    addTool(QStringLiteral("打印"), [this] { print(); });
    addCloseTool(QStringLiteral("关闭"));

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("headPanel"));
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(4, 2, 4, 2);
    g->setHorizontalSpacing(12);
    // Each field takes a pair of grid columns, caption at col*2 and value at col*2+1, so three
    // fields per row fill columns 0 to 5; the stretch on column 5 gives spare width to the last
    // value.
    auto field = [&](const QString& caption, const QString& value, const char* name, int row, int col) {
        auto* label = new QLabel(caption, panel);
        auto* v = new QLabel(value, panel);
        v->setObjectName(QString::fromUtf8(name));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setBuddy(v);
        g->addWidget(label, row, col * 2);
        g->addWidget(v, row, col * 2 + 1);
    };
    field(QStringLiteral("日期："), head.date, "date", 0, 0);
    field(QStringLiteral("流水号："), head.number, "number", 0, 1);
    field(QStringLiteral("客户名称："), head.customer, "customer", 0, 2);
    field(QStringLiteral("经办职员："), head.staff, "staff", 1, 0);
    field(QStringLiteral("备注："), head.remark, "remark", 1, 1);
    if (repair) {
        field(QStringLiteral("维修工时费："), QString::number(head.labourFee), "labourFee", 2, 0);
        field(QStringLiteral("维修项目："), head.repairItem, "repairItem", 2, 1);
        field(QStringLiteral("维修备注："), head.repairRemark, "repairRemark", 2, 2);
    }
    g->setColumnStretch(5, 1);
    // Puts the head panel directly above the grid, relying on the base window's layout being a
    // QVBoxLayout.
    auto* box = static_cast<QVBoxLayout*>(layout());
    box->insertWidget(box->indexOf(&grid()), panel);

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("商品名称"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("数量"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("小计金额"), kit::FooterKind::Sum);
    // The lines of this one document, found by its number; the footers above total quantity and
    // subtotal.
    const ListQuery q = documentLines(head.number);
    m.setQuery(q.sql, q.params);
    resize(860, 480);
}

kit::Report DocumentView::report()
{
    // The report title follows the same labour-fee rule as the window title.
    return kit::Report{QStringLiteral("xf_mxn"),
                       head_.labourFee > 0 ? QStringLiteral("维修记录") : QStringLiteral("销售单据"),
                       {{QStringLiteral("Memo10"), head_.customer},
                        {QStringLiteral("Memo6"), QStringLiteral("日期：") + head_.date},
                        {QStringLiteral("Memo4"), QStringLiteral("单据号: ") + head_.number},
                        {QStringLiteral("Memo45"), QStringLiteral("经办人: ") + head_.staff}},
                       &model()};
}

void DocumentView::print()
{
    // A document is printed for the customer: no category is refused.
    try {
        // The preview is given the rm folder under ctx_.dataDir; both a failed Outcome and a
        // DbError end in an error message.
        if (const Outcome shown = kit::previewReport(this, report(), QDir(ctx_.dataDir).filePath(QStringLiteral("rm"))); !shown)
            msg::error(this, shown.message());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

// ---- customer return list -------------------------------------------------------

ReturnListWindow::ReturnListWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), returnColumns(), parent)
    , ctx_(ctx)
    , tree_(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("kh_tuihuo_m_frm"));
    setTitle(QStringLiteral("客户退货列表"));
    addDatePanel();
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showWhole(); });
    addPanelButton(QStringLiteral("打印"), [this] { print(); });
    addPanelButton(QStringLiteral("客户退货"), [this] { newReturn(); })->setObjectName(QStringLiteral("newReturnButton"));
    addPanelButton(QStringLiteral("删除单据"), [this] { deleteCurrent(); })->setObjectName(QStringLiteral("deleteButton"));
    addPanelButton(QStringLiteral("退出"), [this] { close(); });
    toolBar().setVisible(false);

    QMenu* menu = grid().contextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("打印单据"), this, [this] { printCurrent(); });
    menu->addAction(QStringLiteral("删除单据"), this, [this] { deleteCurrent(); });

    // The customers' tree beside the grid.
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The grid leaves the layout at its index and comes back inside the splitter at that same
    // place with stretch 1.
    const int at = box->indexOf(&grid());
    box->removeWidget(&grid());
    auto* split = new QSplitter(Qt::Horizontal, this);
    tree_->setObjectName(QStringLiteral("customerTree"));
    tree_->setHeaderHidden(true);
    split->addWidget(tree_);
    split->addWidget(&grid());
    split->setStretchFactor(1, 1);
    split->setSizes({180, 800});
    box->insertWidget(at, split, 1);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Only child items filter by customer; the root or a null item passes an empty name, which
        // showCustomer treats as all customers.
        showCustomer(item && item->parent() ? item->text(0) : QString());
    });

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("流水号"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("退货数量"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("退货金额"), kit::FooterKind::Sum);
    // The predicate accepts every row, so the rule applies to 退货数量 and 退货金额 in all rows.
    m.setReturnRows([](const kit::ListRow&) { return true; }, {QStringLiteral("退货数量"), QStringLiteral("退货金额")});
    // The tree is filled before the first load.
    reloadTree();
    load();
    resize(1000, 600);
}

void ReturnListWindow::reloadTree()
{
    tree_->clear();
    // The root is rebuilt on each reload; on a DbError it stays without children and the message
    // is shown.
    auto* root = new QTreeWidgetItem(tree_, {TreeRoot});
    try {
        for (const QString& name : customersWithSales(ctx_.dm.db()))
            new QTreeWidgetItem(root, {name});
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    root->setExpanded(true);
}

void ReturnListWindow::load()
{
    // An empty customerName_ means no customer filter and an empty range_ no date limit.
    const ListQuery q = customerReturns(range_, customerName_);
    model().setQuery(q.sql, q.params);
}

void ReturnListWindow::queryRange()
{
    // A date query drops the customer filter; these handlers never combine the two.
    range_ = DateRange{fromDate(), toDate()};
    customerName_.clear();
    load();
}

void ReturnListWindow::showWhole()
{
    range_.reset();
    customerName_.clear();
    load();
}

void ReturnListWindow::showCustomer(const QString& name)
{
    // Choosing a customer drops the date range, so all of that customer's returns show. Choosing
    // the root also resets the date edits to today while the list shows every date.
    range_.reset();
    customerName_ = name;
    if (name.isEmpty())
        setDates(ctx_.dm.today(), ctx_.dm.today());
    load();
}

void ReturnListWindow::newReturn()
{
    // Only an accepted return refreshes the tree, which may gain a customer, and the list.
    CustomerReturnWindow w(ctx_, this);
    if (w.exec() == QDialog::Accepted) {
        reloadTree();
        load();
    }
}

void ReturnListWindow::deleteCurrent()
{
    // Same steps as the sales list's deletion, without the account tidying.
    if (const Outcome may = mayDelete(ctx_.dm, ReturnListRight); !may) {
        msg::information(this, may.message());
        return;
    }
    const int row = grid().currentRow();
    if (model().totalRows() == 0 || row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    const QString number = model().value(row, QStringLiteral("流水号")).toString();
    if (!msg::question(this, DeleteQuestionText, DeleteQuestionTitle))
        return;
    Outcome done = Outcome::success();
    try {
        done = deleteCustomerReturn(ctx_.dm.db(), number);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    load();
    msg::information(this, done ? DeletedMessage : done.message());
}

kit::Report ReturnListWindow::report()
{
    // Unlike the sales report, Memo14 depends on range_ alone and never reads the date edits.
    return kit::Report{QStringLiteral("kh_tuihuo_m"),
                       QStringLiteral("客户退货明细"),
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo14"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void ReturnListWindow::print()
{
    printList(ctx_, this, report());
}

void ReturnListWindow::printCurrent()
{
    // Prints the selected return as its own one-line document.
    const int row = grid().currentRow();
    if (model().totalRows() == 0 || row < 0) {
        msg::information(this, NothingToViewMessage);
        return;
    }
    auto text = [&](const char* field) { return model().value(row, QString::fromUtf8(field)).toString(); };
    const Money price = Money::fromVariant(model().value(row, QStringLiteral("退货单价")));
    const Money amount = Money::fromVariant(model().value(row, QStringLiteral("退货金额")));
    const double quantity = model().value(row, QStringLiteral("退货数量")).toDouble();
    // One-row table whose column order matches the values given to addRow below.
    kit::MemoryTable line({{QStringLiteral("产品名称"), QStringLiteral("产品名称")},
                           {QStringLiteral("型号"), QStringLiteral("型号")},
                           {QStringLiteral("规格"), QStringLiteral("规格")},
                           {QStringLiteral("描述"), QStringLiteral("描述")},
                           {QStringLiteral("退货单价"), QStringLiteral("退货单价"), Kind::Money},
                           {QStringLiteral("退货数量"), QStringLiteral("退货数量"), Kind::Number},
                           {QStringLiteral("退货金额"), QStringLiteral("退货金额"), Kind::Money}});
    line.addRow({text("产品名称"), text("型号"), text("规格"), text("描述"), QVariant::fromValue(price), quantity,
                 QVariant::fromValue(amount)});
    const QString date = dateText(model().value(row, QStringLiteral("日期")));
    // The third item of each field entry is the caption printed before its value.
    const kit::Report single{QStringLiteral("kh_tuihuo_m_dj"),
                             QStringLiteral("客户退货单据"),
                             {{QStringLiteral("Memo30"), ctx_.dm.login().CompanyName},
                              {QStringLiteral("Memo13"), text("客户名称"), QStringLiteral("客户名称：")},
                              {QStringLiteral("Memo15"), text("流水号"), QStringLiteral("流水号：")},
                              {QStringLiteral("Memo14"), date, QStringLiteral("日期：")},
                              {QStringLiteral("Memo26"), text("经办职员"), QStringLiteral("经办职员：")},
                              {QStringLiteral("Memo28"), text("备注"), QStringLiteral("备注：")},
                              {QStringLiteral("Memo24"), amount.format(), QStringLiteral("退货金额：")}},
                             &line};
    printList(ctx_, this, single);
}

// ---- openers --------------------------------------------------------------------

void openSalesList(AppContext& ctx, QWidget* parent, Mode mode)
{
    // The Mode is turned into the string the constructor compares with RepairMode.
    SalesListWindow w(ctx, mode == Mode::Repair ? RepairMode : SalesMode, parent);
    w.exec();
}

void openReturnList(AppContext& ctx, QWidget* parent)
{
    ReturnListWindow w(ctx, parent);
    w.exec();
}

} // namespace sales
