/*
 * Provides the list window that customer and staff lists build on. The tool bar and double-click
 * or Enter both send work to the pure virtual openNew, openEdit, mayRemove and remove that each
 * subclass supplies. actingRow picks the row the tools act on, and text reads a field of that row.
 * reread refreshes the list after a delete and keeps the selection near the same place. An event
 * filter on the grid's viewport answers double-clicks on an empty list, where the grid reports no
 * row.
 */
#include "workbench/list_printing.h"
#include "masterdata/register_list.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/report_printer.h"

#include <QDir>
#include <QEvent>

namespace masterdata {

RegisterList::RegisterList(AppContext& ctx, QList<kit::ColumnSpec> columns, Setup setup, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), std::move(columns), parent)
    , ctx_(ctx)
    , setup_(std::move(setup))
{
    addTool(QStringLiteral("  新增  "), [this] { addRecord(); });
    // Only the edit action is kept, and editTool exposes it.
    editTool_ = addTool(QStringLiteral("  修改  "), [this] { editRecord(); });
    editTool_->setToolTip(QStringLiteral("点击鼠标右键操作其他"));
    addTool(QStringLiteral("  删除  "), [this] { deleteRecord(); });
    addTool(QStringLiteral("打印"), [this] { print(); });
    addCloseTool();
    addSearchBox();
    setStatusText(QStringLiteral("提示：按回车键执行全文检索。"));
    // deleteRecord reads the record number from this same column.
    model().setKeyField(QStringLiteral("编号"));

    connect(&grid(), &kit::Grid::rowActivated, this, [this](int row) { activate(row); });
    // The filter sits on the viewport, where the mouse events actually arrive; the grid widget
    // itself would not see them.
    grid().viewport()->installEventFilter(this);
}

// With five rows and no current row this gives 0; with no rows it gives -1.
int RegisterList::actingRow()
{
    if (model().rowCount() == 0)
        return -1;
    const int row = grid().currentRow();
    return row >= 0 ? row : 0;
}

QString RegisterList::text(int row, const QString& field)
{
    return model().value(row, field).toString();
}

void RegisterList::reread()
{
    // The row is saved before the refresh and clamped afterwards: row 4 in a list that now has 3
    // rows selects row 2.
    const int row = grid().currentRow();
    model().refresh();
    if (row >= 0)
        grid().selectRow(std::min(row, model().rowCount() - 1));
}

void RegisterList::activate(int row)
{
    if (row < 0 || model().rowCount() == 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    activateRow(row);
}

void RegisterList::addRecord()
{
    openNew();
}

void RegisterList::editRecord()
{
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, NoDataMessage);
        return;
    }
    openEdit(row);
}

void RegisterList::deleteRecord()
{
    const int row = actingRow();
    if (row < 0) {
        msg::information(this, NothingToDeleteMessage);
        return;
    }
    // The number and name are read before the question, and the question shows them on two lines.
    const QString number = text(row, QStringLiteral("编号"));
    const QString name = text(row, setup_.nameField);
    // A DbError from either the check or the delete is shown as an error. reread then runs in
    // every case, including refusal and cancel.
    try {
        const Outcome allowed = mayRemove(number);
        if (!allowed) {
            msg::information(this, allowed.message());
        } else if (msg::question(this, number + QLatin1Char('\n') + name, setup_.deleteQuestionTitle)) {
            // Checked again in the delete itself: another till may have
            // used the record since.
            const Outcome removed = remove(number);
            msg::information(this, removed ? DeletedMessage : removed.message());
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    reread();
}

kit::Report RegisterList::report()
{
    const LoginContext& login = ctx_.dm.login();
    kit::Report r;
    r.name = setup_.reportName;
    r.title = setup_.reportTitle;
    // The report's text objects get the company name from the login and today's date from the data
    // module.
    r.texts = {{setup_.companyObject, login.CompanyName}, {setup_.dateObject, kit::printDateText(ctx_.dm.today())}};
    r.source = &model();
    return r;
}

void RegisterList::print()
{
    printList(ctx_, this, report());
}

bool RegisterList::eventFilter(QObject* watched, QEvent* event)
{
    // A double-click on an empty list reaches no row, so the grid reports
    // nothing; the user still gets an answer.
    if (watched == grid().viewport() && event->type() == QEvent::MouseButtonDblClick && model().rowCount() == 0) {
        msg::information(this, NoDataMessage);
        return true;
    }
    return kit::ListWindow::eventFilter(watched, event);
}

} // namespace masterdata
