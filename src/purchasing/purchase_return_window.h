#pragma once

#include "purchasing/return_form.h"
#include "workbench/open_documents.h"

#include <QDialog>

struct AppContext;
class QDateEdit;
class QLineEdit;

// The purchase return "产品退货：": one product sent back to the supplier.
// The number shown is a proposal; the return draws its own when confirmed.
// While it is open the product list is its product picker.
namespace purchasing {

class PurchaseReturnWindow : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    // productNo: the product to start with (the stock window's current row).
    explicit PurchaseReturnWindow(AppContext& ctx, const QString& productNo = {}, QWidget* parent = nullptr);
    ~PurchaseReturnWindow() override;

    documents::Kind documentKind() const override { return documents::Kind::PurchaseReturn; }
    Outcome takeProduct(const documents::ProductChoice& product, QWidget* list) override;

    void scanBarcode();   // Enter in "条形码："
    void chooseProduct(); // 选择产品
    // 确定: true when the return was booked and the window closed.
    bool confirm();

    bool confirmed() const { return confirmed_; }
    QString number() const;
    // The chosen product's number; empty while none is chosen.
    QString productNo() const { return form_.productNo(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Reads the product afresh (number, text, barcode, stock) and shows it.
    Outcome chooseByNumber(const QString& productNo);
    void showProduct(const StockProductInfo& product);

    AppContext& ctx_;
    bool confirmed_ = false;
    QLineEdit* number_;
    ReturnForm form_;
    QLineEdit* stock_;
    QDateEdit* date_;
    QLineEdit* price_;
    QLineEdit* quantity_;
    documents::Registration registration_;
};

} // namespace purchasing
