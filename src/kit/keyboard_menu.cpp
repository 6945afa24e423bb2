#include "kit/keyboard_menu.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>

namespace kit {

namespace {

class KeyboardMenu : public QObject {
public:
    explicit KeyboardMenu(QAbstractItemView* view) : QObject(view), view_(view) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        bool fromKeys = false;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            fromKeys = (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)
                       || (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier);
        } else if (event->type() == QEvent::ContextMenu) {
            fromKeys = static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
        }
        if (!fromKeys || view_->contextMenuPolicy() != Qt::CustomContextMenu)
            return QObject::eventFilter(watched, event);
        // The current cell's lower left corner, or the top of an empty grid;
        // in the viewport's coordinates, as a mouse click gives them.
        const QModelIndex current = view_->currentIndex();
        QRect cell = view_->visualRect(current);
        // A current cell in a hidden column: the row's first cell in view.
        for (int c = 0; !cell.isValid() && current.isValid() && c < view_->model()->columnCount(); ++c)
            cell = view_->visualRect(current.siblingAtColumn(c));
        const QPoint at = cell.isValid() && view_->viewport()->rect().intersects(cell)
                              ? QPoint(cell.left() + 4, cell.bottom())
                              : QPoint(4, 4);
        emit view_->customContextMenuRequested(at);
        return true;
    }

private:
    QAbstractItemView* view_;
};

} // namespace

void openMenuFromKeyboard(QAbstractItemView* view)
{
    auto* filter = new KeyboardMenu(view);
    view->installEventFilter(filter);
    view->viewport()->installEventFilter(filter);
}

} // namespace kit
