#pragma once

#include "kit/list_window.h"
#include "reports/reports.h"

#include <QDialog>
#include <QStyledItemDelegate>

struct AppContext;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QMenu;
class QTabWidget;

namespace kit {
class BarChart;
class CategoryTreeView;
class Grid;
} // namespace kit

namespace reports {

// Paints a negative quantity without its sign, in red (the business
// summary's returns), leaving the row as it is.
class NegativeInRedDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The text and colours a cell is painted with.
    void styleOf(QStyleOptionViewItem* option, const QModelIndex& index) const { initStyleOption(option, index); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The rankings (销售汇总, 产品销售汇总, 职员经办汇总, 客户退货汇总), real
// product sales (产品实际销售) and the business summary (营业汇总): all data
// or a date range, the top ten with their chart, the category tree where
// the report has one, drill-downs by double click, and printing.
class RankingWindow : public kit::ListWindow {
    Q_OBJECT
public:
    RankingWindow(AppContext& ctx, Id id, QWidget* parent = nullptr);

    const Definition& definition() const { return def_; }
    const Options& options() const { return options_; }
    bool showsTopTen() const { return options_.top > 0; }

    kit::BarChart* chart() const { return chart_; }
    kit::CategoryTreeView* categoryTree() const { return tree_; }
    QTabWidget* tabs() const { return tabs_; }

    // The panel buttons.
    void queryRange();
    void showAllData();
    void showTopTen();
    // The drill-down of the current row, in this window's mode and dates.
    void openDetails();
    void print();
    kit::Report report();

private:
    void load();
    void redrawChart();
    void categoryChosen(const QString& key, const QSet<QString>& keys);

    AppContext& ctx_;
    const Definition& def_;
    Options options_;
    bool chartBound_ = false;
    kit::BarChart* chart_ = nullptr;
    kit::CategoryTreeView* tree_ = nullptr;
    QTabWidget* tabs_ = nullptr;
};

// The lines behind a ranking's row: a customer's, product's or staff
// member's sales, or a customer's returns.
class DetailWindow : public kit::ListWindow {
    Q_OBJECT
public:
    // name: the customer's or staff member's name beside the number; the
    // product drill-down reads its product itself. fromCustomerList: opened
    // from the customer list (caption "仅显示数量", all dates, its own layout).
    DetailWindow(AppContext& ctx, Id id, const QString& key, const QString& name, const Options& mode,
                 QWidget* parent = nullptr, bool fromCustomerList = false);

    const Options& options() const { return options_; }
    QString heading() const;
    void print();
    void exportRows();
    kit::Report report();

private:
    void showLine(int row);

    AppContext& ctx_;
    const Definition& def_;
    Options options_;
    bool fromCustomerList_;
    QString name_;
    QLabel* heading_;
};

// 毛利统计: sales and gross profit by customer, product, category or day
// in a date range, or by month in a chosen year.
class ProfitWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProfitWindow(AppContext& ctx, QWidget* parent = nullptr);

    QDateEdit& startDate() { return *start_; }
    QDateEdit& endDate() { return *end_; }
    // 0 客户, 1 产品, 2 产品类别, 3 日期.
    void setGrouping(int index);
    kit::Grid& grid() { return *grid_; }
    kit::ListModel* model() const { return current_; }
    QMenu* yearMenu() const { return years_; }

    // "统计" and a year of "年度统计".
    void compute();
    void computeYear(int year);
    void print();

private:
    void display(Id id, const Options& o);

    AppContext& ctx_;
    QDateEdit* start_;
    QDateEdit* end_;
    QButtonGroup* grouping_;
    kit::Grid* grid_;
    QMenu* years_;
    QList<kit::ListModel*> models_;
    kit::ListModel* current_ = nullptr;
    Id shown_ = Id::ProfitByCustomer;
    Options options_;
};

void openRanking(AppContext& ctx, QWidget* parent, Id id);
void openProfit(AppContext& ctx, QWidget* parent);
// The customer list's "查看销售明细".
void openCustomerSalesFromList(AppContext& ctx, QWidget* parent, const QString& customerNo, const QString& name);

} // namespace reports
