#pragma once

#include "pos/pos_sale.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace pos {

// 结帐: the amounts of one sale; confirm hands the amount received to the
// POS window, which saves and prints; a false answer keeps the dialog open.
class CheckoutDialog : public QDialog {
    Q_OBJECT
public:
    CheckoutDialog(const QList<PosLine>& lines, bool returnMode, QWidget* parent = nullptr);
    std::function<bool(const QString& received, const QString& due)> confirm;

    QString dueText() const;
    QLineEdit* received() const { return received_; }
    QLineEdit* tendered() const { return tendered_; }
    QLineEdit* changeField() const { return change_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void roundOffNow();
    void computeChange();
    void confirmNow();
    bool returnMode_;
    QLineEdit* due_;
    QLineEdit* received_;
    QLineEdit* tendered_;
    QLineEdit* change_;
    QPushButton* ok_;
};

} // namespace pos
