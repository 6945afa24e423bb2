#pragma once

#include "kit/list_window.h"
#include "kit/report.h"

#include "stocktake/stocktake.h"

struct AppContext;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace kit {
class CategoryTreeView;
}

// The stock-take windows: the list of stock-takes ("库存盘点"), the dialog
// that starts one, and the counting window with its difference sheet.
namespace stocktake {

// "新建盘点": what is to be counted.
class StartDialog : public QDialog {
    Q_OBJECT
public:
    StartDialog(AppContext& ctx, QWidget* parent = nullptr);
    // The number of the started stock-take once accepted.
    QString number() const { return number_; }
    QRadioButton* allButton() const { return all_; }
    QRadioButton* categoryButton() const { return category_; }
    QRadioButton* scannedButton() const { return scanned_; }
    kit::CategoryTreeView& tree() { return *tree_; }
    void confirm();

private:
    AppContext& ctx_;
    QRadioButton* all_;
    QRadioButton* category_;
    QRadioButton* scanned_;
    kit::CategoryTreeView* tree_;
    QLineEdit* remark_;
    QString number_;
};

// "盘点单": scan (each scan adds one), F11 or the quantity field sets this
// counter's own count of the last product, and so does a count typed into
// the grid's 本人盘点 cell; the grid shows book, counted, difference and its
// value per product. A counter is the login on this computer: what other
// counters entered stays added.
class CountWindow : public kit::ListWindow {
    Q_OBJECT
public:
    CountWindow(AppContext& ctx, const QString& documentNo, QWidget* parent = nullptr);

    QLineEdit* scanField() const { return scan_; }
    QLineEdit* quantityField() const { return quantity_; }
    QLabel* lastLabel() const { return last_; }
    QLabel* totalsLabel() const { return totals_; }

    void scan();             // Enter in the barcode field
    void setQuantity();      // Enter in the quantity field
    // A count typed into the grid for the product: this counter's own count
    // becomes the typed number, stored at once; bad input is refused.
    bool typeCount(const QString& productNo, const QString& text);
    void countRestAsZero();  // "未盘记为0"
    void post();             // "过账"
    void print();
    void reload();
    kit::Report report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Sends delta for the product; asks first when it is outside the scope.
    bool send(const QString& productNo, const QString& name, double delta, bool inScope);
    void showLast(const QString& name, const Counted& counted);
    void showTotals();
    void setOpen(bool open);
    void selectProduct(const QString& productNo, int column);

    AppContext& ctx_;
    QString documentNo_;
    QString counter_;
    QLineEdit* scan_;
    QLineEdit* quantity_;
    QLabel* last_;
    QLabel* totals_;
    QAction* zero_;
    QAction* post_;
    QString lastProduct_, lastName_;
    double lastOwn_ = 0; // this counter's own count of the last product
};

// "库存盘点": every stock-take with its totals.
class StocktakeListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit StocktakeListWindow(AppContext& ctx, QWidget* parent = nullptr);

    void startNew();
    void openCurrent();
    void removeCurrent();
    void print();
    void reload();
    QString currentNumber();

private:
    AppContext& ctx_;
};

void openStocktakeList(AppContext& ctx, QWidget* parent);

} // namespace stocktake
