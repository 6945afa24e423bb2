/*
 * Small widget factories for the counter-sale windows; each widget is created with the given
 * parent, and a table item belongs to the table it is set into.
 */
#include "pos/window_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidgetItem>

namespace pos {

QLabel* heading(const QString& text, QWidget* parent, int points)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPointSize(points);
    f.setBold(true);
    l->setFont(f);
    return l;
}

QTableWidgetItem* cell(const QString& text, bool right)
{
    auto* it = new QTableWidgetItem(text);
    // Selectable and enabled but never editable.
    it->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (right)
        it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return it;
}

QPushButton* button(const QString& text, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    // Auto-default off, so Enter in a field does not press the button.
    b->setAutoDefault(false);
    return b;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace pos
