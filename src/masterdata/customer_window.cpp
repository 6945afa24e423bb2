/*
 * The new- and edit-customer windows over PersonWindow. Both build the same fields, and saving
 * reads them back into a Customer for customers::create or customers::update. The new window shows
 * a proposed number; the edit window fills the fields from the list row.
 */
#include "masterdata/customer_window.h"

#include "data/data_module.h"

CustomerWindow::CustomerWindow(DataModule& dm, QWidget* parent)
    : PersonWindow(dm, true, parent)
{
    setObjectName(QStringLiteral("new_kh_frm"));
    setWindowTitle(QStringLiteral("新增"));
    build();
    // The lambda keeps dm by reference; proposeNumber also makes sure the walk-in customer exists
    // before the number is shown.
    proposeNumber([&dm] { return customers::proposeNumber(dm); });
}

CustomerWindow::CustomerWindow(DataModule& dm, const customers::Customer& row, QWidget* parent)
    : PersonWindow(dm, false, parent)
{
    setObjectName(QStringLiteral("edit_kh_frm"));
    setWindowTitle(QStringLiteral("修改"));
    build();
    // Field order here matches the Contact order read back in fields.
    showContact({row.number, row.name, row.initials, row.phone, row.mobile, row.otherContact, row.memo});
}

void CustomerWindow::build()
{
    addNameFields(QStringLiteral("客户名称："), QStringLiteral("khmc"), QStringLiteral("客户名称拼音间码："));
    addContactFields();
    setStatusText(QStringLiteral("提示：如果不是个人客户而是企业客户，可以在“其他联系方式”项输入该企业的联系人。"));
}

customers::Customer CustomerWindow::fields() const
{
    const Contact c = contact();
    return {c.number, c.name, c.initials, c.phone, c.mobile, c.other, c.memo};
}

Outcome CustomerWindow::update()
{
    return customers::update(dm_.db(), fields());
}

Result<QString> CustomerWindow::create()
{
    return customers::create(dm_, fields());
}
