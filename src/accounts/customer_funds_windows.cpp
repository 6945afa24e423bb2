/*
 * Builds the Qt windows and dialogs over the accounts functions: fund status, the ledger, the
 * refund list, the customer statement, and the payment and refund entry dialogs. Each list window
 * derives from kit::ListWindow and puts a ListQuery's SQL and params into its model; windows open
 * one another modally. FundStatusWindow opens RefundDialog, RefundListWindow and LedgerWindow,
 * passing itself so they can refresh it after money moves, and LedgerWindow opens PaymentDialog.
 * Both dialogs share MoneyDialog, which gathers a MoneyEntry and leaves confirm() to each
 * subclass, calling pay() or refund(). A database error while a window is built is shown through
 * guarded(), and the window opens with what it has.
 */
#include "accounts/customer_funds_windows.h"

#include "app/app_context.h"
#include "app/list_printing.h"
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

namespace {

// Display format of the entry dialogs' date editor.
const QString LongDateFormat = QStringLiteral("yyyy年M月d日");

// Puts a tree left of the list window's grid.
QTreeWidget* addTree(kit::ListWindow& w, const QString& rootText, const QStringList& children)
{
    // Assumes the window's layout is a QVBoxLayout holding the grid; the grid is lifted out and
    // put back at the same index inside a splitter.
    auto* box = static_cast<QVBoxLayout*>(w.layout());
    const int at = box->indexOf(&w.grid());
    box->removeWidget(&w.grid());
    auto* split = new QSplitter(Qt::Horizontal, &w);
    auto* tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setAccessibleName(rootText);
    // The single top-level item; every customer name is its child, which is what isRoot() relies
    // on.
    auto* root = new QTreeWidgetItem(tree, {rootText});
    // Handed over at once: one insertion instead of one per customer.
    QList<QTreeWidgetItem*> items;
    items.reserve(children.size());
    for (const QString& name : children)
        items << new QTreeWidgetItem({name});
    root->addChildren(items);
    root->setExpanded(true);
    split->addWidget(tree);
    split->addWidget(&w.grid());
    split->setStretchFactor(1, 1);
    // Starting widths only; stretch factor 1 gives any extra width to the grid side.
    split->setSizes({200, 700});
    // Stretch 1 lets the splitter take the vertical space the grid had.
    box->insertWidget(at, split, 1);
    return tree;
}

bool isRoot(QTreeWidgetItem* item)
{
    // A null item is not a root; a top-level item has no parent.
    return item && !item->parent();
}

// The row the buttons act on: the current one, or the first one.
int actingRow(kit::ListWindow& w)
{
    // With no current row and 5 rows loaded this gives 0; with no rows it gives -1, which callers
    // treat as nothing to act on.
    const int row = w.grid().currentRow();
    if (row >= 0)
        return row;
    return w.model().totalRows() > 0 ? 0 : -1;
}

void showFailure(QWidget* parent, const QString& message)
{
    // The prefix is the one failureText() puts on database errors; validation messages lack it and
    // get an information box.
    if (message.startsWith(QStringLiteral("发生错误")))
        msg::error(parent, message);
    else
        msg::information(parent, message);
}

template <typename F>
auto guarded(QWidget* parent, F fn) -> bool
{
    // Only DbError is caught; other exceptions pass through. The result reports success, but
    // callers in this file ignore it.
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

} // namespace

// ---- the entry dialogs ----------------------------------------------------------

MoneyDialog::MoneyDialog(AppContext& ctx, const CustomerRef& customer, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , customer_(customer)
    , amount_(new QLineEdit(QStringLiteral("0"), this))
    , date_(new QDateEdit(ctx.dm.today(), this))
    , voucher_(new QLineEdit(this))
    , staffName_(new QLineEdit(this))
{
    amount_->setObjectName(QStringLiteral("amount"));
    // Digits and the point only, as every amount field.
    amount_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), amount_));
    // The popup calendar and the long format apply to both dialogs, since each uses this editor.
    date_->setObjectName(QStringLiteral("date"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(LongDateFormat);
    voucher_->setObjectName(QStringLiteral("voucher"));
    // Filled with the proposed voucher and, after a save, with the voucher actually drawn.
    voucher_->setReadOnly(true);
    staffName_->setObjectName(QStringLiteral("staffName"));
    // Changed only through takeStaff(), so the name shown always matches staffNo_.
    staffName_->setReadOnly(true);
    const LoginContext& login = ctx.dm.login();
    // The administrator login leaves staffNo_ empty, so a staff member must be picked before
    // checkEntry accepts the entry; any other user is prefilled as the handling staff.
    if (login.UserName != LoginContext::AdministratorName) {
        staffNo_ = login.UserNo;
        staffName_->setText(login.UserName);
    }
}

Outcome MoneyDialog::takeStaff(const documents::StaffChoice& staff)
{
    // Stores the number entry() will pass on and shows the name; never fails.
    staffNo_ = staff.number;
    staffName_->setText(staff.name);
    return Outcome::success();
}

void MoneyDialog::chooseStaff()
{
    // Only opens the staff list with this dialog as parent; nothing is set here.
    documents::openStaffList(ctx_, this, documents::PickerLook{});
}

MoneyEntry MoneyDialog::entry(const QString& summary) const
{
    // A snapshot of the fields as they stand: the amount as typed and the summary as the subclass
    // reads it; validation happens in pay() or refund().
    return MoneyEntry{customer_.number, date_->date(), amount_->text(), summary, staffNo_};
}

QLayout* MoneyDialog::bottomRow()
{
    auto* row = new QHBoxLayout;
    auto* staffLabel = new QLabel(QStringLiteral("经办职员："), this);
    staffLabel->setBuddy(staffName_);
    auto* find = new QPushButton(QStringLiteral("查找"), this);
    find->setObjectName(QStringLiteral("findStaff"));
    // No button is auto-default, so Enter is not taken as a click; eventFilter turns it into
    // moving focus.
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &MoneyDialog::chooseStaff);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAutoDefault(false);
    // confirm() is chosen by the subclass, so the same button saves a payment or a refund.
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(staffLabel);
    row->addWidget(staffName_, 1);
    row->addWidget(find);
    row->addSpacing(24);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

// Acts only on widgets that installed this filter (amount and date in both dialogs).
bool MoneyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next field, as in every entry window.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget*>(watched)) {
            focusNextChild();
            // Consuming the event keeps the dialog from treating Enter as accept.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

PaymentDialog::PaymentDialog(AppContext& ctx, const CustomerRef& customer, QWidget* parent)
    : MoneyDialog(ctx, customer, parent)
    , payee_(new QLabel(this))
    , words_(new QLabel(this))
    , summary_(new QPlainTextEdit(this))
    , registration_(this)
{
    setObjectName(QStringLiteral("dakuan_frm"));
    setWindowTitle(QStringLiteral("打款"));
    payee_->setObjectName(QStringLiteral("payee"));
    // Built once at construction from the login's company name and the customer.
    payee_->setText(payeeText());
    words_->setObjectName(QStringLiteral("amountInWords"));
    words_->setFrameShape(QFrame::StyledPanel);
    words_->setMinimumWidth(320);
    summary_->setObjectName(QStringLiteral("summary"));
    // Tab leaves the multi-line summary instead of inserting a tab character.
    summary_->setTabChangesFocus(true);
    summary_->setFixedHeight(70);
    // The voucher is drawn when the payment is saved; this is the proposal.
    guarded(this, [this] {
        voucher_->setText(ctx_.dm.ProposeDateBillNo(QStringLiteral("pingzhenghao"), QStringLiteral("khjiaofei_m"),
                                                    QStringLiteral("PZ")));
    });
    // The amount in words follows every keystroke.
    connect(amount_, &QLineEdit::textChanged, this, &PaymentDialog::updateWords);
    amount_->installEventFilter(this);
    date_->installEventFilter(this);
    // Fills the words for the starting text "0" before the dialog is shown.
    updateWords();

    auto* grid = new QGridLayout;
    auto* payeeCaption = new QLabel(QStringLiteral("收款人"), this);
    grid->addWidget(payeeCaption, 0, 0);
    grid->addWidget(payee_, 0, 1, 1, 3);
    auto* amountCaption = new QLabel(QStringLiteral("金额"), this);
    // The caption spans both amount rows, the figures and the words.
    grid->addWidget(amountCaption, 1, 0, 2, 1);
    auto* small = new QLabel(QStringLiteral("小写"), this);
    small->setBuddy(amount_);
    grid->addWidget(small, 1, 1);
    grid->addWidget(amount_, 1, 2, 1, 2);
    auto* big = new QLabel(QStringLiteral("大写"), this);
    big->setBuddy(words_);
    grid->addWidget(big, 2, 1);
    grid->addWidget(words_, 2, 2, 1, 2);
    auto* summaryCaption = new QLabel(QStringLiteral("摘\n要"), this);
    summaryCaption->setBuddy(summary_);
    grid->addWidget(summaryCaption, 3, 0);
    grid->addWidget(summary_, 3, 1, 1, 3);
    auto* dateLabel = new QLabel(QStringLiteral("日期："), this);
    dateLabel->setBuddy(date_);
    grid->addWidget(dateLabel, 4, 0);
    grid->addWidget(date_, 4, 1);
    auto* voucherLabel = new QLabel(QStringLiteral("收款凭证号："), this);
    voucherLabel->setBuddy(voucher_);
    grid->addWidget(voucherLabel, 4, 2, Qt::AlignRight);
    grid->addWidget(voucher_, 4, 3);
    grid->setColumnStretch(3, 1);

    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLayout(grid);
    auto* hint = new QLabel(SummaryTooLongMessage, this);
    hint->setObjectName(QStringLiteral("statusText"));
    auto* box = new QVBoxLayout(this);
    box->addWidget(frame);
    box->addWidget(hint);
    box->addLayout(bottomRow());
    // Tab goes amount, summary, date, skipping the read-only fields.
    setTabOrder(amount_, summary_);
    setTabOrder(summary_, date_);
    resize(560, 330);
}

QString PaymentDialog::payeeText() const
{
    // Company name, a line break, 22 spaces of indent, then the customer's name.
    return ctx_.dm.login().CompanyName + QStringLiteral("--->所属：") + QLatin1Char('\n') + QString(22, QLatin1Char(' '))
           + customer_.name + QStringLiteral("的帐户");
}

QString PaymentDialog::amountInWords() const
{
    // Returns what the label currently shows, empty when the amount did not parse.
    return words_->text();
}

void PaymentDialog::updateWords()
{
    const std::optional<Money> amount = Money::parse(amount_->text());
    // Unparsable text clears the words rather than keeping stale ones.
    if (!amount) {
        words_->clear();
        return;
    }
    const Result<QString> words = ctx_.dm.AmountInWords(*amount);
    // If conversion fails the label is left blank.
    words_->setText(words ? words.value() : QString());
}

void PaymentDialog::confirm()
{
    const Result<QString> done = pay(ctx_.dm, entry(summary_->toPlainText()));
    // On failure the dialog stays open with its fields, so the entry can be corrected and
    // confirmed again.
    if (!done) {
        showFailure(this, done.message());
        return;
    }
    // Records the voucher actually drawn, which can differ from the proposal shown.
    setSaved(done.value());
    voucher_->setText(done.value());
    msg::information(this, PaymentDoneMessage);
    // Accepting last makes the caller's exec() return Accepted, which the windows use to reload.
    accept();
}

RefundDialog::RefundDialog(AppContext& ctx, const CustomerRef& customer, Money balance, QWidget* parent)
    : MoneyDialog(ctx, customer, parent)
    , summary_(new QLineEdit(this))
    , registration_(this)
{
    setObjectName(QStringLiteral("tuixianjin_frm"));
    setWindowTitle(QStringLiteral("向客户退现金"));
    guarded(this, [this] {
        voucher_->setText(ctx_.dm.ProposeDateBillNo(QStringLiteral("pingzhenghao"), QStringLiteral("tuixianjin"),
                                                    QStringLiteral("TK")));
    });
    auto* name = new QLineEdit(customer.name, this);
    name->setObjectName(QStringLiteral("customerName"));
    name->setReadOnly(true);
    // The balance is only displayed; refund() checks the amount against the stored balance inside
    // its transaction.
    auto* shown = new QLineEdit(balance.toPlainString(), this);
    shown->setObjectName(QStringLiteral("balance"));
    shown->setReadOnly(true);
    summary_->setObjectName(QStringLiteral("summary"));
    // The editor stops at SummaryMaxLength, so checkEntry's length check only sees surrounding
    // spaces beyond it.
    summary_->setMaxLength(SummaryMaxLength);
    // Enter moves on from the date and the amount; the single-line summary is not filtered.
    for (QWidget* w : {static_cast<QWidget*>(date_), static_cast<QWidget*>(amount_)})
        w->installEventFilter(this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("日期："), date_);
    form->addRow(QStringLiteral("退现金凭证号："), voucher_);
    form->addRow(QStringLiteral("客户名称："), name);
    form->addRow(QStringLiteral("结余金额："), shown);
    form->addRow(QStringLiteral("退款金额："), amount_);
    form->addRow(QStringLiteral("摘要："), summary_);
    auto* box = new QVBoxLayout(this);
    box->addLayout(form);
    box->addStretch(1);
    box->addLayout(bottomRow());
    setTabOrder(date_, amount_);
    setTabOrder(amount_, summary_);
    resize(480, 300);
}

void RefundDialog::confirm()
{
    // Same flow as the payment's confirm(), with refund() and its own done message.
    const Result<QString> done = refund(ctx_.dm, entry(summary_->text()));
    if (!done) {
        showFailure(this, done.message());
        return;
    }
    setSaved(done.value());
    voucher_->setText(done.value());
    msg::information(this, RefundDoneMessage);
    accept();
}

// ---- the ledger ----------------------------------------------------------------

namespace {

QList<kit::ColumnSpec> ledgerColumns()
{
    // Column names match the aliases of LedgerSelect, which is how the model finds its values.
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
    // Both dates default to today until the user changes them.
    setDates(ctx.dm.today(), ctx.dm.today());
    // Relabels the query button when the window has one by that name; otherwise nothing changes.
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
    // On a database error names stays empty and the tree holds only its root.
    guarded(this, [&] { names = allCustomerNames(ctx.dm.db()); });
    tree_ = addTree(*this, QStringLiteral("全部客户"), names);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseNode(item); });

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("实际金额"), kit::FooterKind::Sum);
    // Money going back to the customer: without sign, in red, on sky blue.
    m.setReturnRows([](const kit::ListRow& r) { return r.money(QStringLiteral("实际金额")).isNegative(); },
                    {QStringLiteral("实际金额")});

    // When opened for a customer, its name is looked up so payIn() has a customer even when the
    // ledger shows no rows; an unknown number leaves the name empty.
    if (!customerNo.isEmpty()) {
        guarded(this, [&] {
            QSqlQuery q = ctx.dm.db().query(QStringLiteral("SELECT 客户名称 FROM khinfo WHERE 编号 = :no"), {{"no", customerNo}});
            chosen_ = {customerNo, q.next() ? q.value(0).toString() : QString()};
        });
        // Filtered by number with no range, so range_ stays unset and a print shows all data.
        load({customerNo, {}, {}});
    } else {
        load({});
    }
}

void LedgerWindow::load(const LedgerFilter& filter)
{
    const ListQuery q = ledgerRows(filter);
    // Replaces the model's query; every filter change goes through here.
    model().setQuery(q.sql, q.params);
}

CustomerRef LedgerWindow::currentCustomer()
{
    // The grid row wins; chosen_ is the fallback when the grid is empty, e.g. after clicking a
    // customer with no ledger rows.
    const int row = actingRow(*this);
    if (row >= 0)
        return {model().value(row, QStringLiteral("客户编号")).toString(), model().value(row, QStringLiteral("客户名称")).toString()};
    return chosen_;
}

void LedgerWindow::chooseNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // Cleared so a later print labels the list as all data, not the old period.
    range_.reset();
    if (isRoot(item)) {
        // The root shows everyone's rows and names no customer, so a payment then needs a grid
        // row.
        chosen_ = {};
        load({});
        return;
    }
    const QString name = item->text(0);
    // Filtered by name, so customers sharing a name appear together, while chosen_ below takes the
    // one with the lowest number.
    load({{}, name, {}});
    // A customer without rows is still the one a first payment goes to.
    guarded(this, [&] { chosen_ = customerByName(ctx_.dm.db(), name); });
}

void LedgerWindow::queryRange()
{
    // Shows all customers within the dates and forgets the chosen customer.
    range_ = DateRange{fromDate(), toDate()};
    chosen_ = {};
    load({{}, {}, range_});
}

void LedgerWindow::showAllRows()
{
    // Every row, no range, no chosen customer.
    range_.reset();
    chosen_ = {};
    load({});
}

void LedgerWindow::moneyMoved(const QString& customerNo)
{
    // After a payment or a delete the ledger shows only that customer's rows, undated.
    range_.reset();
    load({customerNo, {}, {}});
    // Only when opened from the fund status window; its reload() returns it to the Customers
    // scope.
    if (status_)
        status_->reload();
}

void LedgerWindow::payIn()
{
    const CustomerRef customer = currentCustomer();
    // An empty number means neither a grid row nor a chosen customer exists.
    if (customer.number.isEmpty()) {
        msg::information(this, NoCustomerForPaymentMessage);
        return;
    }
    PaymentDialog dialog(ctx_, customer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept so another payment right away goes to the same customer.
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
    // Voucher and customer are read from the acting row; deletePayment refuses rows that are not
    // payments.
    const QString voucher = model().value(row, QStringLiteral("收款凭证号")).toString();
    const QString customerNo = model().value(row, QStringLiteral("客户编号")).toString();
    const Outcome done = deletePayment(ctx_.dm.db(), voucher, customerNo);
    // Nothing is reloaded on failure; the grid still shows the refused row.
    if (!done) {
        showFailure(this, done.message());
        return;
    }
    moneyMoved(customerNo);
    msg::information(this, DeletedMessage);
}

kit::Report LedgerWindow::report()
{
    // The period line follows range_: a queried range prints its dates, anything else prints
    // AllDataText.
    return kit::Report{
        QStringLiteral("kehu_zijin_wanglai"),
        QStringLiteral("客户资金往来"),
        {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
         {QStringLiteral("Memo3"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
         {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
        &model(),
    };
}

void LedgerWindow::print()
{
    printList(ctx_, this, report());
}

// ---- the refund list -------------------------------------------------------------

namespace {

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
    // Every row is a return row, since each one is money paid out.
    m.setReturnRows([](const kit::ListRow&) { return true; }, {QStringLiteral("退现金金额")});
    m.setKeyField(QStringLiteral("退现金凭证号"));
    resize(860, 520);
    // Starts with the customer's own refunds, undated.
    loadOwn();
}

void RefundListWindow::loadOwn()
{
    // Resets the dates to today and drops the range; customerNo_ fixed at construction narrows the
    // list.
    setDates(ctx_.dm.today(), ctx_.dm.today());
    range_.reset();
    const ListQuery q = refundRows(customerNo_, std::nullopt);
    model().setQuery(q.sql, q.params);
}

void RefundListWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    // Keeps the customer filter and adds the dates, both included.
    const ListQuery q = refundRows(customerNo_, range_);
    model().setQuery(q.sql, q.params);
}

void RefundListWindow::showAllCustomers()
{
    range_.reset();
    // An empty number lists every customer's refunds; range_ unset makes a print say all data.
    const ListQuery q = refundRows({}, std::nullopt);
    model().setQuery(q.sql, q.params);
}

void RefundListWindow::deleteCurrentRefund()
{
    const int row = actingRow(*this);
    if (row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    const QString voucher = model().value(row, QStringLiteral("退现金凭证号")).toString();
    const QString customerNo = model().value(row, QStringLiteral("客户编号")).toString();
    // deleteRefund() takes the customer from the refund row itself; customerNo here only serves
    // the status window below.
    const Outcome done = deleteRefund(ctx_.dm.db(), voucher);
    if (!done) {
        showFailure(this, done.message());
        // Reloaded on failure too, since the refund may already be gone.
        loadOwn();
        return;
    }
    loadOwn();
    msg::information(this, DeletedMessage);
    if (status_)
        status_->showStoredAccount(customerNo);
}

kit::Report RefundListWindow::report()
{
    return kit::Report{
        QStringLiteral("tuixianjin_m"),
        QStringLiteral("向客户退现金明细"),
        {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
         {QStringLiteral("Memo3"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
         {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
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
    // Only names with an account row; customers without one never appear here.
    tree_ = addTree(*this, QStringLiteral("存在结余或欠款的客户"), names);
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { chooseNode(item); });

    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("名称拼音间码"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("结余金额"), kit::FooterKind::Sum);
    m.setFooter(QStringLiteral("欠款金额"), kit::FooterKind::Sum);
    m.setKeyField(QStringLiteral("编号"));
    // Activating a row opens the ledger for that row's customer.
    connect(&grid(), &kit::Grid::rowActivated, this, [this] { showLedger(); });
    resize(960, 640);
    // Starts in the Customers scope, the same view reload() returns to.
    reload();
}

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

CustomerRef FundStatusWindow::currentCustomer(Money* balance)
{
    const int row = actingRow(*this);
    if (row < 0)
        return {};
    // The balance is read from the grid, where StatusSelect shows a negative balance as 0; with no
    // acting row it is left as it was.
    if (balance)
        *balance = Money::fromVariant(model().value(row, QStringLiteral("结余金额")));
    return {model().value(row, QStringLiteral("编号")).toString(), model().value(row, QStringLiteral("客户名称")).toString()};
}

void FundStatusWindow::chooseNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // The root shows every account row with no leibie filter, so it can list more than the
    // starting view.
    const ListQuery q = isRoot(item) ? fundStatus(StatusScope::AllAccounts) : fundStatus(StatusScope::ByName, item->text(0));
    model().setQuery(q.sql, q.params);
}

void FundStatusWindow::refundCash()
{
    Money balance;
    const CustomerRef customer = currentCustomer(&balance);
    // A balance of 0 or a customer in debt (shown as 0) is refused before any dialog opens.
    if (customer.number.isEmpty() || balance <= Money()) {
        msg::information(this, NoRefundBalanceMessage);
        return;
    }
    RefundDialog dialog(ctx_, customer, balance, this);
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
    // Modal; passing this lets a refund deletion switch the status grid to the customer's account.
    RefundListWindow w(ctx_, customer.number, this, this);
    w.exec();
}

void FundStatusWindow::showLedger()
{
    // With no acting row the number is empty and the ledger opens unfiltered.
    LedgerWindow w(ctx_, currentCustomer().number, this, this);
    w.exec();
}

kit::Report FundStatusWindow::report()
{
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

// ---- the customer statement ----------------------------------------------------

namespace {

QList<kit::ColumnSpec> statementColumns()
{
    return {
        {QStringLiteral("OpDate"), QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("YiFu"), QStringLiteral("应付"), Kind::Money},
        {QStringLiteral("ShiShou"), QStringLiteral("实付"), Kind::Money},
    };
}

} // namespace

StatementWindow::StatementWindow(AppContext& ctx, const QString& customerNo, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), statementColumns(), parent)
    , ctx_(ctx)
    , combo_(new QComboBox(this))
{
    setObjectName(QStringLiteral("Form1"));
    setTitle(QStringLiteral("客户收支情况"));
    combo_->setObjectName(QStringLiteral("customerCombo"));
    combo_->setEditable(false);
    combo_->setMaxVisibleItems(20);
    combo_->setMinimumWidth(240);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel(QStringLiteral("客户名称："), this);
    label->setBuddy(combo_);
    row->addWidget(label);
    row->addWidget(combo_);
    row->addStretch(1);
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The customer row goes directly above the grid.
    box->insertLayout(box->indexOf(&grid()), row);
    model().setHideSortDuplicates(true);
    grid().setEmptyText(QStringLiteral("没有数据..."));

    QList<CustomerRef> all;
    guarded(this, [&] { all = statementCustomers(ctx.dm.db()); });
    QStringList names;
    for (const CustomerRef& c : all) {
        names << c.name;
        // numbers_ runs parallel to the combo items, so an index picks both a name and its number.
        numbers_ << c.number;
    }
    combo_->addItems(names);
    int index = -1;
    if (!customerNo.isEmpty())
        index = int(numbers_.indexOf(customerNo));
    else if (numbers_.size() > 1)
        index = 0;
    combo_->setCurrentIndex(index);
    // Called directly because the signal is connected only afterwards, so setting the index above
    // starts no build.
    build(index);
    connect(combo_, &QComboBox::currentIndexChanged, this, [this](int i) { build(i); });
    resize(640, 520);
}

QString StatementWindow::customerNo() const
{
    const int i = combo_->currentIndex();
    // -1 or an index beyond numbers_ gives an empty number.
    return i >= 0 && i < numbers_.size() ? numbers_[i] : QString();
}

void StatementWindow::build(int index)
{
    if (index < 0 || index >= numbers_.size()) {
        // Out of range closes the model, so the grid shows its empty text.
        model().close();
        return;
    }
    const ListQuery q = statement(numbers_[index]);
    model().setQuery(q.sql, q.params);
    // By date, each date shown once.
    model().sort(0, Qt::AscendingOrder);
}

// ---- openers ----------------------------------------------------------------------

void openFundStatus(AppContext& ctx, QWidget* parent)
{
    // Each opener runs its window modally and returns when it closes.
    FundStatusWindow w(ctx, parent);
    w.exec();
}

void openLedger(AppContext& ctx, QWidget* parent)
{
    LedgerWindow w(ctx, {}, nullptr, parent);
    w.exec();
}

void openStatement(AppContext& ctx, QWidget* parent, const QString& customerNo)
{
    StatementWindow w(ctx, customerNo, parent);
    w.exec();
}

} // namespace accounts
