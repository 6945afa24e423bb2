#pragma once

#include "shop/users.h"

#include <QDialog>

#include <functional>

class AppContext;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "修改密码": the logged-in user's own password.
class OwnPasswordWindow : public QDialog {
    Q_OBJECT
public:
    OwnPasswordWindow(AppContext& ctx, QWidget* parent = nullptr);

private:
    AppContext& ctx_;
    QComboBox* category_;
    QLineEdit* password_;
};

// The staff list shared by the two windows below.
class StaffPasswordBase : public QDialog {
    Q_OBJECT
protected:
    StaffPasswordBase(AppContext& ctx, QWidget* parent);
    void fill(const QList<users::StaffLogin>& staff);
    const users::StaffLogin* selected() const;
    QWidget* buildGrid();
    void openRights();
    // "确定" writes through write() for the chosen member and says done.
    void confirmWith(QPushButton* ok, std::function<Outcome(const QString& staffNo)> write, const QString& done);
    void load(const std::function<QList<users::StaffLogin>()>& read);

    AppContext& ctx_;
    QList<users::StaffLogin> staff_;
    QTableWidget* grid_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* chosen_ = nullptr;
    QComboBox* category_ = nullptr;
    QPushButton* rights_ = nullptr;

    virtual void rowChosen() {}
};

// "分配职员密码": a login for staff members that have none.
class AssignPasswordWindow : public StaffPasswordBase {
    Q_OBJECT
public:
    AssignPasswordWindow(AppContext& ctx, QWidget* parent = nullptr);

private:
    QLineEdit* password_;
};

// "修改职员密码": category and password of staff members with a login.
class StaffPasswordWindow : public StaffPasswordBase {
    Q_OBJECT
public:
    StaffPasswordWindow(AppContext& ctx, QWidget* parent = nullptr);

private:
    void rowChosen() override;
    QLineEdit* oldPassword_;
    QLineEdit* password_;
};
