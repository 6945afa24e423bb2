/*
 * Builds and drives the product-and-entry part that the return windows share. The constructor
 * creates the barcode field and the two product labels on the window. prepareEntry takes the
 * window's date, price and quantity fields, and addProductRows places the product part in the
 * window's grid. prepareEntry must run before refuse, because refuse focuses the price or quantity
 * field that prepareEntry stored. scan reports a miss or a database error itself, and showProduct
 * records the number that productNo returns.
 */
#include "purchasing/return_form.h"

#include "data/amount_bounds.h"
#include "data/db_error.h"
#include "kit/messages.h"
#include "kit/number_field.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace purchasing {

ReturnForm::ReturnForm(QWidget* window)
    : window_(window)
    , barcode_(new QLineEdit(window))
    , productNoLabel_(new QLabel(QStringLiteral("产品编号"), window))
    , productText_(new QLabel(QStringLiteral("产品"), window))
{
    barcode_->setObjectName(QStringLiteral("barcode"));
    productNoLabel_->setObjectName(QStringLiteral("productNo"));
    productText_->setObjectName(QStringLiteral("productText"));
    productText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    productText_->setWordWrap(true);
}

void ReturnForm::prepareEntry(QDateEdit* date, QLineEdit* price, QLineEdit* quantity)
{
    price_ = price;
    quantity_ = quantity;
    date->setObjectName(QStringLiteral("date"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    price->setObjectName(QStringLiteral("price"));
    quantity->setObjectName(QStringLiteral("quantity"));
    for (QLineEdit* e : {price, quantity})
        kit::numberField(e);
    // The window itself is the event filter, so it sees key presses in all four fields. The casts
    // give the initializer list a single element type.
    for (QWidget* w : {static_cast<QWidget*>(barcode_), static_cast<QWidget*>(date), static_cast<QWidget*>(price),
                       static_cast<QWidget*>(quantity)})
        w->installEventFilter(window_);
}

void ReturnForm::addProductRows(QGridLayout* grid, int row, QWidget* find) const
{
    auto* barcodeLabel = new QLabel(QStringLiteral("条形码："), window_);
    barcodeLabel->setBuddy(barcode_);
    grid->addWidget(barcodeLabel, row, 0);
    grid->addWidget(barcode_, row, 1);
    grid->addWidget(find, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("编号："), window_), row + 1, 0);
    grid->addWidget(productNoLabel_, row + 1, 1, 1, 2);
    auto* captions = new QLabel(QStringLiteral("名称：\n型号：\n规格：\n描述："), window_);
    captions->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(captions, row + 2, 0);
    grid->addWidget(productText_, row + 2, 1, 1, 2);
    // Only the product-text row stretches, so any extra height in the grid goes to it.
    grid->setRowStretch(row + 2, 1);
}

void ReturnForm::showProduct(const QString& productNo, const QString& text)
{
    productNo_ = productNo;
    productNoLabel_->setText(productNo);
    productText_->setText(text);
}

std::optional<StockProductInfo> ReturnForm::scan(Database& db)
{
    try {
        // The lookup trims the barcode and accepts only stock products, so a miss covers both an
        // unknown barcode and a product not counted in stock.
        const auto product = stockProductByBarcode(db, barcode_->text());
        if (product)
            return *product;
        msg::information(window_, product.message());
        barcode_->clear();
        barcode_->setFocus();
    } catch (const DbError& e) {
        msg::error(window_, e.message());
    }
    return std::nullopt;
}

void ReturnForm::refuse(const QString& message, const QString& priceMessage, const QString& quantityMessage)
{
    msg::information(window_, message);
    // Refusals are matched by their text. A message equal to none of the four shows without moving
    // the focus.
    if (message == priceMessage || message == bounds::AmountOutOfRangeMessage)
        price_->setFocus();
    else if (message == quantityMessage || message == bounds::QuantityOutOfRangeMessage)
        quantity_->setFocus();
}

} // namespace purchasing
