/*
 * Builds the two money entry dialogs: a payment into a customer's account and a cash refund out of
 * one. MoneyDialog holds the fields both share (amount, date, voucher, handling staff) and the
 * buttons row, while each subclass lays out its own form, proposes a voucher on opening and
 * implements confirm. confirm turns the fields into a MoneyEntry, hands it to pay or refund, and
 * passes the answer to settle. settle either reports the refusal and keeps the dialog open, or
 * shows the drawn voucher and accepts.
 */
#include "accounts/money_dialogs.h"

#include "accounts/window_parts.h"
#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/list_window.h"
#include "kit/messages.h"
#include "kit/number_field.h"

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
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace accounts {

using Kind = kit::ColumnSpec::Kind;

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
    kit::numberField(amount_);
    date_->setObjectName(QStringLiteral("date"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(LongDateFormat);
    voucher_->setObjectName(QStringLiteral("voucher"));
    // Read-only because entry() never sends the voucher; the field only shows the proposal and,
    // after a save, the voucher that settle writes in.
    voucher_->setReadOnly(true);
    staffName_->setObjectName(QStringLiteral("staffName"));
    // Changed only by the login default below or by takeStaff, so the shown name and staffNo_ stay
    // paired.
    staffName_->setReadOnly(true);
    const LoginContext& login = ctx.dm.login();
    // Any login other than the administrator becomes the default handling staff; for the
    // administrator staffNo_ stays empty until someone is picked.
    if (login.UserName != LoginContext::AdministratorName) {
        staffNo_ = login.UserNo;
        staffName_->setText(login.UserName);
    }
}

// Replaces both the number and the name together and never refuses.
Outcome MoneyDialog::takeStaff(const documents::StaffChoice& staff)
{
    staffNo_ = staff.number;
    staffName_->setText(staff.name);
    return Outcome::success();
}

void MoneyDialog::chooseStaff()
{
    // Sets no field itself; a picked staff member reaches the dialog through takeStaff.
    documents::openStaffList(ctx_, this, documents::PickerLook{});
}

MoneyEntry MoneyDialog::entry(const QString& summary) const
{
    // The amount goes as raw text, not parsed, so checking it is left to the save; the staff
    // number may be empty.
    return MoneyEntry{customer_.number, date_->date(), amount_->text(), summary, staffNo_};
}

void MoneyDialog::settle(const Result<QString>& done, const QString& doneMessage)
{
    // On a refusal every field keeps its value, so the user can correct it and press 确定 again.
    if (!done) {
        showFailure(this, done.message());
        return;
    }
    // The voucher is written before the message box so it is visible while the user reads it;
    // accept closes afterwards.
    saved_ = done.value();
    voucher_->setText(done.value());
    msg::information(this, doneMessage);
    accept();
}

QLayout* MoneyDialog::bottomRow()
{
    // Every button here has autoDefault off, so Enter in a field presses none of them.
    auto* row = new QHBoxLayout;
    auto* staffLabel = new QLabel(QStringLiteral("经办职员："), this);
    staffLabel->setBuddy(staffName_);
    auto* find = new QPushButton(QStringLiteral("查找"), this);
    find->setObjectName(QStringLiteral("findStaff"));
    find->setAccessibleName(QStringLiteral("查找经办职员"));
    find->setAutoDefault(false);
    connect(find, &QPushButton::clicked, this, &MoneyDialog::chooseStaff);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setAutoDefault(false);
    // A lambda so the subclass's confirm runs, since confirm is pure virtual here.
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

bool MoneyDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next field, as in every entry window.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only widgets this filter was installed on reach it; returning true swallows the key so
        // the field never sees Enter.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QWidget*>(watched)) {
            focusNextChild();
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
    payee_->setText(payeeText());
    words_->setObjectName(QStringLiteral("amountInWords"));
    words_->setFrameShape(QFrame::StyledPanel);
    words_->setMinimumWidth(320);
    summary_->setObjectName(QStringLiteral("summary"));
    summary_->setTabChangesFocus(true);
    summary_->setFixedHeight(70);
    // The voucher is drawn when the payment is saved; this is the proposal.
    guarded(this, [this] { voucher_->setText(proposePaymentVoucher(ctx_.dm)); });
    connect(amount_, &QLineEdit::textChanged, this, &PaymentDialog::updateWords);
    // Enter moves on only from the amount and the date; in the summary Enter is a new line and Tab
    // moves focus.
    amount_->installEventFilter(this);
    date_->installEventFilter(this);
    // Run once by hand so the words for the starting "0" appear before any edit.
    updateWords();

    auto* grid = new QGridLayout;
    auto* payeeCaption = new QLabel(QStringLiteral("收款人"), this);
    grid->addWidget(payeeCaption, 0, 0);
    grid->addWidget(payee_, 0, 1, 1, 3);
    auto* amountCaption = new QLabel(QStringLiteral("金额"), this);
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
    setTabOrder(amount_, summary_);
    setTabOrder(summary_, date_);
    resize(560, 330);
}

QString PaymentDialog::payeeText() const
{
    // Company name, the arrow marker, a line break, 22 spaces of indent, then the customer's
    // account; for company "A" and customer "B": "A--->所属：", newline, 22 spaces, "B的帐户".
    return ctx_.dm.login().CompanyName + QStringLiteral("--->所属：") + QLatin1Char('\n') + QString(22, QLatin1Char(' '))
           + customer_.name + QStringLiteral("的帐户");
}

QString PaymentDialog::amountInWords() const
{
    return words_->text();
}

void PaymentDialog::updateWords()
{
    // Unparsable text (empty, or "1.2.3") clears the words instead of showing an error; a failing
    // AmountInWords also leaves them empty.
    const std::optional<Money> amount = Money::parse(amount_->text());
    if (!amount) {
        words_->clear();
        return;
    }
    const Result<QString> words = ctx_.dm.AmountInWords(*amount);
    words_->setText(words ? words.value() : QString());
}

void PaymentDialog::confirm()
{
    // The summary may hold line breaks; its length is not limited here, only the hint below the
    // frame tells of it.
    settle(pay(ctx_.dm, entry(summary_->toPlainText())), PaymentDoneMessage);
}

RefundDialog::RefundDialog(AppContext& ctx, const CustomerRef& customer, Money balance, QWidget* parent)
    : MoneyDialog(ctx, customer, parent)
    , summary_(new QLineEdit(this))
    , registration_(this)
{
    setObjectName(QStringLiteral("tuixianjin_frm"));
    setWindowTitle(QStringLiteral("向客户退现金"));
    guarded(this, [this] { voucher_->setText(proposeRefundVoucher(ctx_.dm)); });
    auto* name = new QLineEdit(customer.name, this);
    name->setObjectName(QStringLiteral("customerName"));
    name->setReadOnly(true);
    // Shows the balance the caller passed in, without reading it again from the database.
    auto* shown = new QLineEdit(balance.toPlainString(), this);
    shown->setObjectName(QStringLiteral("balance"));
    shown->setReadOnly(true);
    summary_->setObjectName(QStringLiteral("summary"));
    // Unlike the payment's plain text summary, the length here is enforced by the field itself.
    summary_->setMaxLength(SummaryMaxLength);
    // The summary is left out: it is the last field, where moving on has no next entry field to go
    // to.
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
    // Same path as the payment, only through refund and its own done message.
    settle(refund(ctx_.dm, entry(summary_->text())), RefundDoneMessage);
}

} // namespace accounts
