/*
 * Implements the settlement dialog, which shows a draft's amount due and takes one of three
 * settlement kinds, and the method dialog, which chooses cash or drawing on the credit balance.
 * The radios, rows and fields are parallel arrays indexed by the Settlement value, so entry i of
 * each belongs to the same kind. confirm checks the typed amount with receivedAmount first. It
 * then reads the customer's account and either settles directly or opens MethodDialog, which calls
 * back into settleWith with the chosen method. settled_ is set only when settle succeeds, and
 * draft_ is held by reference, so the Draft passed in must outlive the dialog.
 */
#include "sales/settlement_window.h"

#include "data/data_module.h"
#include "kit/messages.h"
#include "kit/number_field.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace sales {

namespace {

// The object name lets the style sheet rule style this label only, not the other labels of the
// dialog.
QLabel* titlePanel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("titlePanel"));
    l->setAlignment(Qt::AlignCenter);
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    l->setFont(f);
    l->setMinimumHeight(44);
    l->setStyleSheet(QStringLiteral("QLabel#titlePanel { background: #dfe9f5; border: 1px solid #9fb4cc; }"));
    return l;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    // With auto-default off, Return in a field does not also click a button; the fields route
    // Return to confirm themselves.
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setMinimumWidth(88);
    return b;
}

} // namespace

SettlementDialog::SettlementDialog(DataModule& dm, const Draft& draft, QWidget* parent)
    : QDialog(parent)
    , dm_(dm)
    , draft_(draft)
    , due_(amountDue(draft))
{
    setObjectName(QStringLiteral("hjje_frm"));
    setWindowTitle(QStringLiteral("合计"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titlePanel(QStringLiteral("应收金额：") + due_.toPlainString(), this));

    auto* group = new QGroupBox(QStringLiteral("实收："), this);
    auto* g = new QVBoxLayout(group);
    const QString names[3] = {QStringLiteral("全款结算"), QStringLiteral("优惠结算"), QStringLiteral("欠款结算")};
    auto* choices = new QHBoxLayout;
    // Settlement values serve as indexes, so names, radios_, rows_ and fields_ must keep the
    // enum's order, with Full at 0 and Credit at 2.
    for (int i = 0; i < 3; ++i) {
        radios_[i] = new QRadioButton(names[i], group);
        choices->addWidget(radios_[i]);
        connect(radios_[i], &QRadioButton::toggled, this, [this, i](bool on) {
            // toggled fires for the radio being unchecked as well; only the newly checked one
            // switches the rows.
            if (on)
                choose(Settlement(i));
        });
    }
    choices->addStretch();
    g->addLayout(choices);
    for (int i = 0; i < 3; ++i) {
        rows_[i] = new QWidget(group);
        auto* row = new QHBoxLayout(rows_[i]);
        row->setContentsMargins(0, 0, 0, 0);
        // The credit row asks for the amount paid now, with the remaining debt shown read-only
        // beside it.
        auto* caption = new QLabel(i == 2 ? QStringLiteral("本次付款：") : names[i] + QStringLiteral("："), rows_[i]);
        fields_[i] = new QLineEdit(rows_[i]);
        kit::numberField(fields_[i]);
        fields_[i]->setAccessibleName(names[i]);
        caption->setBuddy(fields_[i]);
        row->addWidget(caption);
        row->addWidget(fields_[i], 1);
        row->addWidget(new QLabel(QStringLiteral("（元）"), rows_[i]));
        if (i == 2) {
            debtLabel_ = new QLabel(QStringLiteral("欠款金额："), rows_[i]);
            debt_ = new QLineEdit(rows_[i]);
            debt_->setReadOnly(true);
            debtLabel_->setBuddy(debt_);
            row->addSpacing(12);
            row->addWidget(debtLabel_);
            row->addWidget(debt_, 1);
        }
        g->addWidget(rows_[i]);
    }
    layout->addWidget(group);

    // 全款 is the amount due itself; the other two are typed.
    fields_[0]->setText(due_.toPlainString());
    fields_[0]->setReadOnly(true);
    fields_[1]->setText(QStringLiteral("0"));
    fields_[2]->setText(QStringLiteral("0"));
    // Only the credit field affects the debt figure, so only its edits recompute it.
    connect(fields_[2], &QLineEdit::textChanged, this, [this] { updateDebt(); });
    // Only the visible field can hold focus, so Return confirms the kind currently chosen.
    for (QLineEdit* e : {fields_[0], fields_[1], fields_[2]})
        connect(e, &QLineEdit::returnPressed, this, [this] { confirm(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = button(QStringLiteral("确定"), this);
    auto* cancel = button(QStringLiteral("取消"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A customer holding a credit balance cannot add to a debt.
    AccountView account;
    try {
        account = accountView(dm_.db(), draft_.customerNo.trimmed());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    // The credit radio is hidden before Full is checked. updateDebt fills the debt field from the
    // initial 0: with 120 due it shows 120.
    radios_[2]->setVisible(!account.hasBalance());
    radios_[0]->setChecked(true);
    choose(Settlement::Full);
    updateDebt();
    resize(520, sizeHint().height());
}

// Both accessors cast the Settlement to an index into the parallel arrays.
QRadioButton* SettlementDialog::choice(Settlement s) const { return radios_[int(s)]; }
QLineEdit* SettlementDialog::amountField(Settlement s) const { return fields_[int(s)]; }

void SettlementDialog::choose(Settlement s)
{
    for (int i = 0; i < 3; ++i)
        rows_[i]->setVisible(i == int(s));
    fields_[int(s)]->setFocus();
    fields_[int(s)]->selectAll();
}

Settlement SettlementDialog::chosen() const
{
    for (int i = 0; i < 3; ++i)
        if (radios_[i]->isChecked())
            return Settlement(i);
    // Falls back to Full when no radio is checked.
    return Settlement::Full;
}

void SettlementDialog::updateDebt()
{
    const auto paid = Money::parse(fields_[2]->text());
    // An amount that does not parse empties the debt field; with 120 due and 50 typed it shows 70.
    debt_->setText(paid ? (due_ - *paid).toPlainString() : QString());
}

bool SettlementDialog::settleWith(Method method)
{
    const Settlement s = chosen();
    // The chosen kind, the method and the field's raw text go to settle, which parses and checks
    // the text itself.
    const Result<Settled> r = settle(dm_, draft_, {s, method, fields_[int(s)]->text()});
    if (!r) {
        msg::information(this, r.message());
        return false;
    }
    settled_ = r.value();
    return true;
}

void SettlementDialog::confirm()
{
    const Settlement s = chosen();
    // Bounds first, so a wrong amount never reaches the method dialog.
    const Result<Money> received = receivedAmount(draft_, {s, Method::Direct, fields_[int(s)]->text()});
    if (!received) {
        msg::information(this, received.message());
        return;
    }
    AccountView account;
    try {
        // The account is read again here rather than taken from the constructor, so a balance that
        // changed since the dialog opened is used.
        account = accountView(dm_.db(), draft_.customerNo.trimmed());
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // A credit settlement, or a customer without a balance, settles at once and never reaches the
    // method dialog.
    if (s == Settlement::Credit || !account.hasBalance()) {
        if (settleWith(Method::Direct))
            accept();
        return;
    }
    // MethodDialog accepts only after its callback succeeds. If it is cancelled, this dialog stays
    // open and settled_ stays unset.
    MethodDialog method(draft_.customerName, account, [this](Method m) { return settleWith(m); }, this);
    if (method.exec() == QDialog::Accepted)
        accept();
}

MethodDialog::MethodDialog(const QString& customerName, const AccountView& account, std::function<bool(Method)> settle,
                           QWidget* parent)
    : QDialog(parent)
    , settle_(std::move(settle))
{
    setObjectName(QStringLiteral("jisuanfangshi_frm"));
    setWindowTitle(QStringLiteral("结算方式"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // The values are selectable but not editable.
    const auto value = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(200);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        return l;
    };
    form->addRow(QStringLiteral("客户名称："), value(customerName));
    form->addRow(QStringLiteral("结余金额："), value(account.balance.toPlainString()));
    form->addRow(QStringLiteral("欠款金额："), value(account.debt.toPlainString()));
    layout->addLayout(form);
    auto* group = new QGroupBox(QStringLiteral("本次货款结算方式："), this);
    auto* g = new QHBoxLayout(group);
    cash_ = new QRadioButton(QStringLiteral("现金结算"), group);
    balance_ = new QRadioButton(QStringLiteral("冲减结余金额"), group);
    // Cash is checked by default, so pressing the default button without choosing settles in cash.
    cash_->setChecked(true);
    g->addWidget(cash_);
    g->addWidget(balance_);
    g->addStretch();
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = button(QStringLiteral("确定"), this);
    auto* cancel = button(QStringLiteral("取消"), this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        // A refused settlement leaves the dialog open so the other method can be tried.
        if (settle_(balance_->isChecked() ? Method::Balance : Method::Cash))
            accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(460, sizeHint().height());
}

} // namespace sales
