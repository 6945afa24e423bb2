#pragma once

#include "masterdata/customers.h"
#include "masterdata/entry_form.h"

class DataModule;
class QLineEdit;
class QPlainTextEdit;

// The new-customer window (new_kh_frm, "新增") and the edit-customer window
// (edit_kh_frm, "修改").
class CustomerWindow : public masterdata::EntryWindow {
    Q_OBJECT
public:
    // A new customer; the walk-in customer is made sure of first, then the
    // next number is shown (the saved one is drawn when saving).
    explicit CustomerWindow(DataModule& dm, QWidget* parent = nullptr);
    // An existing customer, loaded from the list's row.
    CustomerWindow(DataModule& dm, const customers::Customer& row, QWidget* parent = nullptr);

    bool isNew() const { return isNew_; }

signals:
    // A customer was stored; lists showing customers read again.
    void saved(const QString& number);

protected:
    void save() override;

private:
    void build();
    customers::Customer fields() const;

    DataModule& dm_;
    bool isNew_;
    QLineEdit* number_;
    QLineEdit* name_;
    QLineEdit* initials_;
    QLineEdit* phone_;
    QLineEdit* mobile_;
    QLineEdit* other_;
    QPlainTextEdit* memo_;
};
