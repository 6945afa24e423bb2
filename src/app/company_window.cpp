/*
 * Dialog for the company's name, address, contact person and phone. The constructor builds a
 * one-tab form and fills it from company::read. OK runs save, which writes through company::save
 * and closes the dialog only on success. A refused save shows the reason and returns the cursor to
 * the name. A database error in either step is shown, and the dialog stays as it was.
 */
#include "app/company_window.h"

#include "shop/company.h"
#include "kit/messages.h"
#include "data/database.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

CompanyWindow::CompanyWindow(Database& db, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
    , db_(db)
{
    setObjectName(QStringLiteral("userunit_frm"));
    setWindowTitle(QStringLiteral("请输入本软件使用单位的名称"));

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    name_ = new QLineEdit(page);
    address_ = new QLineEdit(page);
    contact_ = new QLineEdit(page);
    phone_ = new QLineEdit(page);
    name_->setObjectName(QStringLiteral("UserUnitName"));
    address_->setObjectName(QStringLiteral("Address"));
    contact_->setObjectName(QStringLiteral("Contact"));
    phone_->setObjectName(QStringLiteral("Phone"));
    // The name field gets no length cap here; address, contact and phone stop at 50 characters.
    for (QLineEdit* e : {address_, contact_, phone_})
        e->setMaxLength(50);
    form->addRow(QStringLiteral("公司名称:"), name_);
    form->addRow(QStringLiteral("联系地址:"), address_);
    form->addRow(QStringLiteral("联系人:"), contact_);
    form->addRow(QStringLiteral("电话:"), phone_);
    tabs->addTab(page, QStringLiteral("公司信息"));

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("确定(&Y)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // OK is wired to save rather than accept, so a refused or failed save leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CompanyWindow::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    try {
        // With no stored record the fields stay blank. A read error is shown, and the dialog still
        // opens empty.
        if (const auto info = company::read(db_)) {
            name_->setText(info->name);
            address_->setText(info->address);
            contact_->setText(info->contact);
            phone_->setText(info->phone);
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    setFixedSize(sizeHint().expandedTo(QSize(520, 0))); // the long title fits
    // Typing goes into the name, not the tab bar that comes first.
    name_->setFocus();
}

void CompanyWindow::save()
{
    try {
        const Outcome saved = company::save(db_, {name_->text(), address_->text(), phone_->text(), contact_->text()});
        if (!saved) {
            // Refusals such as a missing name are shown as information, not as errors, and nothing
            // is closed.
            msg::information(this, saved.message());
            name_->setFocus();
            return;
        }
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    msg::information(this, QStringLiteral("数据已保存."));
    // Reached only after a successful save and its confirmation message.
    accept();
}
