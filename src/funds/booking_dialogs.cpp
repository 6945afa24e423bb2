/*
 * Dialogs that record a single income or expense booking, or a transfer between company accounts,
 * plus the helpers that build their shared layout. Each dialog creates its own fields and passes
 * the common ones to finishBookingDialog, which handles layout, tab order, Enter handling and the
 * proposed number; the dialog then wires 确定 to confirm. confirm packs the stored numbers behind
 * the chosen names, together with the raw amount text, into a Booking or Transfer and hands it to
 * book or transfer. On success, closeSaved accepts the dialog, emits saved and shows the saved
 * message. The openers run a dialog modally and call onSaved on each save.
 */
#include "funds/booking_dialogs.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "data/text_ops.h"
#include "funds/item_windows.h"
#include "kit/messages.h"
#include "kit/number_field.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace funds {

namespace {

QLabel* headingLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("titlePanel"));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setBold(true);
    // The heading is bold and half again as large as the default font.
    f.setPointSizeF(f.pointSizeF() * 1.5);
    l->setFont(f);
    return l;
}

QLineEdit* readOnly(const QString& objectName, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(objectName);
    e->setReadOnly(true);
    return e;
}

// Several "查找" buttons per dialog: each is named after what it looks for.
QPushButton* findButton(const QString& objectName, const QString& spokenName, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("查找"), parent);
    b->setObjectName(objectName);
    b->setAccessibleName(spokenName);
    // The button never becomes the dialog's default on focus, so Enter is not turned into a click
    // and the event filter can move focus instead.
    b->setAutoDefault(false);
    return b;
}

QDateEdit* dateField(const QDate& today, QWidget* parent)
{
    auto* d = new QDateEdit(today, parent);
    d->setObjectName(QStringLiteral("date"));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return d;
}

QPlainTextEdit* summaryField(QWidget* parent)
{
    auto* e = new QPlainTextEdit(parent);
    e->setObjectName(QStringLiteral("summary"));
    e->setTabChangesFocus(true);
    // Room for three lines of text plus 12 pixels of frame and margin.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * 3 + 12);
    return e;
}

// A caption with its field as buddy, in one grid row.
void addRow(QGridLayout* g, int row, const QString& caption, QWidget* field, QWidget* button = nullptr, int col = 0)
{
    // The label is parented to the field's parent, so the field must already have one.
    auto* label = new QLabel(caption, field->parentWidget());
    label->setBuddy(field);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(label, row, col);
    if (button) {
        g->addWidget(field, row, col + 1);
        g->addWidget(button, row, col + 2);
    } else {
        // Without a button, the field spans both the field column and the button column.
        g->addWidget(field, row, col + 1, 1, 2);
    }
}

struct Buttons {
    QPushButton* ok;
    QPushButton* cancel;
};

Buttons addButtons(QDialog* d, QVBoxLayout* layout)
{
    auto* ok = new QPushButton(QStringLiteral("确定"), d);
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), d);
    cancel->setObjectName(QStringLiteral("cancel"));
    for (QPushButton* b : {ok, cancel})
        b->setAutoDefault(false);
    // Only 取消 is wired here; the caller connects 确定 to its own confirm.
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    return {ok, cancel};
}

QLabel* hintLine(QWidget* parent)
{
    auto* hint = new QLabel(SummaryHint, parent);
    hint->setObjectName(QStringLiteral("statusText"));
    hint->setFrameShape(QFrame::StyledPanel);
    return hint;
}

// Enter moves on, as in every entry window; the memo keeps Shift+Enter.
bool isEnterToMoveOn(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift+Enter in the summary is left to the editor, so a new line can still be typed.
    if (qobject_cast<QPlainTextEdit*>(watched) && (key->modifiers() & Qt::ShiftModifier))
        return false;
    // Any other Enter on a watched widget counts; the caller then moves focus and consumes the
    // key.
    return qobject_cast<QWidget*>(watched) != nullptr;
}

// The staff list as the picker of the open document: its tool bar hidden.
void openStaffPicker(AppContext& ctx, QWidget* parent)
{
    documents::PickerLook look;
    look.hideToolbar = true;
    documents::openStaffList(ctx, parent, look);
}

QString proposeBookingNumber(AppContext& ctx, QWidget* parent)
{
    try {
        // A number is proposed from bianhao in gongshizijin with the sz prefix; a database error
        // shows a message and leaves the number field empty.
        return ctx.dm.ProposeDateBillNo(QStringLiteral("bianhao"), QStringLiteral("gongshizijin"), QStringLiteral("sz"));
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return {};
    }
}

// Below their own rows the income/expense and the transfer dialog are one:
// heading, rows, buttons and hint; Enter moving on from the date, the amount
// and the summary; the tab order from the amount on; the handler, the
// company and the proposed number. Returns the "确定" button.
struct SharedFields {
    QDateEdit* date;
    QLineEdit* number;
    QLineEdit* company;
    QLineEdit* amount;
    QPlainTextEdit* summary;
    QLineEdit* staff;
    QPushButton* findStaff;
};

QPushButton* finishBookingDialog(AppContext& ctx, QDialog* d, const QString& heading, QGridLayout* rows,
                                 const SharedFields& f, QString* staffNo)
{
    auto* layout = new QVBoxLayout(d);
    layout->addWidget(headingLabel(heading, d));
    layout->addLayout(rows);
    const Buttons b = addButtons(d, layout);
    layout->addWidget(hintLine(d));

    // The dialog itself filters these three fields, so its eventFilter sees their Enter presses.
    for (QWidget* w : std::initializer_list<QWidget*>{f.date, f.amount, f.summary})
        w->installEventFilter(d);
    // Tab order continues from the amount to the summary, the staff finder, 确定 and 取消; each dialog
    // sets the part before the amount.
    QWidget::setTabOrder(f.amount, f.summary);
    QWidget::setTabOrder(f.summary, f.findStaff);
    QWidget::setTabOrder(f.findStaff, b.ok);
    QWidget::setTabOrder(b.ok, b.cancel);

    const LoginContext& login = ctx.dm.login();
    // When the administrator is logged in, the handler stays empty; any other user becomes the
    // default handler, by number and name.
    if (login.UserName != LoginContext::AdministratorName) {
        *staffNo = login.UserNo;
        f.staff->setText(login.UserName);
    }
    f.company->setText(login.CompanyName);
    f.number->setText(proposeBookingNumber(ctx, d));
    // Focus starts on the amount, which already holds 0.
    f.amount->setFocus();
    // The width is 520 and the height is what the layout asks for.
    d->resize(520, d->sizeHint().height());
    return b.ok;
}

} // namespace

// ---- after a save --------------------------------------------------------------

// The booking is saved: the dialog closes first, so that whatever the lists
// behind it do on reloading, confirming again can never book it twice.
namespace {
template <typename Dialog>
void closeSaved(Dialog* d, const QString& number)
{
    d->accept();
    try {
        // A DbError thrown by a slot of saved, such as a list reload, is shown instead of leaving
        // the dialog.
        emit d->saved(number);
    } catch (const DbError& e) {
        msg::error(d, e.message());
    }
    // The saved message follows in every case, with the dialog as its parent.
    msg::information(d, SavedMessage);
}
} // namespace

// ---- amount ------------------------------------------------------------------

AmountFields::AmountFields(QLineEdit* amount, QLineEdit* words, QObject* parent)
    : QObject(parent)
    , amount_(amount)
    , words_(words)
{
    kit::numberField(amount_);
    // Leaving the amount field also refreshes the words, besides each text change.
    amount_->installEventFilter(this);
    connect(amount_, &QLineEdit::textChanged, this, [this] { fillWords(); });
    fillWords();
}

void AmountFields::fillWords()
{
    // Text that does not parse as money clears the capital numerals.
    const auto amount = Money::parse(amount_->text());
    if (!amount) {
        words_->clear();
        return;
    }
    const Result<QString> words = textops::amountInWords(*amount);
    // A negative or too large amount also leaves the words empty.
    words_->setText(words ? *words : QString());
}

bool AmountFields::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == amount_ && event->type() == QEvent::FocusOut)
        fillWords();
    return QObject::eventFilter(watched, event);
}

// ---- income and expense ------------------------------------------------------

BookingDialog::BookingDialog(AppContext& ctx, Direction direction, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , direction_(direction)
    , account_(readOnly(QStringLiteral("account"), this))
    , date_(dateField(ctx.dm.today(), this))
    , number_(readOnly(QStringLiteral("number"), this))
    , company_(readOnly(QStringLiteral("company"), this))
    , item_(readOnly(QStringLiteral("item"), this))
    , amount_(new QLineEdit(QStringLiteral("0"), this))
    , words_(readOnly(QStringLiteral("words"), this))
    , summary_(summaryField(this))
    , staff_(readOnly(QStringLiteral("staff"), this))
    , registration_(this)
{
    const bool income = direction_ == Direction::Income;
    const QString caption = income ? IncomeCaption : ExpenseCaption;
    setObjectName(QStringLiteral("gongshi_in_frm"));
    setWindowTitle(caption);
    amount_->setObjectName(QStringLiteral("amount"));
    // The helper is owned by the dialog through its parent; nothing else keeps a pointer to it.
    new AmountFields(amount_, words_, this);

    auto* findAccountButton = findButton(QStringLiteral("findAccount"),
                                         income ? QStringLiteral("查找收入帐号") : QStringLiteral("查找支出帐号"), this);
    auto* findItemButton = findButton(QStringLiteral("findItem"),
                                      income ? QStringLiteral("查找收入项目") : QStringLiteral("查找支出项目"), this);
    auto* findStaffButton = findButton(QStringLiteral("findStaff"), QStringLiteral("查找经办职员"), this);
    connect(findAccountButton, &QPushButton::clicked, this, &BookingDialog::findAccount);
    connect(findItemButton, &QPushButton::clicked, this, &BookingDialog::findItem);
    connect(findStaffButton, &QPushButton::clicked, this, &BookingDialog::findStaff);

    auto* g = new QGridLayout;
    g->setColumnStretch(1, 1);
    addRow(g, 0, caption + QStringLiteral("帐号："), account_, findAccountButton);
    addRow(g, 1, QStringLiteral("日期："), date_);
    addRow(g, 2, QStringLiteral("收支编号："), number_);
    addRow(g, 3, QStringLiteral("公司名称"), company_);
    addRow(g, 4, income ? QStringLiteral("收入项目") : QStringLiteral("支出项目"), item_, findItemButton);
    addRow(g, 5, QStringLiteral("金额  小写"), amount_);
    addRow(g, 6, QStringLiteral("大写"), words_);
    addRow(g, 7, QStringLiteral("摘  要"), summary_);
    addRow(g, 8, QStringLiteral("经办职员："), staff_, findStaffButton);

    // Tab runs from the account finder to the date, the item finder and the amount;
    // finishBookingDialog continues from the amount.
    setTabOrder(findAccountButton, date_);
    setTabOrder(date_, findItemButton);
    setTabOrder(findItemButton, amount_);
    const SharedFields shared{date_, number_, company_, amount_, summary_, staff_, findStaffButton};
    // staffNo_ is filled in here when the login is not the administrator.
    QPushButton* ok = finishBookingDialog(ctx_, this, caption, g, shared, &staffNo_);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
}

BookingDialog::~BookingDialog() = default;

// The chosen staff member becomes the handler, with the number for storage and the name for
// display; this always succeeds.
Outcome BookingDialog::takeStaff(const documents::StaffChoice& staff)
{
    staffNo_ = staff.number;
    staff_->setText(staff.name);
    return Outcome::success();
}

void BookingDialog::setAccount(const QString& number, const QString& name)
{
    accountNo_ = number;
    account_->setText(name);
}

void BookingDialog::setItem(const QString& number, const QString& name)
{
    itemNo_ = number;
    item_->setText(name);
}

void BookingDialog::findAccount()
{
    // A cancelled choice returns empty and keeps the current account.
    if (const auto c = chooseAccount(ctx_, this))
        setAccount(c->number, c->name);
}

void BookingDialog::findItem()
{
    // The item picker is limited to the kind that matches the dialog's direction.
    if (const auto c = chooseItem(ctx_, this, direction_ == Direction::Income ? IncomeKind : ExpenseKind))
        setItem(c->number, c->name);
}

void BookingDialog::findStaff()
{
    openStaffPicker(ctx_, this);
}

bool BookingDialog::confirm()
{
    // The names say what the user sees chosen; the numbers beside them are
    // what is stored.
    const Booking b{direction_,
                    date_->date(),
                    account_->text().trimmed().isEmpty() ? QString() : accountNo_,
                    item_->text().trimmed().isEmpty() ? QString() : itemNo_,
                    staff_->text().trimmed().isEmpty() ? QString() : staffNo_,
                    amount_->text(),
                    summary_->toPlainText()};
    try {
        // book validates and saves; its failure message is shown as it is, and the dialog stays
        // open.
        const Result<QString> done = book(ctx_.dm, b);
        if (!done) {
            msg::information(this, done.message());
            // An amount that is malformed or not positive puts focus back on the amount field.
            if (done.message() == BadAmount || done.message() == AmountNotPositive)
                amount_->setFocus();
            return false;
        }
        // saved_ keeps the booking number that book returns.
        saved_ = *done;
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return false;
    }
    // closeSaved runs outside the try, so a database error inside it is caught there, not here.
    closeSaved(this, saved_);
    return true;
}

bool BookingDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the date, amount or summary moves to the next field and is consumed.
    if (isEnterToMoveOn(watched, event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- transfer ----------------------------------------------------------------

TransferDialog::TransferDialog(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , date_(dateField(ctx.dm.today(), this))
    , number_(readOnly(QStringLiteral("number"), this))
    , company_(readOnly(QStringLiteral("company"), this))
    , from_(readOnly(QStringLiteral("fromAccount"), this))
    , to_(readOnly(QStringLiteral("toAccount"), this))
    , amount_(new QLineEdit(QStringLiteral("0"), this))
    , words_(readOnly(QStringLiteral("words"), this))
    , summary_(summaryField(this))
    , staff_(readOnly(QStringLiteral("staff"), this))
    , registration_(this)
{
    setObjectName(QStringLiteral("huazhuan_frm"));
    setWindowTitle(TransferItemName);
    amount_->setObjectName(QStringLiteral("amount"));
    new AmountFields(amount_, words_, this);

    auto* findFrom = findButton(QStringLiteral("findFromAccount"), QStringLiteral("查找转出帐号"), this);
    auto* findTo = findButton(QStringLiteral("findToAccount"), QStringLiteral("查找转入帐号"), this);
    auto* findStaffButton = findButton(QStringLiteral("findStaff"), QStringLiteral("查找经办职员"), this);
    // Both finders share findAccount; the side decides which field and number receive the choice.
    connect(findFrom, &QPushButton::clicked, this, [this] { findAccount(Side::Paying); });
    connect(findTo, &QPushButton::clicked, this, [this] { findAccount(Side::Receiving); });
    connect(findStaffButton, &QPushButton::clicked, this, &TransferDialog::findStaff);

    auto* g = new QGridLayout;
    g->setColumnStretch(1, 1);
    addRow(g, 0, QStringLiteral("日期："), date_);
    addRow(g, 1, QStringLiteral("划转编号："), number_);
    addRow(g, 2, QStringLiteral("公司名称"), company_);
    addRow(g, 3, QStringLiteral("转出帐号"), from_, findFrom);
    addRow(g, 4, QStringLiteral("转入帐号"), to_, findTo);
    addRow(g, 5, QStringLiteral("金额  小写"), amount_);
    addRow(g, 6, QStringLiteral("大写"), words_);
    addRow(g, 7, QStringLiteral("摘  要"), summary_);
    addRow(g, 8, QStringLiteral("经办职员："), staff_, findStaffButton);

    setTabOrder(date_, findFrom);
    setTabOrder(findFrom, findTo);
    setTabOrder(findTo, amount_);
    const SharedFields shared{date_, number_, company_, amount_, summary_, staff_, findStaffButton};
    QPushButton* ok = finishBookingDialog(ctx_, this, TransferItemName, g, shared, &staffNo_);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
}

TransferDialog::~TransferDialog() = default;

Outcome TransferDialog::takeStaff(const documents::StaffChoice& staff)
{
    staffNo_ = staff.number;
    staff_->setText(staff.name);
    return Outcome::success();
}

void TransferDialog::setAccount(Side side, const QString& number, const QString& name)
{
    if (side == Side::Paying) {
        fromNo_ = number;
        from_->setText(name);
    } else {
        toNo_ = number;
        to_->setText(name);
    }
}

void TransferDialog::findAccount(Side side)
{
    if (const auto c = chooseAccount(ctx_, this))
        setAccount(side, c->number, c->name);
}

void TransferDialog::findStaff()
{
    openStaffPicker(ctx_, this);
}

bool TransferDialog::confirm()
{
    // An account whose name field is empty is passed as an empty number, whatever fromNo_ or toNo_
    // still holds.
    const Transfer t{date_->date(),
                     from_->text().trimmed().isEmpty() ? QString() : fromNo_,
                     to_->text().trimmed().isEmpty() ? QString() : toNo_,
                     staff_->text().trimmed().isEmpty() ? QString() : staffNo_,
                     amount_->text(),
                     summary_->toPlainText()};
    try {
        // transfer validates and books; on failure its message is shown and the dialog stays open.
        const Result<QString> done = transfer(ctx_.dm, t);
        if (!done) {
            msg::information(this, done.message());
            if (done.message() == BadAmount || done.message() == AmountNotPositive)
                amount_->setFocus();
            return false;
        }
        saved_ = *done;
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return false;
    }
    closeSaved(this, saved_);
    return true;
}

bool TransferDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnterToMoveOn(watched, event)) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- openers -----------------------------------------------------------------

void openBooking(AppContext& ctx, QWidget* parent, Direction direction, std::function<void()> onSaved)
{
    BookingDialog d(ctx, direction, parent);
    // onSaved is moved into a lambda tied to the dialog, so it lives only as long as the dialog
    // and runs on every saved signal.
    if (onSaved)
        QObject::connect(&d, &BookingDialog::saved, &d, [fn = std::move(onSaved)] { fn(); });
    // exec blocks until the dialog closes; after a save, closeSaved has already accepted it.
    d.exec();
}

void openTransfer(AppContext& ctx, QWidget* parent, std::function<void()> onSaved)
{
    TransferDialog d(ctx, parent);
    if (onSaved)
        QObject::connect(&d, &TransferDialog::saved, &d, [fn = std::move(onSaved)] { fn(); });
    d.exec();
}

} // namespace funds
