/*
 * Builds the staff form on PersonWindow. The bool passed to PersonWindow is true only for a new
 * member. build adds the sex combo and the ID-card line between the name fields and the shared
 * contact fields. fields() combines contact() with those two widgets into a staff::Member, which
 * update and create pass to the staff functions.
 */
#include "masterdata/staff_window.h"

#include "data/data_module.h"

#include <QComboBox>
#include <QLineEdit>

StaffWindow::StaffWindow(DataModule& dm, QWidget* parent)
    : PersonWindow(dm, true, parent)
{
    setObjectName(QStringLiteral("new_zy_frm"));
    setWindowTitle(QStringLiteral("新增职员资料"));
    build();
    // The shown number is only a proposal. staff::create draws the stored number again when
    // saving.
    proposeNumber([&dm] { return staff::proposeNumber(dm); });
}

StaffWindow::StaffWindow(DataModule& dm, const staff::Member& row, QWidget* parent)
    : PersonWindow(dm, false, parent)
{
    setObjectName(QStringLiteral("edit_zy_frm"));
    setWindowTitle(QStringLiteral("修改"));
    build();
    // The shared contact fields are filled through showContact, and the two staff-only widgets are
    // filled directly after it.
    showContact({row.number, row.name, row.initials, row.phone, row.mobile, row.otherContact, row.memo});
    sex_->setEditText(row.sex);
    idCard_->setText(row.idCard);
}

void StaffWindow::build()
{
    setTitlePanel(QStringLiteral("职员资料"));
    addNameFields(QStringLiteral("姓名："), QStringLiteral("xm"), QStringLiteral("姓名拼音间码："));
    sex_ = addCombo(QStringLiteral("性别："), QStringLiteral("xb"), staff::Sexes);
    idCard_ = addLine(QStringLiteral("身份证号码："), QStringLiteral("sfzhm"));
    addContactFields();
}

staff::Member StaffWindow::fields() const
{
    const Contact c = contact();
    // The values follow Member's field order, with sex and ID card placed between the initials and
    // the phone.
    return {c.number, c.name, c.initials, sex_->currentText(), idCard_->text(), c.phone, c.mobile, c.other, c.memo};
}

Outcome StaffWindow::update()
{
    return staff::update(dm_.db(), fields());
}

Result<QString> StaffWindow::create()
{
    return staff::create(dm_, fields());
}
