/*
 * Keeps a process-wide list of open document windows, so the product and staff lists can hand a
 * chosen row to one of them. A Registration adds its document when built and removes it when
 * destroyed. productTaker and staffTaker scan that list in a fixed order of kinds and return the
 * first match. handProduct and handStaff turn that taker's answer into a PickResult. The setters
 * store the list openers that openProductList and openStaffList call.
 */
#include "workbench/open_documents.h"

#include "kit/messages.h"

#include <QList>
#include <QStringList>

namespace documents {

namespace {

QList<OpenDocument*>& openDocuments()
{
    // A function-local static, so the list exists before any Registration is built, whichever one
    // comes first.
    static QList<OpenDocument*> list;
    return list;
}

OpenDocument* firstOf(std::initializer_list<Kind> order)
{
    // The order of kinds outranks the order of registration: with a purchase document registered
    // before a sales document, the sales document is returned.
    for (Kind k : order)
        for (OpenDocument* d : openDocuments())
            if (d->documentKind() == k)
                return d;
    return nullptr;
}

const QString NotTaken = QStringLiteral("这个窗口不能选择此项");

} // namespace

QString ProductChoice::text() const
{
    return QStringList{name, model, guige, description}.join(QLatin1Char('\n'));
}

// These defaults refuse, so a document kind accepts only what it overrides.
Outcome OpenDocument::takeProduct(const ProductChoice&, QWidget*)
{
    return Outcome::failure(NotTaken);
}

Outcome OpenDocument::takeStaff(const StaffChoice&)
{
    return Outcome::failure(NotTaken);
}

Registration::Registration(OpenDocument* document)
    : document_(document)
{
    openDocuments().append(document_);
}

Registration::~Registration()
{
    // removeAll drops every entry of this pointer, so a destroyed window is not left in the list.
    openDocuments().removeAll(document_);
}

OpenDocument* productTaker()
{
    return firstOf({Kind::SalesDocument, Kind::PurchaseDocument, Kind::PurchaseReturn, Kind::CustomerReturn});
}

OpenDocument* staffTaker()
{
    return firstOf({Kind::SalesDocument, Kind::CustomerPayment, Kind::IncomeExpense, Kind::AccountTransfer,
                    Kind::CashRefund, Kind::CustomerReturn});
}

PickResult handProduct(const ProductChoice& product, QWidget* list)
{
    OpenDocument* doc = productTaker();
    if (!doc)
        return {Pick::NoDocument, {}};
    // A non-stock product is refused for a purchase document or a purchase return before the
    // document itself is asked.
    if (product.kind == NonStockKind) {
        if (doc->documentKind() == Kind::PurchaseDocument)
            return {Pick::Refused, NoPurchaseOfNonStock};
        if (doc->documentKind() == Kind::PurchaseReturn)
            return {Pick::Refused, NoReturnOfNonStock};
    }
    const Outcome taken = doc->takeProduct(product, list);
    return taken ? PickResult{Pick::Taken, {}} : PickResult{Pick::Refused, taken.message()};
}

PickResult handStaff(const StaffChoice& staff)
{
    OpenDocument* doc = staffTaker();
    if (!doc)
        return {Pick::NoDocument, {}};
    const Outcome taken = doc->takeStaff(staff);
    return taken ? PickResult{Pick::Taken, {}} : PickResult{Pick::Refused, taken.message()};
}

namespace {
ListOpener& productListOpener()
{
    static ListOpener opener;
    return opener;
}
ListOpener& staffListOpener()
{
    static ListOpener opener;
    return opener;
}
} // namespace

void setProductListOpener(ListOpener opener) { productListOpener() = std::move(opener); }
void setStaffListOpener(ListOpener opener) { staffListOpener() = std::move(opener); }

void openProductList(AppContext& ctx, QWidget* parent, const PickerLook& look)
{
    if (productListOpener())
        productListOpener()(ctx, parent, look);
    else
        msg::information(parent, QStringLiteral("此功能尚未完成"));
}

void openStaffList(AppContext& ctx, QWidget* parent, const PickerLook& look)
{
    if (staffListOpener())
        staffListOpener()(ctx, parent, look);
    else
        msg::information(parent, QStringLiteral("此功能尚未完成"));
}

} // namespace documents
