#pragma once

#include "accounts/customer_funds.h"
#include "app/open_documents.h"
#include "kit/list_window.h"
#include "kit/report.h"

#include <QDialog>
#include <optional>

struct AppContext;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace accounts {

// The entry fields of the payment and the refund dialog that both share:
// the handling staff member (taken from the staff list), the amount with
// its validator, the date and the voucher shown as a proposal.
class MoneyDialog : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    MoneyDialog(AppContext& ctx, const CustomerRef& customer, QWidget* parent);

    Outcome takeStaff(const documents::StaffChoice& staff) override;

    QLineEdit* amountEdit() const { return amount_; }
    QDateEdit* dateEdit() const { return date_; }
    QLineEdit* voucherEdit() const { return voucher_; }
    QLineEdit* staffEdit() const { return staffName_; }
    QString staffNo() const { return staffNo_; }
    // The voucher the save drew; empty until saved.
    QString savedVoucher() const { return saved_; }

    // "查找" beside the staff: the staff list as a picker.
    void chooseStaff();
    // "确定".
    virtual void confirm() = 0;

protected:
    MoneyEntry entry(const QString& summary) const;
    void setSaved(const QString& voucher) { saved_ = voucher; }
    // The buttons row: "经办职员：" with "查找", then "确定" and "取消".
    QLayout* bottomRow();
    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& ctx_;
    CustomerRef customer_;
    QLineEdit* amount_;
    QDateEdit* date_;
    QLineEdit* voucher_;
    QLineEdit* staffName_;
    QString staffNo_;
    QString saved_;
};

// "打款" (dakuan_frm): money paid into a customer's account.
class PaymentDialog : public MoneyDialog {
    Q_OBJECT
public:
    PaymentDialog(AppContext& ctx, const CustomerRef& customer, QWidget* parent = nullptr);

    documents::Kind documentKind() const override { return documents::Kind::CustomerPayment; }
    QPlainTextEdit* summaryEdit() const { return summary_; }
    QString payeeText() const;
    QString amountInWords() const;
    void confirm() override;

private:
    void updateWords();

    QLabel* payee_;
    QLabel* words_;
    QPlainTextEdit* summary_;
    documents::Registration registration_;
};

// "向客户退现金" (tuixianjin_frm): cash out of a customer's credit balance.
class RefundDialog : public MoneyDialog {
    Q_OBJECT
public:
    RefundDialog(AppContext& ctx, const CustomerRef& customer, Money balance, QWidget* parent = nullptr);

    documents::Kind documentKind() const override { return documents::Kind::CashRefund; }
    QLineEdit* summaryEdit() const { return summary_; }
    void confirm() override;

private:
    QLineEdit* summary_;
    documents::Registration registration_;
};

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

// The commands "客户资金管理" and "客户资金往来", and the customer list's
// "客户收支情况".
void openFundStatus(AppContext& ctx, QWidget* parent);
void openLedger(AppContext& ctx, QWidget* parent);
void openStatement(AppContext& ctx, QWidget* parent, const QString& customerNo);

} // namespace accounts
