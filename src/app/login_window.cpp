/*
 * Asks who is working now, checks the name and password through users::logIn, and records how the
 * dialog ended so the caller can read ending(). showEvent refills the name list and resets the
 * attempt count each time the dialog appears. confirm counts attempts and calls finishWith on
 * success or after MaxAttempts failures. closeEvent refuses every close until finishWith has set
 * closing_, and keyPressEvent swallows Esc, so the window ends only through finishWith.
 */
#include "app/login_window.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "shop/users.h"
#include "data/data_module.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LoginWindow::LoginWindow(AppContext& ctx, Mode mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("denglu_frm"));
    setWindowTitle(QStringLiteral("密码验证"));

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("passPicture"));
    picture->setPixmap(ctx_.brand.pass);
    picture->setScaledContents(true);
    picture->setFixedSize(360, 90);

    name_ = new QComboBox(this);
    name_->setObjectName(QStringLiteral("userName"));
    name_->setEditable(true);
    // Typed names are not added to the list; currentText still returns them from the edit field.
    name_->setInsertPolicy(QComboBox::NoInsert);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("password"));
    password_->setEchoMode(QLineEdit::Password);
    admin_ = new QCheckBox(QStringLiteral("提示：系统管理员登陆"), this);
    admin_->setObjectName(QStringLiteral("adminLogin"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名："), name_);
    form->addRow(QStringLiteral("密码："), password_);
    form->addRow(QString(), admin_);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    quit_ = new QPushButton(QStringLiteral("退出"), this);
    back_ = new QPushButton(QStringLiteral("返回"), this);
    // Enter confirms, and neither 退出 nor 返回 can become the default when focused, so Enter never
    // leaves the dialog.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    quit_->setAutoDefault(false);
    back_->setAutoDefault(false);
    // 退出 exists only at the start and 返回 only at a shift change.
    quit_->setVisible(mode == Mode::Start);
    back_->setVisible(mode == Mode::ShiftChange);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit_);
    buttons->addWidget(back_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Wide enough for the title with the learning-mode suffix.
    setMinimumWidth(560);

    connect(ok, &QPushButton::clicked, this, &LoginWindow::confirm);
    connect(password_, &QLineEdit::returnPressed, this, &LoginWindow::confirm);
    connect(quit_, &QPushButton::clicked, this, [this] { finishWith(Ending::Quit); });
    connect(back_, &QPushButton::clicked, this, [this] { finishWith(Ending::Back); });
    connect(admin_, &QCheckBox::toggled, this, [this](bool on) {
        // Checking fills in the administrator's name and unchecking clears it; focus moves on to
        // the password either way.
        name_->setEditText(on ? LoginContext::AdministratorName : QString());
        password_->setFocus();
    });
    setTabOrder(name_, password_);
    setTabOrder(password_, admin_);
    setTabOrder(admin_, ok);
}

void LoginWindow::showEvent(QShowEvent* event)
{
    attempts_ = 0;
    name_->clear();
    try {
        // A database error leaves the list empty, but a name can still be typed.
        name_->addItems(users::loginNames(ctx_.dm.db()));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    name_->setEditText(QString());
    password_->clear();
    QDialog::showEvent(event);
    name_->setFocus();
}

void LoginWindow::confirm()
{
    ++attempts_;
    // The failure default means a DbError from logIn still shows the wrong-password notice and
    // uses up an attempt.
    Outcome result = Outcome::failure(users::WrongPasswordMessage);
    try {
        result = users::logIn(ctx_.dm, name_->currentText(), password_->text());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    if (result) {
        finishWith(Ending::LoggedIn);
        return;
    }
    msg::information(this, result.message());
    // With MaxAttempts at 3, the third failed try ends the dialog with Quit.
    if (attempts_ >= MaxAttempts) {
        finishWith(Ending::Quit);
        return;
    }
    // Selecting the old password lets the next typing replace it.
    password_->selectAll();
    password_->setFocus();
}

void LoginWindow::finishWith(Ending ending)
{
    ending_ = ending;
    // Set before accept or reject, so closeEvent lets the resulting close through.
    closing_ = true;
    if (ending == Ending::LoggedIn)
        accept();
    else
        reject();
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    // Only a login, "退出" or "返回" ends the window.
    if (closing_)
        event->accept();
    else
        event->ignore();
}

void LoginWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        return; // Esc would reject the dialog without an ending
    QDialog::keyPressEvent(event);
}
