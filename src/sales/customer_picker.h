#pragma once

#include "kit/list_window.h"

#include <optional>

struct AppContext;

// A small chooser of customers for the return window: every customer, the
// walk-in one included, with the full-text search; a double-click or
// "选定" chooses the row and closes it.
namespace sales {

struct PickedCustomer {
    QString number;
    QString name;
};

class CustomerPicker : public kit::ListWindow {
    Q_OBJECT
public:
    explicit CustomerPicker(AppContext& ctx, QWidget* parent = nullptr);

    // Takes the current row; false when the list is empty.
    bool choose();
    std::optional<PickedCustomer> chosen() const { return chosen_; }

private:
    std::optional<PickedCustomer> chosen_;
};

std::optional<PickedCustomer> pickCustomer(AppContext& ctx, QWidget* parent);

} // namespace sales
