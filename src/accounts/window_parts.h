#pragma once

#include "data/db_error.h"
#include "kit/messages.h"

#include <QString>
#include <QStringList>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace kit {
class ListWindow;
}

// What the customer money windows share.
namespace accounts {

inline const QString LongDateFormat = QStringLiteral("yyyy年M月d日");

// Puts a tree left of the list window's grid.
QTreeWidget* addTree(kit::ListWindow& w, const QString& rootText, const QStringList& children);
bool isRoot(QTreeWidgetItem* item);
// The row the buttons act on: the current one, or the first one.
int actingRow(kit::ListWindow& w);
void showFailure(QWidget* parent, const QString& message);

template <typename F>
auto guarded(QWidget* parent, F fn) -> bool
{
    try {
        fn();
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

} // namespace accounts
