/*
 * Builds the password dialogs: one where the logged-in user changes their own category and
 * password, and two that share StaffPasswordBase, a sortable staff grid with a footer count and a
 * chosen-name label. A derived constructor calls buildGrid, creates chosen_, category_ and
 * rights_, wires its 确定 button through confirmWith to a users:: write, and calls load last. load
 * fills the grid and selects the first row, and the selection handler needs chosen_ to exist by
 * then. Every write goes through attempt, so a refusal or a DbError is shown and the dialog stays
 * open; only a successful write shows the done text and accepts.
 */
#include "app/password_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "app/rights_editor_window.h"
#include "data/data_module.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Preselects text; when it is not among users::Categories the clerk category is chosen instead,
// and if that is missing too findText gives -1 and the box has no current item.
QComboBox* categoryBox(QWidget* parent, const QString& text)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("category"));
    box->addItems(users::Categories);
    const int i = box->findText(text);
    box->setCurrentIndex(i >= 0 ? i : box->findText(LoginContext::ClerkCategory));
    return box;
}

QLineEdit* passwordEdit(QWidget* parent, const QString& name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Runs a write and shows its refusal or the engine's error; true when done.
template <typename Fn>
bool attempt(QWidget* parent, Fn fn)
{
    // A false Outcome is a refusal shown as information, and a DbError is shown as an error; both
    // return false so the caller keeps the dialog open. Other exceptions pass through to the
    // caller.
    try {
        const Outcome o = fn();
        if (!o) {
            msg::information(parent, o.message());
            return false;
        }
        return true;
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return false;
    }
}

} // namespace

OwnPasswordWindow::OwnPasswordWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
{
    setObjectName(QStringLiteral("xgmm_frm"));
    setWindowTitle(QStringLiteral("修改密码"));
    const LoginContext& who = ctx_.dm.login();
    const bool admin = who.UserName == LoginContext::AdministratorName;

    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("category"));
    // An administrator's own category is the only entry and is locked, so only the password can
    // change.
    if (admin) {
        category_->addItem(who.UserCategory);
        category_->setEnabled(false);
    } else {
        category_->addItems(users::Categories);
        // When the user's category is not in the list, findText gives -1 and std::max turns it
        // into the first entry.
        category_->setCurrentIndex(std::max(0, int(category_->findText(who.UserCategory))));
    }
    password_ = passwordEdit(this, QStringLiteral("newPassword"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("编号："), new QLabel(who.UserNo, this));
    form->addRow(QStringLiteral("姓名："), new QLabel(who.UserName, this));
    form->addRow(QStringLiteral("类别："), category_);
    form->addRow(QStringLiteral("新密码："), password_);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, [this] {
        // On failure attempt has already reported, and the dialog stays open with the fields as
        // typed; only success shows the note and accepts.
        if (!attempt(this, [&] { return users::changeOwnPassword(ctx_.dm, category_->currentText(), password_->text()); }))
            return;
        msg::information(this, QStringLiteral("修改成功。"));
        accept();
    });
}

StaffPasswordBase::StaffPasswordBase(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , ctx_(ctx)
{
}

QWidget* StaffPasswordBase::buildGrid()
{
    auto* box = new QWidget(this);
    // Two columns, number and name, read-only and selected one whole row at a time; sorting starts
    // ascending on the number column.
    grid_ = new QTableWidget(0, 2, box);
    grid_->setObjectName(QStringLiteral("staffGrid"));
    grid_->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("姓名")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    grid_->setSortingEnabled(true);
    grid_->verticalHeader()->hide();
    grid_->horizontalHeader()->setStretchLastSection(true);
    count_ = new QLabel(box);
    count_->setObjectName(QStringLiteral("footer"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid_);
    layout->addWidget(count_);
    // Each selection change updates the chosen name (empty when nothing is selected) and calls the
    // virtual rowChosen, so chosen_ must be set before the grid is first filled.
    connect(grid_, &QTableWidget::itemSelectionChanged, this, [this] {
        const users::StaffLogin* s = selected();
        chosen_->setText(s ? s->name : QString());
        rowChosen();
    });
    return box;
}

void StaffPasswordBase::fill(const QList<users::StaffLogin>& staff)
{
    staff_ = staff;
    // Sorting is off while rows are written, because a sorted table could move a row between its
    // two setItem calls and pair a number with the wrong name.
    grid_->setSortingEnabled(false);
    grid_->setRowCount(int(staff_.size()));
    for (int r = 0; r < staff_.size(); ++r) {
        auto* no = new QTableWidgetItem(staff_[r].number);
        // The index into staff_ rides on the number item, so selected() finds the right member
        // after the user re-sorts the grid, e.g. the top row showing staff_[3].
        no->setData(Qt::UserRole, r);
        grid_->setItem(r, 0, no);
        grid_->setItem(r, 1, new QTableWidgetItem(staff_[r].name));
    }
    grid_->setSortingEnabled(true);
    count_->setText(QStringLiteral("共 %1 人").arg(staff_.size()));
    // rights_ is null until a window creates it; with an empty list the rights button is disabled
    // since there is nobody to edit.
    if (rights_)
        rights_->setEnabled(!staff_.isEmpty());
    // Selecting the first row fires the selection handler, which fills chosen_ and lets
    // StaffPasswordWindow set the category.
    if (!staff_.isEmpty())
        grid_->selectRow(0);
}

const users::StaffLogin* StaffPasswordBase::selected() const
{
    const int row = grid_->currentRow();
    // currentRow can stay set after the selection is cleared, so an empty selection also counts as
    // none; the stored index is then bounds-checked against staff_.
    if (row < 0 || !grid_->item(row, 0) || grid_->selectedItems().isEmpty())
        return nullptr;
    const int index = grid_->item(row, 0)->data(Qt::UserRole).toInt();
    return index >= 0 && index < staff_.size() ? &staff_[index] : nullptr;
}

void StaffPasswordBase::openRights()
{
    const users::StaffLogin* s = selected();
    if (!s) {
        msg::information(this, QStringLiteral("请先选择职员"));
        return;
    }
    // The editor's result is not used; the staff list here does not change with it.
    EditUserRights(ctx_.dm.db(), s->id, s->name, this);
}

void StaffPasswordBase::confirmWith(QPushButton* ok, std::function<Outcome(const QString&)> write, const QString& done)
{
    // write and done are copied into the slot; the staff number is read when 确定 is clicked. With
    // no row selected write gets an empty number and its Outcome decides what is shown.
    connect(ok, &QPushButton::clicked, this, [this, write, done] {
        const users::StaffLogin* s = selected();
        const QString no = s ? s->number : QString();
        if (!attempt(this, [&] { return write(no); }))
            return;
        msg::information(this, done);
        accept();
    });
}

void StaffPasswordBase::load(const std::function<QList<users::StaffLogin>()>& read)
{
    // If read throws, fill never runs: the grid stays empty and the dialog stays open with the
    // error shown.
    try {
        fill(read());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

AssignPasswordWindow::AssignPasswordWindow(AppContext& ctx, QWidget* parent)
    : StaffPasswordBase(ctx, parent)
{
    setObjectName(QStringLiteral("fpmm_frm"));
    setWindowTitle(QStringLiteral("分配职员密码"));
    QWidget* grid = buildGrid();
    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("chosenName"));
    // A new login starts in the clerk category.
    category_ = categoryBox(this, LoginContext::ClerkCategory);
    password_ = passwordEdit(this, QStringLiteral("password"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("职员："), chosen_);
    form->addRow(QStringLiteral("类别："), category_);
    form->addRow(QStringLiteral("密码："), password_);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    rights_ = new QPushButton(QStringLiteral("分配权限"), this);
    auto* change = new QPushButton(QStringLiteral("修改职员密码"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok, rights_, change, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rights_, &QPushButton::clicked, this, [this] { openRights(); });
    // Opens the change window modally on top of this one; this window's list of staff without a
    // login is not reloaded afterwards.
    connect(change, &QPushButton::clicked, this, [this] {
        StaffPasswordWindow w(ctx_, this);
        w.exec();
    });
    confirmWith(
        ok, [this](const QString& no) { return users::assignPassword(ctx_.dm.db(), no, category_->currentText(), password_->text()); },
        QStringLiteral("本次分配密码成功"));
    // Loaded last, because the first-row selection it triggers uses chosen_ and category_.
    load([this] { return users::staffWithoutLogin(ctx_.dm.db()); });
}

StaffPasswordWindow::StaffPasswordWindow(AppContext& ctx, QWidget* parent)
    : StaffPasswordBase(ctx, parent)
{
    setObjectName(QStringLiteral("xgzymm_frm"));
    setWindowTitle(QStringLiteral("修改职员密码"));
    QWidget* grid = buildGrid();
    chosen_ = new QLabel(this);
    chosen_->setObjectName(QStringLiteral("chosenName"));
    category_ = categoryBox(this, LoginContext::ClerkCategory);
    // Stored passwords are hashes: there is nothing to show here.
    oldPassword_ = passwordEdit(this, QStringLiteral("oldPassword"));
    oldPassword_->setReadOnly(true);
    password_ = passwordEdit(this, QStringLiteral("newPassword"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("职员："), chosen_);
    form->addRow(QStringLiteral("类别："), category_);
    form->addRow(QStringLiteral("原密码："), oldPassword_);
    form->addRow(QStringLiteral("新密码："), password_);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    rights_ = new QPushButton(QStringLiteral("分配权限"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ok, rights_, cancel})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(rights_, &QPushButton::clicked, this, [this] { openRights(); });
    confirmWith(
        ok, [this](const QString& no) { return users::changeStaffPassword(ctx_.dm.db(), no, category_->currentText(), password_->text()); },
        QStringLiteral("本次修改密码成功"));
    // Called from this constructor's body, so the first-row selection already reaches this class's
    // rowChosen override rather than the empty base one.
    load([this] { return users::staffWithLogin(ctx_.dm.db()); });
}

void StaffPasswordWindow::rowChosen()
{
    // Shows the member's stored category; a category not in the list leaves the box as it was.
    if (const users::StaffLogin* s = selected()) {
        const int i = category_->findText(s->category);
        if (i >= 0)
            category_->setCurrentIndex(i);
    }
}
