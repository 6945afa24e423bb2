/*
 * Collects one customer return (customer, date, one product through the ReturnForm, price,
 * quantity and handling staff) and passes it to saveCustomerReturn when "确定" is pressed. The
 * customer and staff numbers are kept in customerNo_ and staffNo_, beside read-only name fields,
 * and change only through takeCustomer and takeStaff, which the 查找 buttons and the product and
 * staff lists call. The product is set either by a pick in the product list (takeProduct) or by
 * Enter in the barcode field (scanBarcode). A refusal leaves the window open for correction. A
 * successful save shows the booked number and closes the dialog, so number() afterwards returns
 * what was really saved.
 */
#include "sales/customer_return_window.h"

#include "workbench/app_context.h"
#include "data/data_module.h"
#include "kit/document_cancel.h"
#include "kit/messages.h"
#include "sales/customer_chooser_window.h"
#include "sales/customer_return.h"
#include "sales/texts.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sales {

namespace {

// Three "查找" buttons: each is named after what it looks for, for a screen reader.
QPushButton* findButton(QWidget* parent, const QString& name, const QString& spokenName)
{
    // Auto-default is off so that tabbing onto a 查找 button does not make it the dialog's default
    // button, which Enter in another field would then press.
    auto* b = new QPushButton(QStringLiteral("查找"), parent);
    b->setObjectName(name);
    b->setAccessibleName(spokenName);
    b->setAutoDefault(false);
    return b;
}

// The buddy ties the caption to its field, so focus and assistive tools treat the two as a pair.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

} // namespace

// The initializer list follows the header's declaration order, and form_ is constructed before
// price_ and quantity_ are handed to it at prepareEntry. ok_ is assigned later, once the buttons
// exist.
CustomerReturnWindow::CustomerReturnWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , customer_(new QLineEdit(this))
    , date_(new QDateEdit(ctx.dm.today(), this))
    , number_(new QLineEdit(this))
    , form_(this)
    , price_(new QLineEdit(QStringLiteral("0"), this))
    , quantity_(new QLineEdit(QStringLiteral("0"), this))
    , staff_(new QLineEdit(this))
    , registration_(this)
{
    setObjectName(QStringLiteral("kh_tuihuo_frm"));
    setWindowTitle(QStringLiteral("客户退货"));

    const LoginContext& login = ctx.dm.login();
    customerNo_ = login.DefaultCustomerNo;
    customer_->setText(login.DefaultCustomerName);
    // Only a login that is not the administrator is preset as handling staff; for the
    // administrator both staffNo_ and the staff name start empty.
    if (login.UserName != LoginContext::AdministratorName) {
        staffNo_ = login.UserNo;
        staff_->setText(login.UserName);
    }
    customer_->setObjectName(QStringLiteral("customer"));
    // The name fields are read-only so that each name can only change together with its number,
    // through the choosers.
    customer_->setReadOnly(true);
    staff_->setObjectName(QStringLiteral("staff"));
    staff_->setReadOnly(true);
    number_->setObjectName(QStringLiteral("number"));
    number_->setReadOnly(true);
    form_.prepareEntry(date_, price_, quantity_);
    // If the proposal fails, the error is shown and the number field stays empty, but the window
    // still opens; the number is drawn again at save time in any case.
    try {
        number_->setText(proposeReturnNumber(ctx_.dm));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }

    auto* findCustomerButton = findButton(this, QStringLiteral("findCustomer"), QStringLiteral("查找客户"));
    auto* findProductButton = findButton(this, QStringLiteral("findProduct"), QStringLiteral("查找产品"));
    auto* findStaffButton = findButton(this, QStringLiteral("findStaff"), QStringLiteral("查找经办职员"));
    connect(findCustomerButton, &QPushButton::clicked, this, &CustomerReturnWindow::findCustomer);
    connect(findProductButton, &QPushButton::clicked, this, &CustomerReturnWindow::findProduct);
    connect(findStaffButton, &QPushButton::clicked, this, &CustomerReturnWindow::findStaff);

    auto* title = new QLabel(QStringLiteral("客户退货"), this);
    title->setObjectName(QStringLiteral("titlePanel"));
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    // The title is one and a half times the normal size, for example 9 pt becomes 13.5 pt, and
    // bold.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    title->setFont(big);

    auto* head = new QGridLayout;
    head->addWidget(caption(QStringLiteral("客户名称："), customer_, this), 0, 0);
    head->addWidget(customer_, 0, 1);
    head->addWidget(findCustomerButton, 0, 2);
    head->addWidget(caption(QStringLiteral("日期："), date_, this), 0, 3);
    head->addWidget(date_, 0, 4);
    head->addWidget(caption(QStringLiteral("流水号："), number_, this), 1, 3);
    head->addWidget(number_, 1, 4);
    // Only columns 1 and 4 stretch, so extra width goes to the customer field and the date/number
    // fields while captions and the 查找 button keep their size.
    head->setColumnStretch(1, 1);
    head->setColumnStretch(4, 1);

    auto* productBox = new QGroupBox(QStringLiteral("退货产品："), this);
    auto* pg = new QGridLayout(productBox);
    // The ReturnForm lays out its own product rows from grid row 0, with the product 查找 button
    // among them.
    form_.addProductRows(pg, 0, findProductButton);

    auto* amountBox = new QGroupBox(QStringLiteral("退货单价、数量："), this);
    auto* ag = new QGridLayout(amountBox);
    ag->addWidget(caption(QStringLiteral("单价："), price_, this), 0, 0);
    ag->addWidget(price_, 0, 1);
    ag->addWidget(new QLabel(QStringLiteral("元"), this), 0, 2);
    ag->addWidget(caption(QStringLiteral("数量："), quantity_, this), 1, 0);
    ag->addWidget(quantity_, 1, 1);
    // The note spans all three columns under the quantity; the stretch on the empty row below it
    // keeps the rows at the top of the box.
    auto* note = new QLabel(ReturnQuantityNote, this);
    note->setObjectName(QStringLiteral("quantityNote"));
    ag->addWidget(note, 2, 0, 1, 3);
    ag->setRowStretch(3, 1);

    auto* body = new QHBoxLayout;
    // The product box and the price/quantity box share the width 3 to 2.
    body->addWidget(productBox, 3);
    body->addWidget(amountBox, 2);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    // ok_ is kept so that Enter in the quantity field can move focus to "确定".
    ok_ = ok;
    // The lambda drops confirm's bool result; only callers in code use it.
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    // One press of "取消" or Esc closes, whatever field is being edited.
    new kit::DocumentCancel(this, nullptr, cancel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(caption(QStringLiteral("经办职员："), staff_, this));
    bottom->addWidget(staff_, 1);
    bottom->addWidget(findStaffButton);
    bottom->addStretch(1);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(head);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);

    // Each call puts the second widget right after the first, giving one chain from the customer
    // finder through the entry fields to 确定 and 取消.
    setTabOrder(findCustomerButton, date_);
    setTabOrder(date_, form_.barcode());
    setTabOrder(form_.barcode(), findProductButton);
    setTabOrder(findProductButton, price_);
    setTabOrder(price_, quantity_);
    setTabOrder(quantity_, findStaffButton);
    setTabOrder(findStaffButton, ok);
    setTabOrder(ok, cancel);
    // Focus starts in the barcode field so scanning can begin at once.
    form_.barcode()->setFocus();
    resize(680, 360);
}

CustomerReturnWindow::~CustomerReturnWindow() = default;

QString CustomerReturnWindow::number() const
{
    return number_->text();
}

void CustomerReturnWindow::takeCustomer(const QString& number, const QString& name)
{
    // The number and the displayed name are always set together, which keeps customerNo_ matching
    // what the user sees.
    customerNo_ = number;
    customer_->setText(name);
}

// Unlike a scan, a pick from the list also overwrites the barcode field with the product's own
// barcode. Focus then moves to the price with its text selected, so typing replaces it. This
// always succeeds, and the list widget argument is not used.
Outcome CustomerReturnWindow::takeProduct(const documents::ProductChoice& product, QWidget*)
{
    form_.showProduct(product.number, product.text());
    form_.barcode()->setText(product.barcode);
    price_->setFocus();
    price_->selectAll();
    return Outcome::success();
}

// This always succeeds; no check is made here, and the staff is validated when saving.
Outcome CustomerReturnWindow::takeStaff(const documents::StaffChoice& staff)
{
    staffNo_ = staff.number;
    staff_->setText(staff.name);
    return Outcome::success();
}

// chooseCustomer returns nothing on cancel, which leaves the current customer in place.
void CustomerReturnWindow::findCustomer()
{
    if (const auto chosen = chooseCustomer(ctx_.dm, this))
        takeCustomer(chosen->number, chosen->name);
}

// Nothing is set here; the product list opens without a toolbar, and a pick made in it comes back
// through takeProduct.
void CustomerReturnWindow::findProduct()
{
    documents::PickerLook look;
    look.hideToolbar = true;
    documents::openProductList(ctx_, this, look);
}

// Like findProduct, a staff picked in the opened list comes back through takeStaff.
void CustomerReturnWindow::findStaff()
{
    documents::PickerLook look;
    look.hideToolbar = true;
    documents::openStaffList(ctx_, this, look);
}

void CustomerReturnWindow::scanBarcode()
{
    // The barcode stays as typed.
    if (const auto product = form_.scan(ctx_.dm.db())) {
        // When no product matches the scan, nothing changes and focus stays in the barcode field.
        form_.showProduct(product->number, product->text());
        price_->setFocus();
        price_->selectAll();
    }
}

bool CustomerReturnWindow::confirm()
{
    // The input carries the texts exactly as typed; all parsing and checking is left to
    // saveCustomerReturn.
    const CustomerReturn input{customerNo_, customer_->text(), staffNo_, staff_->text(), form_.productNo(),
                               date_->date(), price_->text(), quantity_->text()};
    const Result<QString> saved = saveCustomerReturn(ctx_.dm, input);
    if (!saved) {
        // The ReturnForm gets the refusal text together with the price and quantity messages. The
        // window stays open, and nothing was written.
        form_.refuse(saved.message(), ReturnPriceMessage, ReturnQuantityMessage);
        return false;
    }
    // The number actually drawn replaces the proposal before the dialog closes.
    number_->setText(*saved);
    msg::information(this, ReturnDoneMessage);
    accept();
    return true;
}

bool CustomerReturnWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter and Return are handled, and they are always consumed; every other event goes to
    // QDialog. Enter in the barcode field runs a lookup, and Enter in the quantity field moves
    // focus to 确定, where a second Enter presses it as the focused dialog button. Enter anywhere
    // else moves on to the next field in the tab chain, for example from price to quantity.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == form_.barcode())
                scanBarcode();
            else if (watched == quantity_)
                ok_->setFocus();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void openCustomerReturn(AppContext& ctx, QWidget* parent)
{
    // The dialog runs modally and is destroyed when openCustomerReturn returns.
    CustomerReturnWindow w(ctx, parent);
    w.exec();
}

} // namespace sales
