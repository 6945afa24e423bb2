#pragma once

#include "kit/list_window.h"
#include "kit/report.h"
#include "purchasing/purchasing.h"

#include <optional>

struct AppContext;
class QAction;
class QTabWidget;

namespace kit {
class BarChart;
class CategoryTreeView;
}

namespace purchasing {

// The purchase summary "进货汇总" (jinhuo_all_frm), the return summary
// "退货汇总" (tuihuo_all_frm) and the net purchase summary "实际进货"
// (jinhuo_shiji_frm): quantities per product over all data or a date range,
// the top ten with their chart, and printing. The net summary has the
// category tree beside its list; the other two open a product's details.
class SummaryWindow : public kit::ListWindow {
    Q_OBJECT
public:
    SummaryWindow(AppContext& ctx, SummaryKind kind, QWidget* parent = nullptr);

    SummaryKind kind() const { return kind_; }
    // The mode: a date range after "查询", none for all data.
    const std::optional<DateRange>& range() const { return range_; }
    bool showsTopTen() const { return topTen_; }
    // The quantity column the chart draws (进货数量, 退货数量, 实际进货数量).
    QString quantityField() const;

    QTabWidget& tabs() { return *tabs_; }
    kit::BarChart& chart() { return *chart_; }
    // Null outside the net summary.
    kit::CategoryTreeView* categoryTree() const { return tree_; }
    // "查看进货明细" / "查看退货明细"; null in the net summary.
    QAction* detailsAction() const { return details_; }

    // The panel buttons.
    void queryRange();
    void showAllData();
    void showTopTen();
    // The details of the current row's product, in the summary's mode.
    void openDetails();
    void print();
    kit::Report report();

private:
    void load();

    AppContext& ctx_;
    SummaryKind kind_;
    std::optional<DateRange> range_;
    bool topTen_ = false;
    QTabWidget* tabs_;
    kit::BarChart* chart_;
    kit::CategoryTreeView* tree_ = nullptr;
    QAction* details_ = nullptr;
};

void openSummaryWindow(AppContext& ctx, QWidget* parent, SummaryKind kind);

} // namespace purchasing
