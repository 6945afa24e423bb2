#pragma once

#include "data/outcome.h"

#include <QString>

#include <functional>

struct AppContext;
class QWidget;

// While a document window is open, the product list, the staff list and the
// customer chooser act as pickers: a chosen row goes to the document instead
// of opening the record. A document window registers itself for as long as
// it is open (at most one at a time) and takes what it can use.
namespace documents {

enum class Kind {
    SalesDocument,   // sales or repair document
    PurchaseDocument,
    PurchaseReturn,
    CustomerReturn,
    CustomerPayment,
    IncomeExpense,   // company income or expense entry
    AccountTransfer,
    CashRefund,
};

struct ProductChoice {
    QString number;      // spinfo.bianhao
    QString name;        // 产品名称
    QString model;       // 型号
    QString guige;        // 规格
    QString description; // 描述
    QString barcode;
    QString kind;        // "计库存产品" or "不计库存产品"
    double stock = 0;

    // Name, model, guige and description joined by line breaks, as the
    // return windows show the product.
    QString text() const;
};

struct StaffChoice {
    QString number;      // zyinfo.编号
    QString name;        // 姓名
};

class OpenDocument {
public:
    virtual ~OpenDocument() = default;
    virtual Kind documentKind() const = 0;
    // The chosen product; a refusal keeps the picker open with its message.
    // list is the picker window (the sales document's line dialog reads it).
    virtual Outcome takeProduct(const ProductChoice& product, QWidget* list);
    virtual Outcome takeStaff(const StaffChoice& staff);
};

// Registers a document window for its lifetime.
class Registration {
public:
    explicit Registration(OpenDocument* document);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    OpenDocument* document_;
};

// The open document that takes products: sales document, purchase document,
// purchase return, customer return, in that order. Null when none is open.
OpenDocument* productTaker();
// The open document that takes a staff member: sales document, customer
// payment, income/expense entry, account transfer, cash refund, customer
// return, in that order.
OpenDocument* staffTaker();

enum class Pick { NoDocument, Taken, Refused };
struct PickResult {
    Pick pick;
    QString message; // the refusal to show when Refused
};

inline const QString NoPurchaseOfNonStock = QStringLiteral("“不计库存产品，公司不需要进货，请重新选择。”");
inline const QString NoReturnOfNonStock = QStringLiteral("“不计库存产品，公司不需要退货，请重新选择。”");
inline const QString NonStockKind = QStringLiteral("不计库存产品");

// What the product list does with a chosen row: NoDocument (open the record
// as usual), Taken (close the list) or Refused (show the message, stay).
// Non-stock products are refused for the purchase document and return.
PickResult handProduct(const ProductChoice& product, QWidget* list);
PickResult handStaff(const StaffChoice& staff);

// How a document window opens the product or staff list as its picker.
// The lists register their opener when the program starts; the documents
// call it without knowing the list windows.
struct PickerLook {
    bool hideToolbar = true;          // sales document, returns
    bool hideCategoryHeading = false; // purchase document
};
using ListOpener = std::function<void(AppContext& ctx, QWidget* parent, const PickerLook& look)>;

void setProductListOpener(ListOpener opener);
void setStaffListOpener(ListOpener opener);
// Shows the list modally as a picker; says "此功能尚未完成" while no list is
// registered.
void openProductList(AppContext& ctx, QWidget* parent, const PickerLook& look);
void openStaffList(AppContext& ctx, QWidget* parent, const PickerLook& look);

} // namespace documents
