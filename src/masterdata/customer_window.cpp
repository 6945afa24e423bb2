#include "masterdata/customer_window.h"

#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/pinyin.h"

#include <QLineEdit>
#include <QPlainTextEdit>

CustomerWindow::CustomerWindow(DataModule& dm, QWidget* parent)
    : EntryWindow(parent)
    , dm_(dm)
    , isNew_(true)
{
    setObjectName(QStringLiteral("new_kh_frm"));
    setWindowTitle(QStringLiteral("新增"));
    build();
    try {
        number_->setText(customers::proposeNumber(dm_));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

CustomerWindow::CustomerWindow(DataModule& dm, const customers::Customer& row, QWidget* parent)
    : EntryWindow(parent)
    , dm_(dm)
    , isNew_(false)
{
    setObjectName(QStringLiteral("edit_kh_frm"));
    setWindowTitle(QStringLiteral("修改"));
    build();
    number_->setText(row.number);
    name_->setText(row.name);
    initials_->setText(row.initials);
    phone_->setText(row.phone);
    mobile_->setText(row.mobile);
    other_->setText(row.otherContact);
    memo_->setPlainText(row.memo);
}

void CustomerWindow::build()
{
    number_ = addLine(QStringLiteral("编号："), QStringLiteral("bh"), isNew_ ? QString() : QStringLiteral("（编号不能修改）"));
    number_->setReadOnly(true);
    number_->setFocusPolicy(Qt::NoFocus);
    name_ = addLine(QStringLiteral("客户名称："), QStringLiteral("khmc"), QStringLiteral("（必填）"));
    initials_ = addLine(QStringLiteral("客户名称拼音间码："), QStringLiteral("py"));
    phone_ = addLine(QStringLiteral("联系电话："), QStringLiteral("lxdh"));
    mobile_ = addLine(QStringLiteral("手机号码："), QStringLiteral("sjhm"));
    other_ = addLine(QStringLiteral("其他联系方式："), QStringLiteral("qtlxfs"));
    memo_ = addMemo(QStringLiteral("备注："), QStringLiteral("bz"), QStringLiteral("（100字以内）"));
    setStatusText(QStringLiteral("提示：如果不是个人客户而是企业客户，可以在“其他联系方式”项输入该企业的联系人。"));
    // Typing the name writes its initials; the user may change them after.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { initials_->setText(pinyin::head(text)); });
    name_->setFocus();
}

customers::Customer CustomerWindow::fields() const
{
    return {number_->text(), name_->text(),  initials_->text(),       phone_->text(),
            mobile_->text(), other_->text(), memo_->toPlainText()};
}

void CustomerWindow::save()
{
    QString number = number_->text();
    const bool done = attempt([&]() -> Outcome {
        if (!isNew_)
            return customers::update(dm_.db(), fields());
        const Result<QString> created = customers::create(dm_, fields());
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
