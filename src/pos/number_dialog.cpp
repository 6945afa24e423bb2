/*
 * Shows a frameless dialog that asks for one number. The mode decides what numberAccepted allows,
 * and the OK button and Enter both go through tryAccept. askNumber wraps the dialog's exec and
 * returns the trimmed text, or nothing when the user cancels.
 */
#include "pos/number_dialog.h"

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

NumberDialog::NumberDialog(NumberMode mode, const QString& value, const QString& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), mode_(mode)
{
    setObjectName(QStringLiteral("frmChangeNum"));
    setWindowTitle(QStringLiteral("更改数量"));
    setStyleSheet(QStringLiteral("#frmChangeNum { border: 2px solid #4a6fa5; background: #f4f7fb; }"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(heading(QStringLiteral("更改数量"), this, 12));
    // An empty prompt falls back to the default quantity prompt.
    auto* label = new QLabel(prompt.isEmpty() ? QStringLiteral("输入数量：") : prompt, this);
    edit_ = new QLineEdit(value, this);
    edit_->setObjectName(QStringLiteral("numberEdit"));
    label->setBuddy(edit_);
    lay->addWidget(label);
    lay->addWidget(edit_);
    auto* row = new QHBoxLayout;
    auto* ok = button(QStringLiteral("确定(&Y)"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = button(QStringLiteral("取消(&C)"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    lay->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &NumberDialog::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the field goes through the same check as the OK button.
    connect(edit_, &QLineEdit::returnPressed, this, &NumberDialog::tryAccept);
    // The value starts selected, so typing replaces it.
    edit_->selectAll();
    edit_->setFocus();
    setMinimumWidth(360);
}

QString NumberDialog::text() const
{
    return edit_->text().trimmed();
}

void NumberDialog::tryAccept()
{
    // The check sees the raw text, while text() returns it trimmed.
    if (numberAccepted(mode_, edit_->text())) {
        accept();
        return;
    }
    // A rejected value beeps and is selected again, and the dialog stays open.
    QApplication::beep();
    edit_->selectAll();
    edit_->setFocus();
}

std::optional<QString> askNumber(QWidget* parent, NumberMode mode, const QString& value, const QString& prompt)
{
    NumberDialog d(mode, value, prompt, parent);
    // Cancel, or any other rejection, returns nullopt.
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return d.text();
}

} // namespace pos
