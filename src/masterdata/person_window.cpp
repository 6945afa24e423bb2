/*
 * Builds the shared body of the customer and staff windows on EntryWindow's rows, and saves it
 * through the subclass's update or create. A subclass calls addNameFields before addContactFields,
 * because the latter gives the focus to the name field the former creates. proposeNumber and
 * showContact also need those fields to exist. save runs inside attempt, so a refusal or engine
 * error is shown there and the window stays open with the focus on the name. On success it shows
 * the number, emits saved and closes accepted.
 */
#include "masterdata/person_window.h"

#include "data/db_error.h"
#include "kit/messages.h"
#include "kit/pinyin.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace masterdata {

PersonWindow::PersonWindow(DataModule& dm, bool isNew, QWidget* parent)
    : EntryWindow(parent)
    , dm_(dm)
    , isNew_(isNew)
{
}

void PersonWindow::addNameFields(const QString& nameCaption, const QString& nameObject, const QString& initialsCaption)
{
    // The number is read-only for both kinds of record; only an existing one gets the hint.
    number_ = addLine(QStringLiteral("编号："), QStringLiteral("bh"), isNew_ ? QString() : QStringLiteral("（编号不能修改）"));
    number_->setReadOnly(true);
    // No focus at all, so neither Tab nor a click stops on the number.
    number_->setFocusPolicy(Qt::NoFocus);
    name_ = addLine(nameCaption, nameObject, QStringLiteral("（必填）"));
    initials_ = addLine(initialsCaption, QStringLiteral("py"));
    // Typing the name writes its initials; the user may change them after.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) { initials_->setText(pinyin::head(text)); });
}

void PersonWindow::addContactFields()
{
    phone_ = addLine(QStringLiteral("联系电话："), QStringLiteral("lxdh"));
    mobile_ = addLine(QStringLiteral("手机号码："), QStringLiteral("sjhm"));
    other_ = addLine(QStringLiteral("其他联系方式："), QStringLiteral("qtlxfs"));
    memo_ = addMemo(QStringLiteral("备注："), QStringLiteral("bz"), QStringLiteral("（100字以内）"));
    name_->setFocus();
}

void PersonWindow::proposeNumber(const std::function<QString()>& propose)
{
    try {
        // On an engine error the field keeps its old text; saving still works, since create draws
        // the number.
        number_->setText(propose());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void PersonWindow::showContact(const Contact& c)
{
    number_->setText(c.number);
    name_->setText(c.name);
    initials_->setText(c.initials);
    phone_->setText(c.phone);
    mobile_->setText(c.mobile);
    other_->setText(c.other);
    memo_->setPlainText(c.memo);
}

PersonWindow::Contact PersonWindow::contact() const
{
    return {number_->text(), name_->text(),  initials_->text(),    phone_->text(),
            mobile_->text(), other_->text(), memo_->toPlainText()};
}

void PersonWindow::save()
{
    // An existing record keeps the shown number; a new one takes the number create returns.
    QString number = number_->text();
    const bool done = attempt([&]() -> Outcome {
        if (!isNew_)
            return update();
        const Result<QString> created = create();
        if (created)
            number = created.value();
        return created.outcome();
    });
    // A refused or failed save keeps the window open for correction.
    if (!done) {
        name_->setFocus();
        return;
    }
    number_->setText(number);
    // Emitted before the message box, so lists read again while it is shown.
    emit saved(number);
    msg::information(this, isNew_ ? QStringLiteral("新增成功！") : QStringLiteral("修改成功！"));
    accept();
}

} // namespace masterdata
