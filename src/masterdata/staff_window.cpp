#include "masterdata/staff_window.h"

#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/pinyin.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

StaffWindow::StaffWindow(DataModule& dm, QWidget* parent)
    : EntryWindow(parent)
    , dm_(dm)
    , isNew_(true)
{
    setObjectName(QStringLiteral("new_zy_frm"));
    setWindowTitle(QStringLiteral("新增职员资料"));
    build();
    try {
        number_->setText(staff::proposeNumber(dm_));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

StaffWindow::StaffWindow(DataModule& dm, const staff::Member& row, QWidget* parent)
    : EntryWindow(parent)
    , dm_(dm)
    , isNew_(false)
{
    setObjectName(QStringLiteral("edit_zy_frm"));
    setWindowTitle(QStringLiteral("修改"));
    build();
    number_->setText(row.number);
    name_->setText(row.name);
    initials_->setText(row.initials);
    sex_->setEditText(row.sex);
    idCard_->setText(row.idCard);
    phone_->setText(row.phone);
    mobile_->setText(row.mobile);
    other_->setText(row.otherContact);
    memo_->setPlainText(row.memo);
}

void StaffWindow::build()
{
    setTitlePanel(QStringLiteral("职员资料"));
    number_ = addLine(QStringLiteral("编号："), QStringLiteral("bh"), isNew_ ? QString() : QStringLiteral("（编号不能修改）"));
    number_->setReadOnly(true);
    number_->setFocusPolicy(Qt::NoFocus);
    name_ = addLine(QStringLiteral("姓名："), QStringLiteral("xm"), QStringLiteral("（必填）"));
    initials_ = addLine(QStringLiteral("姓名拼音间码："), QStringLiteral("py"));
    sex_ = addCombo(QStringLiteral("性别："), QStringLiteral("xb"), staff::Sexes);
    idCard_ = addLine(QStringLiteral("身份证号码："), QStringLiteral("sfzhm"));
    phone_ = addLine(QStringLiteral("联系电话："), QStringLiteral("lxdh"));
    mobile_ = addLine(QStringLiteral("手机号码："), QStringLiteral("sjhm"));
    other_ = addLine(QStringLiteral("其他联系方式："), QStringLiteral("qtlxfs"));
    memo_ = addMemo(QStringLiteral("备注："), QStringLiteral("bz"), QStringLiteral("（100字以内）"));
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { initials_->setText(pinyin::head(text)); });
    name_->setFocus();
}

staff::Member StaffWindow::fields() const
{
    return {number_->text(),  name_->text(),   initials_->text(), sex_->currentText(),  idCard_->text(),
            phone_->text(),   mobile_->text(), other_->text(),    memo_->toPlainText()};
}

void StaffWindow::save()
{
    QString number = number_->text();
    const bool done = attempt([&]() -> Outcome {
        if (!isNew_)
            return staff::update(dm_.db(), fields());
        const Result<QString> created = staff::create(dm_, fields());
        if (created)
            number = created.value();
        return created.outcome();
    });
    if (!done) {
        name_->setFocus();
        return;
    }
    number_->setText(number);
    emit saved(number);
    msg::information(this, isNew_ ? QStringLiteral("新增成功！") : QStringLiteral("修改成功！"));
    accept();
}
