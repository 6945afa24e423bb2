#pragma once

#include "kit/list_window.h"
#include "kit/report.h"
#include "sales/sales_lists.h"

#include <optional>

struct AppContext;
class QDateEdit;
class QLabel;

namespace kit {
class BarChart;
}

namespace sales {

// "销售明细" (xiaofei_m_all_frm) or "客户退货明细" (xiaofeituihuo_m_all_frm):
// every sales or return line, all dates or a range.
class DetailsWindow : public kit::ListWindow {
    Q_OBJECT
public:
    DetailsWindow(AppContext& ctx, bool returns, QWidget* parent = nullptr);

    bool byDate() const { return range_.has_value(); }
    void queryRange();
    void showWhole();
    void exportList();
    void print();
    kit::Report report();
    // The status line for a clicked row: "本产品为…".
    void showProductOf(int row);

private:
    void load();

    AppContext& ctx_;
    bool returns_;
    std::optional<DateRange> range_;
};

// "实际销售" (xf_shiji_frm): per customer the quantity sold, returned and
// really bought, the top ten with a chart, and the money of a period.
class RealSalesWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit RealSalesWindow(AppContext& ctx, QWidget* parent = nullptr);

    bool byDate() const { return range_.has_value(); }
    void queryRange();
    void showWhole();
    void showTopTen();
    void showMoney(); // "当前资金状况"
    void print();
    kit::Report report();

    kit::BarChart* chart() const { return chart_; }
    QString moneyText(const QString& caption) const;
    QDateEdit* moneyFrom() const { return moneyFrom_; }
    QDateEdit* moneyTo() const { return moneyTo_; }

private:
    void load(bool topTen);

    AppContext& ctx_;
    std::optional<DateRange> range_;
    kit::BarChart* chart_;
    QDateEdit* moneyFrom_;
    QDateEdit* moneyTo_;
    QList<QPair<QString, QLabel*>> money_;
};

void openSalesDetails(AppContext& ctx, QWidget* parent);
void openReturnDetails(AppContext& ctx, QWidget* parent);
void openRealSales(AppContext& ctx, QWidget* parent);

} // namespace sales
