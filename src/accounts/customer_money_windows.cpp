/*
 * The customer money windows: the ledger of payments, the refund list and the fund status of
 * accounts. Each window asks a helper (ledgerRows, refundRows, fundStatus, storedAccount) for SQL
 * with parameters and hands both to model().setQuery, so every reload replaces all rows.
 * FundStatusWindow opens the other two modally and passes itself as status_. The ledger then
 * reloads it after a payment or a deletion, and the refund list narrows it to one customer after
 * deleting a refund. range_ remembers the dates of the last range query only, and feeds the
 * printed report's heading texts.
 */
#include "accounts/customer_money_windows.h"

#include "accounts/window_parts.h"
#include "accounts/money_dialogs.h"
#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace accounts {

using Kind = kit::ColumnSpec::Kind;

// ---- the ledger ----------------------------------------------------------------

namespace {

// The field names here must match the strings later passed to model().value, so a rename means
// changing currentCustomer and deleteCurrentPayment as well.
QList<kit::ColumnSpec> ledgerColumns()
{
    return {
        {QStringLiteral("客户编号"), QStringLiteral("客户编号"), Kind::Text, 2, false},
        {QStringLiteral("收款凭证号"), QStringLiteral("收款凭证号")},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("名称拼音间码"), QStringLiteral("名称拼音间码")},
        {QStringLiteral("交费日期"), QStringLiteral("交费日期"), Kind::Date},
        {QStringLiteral("实际金额"), QStringLiteral("实际金额"), Kind::Money},
        {QStringLiteral("经办人"), QStringLiteral("经办人")},
        {QStringLiteral("摘要"), QStringLiteral("摘要")},
    };
}

} // namespace

LedgerWindow::LedgerWindow(AppContext& ctx, const QString& customerNo, FundStatusWindow* status, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), ledgerColumns(), parent)
    , ctx_(ctx)
    , status_(status)
{
    setObjectName(QStringLiteral("kehu_zijin_wanglai_frm"));
    setTitle(QStringLiteral("客户资金往来"));
    addDatePanel();
    setDates(ctx.dm.today(), ctx.dm.today());
    // The query button is found by object name; if the date panel names it otherwise, the relabel
    // quietly does nothing.
    if (auto* b = findChild<QPushButton*>(QStringLiteral("queryButton")))
        b->setText(QStringLiteral("查看"));
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showAllRows(); });
    addPanelButton(QStringLiteral("向客户帐户打款"), [this] { payIn(); })->setObjectName(QStringLiteral("payButton"));
    addPanelButton(QStringLiteral("删除销售外打款"), [this] { deleteCurrentPayment(); })
        ->setObjectName(QStringLiteral("deleteButton"));
    addPanelButton(QStringLiteral("打印"), [this] { print(); })->setObjectName(QStringLiteral("printButton"));
    addPanelButton(QStringLiteral("退出"), [this] { close(); })->setObjectName(QStringLiteral("closeButton"));
    setStatusText(QStringLiteral("提示：请在表格里面点选一下要“打款”的客户，在点击[打款]按钮。"));
    // Smaller than the fund status window it opens over, so that its title
    // stays on a 768-line screen.
    resize(900, 560);

    QStringList names;
    // If the query fails, names stays empty and the tree shows only its root.
    guarded(this, [&] { names = allCustomerNames(ctx.dm.db()); });
    tree_ = addTree(*this, QStringLiteral("全部客户"), names);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseNode(item); });

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("实际金额"), kit::FooterKind::Sum);
    // Money going back to the customer: without sign, in red, on sky blue.
    m.setReturnRows([](const kit::ListRow& r) { return r.money(QStringLiteral("实际金额")).isNegative(); },
                    {QStringLiteral("实际金额")});

    // The name is looked up so that chosen_ holds a full reference even when the customer has no
    // ledger rows yet; a number missing from khinfo leaves the name empty.
    if (!customerNo.isEmpty()) {
        guarded(this, [&] {
            QSqlQuery q = ctx.dm.db().query(QStringLiteral("SELECT 客户名称 FROM khinfo WHERE 编号 = :no"), {{"no", customerNo}});
            chosen_ = {customerNo, q.next() ? q.value(0).toString() : QString()};
        });
        load({customerNo, {}, {}});
    } else {
        load({});
    }
}

void LedgerWindow::load(const LedgerFilter& filter)
{
    const ListQuery q = ledgerRows(filter);
    model().setQuery(q.sql, q.params);
}

// A selected row wins over the tree choice: if customer A was chosen in the tree but a row of B is
// acting, a payment goes to B. With no row (actingRow below 0), the tree choice is used, which may
// be empty.
CustomerRef LedgerWindow::currentCustomer()
{
    const int row = actingRow(*this);
    if (row >= 0)
        return {model().value(row, QStringLiteral("客户编号")).toString(), model().value(row, QStringLiteral("客户名称")).toString()};
    return chosen_;
}

// A null item is ignored. Any click drops the date range, so a later report prints no dates. The
// root clears the choice and shows every row.
void LedgerWindow::chooseNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    range_.reset();
    if (isRoot(item)) {
        chosen_ = {};
        load({});
        return;
    }
    const QString name = item->text(0);
    // The name goes in the filter's second field, so rows are matched by customer name, not
    // number.
    load({{}, name, {}});
    // A customer without rows is still the one a first payment goes to.
    guarded(this, [&] { chosen_ = customerByName(ctx_.dm.db(), name); });
}

// Clearing chosen_ means a payment after a range query needs a selected row.
void LedgerWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    chosen_ = {};
    load({{}, {}, range_});
}

void LedgerWindow::showAllRows()
{
    range_.reset();
    chosen_ = {};
    load({});
}

// After any movement the list narrows to that customer's rows with no range, and the status
// window, if any, reloads all accounts.
void LedgerWindow::moneyMoved(const QString& customerNo)
{
    range_.reset();
    load({customerNo, {}, {}});
    if (status_)
        status_->reload();
}

// The dialog runs modally; nothing reloads unless it was accepted.
void LedgerWindow::payIn()
{
    const CustomerRef customer = currentCustomer();
    if (customer.number.isEmpty()) {
        msg::information(this, NoCustomerForPaymentMessage);
        return;
    }
    PaymentDialog dialog(ctx_, customer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Remembering the customer keeps later payments aimed at them even when no row is selected.
    chosen_ = customer;
    moneyMoved(customer.number);
}

void LedgerWindow::deleteCurrentPayment()
{
    const int row = actingRow(*this);
    if (row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    const QString voucher = model().value(row, QStringLiteral("收款凭证号")).toString();
    const QString customerNo = model().value(row, QStringLiteral("客户编号")).toString();
    // Both the voucher and the customer number go to the deletion; on failure the list is left as
    // it was.
    const Outcome done = deletePayment(ctx_.dm.db(), voucher, customerNo);
    if (!done) {
        showFailure(this, done.message());
        return;
    }
    moneyMoved(customerNo);
    msg::information(this, DeletedMessage);
}

// datedListTexts gets an empty range after every load that was not a range query.
kit::Report LedgerWindow::report()
{
    return kit::Report{
        QStringLiteral("kehu_zijin_wanglai"),
        QStringLiteral("客户资金往来"),
        datedListTexts(ctx_.dm.login().CompanyName, range_, ctx_.dm.today()),
        &model(),
    };
}

void LedgerWindow::print()
{
    printList(ctx_, this, report());
}

// ---- the refund list -------------------------------------------------------------

namespace {

// The customer number comes last and is read only by deleteCurrentRefund, to narrow the status
// window.
QList<kit::ColumnSpec> refundColumns()
{
    return {
        {QStringLiteral("退现金凭证号"), QStringLiteral("退现金凭证号")},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("发生日期"), QStringLiteral("发生日期"), Kind::Date},
        {QStringLiteral("退现金金额"), QStringLiteral("退现金金额"), Kind::Money},
        {QStringLiteral("经办职员"), QStringLiteral("经办职员")},
        {QStringLiteral("摘要"), QStringLiteral("摘要")},
        {QStringLiteral("客户编号"), QStringLiteral("客户编号"), Kind::Text, 2, false},
    };
}

} // namespace

// customerNo_ is fixed for the window's life; showAllCustomers does not change it, so loadOwn
// always returns to this customer's rows.
RefundListWindow::RefundListWindow(AppContext& ctx, const QString& customerNo, FundStatusWindow* status, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), refundColumns(), parent)
    , ctx_(ctx)
    , customerNo_(customerNo)
    , status_(status)
{
    setObjectName(QStringLiteral("tuixianjin_m_frm"));
    setTitle(QStringLiteral("向客户退现金明细"));
    addDatePanel();
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showAllCustomers(); });
    addPanelButton(QStringLiteral("删除"), [this] { deleteCurrentRefund(); })->setObjectName(QStringLiteral("deleteButton"));
    addPanelButton(QStringLiteral("打印"), [this] { print(); })->setObjectName(QStringLiteral("printButton"));
    addPanelButton(QStringLiteral("退出"), [this] { close(); })->setObjectName(QStringLiteral("closeButton"));

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("发生日期"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("退现金金额"), kit::FooterKind::Sum);
    // Every refund row counts as money going back, so all rows get the return styling on the
    // amount.
    m.setReturnRows([](const kit::ListRow&) { return true; }, {QStringLiteral("退现金金额")});
    m.setKeyField(QStringLiteral("退现金凭证号"));
    resize(860, 520);
    loadOwn();
}

// Resets the date fields to today and drops the range, then lists this window's customer with no
// date filter.
void RefundListWindow::loadOwn()
{
    setDates(ctx_.dm.today(), ctx_.dm.today());
    range_.reset();
    const ListQuery q = refundRows(customerNo_, std::nullopt);
    model().setQuery(q.sql, q.params);
}

void RefundListWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    const ListQuery q = refundRows(customerNo_, range_);
    model().setQuery(q.sql, q.params);
}

void RefundListWindow::showAllCustomers()
{
    range_.reset();
    const ListQuery q = refundRows({}, std::nullopt);
    model().setQuery(q.sql, q.params);
}

// The customer number is read before loadOwn, because the reload replaces the row it came from.
void RefundListWindow::deleteCurrentRefund()
{
    const int row = actingRow(*this);
    if (row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    const QString voucher = model().value(row, QStringLiteral("退现金凭证号")).toString();
    const QString customerNo = model().value(row, QStringLiteral("客户编号")).toString();
    // On failure the list still reloads, so it reflects what the database holds after the attempt.
    const Outcome done = deleteRefund(ctx_.dm.db(), voucher);
    if (!done) {
        showFailure(this, done.message());
        loadOwn();
        return;
    }
    loadOwn();
    msg::information(this, DeletedMessage);
    // The status window is narrowed to this customer's stored amounts rather than reloaded in
    // full.
    if (status_)
        status_->showStoredAccount(customerNo);
}

kit::Report RefundListWindow::report()
{
    return kit::Report{
        QStringLiteral("tuixianjin_m"),
        QStringLiteral("向客户退现金明细"),
        datedListTexts(ctx_.dm.login().CompanyName, range_, ctx_.dm.today()),
        &model(),
    };
}

void RefundListWindow::print()
{
    printList(ctx_, this, report());
}

// ---- the fund status -------------------------------------------------------------

namespace {

QList<kit::ColumnSpec> statusColumns()
{
    return {
        {QStringLiteral("编号"), QStringLiteral("编号"), Kind::Text, 2, false},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("名称拼音间码"), QStringLiteral("名称拼音间码")},
        {QStringLiteral("结余金额"), QStringLiteral("结余金额"), Kind::Money},
        {QStringLiteral("欠款金额"), QStringLiteral("欠款金额"), Kind::Money},
    };
}

} // namespace

FundStatusWindow::FundStatusWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), statusColumns(), parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("kehu_zijin_frm"));
    setTitle(QStringLiteral("客户资金状况"));
    addCloseTool();
    addTool(QStringLiteral("从帐户向客户退现金"), [this] { refundCash(); });
    addTool(QStringLiteral("查看退现金明细"), [this] { showRefunds(); });
    addTool(QStringLiteral("查看资金往来明细"), [this] { showLedger(); });
    addTool(QStringLiteral("打印"), [this] { print(); });
    setStatusText(QStringLiteral("提示：本窗口显示的是帐户上存在节余金额或者欠款金额的客户。"));

    QStringList names;
    guarded(this, [&] { names = namesWithAccounts(ctx.dm.db()); });
    tree_ = addTree(*this, QStringLiteral("存在结余或欠款的客户"), names);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseNode(item); });

    kit::ListModel& m = model();
    // Footers: a count under the names, a label under the pinyin column, and sums of both amounts.
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("名称拼音间码"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("结余金额"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("欠款金额"), kit::FooterKind::Sum);
    m.setKeyField(QStringLiteral("编号"));
    // Activating a row opens the ledger for that row's customer.
    connect(&grid(), &kit::Grid::rowActivated, this, [this] { showLedger(); });
    resize(960, 640);
    reload();
}

// The opening scope is Customers, while the tree root in chooseNode asks for AllAccounts, so these
// two views can differ.
void FundStatusWindow::reload()
{
    const ListQuery q = fundStatus(StatusScope::Customers);
    model().setQuery(q.sql, q.params);
}

void FundStatusWindow::showStoredAccount(const QString& customerNo)
{
    const ListQuery q = storedAccount(customerNo);
    model().setQuery(q.sql, q.params);
}

// balance is written only when a row is acting; with none, the caller's value stays untouched and
// an empty reference comes back.
CustomerRef FundStatusWindow::currentCustomer(Money* balance)
{
    const int row = actingRow(*this);
    if (row < 0)
        return {};
    if (balance)
        *balance = Money::fromVariant(model().value(row, QStringLiteral("结余金额")));
    return {model().value(row, QStringLiteral("编号")).toString(), model().value(row, QStringLiteral("客户名称")).toString()};
}

void FundStatusWindow::chooseNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The root shows the AllAccounts scope; any other node filters by the node's text as a name.
    const ListQuery q = isRoot(item) ? fundStatus(StatusScope::AllAccounts) : fundStatus(StatusScope::ByName, item->text(0));
    model().setQuery(q.sql, q.params);
}

// A refund needs an acting row and a shown balance above a default-constructed Money; otherwise
// only a message is shown.
void FundStatusWindow::refundCash()
{
    Money balance;
    const CustomerRef customer = currentCustomer(&balance);
    if (customer.number.isEmpty() || balance <= Money()) {
        msg::information(this, NoRefundBalanceMessage);
        return;
    }
    RefundDialog dialog(ctx_, customer, balance, this);
    // After an accepted refund the grid shows only that customer's stored account, not the full
    // list.
    if (dialog.exec() == QDialog::Accepted)
        showStoredAccount(customer.number);
}

void FundStatusWindow::showRefunds()
{
    const CustomerRef customer = currentCustomer();
    if (customer.number.isEmpty()) {
        msg::information(this, NoRefundsToShowMessage);
        return;
    }
    // The refund list runs modally with this window as its status target, so deleting a refund
    // there narrows this grid.
    RefundListWindow w(ctx_, customer.number, this, this);
    w.exec();
}

void FundStatusWindow::showLedger()
{
    // With no acting row the number is empty, and the ledger starts with every row and no chosen
    // customer.
    LedgerWindow w(ctx_, currentCustomer().number, this, this);
    w.exec();
}

kit::Report FundStatusWindow::report()
{
    // Memo4 and Memo9 are the report's text fields; this report has no date range.
    return kit::Report{
        QStringLiteral("kehu_zijin"),
        QStringLiteral("客户资金状况"),
        {{QStringLiteral("Memo4"), ctx_.dm.login().CompanyName},
         {QStringLiteral("Memo9"), kit::printDateText(ctx_.dm.today())}},
        &model(),
    };
}

void FundStatusWindow::print()
{
    printList(ctx_, this, report());
}


void openFundStatus(AppContext& ctx, QWidget* parent)
{
    FundStatusWindow w(ctx, parent);
    w.exec();
}

void openLedger(AppContext& ctx, QWidget* parent)
{
    // Opened without a status window, so payments and deletions here reload only the ledger
    // itself.
    LedgerWindow w(ctx, {}, nullptr, parent);
    w.exec();
}


} // namespace accounts
