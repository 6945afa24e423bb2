/*
 * Three modal list windows over the company funds: account balances, totals per income or expense
 * item, and single bookings. Each window builds its SQL with a list function (balanceList,
 * fundsByItemList or detailsList) and hands the result to its model. Each reads its list again
 * after a child window or dialog closes, so the sums stay current. The balances and per-item
 * windows open a DetailsWindow keyed by the row's bianhao field. The per-item window also keeps a
 * tree of directions read from gongshizijin, and its optional direction and date range together
 * choose what its list shows.
 */
#include "funds/balance_windows.h"

#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "funds/booking_dialogs.h"
#include "kit/grid.h"
#include "kit/messages.h"

#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace funds {

namespace {

using Kind = kit::ColumnSpec::Kind;
// Tree role that holds a node's direction text; the root has none, so reading it there gives an
// empty string, which stands for all directions.
constexpr int DirectionRole = Qt::UserRole + 1;
const QString RootText = QStringLiteral("全部收支项目");

// Expense rows and totals: the amount without sign, in red, on sky blue.
void showExpensesInRed(kit::ListModel& m, const QString& amountField)
{
    // A row counts as an expense when its amount is negative; the amount field is passed along as
    // the column the rule applies to.
    m.setReturnRows([amountField](const kit::ListRow& r) { return r.money(amountField).isNegative(); }, {amountField});
}

// Puts a widget left of the grid, with a splitter between.
void besideGrid(kit::ListWindow& w, QWidget* left)
{
    // Expects the window's layout to be a QVBoxLayout that holds the grid; the grid is taken out
    // and put back inside the splitter at its old index with stretch 1, so it keeps its place
    // among the window's other rows.
    auto* splitter = new QSplitter(&w);
    auto* box = static_cast<QVBoxLayout*>(w.layout());
    const int at = box->indexOf(&w.grid());
    box->removeWidget(&w.grid());
    splitter->addWidget(left);
    splitter->addWidget(&w.grid());
    // Only the grid side grows on resizing; 180 and 700 are the starting widths of the tree and
    // the grid.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700});
    box->insertWidget(at, splitter, 1);
}

} // namespace

// ---- balances ----------------------------------------------------------------

BalancesWindow::BalancesWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("收支帐号名称"), QStringLiteral("收支帐号名称")},
                       {QStringLiteral("剩余金额"), QStringLiteral("剩余金额"), Kind::Money}},
                      parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("zhanghao_now_frm"));
    setWindowTitle(QStringLiteral("本公司帐号管理"));
    setTitle(QStringLiteral("本公司帐号状况"));
    addTool(TransferItemName, [this] { openTransfer(); });
    addCloseTool();
    setStatusText(QStringLiteral("提示：双击查看明细。"));
    // bianhao is the key that openDetails reads to pick the account.
    model().setKeyField(QStringLiteral("bianhao"));
    model().setFooter(QStringLiteral("收支帐号名称"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("剩余金额"), kit::FooterKind::Sum);
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int row) { openDetails(row); });
    reload();
    resize(640, 480);
}

void BalancesWindow::reload()
{
    const ListQuery q = balanceList();
    model().setQuery(q.sql, q.params);
}

void BalancesWindow::openTransfer()
{
    funds::openTransfer(ctx_, this, [this] { reload(); });
}

void BalancesWindow::openDetails(int row)
{
    // Rows outside the model are ignored.
    if (row < 0 || row >= model().rowCount())
        return;
    // The row's bianhao becomes the account key of the details window, which runs modally.
    DetailsWindow w(ctx_, DetailsMode::Account, model().value(row, QStringLiteral("bianhao")).toString(), this);
    w.exec();
    // A delete there changes the balances here.
    reload();
}

// ---- funds by item -----------------------------------------------------------

FundsByItemWindow::FundsByItemWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("收支项目名称"), QStringLiteral("收支项目名称")},
                       {QStringLiteral("发生总金额"), QStringLiteral("发生总金额"), Kind::Money}},
                      parent)
    , ctx_(ctx)
    , tree_(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("gongshi_zijin_frm"));
    setTitle(QStringLiteral("本公司资金状况"));
    addDatePanel({}, QStringLiteral("全部"));
    // The panel starts on today for both ends, though the first list is read without dates.
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    // allQueried drops the date range but keeps the selected direction.
    connect(this, &kit::ListWindow::allQueried, this, [this] {
        range_.reset();
        reload();
    });
    addPanelButton(QStringLiteral("查看明细"), [this] { openDetails(); })->setObjectName(QStringLiteral("detailsButton"));
    addPanelButton(QStringLiteral("退出"), [this] { close(); });
    model().setKeyField(QStringLiteral("bianhao"));
    model().setFooter(QStringLiteral("收支项目名称"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("发生总金额"), kit::FooterKind::Sum);
    showExpensesInRed(model(), QStringLiteral("发生总金额"));

    tree_->setObjectName(QStringLiteral("directionTree"));
    tree_->setHeaderHidden(true);
    tree_->setAccessibleName(QStringLiteral("收支类别"));
    besideGrid(*this, tree_);
    // Clicking the node already selected reads its list again.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeChosen(node); });
    // A double click opens the current row's details, the same as 查看明细.
    connect(&grid(), &kit::Grid::rowActivated, this, [this] { openDetails(); });

    // The tree is filled before the first reload; direction_ is still empty here, so the root is
    // selected and the list is read without a direction.
    rebuildTree();
    reload();
    resize(900, 560);
}

void FundsByItemWindow::rebuildTree()
{
    // Signals from the tree are held back while it is emptied, refilled and given its current
    // item; the blocker lets them through again when the method returns.
    const QSignalBlocker quiet(tree_);
    tree_->clear();
    auto* root = new QTreeWidgetItem(tree_, {RootText});
    try {
        QSqlQuery q = ctx_.dm.db().query(QStringLiteral("SELECT DISTINCT leibie FROM gongshizijin WHERE leibie IS NOT NULL "
                                                        "ORDER BY leibie"));
        while (q.next()) {
            auto* node = new QTreeWidgetItem(root, {q.value(0).toString()});
            node->setData(0, DirectionRole, q.value(0).toString());
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    root->setExpanded(true);
    // The node of the list shown stays selected.
    QTreeWidgetItem* current = root;
    // Looks for the child that matches direction_; when none matches, or no direction is set, the
    // root becomes current.
    for (int i = 0; direction_ && i < root->childCount(); ++i)
        if (root->child(i)->data(0, DirectionRole).toString() == *direction_)
            current = root->child(i);
    tree_->setCurrentItem(current);
}

void FundsByItemWindow::reload()
{
    const ListQuery q = fundsByItemList(direction_, range_);
    model().setQuery(q.sql, q.params);
}

void FundsByItemWindow::nodeChosen(QTreeWidgetItem* node)
{
    // A null node or the root both give an empty string, which maps to no direction.
    const QString d = node ? node->data(0, DirectionRole).toString() : QString();
    direction_ = d.isEmpty() ? std::nullopt : std::optional<QString>(d);
    // Choosing a node clears the date range, so the list for a new direction starts without dates.
    range_.reset();
    reload();
}

// Selects the matching child, or the root if none matches, then calls nodeChosen itself because
// setCurrentItem does not emit itemClicked.
void FundsByItemWindow::selectDirection(const QString& direction)
{
    QTreeWidgetItem* root = tree_->topLevelItem(0);
    QTreeWidgetItem* target = root;
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, DirectionRole).toString() == direction)
            target = root->child(i);
    tree_->setCurrentItem(target);
    nodeChosen(target);
}

void FundsByItemWindow::queryRange()
{
    // Reads the direction from the tree's current item rather than from direction_, so the query
    // follows whatever node is highlighted.
    const QTreeWidgetItem* node = tree_->currentItem();
    const QString d = node ? node->data(0, DirectionRole).toString() : QString();
    direction_ = d.isEmpty() ? std::nullopt : std::optional<QString>(d);
    range_ = DateRange{fromDate(), toDate()};
    reload();
}

void FundsByItemWindow::openDetails()
{
    const int row = grid().currentRow();
    // No current row, or one past the end, means there is nothing to show.
    if (row < 0 || row >= model().rowCount()) {
        msg::information(this, QStringLiteral("没有数据"));
        return;
    }
    DetailsWindow w(ctx_, DetailsMode::Item, model().value(row, QStringLiteral("bianhao")).toString(), this);
    w.exec();
    // The tree is rebuilt after the details close, since a delete there may remove the last
    // booking of a direction; rebuildTree keeps the current direction selected while it still
    // exists.
    rebuildTree();
    reload();
}

// ---- details -----------------------------------------------------------------

DetailsWindow::DetailsWindow(AppContext& ctx, DetailsMode mode, const QString& key, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("收支编号"), QStringLiteral("收支编号")},
                       {QStringLiteral("收支项目名称"), QStringLiteral("收支项目名称")},
                       {QStringLiteral("发生日期"), QStringLiteral("发生日期"), Kind::Date},
                       {QStringLiteral("发生金额"), QStringLiteral("发生金额"), Kind::Money},
                       {QStringLiteral("经办职员"), QStringLiteral("经办职员")},
                       {QStringLiteral("收支帐号名称"), QStringLiteral("收支帐号名称")},
                       {QStringLiteral("摘要"), QStringLiteral("摘要")},
                       {QStringLiteral("类别"), QStringLiteral("类别"), Kind::Text, 2, false}},
                      parent)
    , ctx_(ctx)
    , mode_(mode)
    , key_(key)
{
    setObjectName(QStringLiteral("gongshi_sz_m_frm"));
    // Income and Expense modes take their own caption; Account and Item share the combined one.
    const QString caption = mode == DetailsMode::Income    ? IncomeDetailsCaption
                            : mode == DetailsMode::Expense ? ExpenseDetailsCaption
                                                           : DetailsCaption;
    setWindowTitle(caption);
    setTitle(caption);
    addDatePanel({}, QStringLiteral("全部"));
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { reload(); });
    addPanelButton(QStringLiteral("打印"), [this] { print(); })->setObjectName(QStringLiteral("printButton"));
    // The button exists in every mode but is shown only for Income and Expense; its label reads
    // 新增支出 for any mode other than Income.
    add_ = addPanelButton(mode == DetailsMode::Income ? QStringLiteral("新增收入") : QStringLiteral("新增支出"),
                          [this] { addBooking(); });
    add_->setObjectName(QStringLiteral("addButton"));
    add_->setVisible(mode == DetailsMode::Income || mode == DetailsMode::Expense);
    addPanelButton(QStringLiteral("退出"), [this] { close(); });
    addPanelButton(QStringLiteral("删除"), [this] { deleteBooking(); })->setObjectName(QStringLiteral("deleteButton"));

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("收支编号"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("收支项目名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("发生金额"), kit::FooterKind::Sum);
    showExpensesInRed(m, QStringLiteral("发生金额"));
    reload();
    resize(1000, 600);
}

void DetailsWindow::reload()
{
    // Clearing range_ here makes report print the all-data text after a reload.
    range_.reset();
    const ListQuery q = detailsList(mode_, key_, std::nullopt);
    model().setQuery(q.sql, q.params);
}

void DetailsWindow::queryRange()
{
    // The range kept here is what report prints as the period.
    range_ = DateRange{fromDate(), toDate()};
    const ListQuery q = detailsList(mode_, key_, range_);
    model().setQuery(q.sql, q.params);
}

void DetailsWindow::addBooking()
{
    const bool income = mode_ == DetailsMode::Income;
    // Rights are checked against the income or expense caption; a refusal warns and stops.
    if (!checkRightWarn(ctx_, income ? IncomeCaption : ExpenseCaption, this))
        return;
    // The list is read again, without dates, once the new booking is saved.
    openBooking(ctx_, this, income ? Direction::Income : Direction::Expense, [this] { reload(); });
}

void DetailsWindow::deleteBooking()
{
    // Clerks may not delete bookings.
    if (ctx_.dm.login().isClerk()) {
        msg::information(this, NoRightMessage);
        return;
    }
    // When rows exist but none is current, currentRow gives -1 and the first row is taken instead;
    // with no rows, row stays -1.
    const int row = model().rowCount() == 0 ? -1 : std::max(grid().currentRow(), 0);
    if (row < 0) {
        msg::information(this, QStringLiteral("没有记录可供删除！"));
    } else if (msg::question(this, QStringLiteral("真的要删除这条条收支明细吗？"), QStringLiteral("询问：要删除此条收支明细吗？"))) {
        try {
            // The booking is found by the 收支编号 column of that row.
            const Outcome done = funds::deleteBooking(ctx_.dm.db(), model().value(row, QStringLiteral("收支编号")).toString());
            // On success the message is fixed text, otherwise it is the outcome's own message;
            // changed is emitted only on success.
            msg::information(this, done ? QStringLiteral("删除成功！") : done.message());
            if (done)
                emit changed();
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
    } else {
        // Declining leaves the dates and the list as they were.
        return;
    }
    // After any attempt (success, refusal or database error) the dates go back to today and the
    // list is read without dates.
    setDates(ctx_.dm.today(), ctx_.dm.today());
    reload();
}

kit::Report DetailsWindow::report()
{
    // Account and Item lists mix income with expenses, so only they print the window title into
    // Memo13.
    const bool both = mode_ == DetailsMode::Account || mode_ == DetailsMode::Item;
    const QString title = windowTitle();
    QList<kit::ReportText> texts{
        {QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
        {QStringLiteral("Memo14"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())},
    };
    if (both)
        texts << kit::ReportText{QStringLiteral("Memo13"), title};
    // Income lists use the gongshi_sz_s_m layout; every other mode uses gongshi_sz_z_m.
    return kit::Report{mode_ == DetailsMode::Income ? QStringLiteral("gongshi_sz_s_m") : QStringLiteral("gongshi_sz_z_m"),
                       title, texts, &model()};
}

void DetailsWindow::print()
{
    printList(ctx_, this, report());
}

// ---- openers -----------------------------------------------------------------

void openBalances(AppContext& ctx, QWidget* parent)
{
    // Each opener builds its window on the stack and runs it modally; the window is destroyed when
    // exec returns.
    BalancesWindow w(ctx, parent);
    w.exec();
}

void openFundsByItem(AppContext& ctx, QWidget* parent)
{
    FundsByItemWindow w(ctx, parent);
    w.exec();
}

void openDetails(AppContext& ctx, QWidget* parent, DetailsMode mode)
{
    // The key is empty here, since only the Account and Item modes use one.
    DetailsWindow w(ctx, mode, {}, parent);
    w.exec();
}

} // namespace funds
