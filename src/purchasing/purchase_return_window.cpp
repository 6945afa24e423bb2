/*
 * Builds the purchase return dialog: a read-only proposed number, the product rows with barcode
 * and picker button, the current stock, and the date, return price and quantity of what goes back.
 * A product can come from the number passed to the constructor, from a barcode confirmed with
 * Enter, or from the product list calling takeProduct; each path ends in showProduct and moves
 * focus to the quantity. confirm hands the typed values to confirmReturn, which checks and books
 * the return; on success the dialog shows the drawn number, clears its entries and closes with
 * accept.
 */
#include "purchasing/purchase_return_window.h"

#include "workbench/app_context.h"
#include "kit/document_cancel.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "purchasing/purchasing.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace purchasing {

namespace {

QString quantityText(double q)
{
    // 'g' with 15 significant digits drops trailing zeros: a stock of 3.0 shows as "3" and 2.5 as
    // "2.5".
    return QString::number(q, 'g', 15);
}

} // namespace

PurchaseReturnWindow::PurchaseReturnWindow(AppContext& ctx, const QString& productNo, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , number_(new QLineEdit(this))
    , form_(this)
    , stock_(new QLineEdit(QStringLiteral("0"), this))
    , date_(new QDateEdit(ctx.dm.today(), this))
    , price_(new QLineEdit(QStringLiteral("0"), this))
    , quantity_(new QLineEdit(QStringLiteral("0"), this))
    , registration_(this)
{
    setObjectName(QStringLiteral("tuihuo_frm"));
    setWindowTitle(QStringLiteral("产品退货："));

    number_->setObjectName(QStringLiteral("number"));
    number_->setReadOnly(true);
    stock_->setObjectName(QStringLiteral("stock"));
    stock_->setReadOnly(true);
    // The date, price and quantity editors must already exist here, as they are created in the
    // initialiser list above.
    form_.prepareEntry(date_, price_, quantity_);

    try {
        // A database error is only reported; the dialog still opens, with an empty number field,
        // and confirm draws its own number anyway.
        number_->setText(proposeReturnNumber(ctx_.dm));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }

    auto* choose = new QPushButton(QStringLiteral("选择产品"), this);
    // Not auto-default, so the button never becomes the dialog's default when focused and Enter
    // cannot press it.
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &PurchaseReturnWindow::chooseProduct);

    // Left: the number and the product.
    auto* left = new QGridLayout;
    auto* numberLabel = new QLabel(QStringLiteral("流水号："), this);
    numberLabel->setBuddy(number_);
    left->addWidget(numberLabel, 0, 0);
    left->addWidget(number_, 0, 1, 1, 2);
    form_.addProductRows(left, 1, choose);

    // Right: the stock and what is sent back.
    auto* right = new QVBoxLayout;
    auto* stockForm = new QFormLayout;
    stockForm->addRow(QStringLiteral("现有库存："), stock_);
    right->addLayout(stockForm);
    auto* group = new QGroupBox(QStringLiteral("本次进货："), this);
    auto* form = new QFormLayout(group);
    form->addRow(QStringLiteral("日期："), date_);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(price_, 1);
    priceRow->addWidget(new QLabel(QStringLiteral("元"), this));
    form->addRow(QStringLiteral("退货价："), priceRow);
    // The price row is a layout, not a widget, so its label's buddy has to be set to the price
    // field by hand.
    if (auto* priceLabel = qobject_cast<QLabel*>(form->labelForField(priceRow)))
        priceLabel->setBuddy(price_);
    form->addRow(QStringLiteral("数量："), quantity_);
    right->addWidget(group);
    right->addStretch(1);

    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);

    auto* hint = new QLabel(QStringLiteral("提示：您可以在输入“条形码”，再点回车按钮来选择要进货的产品。"), this);
    hint->setObjectName(QStringLiteral("statusText"));
    hint->setFrameShape(QFrame::StyledPanel);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    new kit::DocumentCancel(this, nullptr, cancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    layout->addWidget(hint);

    // Tab runs barcode, picker, date, price, quantity, OK, cancel, skipping the read-only number
    // and stock fields.
    setTabOrder(form_.barcode(), choose);
    setTabOrder(choose, date_);
    setTabOrder(date_, price_);
    setTabOrder(price_, quantity_);
    setTabOrder(quantity_, ok);
    setTabOrder(ok, cancel);

    // A starting product that is found sends the cursor straight to the quantity; with none, or
    // when the lookup fails, the cursor waits in the barcode field and the failure is not shown.
    if (!productNo.isEmpty() && chooseByNumber(productNo))
        quantity_->setFocus();
    else
        form_.barcode()->setFocus();
    resize(620, 300);
}

PurchaseReturnWindow::~PurchaseReturnWindow() = default;

QString PurchaseReturnWindow::number() const
{
    return number_->text();
}

void PurchaseReturnWindow::showProduct(const StockProductInfo& product)
{
    form_.showProduct(product.number, product.text());
    form_.barcode()->setText(product.barcode);
    stock_->setText(quantityText(product.stock));
}

Outcome PurchaseReturnWindow::chooseByNumber(const QString& productNo)
{
    try {
        // Only stock-kind products are found; a missing one returns its failure outcome without
        // showing anything, leaving that to the caller.
        const auto product = stockProductByNumber(ctx_.dm.db(), productNo);
        if (!product)
            return product.outcome();
        showProduct(*product);
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(e.message());
    }
}

Outcome PurchaseReturnWindow::takeProduct(const documents::ProductChoice& product, QWidget*)
{
    // The outcome goes back to the product list; focus moves only when the product was found.
    const Outcome chosen = chooseByNumber(product.number);
    if (chosen)
        quantity_->setFocus();
    return chosen;
}

void PurchaseReturnWindow::chooseProduct()
{
    documents::PickerLook look;
    look.hideToolbar = true;
    look.hideCategoryHeading = false;
    // The picker opens with its toolbar hidden and its category heading shown; the chosen product
    // comes back through takeProduct.
    documents::openProductList(ctx_, this, look);
}

void PurchaseReturnWindow::scanBarcode()
{
    // When the scan finds no product, nothing in this window changes.
    if (const auto product = form_.scan(ctx_.dm.db())) {
        showProduct(*product);
        quantity_->setFocus();
    }
}

bool PurchaseReturnWindow::confirm()
{
    // confirmReturn does every check on the typed text and draws the real number.
    const Result<QString> booked =
        confirmReturn(ctx_.dm, form_.productNo(), date_->date(), quantity_->text(), price_->text());
    if (!booked) {
        // On refusal the window stays open and keeps what was typed.
        form_.refuse(booked.message(), ReturnPriceMessage, ReturnQuantityMessage);
        return false;
    }
    // The drawn number can differ from the one proposed when the window opened.
    number_->setText(*booked);
    msg::information(this, ReturnDoneMessage);
    stock_->setText(QStringLiteral("0"));
    quantity_->clear();
    form_.barcode()->clear();
    // Set before accept, so a caller reading confirmed() once the dialog has closed sees true.
    confirmed_ = true;
    accept();
    return true;
}

bool PurchaseReturnWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both the main Return key and the keypad Enter key count.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == form_.barcode())
                scanBarcode();
            else
                focusNextChild();
            // The key is consumed so it never reaches the dialog, where Enter would press the
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace purchasing
