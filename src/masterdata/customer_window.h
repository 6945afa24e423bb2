#pragma once

#include "masterdata/customers.h"
#include "masterdata/person_window.h"

// The new-customer window (new_kh_frm, "新增") and the edit-customer window
// (edit_kh_frm, "修改").
class CustomerWindow : public masterdata::PersonWindow {
    Q_OBJECT
public:
    // A new customer; the walk-in customer is made sure of first, then the
    // next number is shown (the saved one is drawn when saving).
    explicit CustomerWindow(DataModule& dm, QWidget* parent = nullptr);
    // An existing customer, loaded from the list's row.
    CustomerWindow(DataModule& dm, const customers::Customer& row, QWidget* parent = nullptr);

protected:
    Outcome update() override;
    Result<QString> create() override;

private:
    void build();
    customers::Customer fields() const;
};
