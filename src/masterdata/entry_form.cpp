/*
 * Base entry dialog for register forms: a hidden title panel, a grid of captioned fields, Save and
 * Cancel buttons, and a hidden status line. Subclasses add fields with addLine, addCombo and
 * addMemo, each going through addRow. addRow places the row, links the tab order and installs this
 * dialog as the field's key filter, so Enter moves to the next field. Save calls save(); refusals
 * and engine errors are shown through showRefusal and showEngineError.
 */
#include "masterdata/entry_form.h"

#include "kit/messages.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace masterdata {

EntryWindow::EntryWindow(QWidget* parent)
    : QDialog(parent)
{
    titlePanel_ = new QLabel(this);
    titlePanel_->setObjectName(QStringLiteral("titlePanel"));
    titlePanel_->setAlignment(Qt::AlignCenter);
    QFont f = titlePanel_->font();
    // The title font is 1.4 times the default; a 9 pt font becomes 12.6 pt.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    titlePanel_->setFont(f);
    titlePanel_->hide();

    grid_ = new QGridLayout;
    // Column 1 holds the fields and takes any extra width; captions and hints keep their size.
    grid_->setColumnStretch(1, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusText"));
    status_->setWordWrap(true);
    status_->hide();

    save_ = new QPushButton(QStringLiteral("保存"), this);
    save_->setObjectName(QStringLiteral("save"));
    cancel_ = new QPushButton(QStringLiteral("放弃"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    // Enter belongs to the fields; a button is pressed only when it has focus.
    for (QPushButton* b : {save_, cancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titlePanel_);
    layout->addLayout(grid_);
    layout->addLayout(buttons);
    layout->addWidget(status_);
}

void EntryWindow::setTitlePanel(const QString& text)
{
    titlePanel_->setText(text);
    // Empty text hides the panel again; setStatusText below works the same way.
    titlePanel_->setVisible(!text.isEmpty());
}

void EntryWindow::setStatusText(const QString& text)
{
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void EntryWindow::addRow(const QString& caption, QWidget* field, const QString& hint)
{
    auto* label = new QLabel(caption, this);
    label->setBuddy(field);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // rows_ is the next free grid row. The caption goes in column 0, the field in column 1, and
    // any hint in column 2.
    grid_->addWidget(label, rows_, 0);
    grid_->addWidget(field, rows_, 1);
    if (!hint.isEmpty()) {
        auto* note = new QLabel(hint, this);
        note->setObjectName(field->objectName() + QStringLiteral("Hint"));
        grid_->addWidget(note, rows_, 2);
    }
    field->installEventFilter(this);
    // Reading order: fields top to bottom, then the buttons.
    QWidget* previous = nullptr;
    // rows_ is not yet incremented, so the loop ends on the field of the last existing row. For
    // the third field (rows_ 2) that is the row 1 field.
    for (int r = 0; r < rows_; ++r)
        previous = grid_->itemAtPosition(r, 1)->widget();
    if (previous)
        setTabOrder(previous, field);
    // Each new field is chained after the previous one and before Save then Cancel, so the buttons
    // always stay last.
    setTabOrder(field, save_);
    setTabOrder(save_, cancel_);
    ++rows_;
}

QLineEdit* EntryWindow::addLine(const QString& caption, const QString& objectName, const QString& hint)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(objectName);
    addRow(caption, e, hint);
    return e;
}

QComboBox* EntryWindow::addCombo(const QString& caption, const QString& objectName, const QStringList& items)
{
    auto* box = new QComboBox(this);
    box->setObjectName(objectName);
    // The editable combo starts blank with no item chosen, and typed text is not added to the
    // list.
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    box->setInsertPolicy(QComboBox::NoInsert);
    addRow(caption, box, {});
    return box;
}

QPlainTextEdit* EntryWindow::addMemo(const QString& caption, const QString& objectName, const QString& hint)
{
    auto* e = new QPlainTextEdit(this);
    e->setObjectName(objectName);
    // Tab moves focus instead of typing a tab, keeping the memo in the tab chain.
    e->setTabChangesFocus(true);
    // Four text lines tall plus 12 pixels for the frame.
    e->setFixedHeight(e->fontMetrics().lineSpacing() * 4 + 12);
    addRow(caption, e, hint);
    return e;
}

bool EntryWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Both the main Return key and the keypad Enter count.
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Shift+Enter still breaks a line in the memo.
        const bool lineBreak = qobject_cast<QPlainTextEdit*>(watched) && (key->modifiers() & Qt::ShiftModifier);
        if (enter && !lineBreak) {
            // Focus follows the tab order set in addRow, so Enter on the last field moves to Save
            // without pressing it.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void EntryWindow::showRefusal(const QString& text)
{
    // Storage refusals are information messages; engine errors below use the error style.
    msg::information(this, text);
}

void EntryWindow::showEngineError(const QString& text)
{
    msg::error(this, text);
}

} // namespace masterdata
