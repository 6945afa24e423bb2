/*
 * Customer list built on RegisterList. It supplies the columns, captions, and a query that leaves
 * out the walk-in customer, then fills in the hooks RegisterList calls for new, edit and delete.
 * Those hooks forward to CustomerWindow and the customers functions, and rereading the list after
 * a save. Two context-menu entries open other windows by name through the app context, passing the
 * customer number and, for sales details, the name.
 */
#include "masterdata/customer_list_window.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/customer_accounts.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "masterdata/customer_window.h"

#include <QMenu>

namespace {

using Kind = kit::ColumnSpec::Kind;

// Every column uses the field name as both key and caption and the Text kind; only 备注 is hidden.
QList<kit::ColumnSpec> customerColumns()
{
    auto col = [](const char* field, bool visible = true) {
        const QString f = QString::fromUtf8(field);
        return kit::ColumnSpec{f, f, Kind::Text, 2, visible};
    };
    return {col("编号"),     col("客户名称"), col("客户名称拼音间码"),  col("联系电话"),
            col("手机号码"), col("其他联系方式"), col("备注", false)};
}

} // namespace

CustomerListWindow::CustomerListWindow(AppContext& ctx, QWidget* parent)
    : RegisterList(ctx, customerColumns(),
                   {QStringLiteral("客户名称"), QStringLiteral("询问：要删除此客户吗？"), QStringLiteral("kh_list"),
                    QStringLiteral("客户资料"), QStringLiteral("Memo4"), QStringLiteral("Memo9")},
                   parent)
{
    setObjectName(QStringLiteral("kehu_frm"));
    setWindowTitle(QStringLiteral("客户"));
    setTitle(QStringLiteral("客户资料管理"));
    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("客户名称"), kit::FooterKind::Label, QStringLiteral("合计："));

    QMenu* menu = grid().contextMenu();
    menu->addSeparator();
    // The sales details and the customer statement come with their own windows.
    menu->addAction(QStringLiteral("查看销售明细"), this, [this] {
        const int row = grid().currentRow();
        if (row >= 0 && model().totalRows() > 0)
            ctx_.open(QStringLiteral("kh_xsmx"), this,
                      {{QStringLiteral("customer"), text(row, QStringLiteral("编号"))},
                       {QStringLiteral("name"), text(row, QStringLiteral("客户名称"))}});
    });
    menu->addAction(QStringLiteral("客户收支情况"), this, [this] {
        // Unlike the entry above, the statement opens even without a row, passing a null customer
        // number.
        const int row = actingRow();
        ctx_.open(QStringLiteral("kh_zjqk"), this,
                  {{QStringLiteral("customer"), row >= 0 ? text(row, QStringLiteral("编号")) : QString()}});
    });

    // The walk-in name is bound as a parameter, so that customer never appears in the list.
    model().setQuery(QStringLiteral("select 编号,客户名称,客户名称拼音间码,联系电话,手机号码,其他联系方式,备注 "
                                    "from khinfo where 客户名称 <> :walkIn"),
                     {{"walkIn", accounts::WalkInCustomerName}});
}

// Reads the row's texts in the order the Customer fields are declared, which CustomerWindow's edit
// constructor relies on.
customers::Customer CustomerListWindow::customerAt(int row)
{
    return {text(row, QStringLiteral("编号")),       text(row, QStringLiteral("客户名称")),
            text(row, QStringLiteral("客户名称拼音间码")), text(row, QStringLiteral("联系电话")),
            text(row, QStringLiteral("手机号码")),     text(row, QStringLiteral("其他联系方式")),
            text(row, QStringLiteral("备注"))};
}

void CustomerListWindow::openNew()
{
    CustomerWindow w(ctx_.dm, this);
    // The list is reread on each save signal, so it shows the new customer before the window
    // closes.
    connect(&w, &CustomerWindow::saved, this, [this] { reread(); });
    w.exec();
}

void CustomerListWindow::openEdit(int row)
{
    CustomerWindow w(ctx_.dm, customerAt(row), this);
    connect(&w, &CustomerWindow::saved, this, [this] { reread(); });
    w.exec();
}

Outcome CustomerListWindow::mayRemove(const QString& number)
{
    return customers::mayRemove(ctx_.dm.db(), number);
}

Outcome CustomerListWindow::remove(const QString& number)
{
    return customers::remove(ctx_.dm.db(), number);
}

// Modal and maximized; the window lives only for the exec call.
void showCustomerList(AppContext& ctx, QWidget* parent)
{
    CustomerListWindow w(ctx, parent);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}
