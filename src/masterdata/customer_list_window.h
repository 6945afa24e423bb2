#pragma once

#include "masterdata/customers.h"
#include "masterdata/register_list.h"

// The customer list (kehu_frm, "客户"): every customer but the walk-in one.
class CustomerListWindow : public masterdata::RegisterList {
    Q_OBJECT
public:
    explicit CustomerListWindow(AppContext& ctx, QWidget* parent = nullptr);

    customers::Customer customerAt(int row);

protected:
    void openNew() override;
    void openEdit(int row) override;
    Outcome mayRemove(const QString& number) override;
    Outcome remove(const QString& number) override;
};

// The command "客户资料".
void showCustomerList(AppContext& ctx, QWidget* parent);
