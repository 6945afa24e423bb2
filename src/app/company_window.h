#pragma once

#include <QDialog>

class Database;
class QLineEdit;

// Name and contact data of the shop that uses the system.
class CompanyWindow : public QDialog {
    Q_OBJECT
public:
    explicit CompanyWindow(Database& db, QWidget* parent = nullptr);

private:
    void save();

    Database& db_;
    QLineEdit* name_;
    QLineEdit* address_;
    QLineEdit* contact_;
    QLineEdit* phone_;
};
