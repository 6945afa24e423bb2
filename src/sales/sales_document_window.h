#pragma once

#include "workbench/open_documents.h"
#include "sales/sales_document.h"

#include <QDialog>
#include <functional>
#include <optional>

struct AppContext;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;

namespace sales {

// "销售单据" / "维修记录" (sf_frm): the sales or repair document. Its lines
// are a draft in memory until settlement saves the whole document; closing
// or cancelling before that leaves the database untouched.
class SalesDocumentWindow : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    SalesDocumentWindow(AppContext& ctx, Mode mode, QWidget* parent = nullptr);

    documents::Kind documentKind() const override { return documents::Kind::SalesDocument; }
    Outcome takeProduct(const documents::ProductChoice& product, QWidget* list) override;
    Outcome takeStaff(const documents::StaffChoice& staff) override;

    const Draft& draft() const { return draft_; }
    // The saved document once settled.
    const std::optional<Settled>& settled() const { return settled_; }

    void setCustomer(const QString& number, const QString& name);
    void addLines();      // "添加消费名目"
    void removeLine();    // "删除消费名目"
    void confirm();       // "确定"
    void cancel();        // "取消"
    QTableWidget* grid() const { return grid_; }

    void reject() override;   // Esc is "取消"
    void done(int result) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildSalesPage(QWidget* page);
    void buildRepairPage(QWidget* page);
    void reloadLines();
    // Copies the head and repair fields into the draft; false (message
    // shown) when the labour fee is not a whole number of yuan.
    bool readFields();
    void offerPrinting();

    AppContext& ctx_;
    Draft draft_;
    std::optional<Settled> settled_;
    bool closing_ = false;
    QLabel* title_;
    QTabWidget* pages_;
    QLineEdit* customer_;
    QDateEdit* date_;
    QLineEdit* number_;
    QLineEdit* staff_;
    QLineEdit* remark_;
    QTableWidget* grid_;
    QLabel* totals_;
    QLineEdit* labourFee_ = nullptr;
    QComboBox* repairItem_ = nullptr;
    QLineEdit* repairRemark_ = nullptr;
    // Only while open: a closed document takes no products or staff.
    std::optional<documents::Registration> registration_;
};

// The command "客户销售单据" or "维修单据", after the mode is set.
void openSalesDocument(AppContext& ctx, QWidget* parent, Mode mode);

// The document view that prints a saved document belongs to the sales
// lists; they register it here. While none is registered the offer to
// print is not made.
using DocumentViewer = std::function<void(AppContext& ctx, QWidget* parent, const QString& documentNo)>;
void setDocumentViewer(DocumentViewer viewer);

} // namespace sales
