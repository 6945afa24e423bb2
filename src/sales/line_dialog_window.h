#pragma once

#include "sales/sales_document.h"

#include <QDialog>

struct AppContext;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace sales {

// "单价与数量" (dj_sl_frm): price and quantity of one product, added to the
// draft of the open document. Nothing is written to the database here.
class LineDialog : public QDialog {
    Q_OBJECT
public:
    enum class Choice { Abandoned, Added, AddedAndNext };

    LineDialog(AppContext& ctx, Draft& draft, const LineProduct& product, QWidget* parent = nullptr);

    Choice choice() const { return choice_; }
    QLineEdit* priceField() const { return price_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLabel* stockLabel() const { return stock_; }
    QMenu* otherPricesMenu() const { return otherPrices_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(Choice choice);
    void showHistory();

    AppContext& ctx_;
    Draft& draft_;
    LineProduct product_;
    Choice choice_ = Choice::Abandoned;
    QLineEdit* price_;
    QLineEdit* quantity_;
    QLabel* stock_;
    QMenu* otherPrices_;
    QToolButton* otherPricesButton_;
};

} // namespace sales
