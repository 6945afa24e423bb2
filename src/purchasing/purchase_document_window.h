#pragma once

#include "workbench/open_documents.h"
#include "purchasing/purchase_lines_model.h"

#include <QDialog>

struct AppContext;
namespace kit {
class DocumentCancel;
}
class QAction;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableView;

namespace purchasing {

// A cell of the purchase grid that cannot take what was typed keeps its
// value and says so.
inline const QString LineQuantityMessage = QStringLiteral("数量必须是整数，请重新输入！");
inline const QString LinePriceMessage = QStringLiteral("进价必须是不小于0的数字，请重新输入！");
inline const QString LineExpiryMessage = QStringLiteral("保质期请按年-月-日输入，例如2024-03-05！");

class PurchaseLinesGrid;
class PurchaseLinesFooter;

// The purchase document "产品进货：": lines edited in memory, written in one
// go by 确定. While it is open the product list is its product picker.
class PurchaseDocumentWindow : public QDialog, public documents::OpenDocument {
    Q_OBJECT
public:
    explicit PurchaseDocumentWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~PurchaseDocumentWindow() override;

    documents::Kind documentKind() const override { return documents::Kind::PurchaseDocument; }
    Outcome takeProduct(const documents::ProductChoice& product, QWidget* list) override;

    // A product already on the document makes its line current; any other
    // gets a new line of 1 at 0. Its quantity becomes the current cell, and
    // takes the focus unless a scan keeps it in the barcode field.
    Outcome addProduct(const QString& productNo, bool focusGrid = true);
    void addLine();    // 新增一笔: the product list as picker
    void removeLine(); // 删除一笔
    // 确定: true when the document was written (or had no lines) and the
    // window closed; otherwise the refusal was shown and it stays open.
    bool save();
    // 确定并打印标签: saves, then offers the labels of the saved document.
    bool saveAndPrintLabels();
    // The number the document was saved under; empty before (or when it
    // had no lines).
    const QString& savedNumber() const { return saved_; }

    PurchaseLinesModel& lines() { return *lines_; }
    QTableView& grid();
    QString footerText(int column) const;
    // The number shown: a proposal until the document is saved.
    QString number() const;
    QAction* addLineAction() const { return addLine_; }
    QAction* removeLineAction() const { return removeLine_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void scanBarcode();
    void checkQuantity(int row);
    void updateTotals();

    AppContext& ctx_;
    PurchaseLinesModel* lines_;
    QLineEdit* barcode_;
    QDateEdit* date_;
    QLineEdit* number_;
    PurchaseLinesGrid* grid_;
    PurchaseLinesFooter* footer_;
    kit::DocumentCancel* cancel_ = nullptr;
    QAction* addLine_;
    QAction* removeLine_;
    QPushButton* addButton_;
    QPushButton* removeButton_;
    QString saved_;
    // Quantity edits seen and those already checked by a save or removal.
    int edits_ = 0;
    int handledEdits_ = 0;
    documents::Registration registration_;
};

} // namespace purchasing
