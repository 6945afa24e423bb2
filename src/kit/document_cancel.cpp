#include "kit/document_cancel.h"

#include <QAbstractButton>
#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>

namespace kit {

DocumentCancel::DocumentCancel(QDialog* window, QAbstractItemView* grid, QAbstractButton* cancelButton)
    : QObject(window)
    , window_(window)
    , grid_(grid)
{
    if (cancelButton) {
        cancelButton->setFocusPolicy(Qt::TabFocus);
        connect(cancelButton, &QAbstractButton::clicked, this, &DocumentCancel::cancel);
    }
    window_->installEventFilter(this);
    // Before the cell editor's own handling of Esc, which would only end
    // the edit and leave the window open.
    qApp->installEventFilter(this);
}

DocumentCancel::~DocumentCancel()
{
    qApp->removeEventFilter(this);
}

void DocumentCancel::dropEdit()
{
    discarding_ = true;
    if (!grid_)
        return;
    // The editor is the focused child of the grid's viewport, if any.
    QWidget* editor = grid_->indexWidget(grid_->currentIndex());
    if (!editor) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->parentWidget() == grid_->viewport())
            editor = focus;
    }
    if (editor)
        emit grid_->itemDelegateForIndex(grid_->currentIndex())
            ->closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

void DocumentCancel::cancel()
{
    dropEdit();
    window_->reject();
}

bool DocumentCancel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close) {
        // The window's close button: the same as "取消".
        dropEdit();
        return false;
    }
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && window_->isVisible()) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = static_cast<QWidget*>(watched);
        // Only keys meant for this window, not for a box or a popup over it.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && target->window() == window_
            && QApplication::activePopupWidget() == nullptr
            && (QApplication::activeModalWidget() == nullptr || QApplication::activeModalWidget() == window_)) {
            cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kit
