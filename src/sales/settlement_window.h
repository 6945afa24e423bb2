#pragma once

#include "sales/sales_document.h"

#include <QDialog>
#include <optional>

class DataModule;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace sales {

// "合计" (hjje_frm): the amount due and how it is settled. It writes nothing
// when it opens; "确定" settles the draft through the service (through the
// method dialog for a customer holding a credit balance) and closes only
// after the commit.
class SettlementDialog : public QDialog {
    Q_OBJECT
public:
    SettlementDialog(DataModule& dm, const Draft& draft, QWidget* parent = nullptr);

    // Set once the document is saved.
    const std::optional<Settled>& settled() const { return settled_; }

    QRadioButton* choice(Settlement s) const;
    QLineEdit* amountField(Settlement s) const;
    QLineEdit* debtField() const { return debt_; }

private:
    void choose(Settlement s);
    void updateDebt();
    void confirm();
    Settlement chosen() const;
    // Runs settlement; shows the refusal and returns false when refused.
    bool settleWith(Method method);

    DataModule& dm_;
    const Draft& draft_;
    Money due_;
    std::optional<Settled> settled_;
    QRadioButton* radios_[3];
    QLineEdit* fields_[3];
    QWidget* rows_[3];
    QLabel* debtLabel_;
    QLineEdit* debt_;
};

// "结算方式" (jisuanfangshi_frm): cash, or taken off the credit balance.
class MethodDialog : public QDialog {
    Q_OBJECT
public:
    // settle runs the settlement with the chosen method; the dialog closes
    // when it succeeds and stays open (the refusal shown) when not.
    MethodDialog(const QString& customerName, const AccountView& account, std::function<bool(Method)> settle,
                 QWidget* parent = nullptr);

    QRadioButton* cash() const { return cash_; }
    QRadioButton* balance() const { return balance_; }

private:
    std::function<bool(Method)> settle_;
    QRadioButton* cash_;
    QRadioButton* balance_;
};

} // namespace sales
