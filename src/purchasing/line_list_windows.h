#pragma once

#include "kit/list_window.h"
#include "kit/report.h"
#include "purchasing/purchasing.h"

#include <optional>

struct AppContext;
class QLabel;

namespace purchasing {

// The purchase list "进货列表" (jinhuo_m_all_frm) or the return list
// "退货列表" (tuihuo_m_all_frm): every line of the kind, or those of a date
// range, with "删除单据" undoing a line's stock effect.
class LineListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    LineListWindow(AppContext& ctx, const QString& kind, bool allowDelete, QWidget* parent = nullptr);

    bool isReturnList() const { return kind_ == ReturnKind; }
    // The range of the list shown; none for the whole list.
    const std::optional<DateRange>& range() const { return range_; }

    // The list buttons.
    void queryRange();
    void showWhole();
    void deleteCurrentLine();
    void print();
    // 打印标签 for the current line's document: a label per piece or per line.
    void printLabels();
    // What "打印" hands to the printer.
    kit::Report report();

private:
    void load();
    void rowChanged(int row);

    AppContext& ctx_;
    QString kind_;
    std::optional<DateRange> range_;
    QPushButton* deleteButton_ = nullptr;
};

// The purchase details "进货明细" (jinhuo_m_frm) or return details
// "退货明细" (tuihuo_m_frm): one product's lines, dates and quantities, with
// a barcode field to look up another stock product.
class ProductLinesWindow : public kit::ListWindow {
    Q_OBJECT
public:
    ProductLinesWindow(AppContext& ctx, const QString& kind, const QString& productNo,
                       const std::optional<DateRange>& range, QWidget* parent = nullptr);

    QString productNo() const { return productNo_; }
    QLineEdit* barcodeEdit() const { return searchBox(); }
    QString productText() const;

    // Enter in "条形码：".
    void lookUpBarcode();
    void print();
    kit::Report report();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showProduct(const QString& productNo, const QString& number, const QString& text);

    AppContext& ctx_;
    QString kind_;
    QString productNo_;
    QLabel* numberLabel_;
    QLabel* productLabel_;
};

void openLineListWindow(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete);
void openProductLinesWindow(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                            std::optional<DateRange> range);

// Registers the two windows above as the openers of purchasing_windows.h.
void installListWindows();

} // namespace purchasing
