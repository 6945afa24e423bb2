#pragma once

#include "accounts/customer_funds.h"
#include "workbench/open_documents.h"

#include <QDialog>

struct AppContext;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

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
    // What "确定" does with the save's answer: a refusal is told and the
    // dialog stays; a saved entry shows the voucher it drew, tells, closes.
    void settle(const Result<QString>& done, const QString& doneMessage);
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

} // namespace accounts
