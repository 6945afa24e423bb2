#pragma once

#include "purchasing/purchasing.h"

#include <QString>
#include <optional>

class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace purchasing {

// What the purchase return and the customer return windows share: the
// product part (the barcode, the chosen product's number and its text,
// "产品编号" and "产品" until one is chosen), the date, price and quantity
// fields with Enter watched by the window, and where a refusal puts the
// cursor. The widgets belong to the window.
class ReturnForm {
public:
    explicit ReturnForm(QWidget* window);

    QLineEdit* barcode() const { return barcode_; }
    // The chosen product's number; empty while none is chosen.
    QString productNo() const { return productNo_; }

    // Names the window's entry fields and lets the window see Enter in
    // them and in the barcode.
    void prepareEntry(QDateEdit* date, QLineEdit* price, QLineEdit* quantity);
    // Three rows of `grid` from `row` on: "条形码：" with `find` beside it,
    // "编号：", and the captions beside the product's text.
    void addProductRows(QGridLayout* grid, int row, QWidget* find) const;
    void showProduct(const QString& productNo, const QString& text);
    // The stock product of the barcode typed; when there is none the window
    // says so and the barcode is cleared for the next try.
    std::optional<StockProductInfo> scan(Database& db);
    // Tells why the return was refused and puts the cursor in the field at
    // fault: the price for its own message or an amount out of range, the
    // quantity for its own message or a quantity out of range.
    void refuse(const QString& message, const QString& priceMessage, const QString& quantityMessage);

private:
    QWidget* window_;
    QLineEdit* barcode_;
    QLabel* productNoLabel_;
    QLabel* productText_;
    QLineEdit* price_ = nullptr;
    QLineEdit* quantity_ = nullptr;
    QString productNo_;
};

} // namespace purchasing
