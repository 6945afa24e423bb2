#pragma once

#include "purchasing/return_form.h"
#include "workbench/open_documents.h"

#include <QDialog>

struct AppContext;
class QDateEdit;
class QLineEdit;

// The customer return "客户退货" (kh_tuihuo_frm): one product a customer
// brings back. The number shown is a proposal; nothing is written until
// "确定", which books the whole return at once. While it is open the product
// and staff lists are its pickers.
namespace sales {

class CustomerReturnWindow : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    explicit CustomerReturnWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~CustomerReturnWindow() override;

    documents::Kind documentKind() const override { return documents::Kind::CustomerReturn; }
    Outcome takeProduct(const documents::ProductChoice& product, QWidget* list) override;
    Outcome takeStaff(const documents::StaffChoice& staff) override;
    void takeCustomer(const QString& number, const QString& name);

    void findCustomer();
    void findProduct();
    void findStaff();
    void scanBarcode(); // Enter in "条形码："
    // "确定": true when the return was booked and the window closed.
    bool confirm();

    QString number() const;
    QString customerNo() const { return customerNo_; }
    QString staffNo() const { return staffNo_; }
    QString productNo() const { return form_.productNo(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AppContext& ctx_;
    QString customerNo_;
    QString staffNo_;
    QLineEdit* customer_;
    QDateEdit* date_;
    QLineEdit* number_;
    purchasing::ReturnForm form_;
    QLineEdit* price_;
    QLineEdit* quantity_;
    QLineEdit* staff_;
    QWidget* ok_;
    documents::Registration registration_;
};

void openCustomerReturn(AppContext& ctx, QWidget* parent);

} // namespace sales
