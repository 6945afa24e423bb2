/*
 * Lists every khinfo customer in a modal chooser and hands back the number and name of the row
 * picked. A double-click, the grid's context-menu action and the "选定" tool all end in choose,
 * which stores the row and accepts the dialog. chooseCustomer turns that acceptance into the
 * optional result. "新增客户" opens the customer window on top and reloads the list once a customer is
 * saved, so the new one can be picked at once.
 */
#include "sales/customer_chooser_window.h"

#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "masterdata/customer_window.h"

#include <QMenu>

namespace sales {

namespace {
using Kind = kit::ColumnSpec::Kind;
const QString PickStatus = QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择");
} // namespace

CustomerChooser::CustomerChooser(DataModule& dm, QWidget* parent)
    : kit::ListWindow(dm.db(),
                      {{QStringLiteral("编号"), QStringLiteral("编号")},
                       {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
                       {QStringLiteral("客户名称拼音间码"), QStringLiteral("客户名称拼音间码")},
                       {QStringLiteral("联系电话"), QStringLiteral("联系电话")},
                       {QStringLiteral("手机号码"), QStringLiteral("手机号码")},
                       {QStringLiteral("其他联系方式"), QStringLiteral("其他联系方式")},
                       {QStringLiteral("备注"), QStringLiteral("备注"), Kind::Text, 2, false}},
                      parent)
    , dm_(dm)
{
    setObjectName(QStringLiteral("find_kh_frm"));
    setWindowTitle(QStringLiteral("选择客户"));
    setTitle(QStringLiteral("选择客户"));
    addTool(QStringLiteral("新增客户"), [this] { addCustomer(); });
    addTool(QStringLiteral("选定"), [this] { choose(); });
    addCloseTool(QStringLiteral("取消"));
    addSearchBox();
    setStatusText(PickStatus);
    // The 编号 footer counts the rows shown, while the 客户名称 footer only carries the "合计：" label
    // beside that count.
    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("客户名称"), kit::FooterKind::Label, QStringLiteral("合计："));
    model().setQuery(QStringLiteral("select 编号,客户名称,客户名称拼音间码,联系电话,手机号码,其他联系方式,备注 from khinfo"));
    grid().contextMenu()->addSeparator();
    grid().contextMenu()->addAction(QStringLiteral("选定"), this, [this] { choose(); });
    connect(&grid(), &kit::Grid::rowActivated, this, [this](int) { choose(); });
    resize(820, 520);
}

void CustomerChooser::choose()
{
    // With no current row (-1), nothing is stored and the dialog stays open.
    const int row = grid().currentRow();
    if (row < 0)
        return;
    chosen_ = CustomerChoice{model().value(row, QStringLiteral("编号")).toString(),
                             model().value(row, QStringLiteral("客户名称")).toString()};
    accept();
}

void CustomerChooser::addCustomer()
{
    CustomerWindow w(dm_, this);
    // The list is read again only when the customer window reports a save; cancelling it leaves
    // the rows as they were.
    connect(&w, &CustomerWindow::saved, this, [this] { model().refresh(); });
    w.exec();
}

std::optional<CustomerChoice> chooseCustomer(DataModule& dm, QWidget* parent)
{
    CustomerChooser w(dm, parent);
    if (w.exec() != QDialog::Accepted)
        return std::nullopt;
    return w.chosen();
}

} // namespace sales
