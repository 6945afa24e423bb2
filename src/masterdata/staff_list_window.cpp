/*
 * Shows the staff list on top of RegisterList and routes its actions to staff code. New and edit
 * open a modal StaffWindow and reread the list after a save. Removal goes to staff::mayRemove and
 * staff::remove. Activating a row first offers it to an open document through documents::handStaff
 * and falls back to editing when no document takes staff. The same class serves as a document's
 * picker once setPickerLook has restyled it.
 */
#include "masterdata/staff_list_window.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "masterdata/staff_window.h"

#include <QLabel>
#include <QMenu>
#include <QToolBar>

namespace {

using Kind = kit::ColumnSpec::Kind;

// Each column's field and caption are the same text and every column is Text. Only 备注 starts
// hidden.
QList<kit::ColumnSpec> staffColumns()
{
    auto col = [](const char* field, bool visible = true) {
        const QString f = QString::fromUtf8(field);
        return kit::ColumnSpec{f, f, Kind::Text, 2, visible};
    };
    return {col("编号"),     col("姓名"),     col("姓名拼音间码"), col("性别"),        col("身份证号码"),
            col("联系电话"), col("手机号码"), col("其他联系方式"), col("备注", false)};
}

} // namespace

StaffListWindow::StaffListWindow(AppContext& ctx, QWidget* parent)
    : RegisterList(ctx, staffColumns(),
                   {QStringLiteral("姓名"), QStringLiteral("询问：要删除此职员吗？"), QStringLiteral("zy_list"),
                    QStringLiteral("职员资料"), QStringLiteral("Memo16"), QStringLiteral("Memo17")},
                   parent)
{
    setObjectName(QStringLiteral("zhiyuan_frm"));
    setWindowTitle(QStringLiteral("职员"));
    setTitle(QStringLiteral("职员资料管理"));
    // A row count under 姓名, with the label 合计： in the column beside it.
    model().setFooter(QStringLiteral("姓名"), kit::FooterKind::Count);
    model().setFooter(QStringLiteral("姓名拼音间码"), kit::FooterKind::Label, QStringLiteral("合计："));

    // Every document that takes a staff member gets "选定", not only the
    // sales document: their status line tells the user to use it.
    if (documents::staffTaker()) {
        QMenu* menu = grid().contextMenu();
        menu->addSeparator();
        // choose_ stays null when no staff-taking document exists, so chooseAction() can return
        // null.
        choose_ = menu->addAction(QStringLiteral("选定"), this, [this] { choose(); });
    }

    // The select order matches staffColumns, and memberAt reads cells by column name.
    model().setQuery(QStringLiteral("select 编号,姓名,姓名拼音间码,性别,身份证号码,联系电话,手机号码,其他联系方式,备注 "
                                    "from zyinfo"));
}

void StaffListWindow::setPickerLook(const documents::PickerLook& look)
{
    setTitle(StaffPickerTitle);
    // The title panel is found by object name and is skipped quietly when absent.
    if (auto* panel = findChild<QLabel*>(QStringLiteral("titlePanel")))
        panel->setAlignment(Qt::AlignCenter);
    setStatusText(PickerStatusText);
    toolBar().setVisible(!look.hideToolbar);
}

// Builds a Member from the grid's cells, so the edit window opens without another query.
staff::Member StaffListWindow::memberAt(int row)
{
    staff::Member m;
    m.number = text(row, QStringLiteral("编号"));
    m.name = text(row, QStringLiteral("姓名"));
    m.initials = text(row, QStringLiteral("姓名拼音间码"));
    m.sex = text(row, QStringLiteral("性别"));
    m.idCard = text(row, QStringLiteral("身份证号码"));
    m.phone = text(row, QStringLiteral("联系电话"));
    m.mobile = text(row, QStringLiteral("手机号码"));
    m.otherContact = text(row, QStringLiteral("其他联系方式"));
    m.memo = text(row, QStringLiteral("备注"));
    return m;
}

void StaffListWindow::choose()
{
    const int row = actingRow();
    // A negative row means nothing is acting, and the user gets the no-data message instead.
    if (row < 0) {
        msg::information(this, masterdata::NoDataMessage);
        return;
    }
    activateRow(row);
}

void StaffListWindow::activateRow(int row)
{
    const documents::PickResult picked =
        documents::handStaff({text(row, QStringLiteral("编号")), text(row, QStringLiteral("姓名"))});
    // NoDocument opens the edit window. Taken closes the list through accept(), which ends a
    // picker's exec. Refused shows the document's own message and keeps the list open.
    switch (picked.pick) {
    case documents::Pick::NoDocument:
        openEdit(row);
        break;
    case documents::Pick::Taken:
        accept();
        break;
    case documents::Pick::Refused:
        msg::information(this, picked.message);
        break;
    }
}

void StaffListWindow::openNew()
{
    StaffWindow w(ctx_.dm, this);
    // The window is modal and lives on the stack. The reread after saved makes the list show the
    // stored row.
    connect(&w, &StaffWindow::saved, this, [this] { reread(); });
    w.exec();
}

void StaffListWindow::openEdit(int row)
{
    StaffWindow w(ctx_.dm, memberAt(row), this);
    connect(&w, &StaffWindow::saved, this, [this] { reread(); });
    w.exec();
}

Outcome StaffListWindow::mayRemove(const QString& number)
{
    return staff::mayRemove(ctx_.dm.db(), number);
}

Outcome StaffListWindow::remove(const QString& number)
{
    return staff::remove(ctx_.dm.db(), number);
}

void showStaffList(AppContext& ctx, QWidget* parent)
{
    StaffListWindow w(ctx, parent);
    // The command opens maximized, while the picker keeps its default size.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

void openStaffPicker(AppContext& ctx, QWidget* parent, const documents::PickerLook& look)
{
    StaffListWindow w(ctx, parent);
    w.setPickerLook(look);
    w.exec();
}
