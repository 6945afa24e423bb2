#pragma once

#include "kit/list_window.h"

#include <optional>

class DataModule;

namespace sales {

struct CustomerChoice {
    QString number;   // khinfo.编号
    QString name;     // 客户名称
};

// "选择客户" (find_kh_frm): picks a customer for the sales document and the
// customer return. "新增客户" registers one and reads the list again.
class CustomerChooser : public kit::ListWindow {
    Q_OBJECT
public:
    CustomerChooser(DataModule& dm, QWidget* parent = nullptr);

    const std::optional<CustomerChoice>& chosen() const { return chosen_; }
    // "选定": takes the current row and closes.
    void choose();

private:
    void addCustomer();

    DataModule& dm_;
    std::optional<CustomerChoice> chosen_;
};

// Shows the chooser modally; the chosen customer, or nothing on "取消".
std::optional<CustomerChoice> chooseCustomer(DataModule& dm, QWidget* parent);

} // namespace sales
