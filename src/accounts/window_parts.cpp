/*
 * Helpers shared by the customer money windows: a tree put beside a list window's grid, the root
 * test, the row the buttons act on, the choice between error and information messages, and the
 * heading texts of the dated lists.
 */
#include "accounts/window_parts.h"

#include "kit/grid.h"
#include "kit/list_window.h"

#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace accounts {

QTreeWidget* addTree(kit::ListWindow& w, const QString& rootText, const QStringList& children)
{
    // Assumes a QVBoxLayout holding the grid; the grid moves into a splitter that takes its old
    // place.
    auto* box = static_cast<QVBoxLayout*>(w.layout());
    const int at = box->indexOf(&w.grid());
    box->removeWidget(&w.grid());
    auto* split = new QSplitter(Qt::Horizontal, &w);
    auto* tree = new QTreeWidget(split);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setHeaderHidden(true);
    tree->setAccessibleName(rootText);
    auto* root = new QTreeWidgetItem(tree, {rootText});
    // Handed over at once: one insertion instead of one per customer.
    QList<QTreeWidgetItem*> items;
    items.reserve(children.size());
    for (const QString& name : children)
        items << new QTreeWidgetItem({name});
    root->addChildren(items);
    root->setExpanded(true);
    split->addWidget(tree);
    split->addWidget(&w.grid());
    split->setStretchFactor(1, 1);
    split->setSizes({200, 700});
    box->insertWidget(at, split, 1);
    return tree;
}

bool isRoot(QTreeWidgetItem* item)
{
    // Null gives false; only a top-level item counts as the root.
    return item && !item->parent();
}

int actingRow(kit::ListWindow& w)
{
    const int row = w.grid().currentRow();
    if (row >= 0)
        return row;
    // -1 only when the list is empty, so callers can tell there is nothing to act on.
    return w.model().totalRows() > 0 ? 0 : -1;
}

void showFailure(QWidget* parent, const QString& message)
{
    // Messages opening with "发生错误" are shown as errors, every other refusal as information.
    if (message.startsWith(QStringLiteral("发生错误")))
        msg::error(parent, message);
    else
        msg::information(parent, message);
}

QList<kit::ReportText> datedListTexts(const QString& companyName, const std::optional<DateRange>& range,
                                      const QDate& today)
{
    return {{QStringLiteral("Memo16"), companyName},
            {QStringLiteral("Memo3"), range ? kit::periodText(range->from, range->to) : kit::AllDataText},
            {QStringLiteral("Memo17"), kit::printDateText(today)}};
}

} // namespace accounts
