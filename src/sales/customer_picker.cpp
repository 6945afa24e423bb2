/*
 * Offers every khinfo customer in a modal list and returns the one chosen. The "选定" tool, its
 * context-menu entry and a row activation all reach choose, which fills chosen_ and accepts the
 * dialog; pickCustomer reads chosen_ once the dialog ends.
 */
#include "sales/customer_picker.h"

#include "app/app_context.h"
#include "data/data_module.h"
#include "kit/grid.h"

#include <QLabel>
#include <QMenu>

namespace sales {

CustomerPicker::CustomerPicker(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(),
                      {{QStringLiteral("编号"), QStringLiteral("编号")},
                       {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
                       {QStringLiteral("客户名称拼音间码"), QStringLiteral("拼音简码")},
                       {QStringLiteral("联系电话"), QStringLiteral("联系电话")},
                       {QStringLiteral("手机号码"), QStringLiteral("手机号码")}},
                      parent)
{
    setObjectName(QStringLiteral("find_kh_frm"));
    setTitle(QStringLiteral("选择客户"));
    // The title panel is looked up by object name and centred only if the list window has one.
    if (auto* panel = findChild<QLabel*>(QStringLiteral("titlePanel")))
        panel->setAlignment(Qt::AlignCenter);
    addTool(QStringLiteral("选定"), [this] { choose(); });
    addCloseTool();
    addSearchBox();
    setStatusText(QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择"));
    grid().contextMenu()->addSeparator();
    grid().contextMenu()->addAction(QStringLiteral("选定"), this, [this] { choose(); });
    connect(&grid(), &kit::Grid::rowActivated, this, [this] { choose(); });
    model().setFooter(QStringLiteral("客户名称"), kit::FooterKind::Count);
    model().setQuery(QStringLiteral("SELECT 编号, 客户名称, 客户名称拼音间码, 联系电话, 手机号码 FROM khinfo"));
    resize(640, 420);
}

bool CustomerPicker::choose()
{
    const int row = grid().currentRow();
    // Besides a missing current row, an empty list is refused, so the dialog stays open and false
    // tells the caller nothing was picked.
    if (row < 0 || model().totalRows() == 0)
        return false;
    chosen_ = PickedCustomer{model().value(row, QStringLiteral("编号")).toString(),
                             model().value(row, QStringLiteral("客户名称")).toString()};
    accept();
    return true;
}

std::optional<PickedCustomer> pickCustomer(AppContext& ctx, QWidget* parent)
{
    CustomerPicker picker(ctx, parent);
    // The dialog result is not checked: chosen_ is set only by a successful choose, so closing
    // without a pick yields nullopt.
    picker.exec();
    return picker.chosen();
}

} // namespace sales
