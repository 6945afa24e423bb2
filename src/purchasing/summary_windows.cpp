/*
 * Builds the purchase, return and net purchase summary windows from one class whose kind picks the
 * columns, footers and printed look through two helper switches. The constructor moves the list
 * window's grid into a tab widget, next to a chart tab and, in the net kind, beside a category
 * tree. The mode lives in range_ (no value means all data) and topTen_. Each panel button sets
 * these two and then calls load(), which runs summary(kind_, range_, topTen_) into the model.
 * Details and printing reuse range_, so they always cover the period of the list on screen.
 */
#include "workbench/list_printing.h"
#include "purchasing/summary_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "kit/report_printer.h"
#include "purchasing/line_list_windows.h"
#include "purchasing/purchasing_windows.h"

#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace purchasing {

using Kind = kit::ColumnSpec::Kind;

namespace {

// The six product columns are shared by every kind; the quantity columns follow. The net kind adds
// three, whose titles share the "数量|" prefix.
QList<kit::ColumnSpec> summaryColumns(SummaryKind kind)
{
    QList<kit::ColumnSpec> c = {
        {QStringLiteral("编号"), QStringLiteral("编号")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {QStringLiteral("描述"), QStringLiteral("描述")},
    };
    switch (kind) {
    case SummaryKind::Purchases:
        c.append({QStringLiteral("进货数量"), QStringLiteral("进货数量"), Kind::Integer});
        break;
    case SummaryKind::Returns:
        c.append({QStringLiteral("退货数量"), QStringLiteral("退货数量"), Kind::Integer});
        break;
    case SummaryKind::Net:
        c.append({QStringLiteral("实际进货数量"), QStringLiteral("数量|实际进货数量"), Kind::Integer});
        c.append({QStringLiteral("进货数量"), QStringLiteral("数量|进货数量"), Kind::Integer});
        c.append({QStringLiteral("退货数量"), QStringLiteral("数量|退货数量"), Kind::Integer});
        break;
    }
    return c;
}

// Per-kind texts: the constructor uses objectName, caption and chartTitle; report() uses layout,
// reportName and rangeMemo.
struct Look {
    const char* objectName;
    const char* caption;
    const char* chartTitle;
    const char* layout;
    const char* reportName;
    const char* rangeMemo;
};

// Purchases and Returns return early. Net breaks out of the switch to reach the final return,
// which also answers any other value.
Look lookOf(SummaryKind kind)
{
    switch (kind) {
    case SummaryKind::Purchases:
        return {"jinhuo_all_frm", "进货汇总", "进货前10名示意图", "jinhuo_all", "进货汇总报表", "Memo14"};
    case SummaryKind::Returns:
        return {"tuihuo_all_frm", "退货汇总", "退货前10名示意图", "tuihuo_all", "退货汇总报表", "Memo14"};
    case SummaryKind::Net:
        break;
    }
    return {"jinhuo_shiji_frm", "实际进货", "公司实际进货前10名示意图", "jinhuo_shiji", "实际进货报表", "Memo22"};
}

} // namespace

SummaryWindow::SummaryWindow(AppContext& ctx, SummaryKind kind, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), summaryColumns(kind), parent)
    , ctx_(ctx)
    , kind_(kind)
    , tabs_(new QTabWidget(this))
    , chart_(new kit::BarChart(this))
{
    openMaximised();
    const Look look = lookOf(kind);
    setObjectName(QString::fromUtf8(look.objectName));
    setTitle(QString::fromUtf8(look.caption));
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    addCloseTool();
    addDatePanel();
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showAllData(); });
    addPanelButton(QStringLiteral("前10名"), [this] { showTopTen(); })->setObjectName(QStringLiteral("topTenButton"));

    // "列表" holds the grid (beside the category tree in the net summary),
    // "排名示意图" the chart of the top ten.
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The grid's index is taken before the grid is removed, so the tabs take its place in the
    // vertical layout with stretch 1.
    const int at = box->indexOf(&grid());
    box->removeWidget(&grid());
    tabs_->setObjectName(QStringLiteral("tabs"));
    box->insertWidget(at, tabs_, 1);
    if (kind == SummaryKind::Net) {
        auto* split = new QSplitter(Qt::Horizontal, tabs_);
        tree_ = new kit::CategoryTreeView(split);
        tree_->setObjectName(QStringLiteral("categoryTree"));
        tree_->setRootNode(true, QStringLiteral("所有"));
        split->addWidget(tree_);
        split->addWidget(&grid());
        split->setStretchFactor(1, 1);
        tabs_->addTab(split, QStringLiteral("列表"));
        tree_->load(ctx.dm.db());
        connect(tree_, &kit::CategoryTreeView::categoryChanged, this,
                [this](const QString& key, const QSet<QString>& keys) {
                    // A null key clears the filter and shows every row. Otherwise only rows whose
                    // pBianhao is among the keys sent by the tree stay visible; the query is not
                    // rerun.
                    if (key.isNull()) {
                        model().clearValueFilter();
                        return;
                    }
                    QVariantList values;
                    for (const QString& k : keys)
                        values << k;
                    model().setValueFilter(QStringLiteral("pBianhao"), values);
                });
    } else {
        tabs_->addTab(&grid(), QStringLiteral("列表"));
    }
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setTitle(QString::fromUtf8(look.chartTitle));
    tabs_->addTab(chart_, QStringLiteral("排名示意图"));

    // A label sits under the product name, and sums sit under the quantity column or columns of
    // the kind.
    kit::ListModel& m = model();
    m.setFooter(QStringLiteral("产品名称"), kit::FooterKind::Label, QStringLiteral("合计："));
    if (kind == SummaryKind::Net) {
        for (const char* f : {"实际进货数量", "进货数量", "退货数量"})
            m.setFooter(QString::fromUtf8(f), kit::FooterKind::Sum);
    } else {
        m.setFooter(quantityField(), kit::FooterKind::Sum);
        // Only purchases and returns have details, reached from the context menu or by activating
        // a row.
        details_ = grid().contextMenu()->addAction(kind == SummaryKind::Purchases ? QStringLiteral("查看进货明细")
                                                                                  : QStringLiteral("查看退货明细"),
                                                   this, [this] { openDetails(); });
        connect(&grid(), &kit::Grid::rowActivated, this, [this] { openDetails(); });
    }
    load();
}

// Gives the same column names that summaryColumns adds, so the footer sum and the chart's value
// column always exist in the model.
QString SummaryWindow::quantityField() const
{
    switch (kind_) {
    case SummaryKind::Purchases:
        return QStringLiteral("进货数量");
    case SummaryKind::Returns:
        return QStringLiteral("退货数量");
    case SummaryKind::Net:
        break;
    }
    return QStringLiteral("实际进货数量");
}

void SummaryWindow::load()
{
    // The model is requeried with the kind, the mode and the top-ten flag together, so every
    // button that changes one of them just calls this.
    const ListQuery q = summary(kind_, range_, topTen_);
    model().setQuery(q.sql, q.params);
}

void SummaryWindow::queryRange()
{
    // "查询" fixes the mode to the panel dates and leaves the ranking, so the full list of that
    // range is shown.
    range_ = DateRange{fromDate(), toDate()};
    topTen_ = false;
    load();
}

void SummaryWindow::showAllData()
{
    // All data drops the range. In the net kind the panel dates also go back to today.
    range_.reset();
    topTen_ = false;
    if (kind_ == SummaryKind::Net)
        setDates(ctx_.dm.today(), ctx_.dm.today());
    load();
}

void SummaryWindow::showTopTen()
{
    // The ranking follows the mode of the moment; the dates of the panel
    // count only once "查询" made them the mode.
    topTen_ = true;
    // The net kind in all-data mode resets the panel dates to today. The ranking itself still uses
    // range_, which stays empty, so it ranks all data.
    if (kind_ == SummaryKind::Net && !range_)
        setDates(ctx_.dm.today(), ctx_.dm.today());
    load();
    // The chart is bound after load(), so it draws the freshly ranked rows. A failed binding shows
    // its message; a DbError empties the chart before the message.
    try {
        if (const Outcome bound = chart_->setBars(model(), QStringLiteral("产品名称"), quantityField()); !bound)
            msg::error(this, bound.message());
    } catch (const DbError& e) {
        chart_->clear();
        msg::error(this, e.message());
    }
}

void SummaryWindow::openDetails()
{
    // The net summary has no details window.
    if (kind_ == SummaryKind::Net)
        return;
    const int row = grid().currentRow();
    // Guards against no current row and an empty model, where row 0 would hold no product.
    if (row < 0 || model().totalRows() == 0)
        return;
    const QString productNo = model().value(row, QStringLiteral("编号")).toString();
    if (productNo.isEmpty())
        return;
    // range_ goes along, so the lines cover the same period as the summary; no value means all
    // data.
    openProductLinesWindow(ctx_, this, kind_ == SummaryKind::Purchases ? PurchaseKind : ReturnKind, productNo, range_);
}

kit::Report SummaryWindow::report()
{
    const Look look = lookOf(kind_);
    // The report texts are the company name, the period or AllDataText under the kind's range memo
    // name, and the print date.
    return kit::Report{
        QString::fromUtf8(look.layout),
        QString::fromUtf8(look.reportName),
        {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
         {QString::fromUtf8(look.rangeMemo), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
         {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
        &model(),
    };
}

void SummaryWindow::print()
{
    printList(ctx_, this, report());
}

void openSummaryWindow(AppContext& ctx, QWidget* parent, SummaryKind kind)
{
    // exec() blocks until the window closes, so a stack object outlives its use.
    SummaryWindow w(ctx, kind, parent);
    w.exec();
}

} // namespace purchasing
