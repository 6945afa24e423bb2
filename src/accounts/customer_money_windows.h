#pragma once

#include "accounts/customer_funds.h"
#include "kit/list_window.h"
#include "kit/report.h"

#include <optional>

struct AppContext;
class QTreeWidget;
class QTreeWidgetItem;

namespace accounts {

class FundStatusWindow;

// "客户资金往来" (kehu_zijin_wanglai_frm): the customer money ledger, with
// payments and their deletion.
class LedgerWindow : public kit::ListWindow {
    Q_OBJECT
public:
    // With a customer number it starts with that customer's rows; status,
    // when given, is reloaded after every movement.
    LedgerWindow(AppContext& ctx, const QString& customerNo, FundStatusWindow* status, QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }
    const std::optional<DateRange>& range() const { return range_; }
    // The customer a payment goes to; empty number for none.
    CustomerRef currentCustomer();

    void chooseNode(QTreeWidgetItem* item);
    void queryRange();
    void showAllRows();
    void payIn();
    void deleteCurrentPayment();
    void print();
    kit::Report report();

private:
    void load(const LedgerFilter& filter);
    void moneyMoved(const QString& customerNo);

    AppContext& ctx_;
    FundStatusWindow* status_;
    QTreeWidget* tree_;
    std::optional<DateRange> range_;
    CustomerRef chosen_;
};

// "向客户退现金明细" (tuixianjin_m_frm): the refunds, one customer's or all.
class RefundListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    RefundListWindow(AppContext& ctx, const QString& customerNo, FundStatusWindow* status, QWidget* parent = nullptr);

    const std::optional<DateRange>& range() const { return range_; }
    void queryRange();
    void showAllCustomers();
    void deleteCurrentRefund();
    void print();
    kit::Report report();

private:
    void loadOwn();

    AppContext& ctx_;
    QString customerNo_;
    FundStatusWindow* status_;
    std::optional<DateRange> range_;
};

// "客户资金状况" (kehu_zijin_frm): every account with a balance or a debt.
class FundStatusWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit FundStatusWindow(AppContext& ctx, QWidget* parent = nullptr);

    QTreeWidget& tree() { return *tree_; }
    // The current row's customer and its shown balance; empty number for none.
    CustomerRef currentCustomer(Money* balance = nullptr);

    // The accounts of every customer, as when the window opens.
    void reload();
    // One customer's stored amounts only (after a refund or its deletion).
    void showStoredAccount(const QString& customerNo);

    void chooseNode(QTreeWidgetItem* item);
    void refundCash();
    void showRefunds();
    void showLedger();
    void print();
    kit::Report report();

private:
    AppContext& ctx_;
    QTreeWidget* tree_;
};

// The commands "客户资金管理" and "客户资金往来".
void openFundStatus(AppContext& ctx, QWidget* parent);
void openLedger(AppContext& ctx, QWidget* parent);

} // namespace accounts
