#pragma once

#include "accounts/customer_funds.h"
#include "kit/list_window.h"

struct AppContext;
class QComboBox;

namespace accounts {

// "客户收支情况" (Form1): one customer's charges and payments by date.
class StatementWindow : public kit::ListWindow {
    Q_OBJECT
public:
    StatementWindow(AppContext& ctx, const QString& customerNo, QWidget* parent = nullptr);

    QComboBox& customers() { return *combo_; }
    // The customer shown; empty when none is chosen.
    QString customerNo() const;

private:
    void build(int index);

    AppContext& ctx_;
    QComboBox* combo_;
    QStringList numbers_;
};

// The customer list's "客户收支情况".
void openStatement(AppContext& ctx, QWidget* parent, const QString& customerNo);

} // namespace accounts
