/*
 * Shows the due, received, tendered and change amounts of one sale or return and drives them from
 * the keyboard. Every field and button shares eventFilter, which handles F5 to F7, Esc and Enter
 * whichever widget has focus. Enter moves focus toward OK, and Enter on OK calls confirmNow.
 * confirmNow accepts only when the confirm callback is unset or returns true. roundOffNow and
 * computeChange fill the change field from the roundOff and change helpers.
 */
#include "pos/checkout_dialog.h"

#include "pos/pos_checkout.h"
#include "pos/pos_query.h"
#include "pos/receipt_printing.h"
#include "pos/receipt_sink.h"
#include "pos/window_parts.h"
#include "pos/window_texts.h"
#include "kit/messages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QPrinter>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pos {

CheckoutDialog::CheckoutDialog(const QList<PosLine>& lines, bool returnMode, QWidget* parent)
    : QDialog(parent), returnMode_(returnMode)
{
    setObjectName(QStringLiteral("pos_hj_frm"));
    setWindowTitle(QStringLiteral("结帐"));
    auto* lay = new QVBoxLayout(this);
    auto* title = heading(QStringLiteral("结 帐"), this, 22);
    title->setAlignment(Qt::AlignCenter);
    lay->addWidget(title);
    auto* form = new QFormLayout;
    QFont big = font();
    big.setPointSize(18);
    // Each field installs the dialog as its event filter, so the function keys and Enter reach
    // eventFilter from any field.
    auto field = [&](const QString& name, bool editable) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setFont(big);
        e->setReadOnly(!editable);
        e->setAlignment(Qt::AlignRight);
        e->installEventFilter(this);
        return e;
    };
    auto withUnit = [&](QLineEdit* e) {
        auto* w = new QWidget(this);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e);
        auto* unit = new QLabel(QStringLiteral("元"), w);
        unit->setFont(big);
        h->addWidget(unit);
        return w;
    };
    due_ = field(QStringLiteral("dueEdit"), false);
    received_ = field(QStringLiteral("receivedEdit"), true);
    tendered_ = field(QStringLiteral("tenderedEdit"), true);
    change_ = field(QStringLiteral("changeEdit"), false);
    // Received and tendered start at the due amount and change starts at 0, so an exact payment
    // needs only Enter on tendered and then Enter on OK.
    const QString dueText = amountDueText(lines);
    due_->setText(dueText);
    received_->setText(dueText);
    tendered_->setText(dueText);
    change_->setText(QStringLiteral("0"));
    auto addRow = [&](const QString& label, QLineEdit* e) {
        auto* l = new QLabel(label, this);
        l->setFont(big);
        l->setBuddy(e);
        form->addRow(l, withUnit(e));
    };
    // Return mode changes only the labels of the first two rows.
    addRow(returnMode ? QStringLiteral("应退：") : QStringLiteral("应付："), due_);
    addRow(returnMode ? QStringLiteral("实退：") : QStringLiteral("实付："), received_);
    addRow(QStringLiteral("付款："), tendered_);
    addRow(QStringLiteral("找零："), change_);
    lay->addLayout(form);
    auto* keys = new QHBoxLayout;
    auto* round = button(QStringLiteral("抹  零 [F5]"), this);
    auto* toReceived = button(QStringLiteral("改实付 [F6]"), this);
    auto* toTendered = button(QStringLiteral("改付款 [F7]"), this);
    keys->addWidget(round);
    keys->addWidget(toReceived);
    keys->addWidget(toTendered);
    lay->addLayout(keys);
    auto* bottom = new QHBoxLayout;
    ok_ = button(QStringLiteral("确定 [Enter]"), this);
    ok_->setObjectName(QStringLiteral("okButton"));
    // With the filter on OK, Enter there goes through eventFilter to confirmNow.
    ok_->installEventFilter(this);
    auto* cancel = button(QStringLiteral("放弃[Esc]"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    bottom->addStretch();
    bottom->addWidget(ok_);
    bottom->addWidget(cancel);
    lay->addLayout(bottom);
    connect(round, &QPushButton::clicked, this, &CheckoutDialog::roundOffNow);
    connect(toReceived, &QPushButton::clicked, this, [this] { received_->setFocus(); received_->selectAll(); });
    connect(toTendered, &QPushButton::clicked, this, [this] { tendered_->setFocus(); tendered_->selectAll(); });
    connect(ok_, &QPushButton::clicked, this, &CheckoutDialog::confirmNow);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // F5, F6, F7 and Esc work wherever the focus is.
    for (QPushButton* b : {round, toReceived, toTendered, cancel})
        b->installEventFilter(this);
    // Focus starts on tendered with its text selected, so typing the cash amount replaces it.
    tendered_->setFocus();
    tendered_->selectAll();
    setMinimumWidth(460);
}

QString CheckoutDialog::dueText() const
{
    return due_->text();
}

bool CheckoutDialog::eventFilter(QObject* o, QEvent* e)
{
    // Only key presses are taken over, and everything else gets the default handling.
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    switch (k->key()) {
    // Returning true keeps these keys from reaching the focused widget.
    case Qt::Key_F5: roundOffNow(); return true;
    case Qt::Key_F6: received_->setFocus(); received_->selectAll(); return true;
    case Qt::Key_F7: tendered_->setFocus(); tendered_->selectAll(); return true;
    case Qt::Key_Escape: reject(); return true;
    default: break;
    }
    // Keys other than Enter and the ones above pass through, so typing into the fields still
    // works.
    if (!isEnter(k->key()))
        return QDialog::eventFilter(o, e);
    if (o == tendered_) {
        // Change is worked out only for a sale. In return mode, Enter on tendered just moves to
        // OK.
        if (!returnMode_)
            computeChange();
        ok_->setFocus();
    } else if (o == received_ || o == due_) {
        tendered_->setFocus();
        tendered_->selectAll();
    } else if (o == change_) {
        ok_->setFocus();
    } else if (o == ok_) {
        confirmNow();
    }
    // Enter is consumed on every filtered object, so Enter on the round-off, jump or cancel
    // buttons does nothing.
    return true;
}

void CheckoutDialog::roundOffNow()
{
    // An unreadable received amount gives no result, and focus returns to that field.
    const std::optional<QString> r = roundOff(received_->text());
    if (!r) {
        received_->setFocus();
        return;
    }
    received_->setText(*r);
    const QString t = tendered_->text().trimmed();
    // The change is recomputed only when a tendered amount was entered. Empty or exactly 0 leaves
    // the old change.
    if (!t.isEmpty() && t != QLatin1String("0"))
        if (const std::optional<QString> c = change(t, *r))
            change_->setText(*c);
}

void CheckoutDialog::computeChange()
{
    // When change() gives no result, the previous change text stays.
    if (const std::optional<QString> c = change(tendered_->text(), received_->text()))
        change_->setText(*c);
}

void CheckoutDialog::confirmNow()
{
    // Without a confirm callback the dialog accepts at once. A false answer sends focus back to
    // received.
    if (confirm && !confirm(received_->text(), due_->text())) {
        received_->setFocus();
        received_->selectAll();
        return;
    }
    accept();
}

} // namespace pos
