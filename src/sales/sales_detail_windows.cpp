/*
 * Two list windows built on kit::ListWindow. DetailsWindow lists sale or return lines, with the
 * returns flag choosing the columns, title, object name, report and export; clicking a row shows
 * its product in the status text. RealSalesWindow lists actual sales per customer, can fill a bar
 * chart with the top ten, and has a money panel with five totals for its own separate date range.
 * Both keep range_ optional: a range query sets it, "全部" resets it, load builds its query from it,
 * and the report prints either its period or the all-data text.
 */
#include "sales/sales_detail_windows.h"

#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/export_dialog.h"
#include "kit/grid.h"
#include "kit/messages.h"
#include "purchasing/purchasing.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace sales {

using Kind = kit::ColumnSpec::Kind;

namespace {

// Returns get a total-amount column, sales a received-amount column; the handling staff is always
// last.
QList<kit::ColumnSpec> detailColumns(bool returns)
{
    QList<kit::ColumnSpec> c{
        {QStringLiteral("流水号"), QStringLiteral("流水号")},
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("日期"), QStringLiteral("日期"), Kind::Date},
        {QStringLiteral("价格"), QStringLiteral("价格"), Kind::Money},
        {QStringLiteral("数量"), QStringLiteral("数量"), Kind::Number},
    };
    if (returns)
        c.append({QStringLiteral("总金额"), QStringLiteral("总金额"), Kind::Money});
    else
        c.append({QStringLiteral("本单实收金额"), QStringLiteral("本单实收金额"), Kind::Money, 2, false});
    c.append({QStringLiteral("经办职员"), QStringLiteral("经办职员")});
    return c;
}

QList<kit::ColumnSpec> realSalesColumns()
{
    return {
        {QStringLiteral("客户名称"), QStringLiteral("客户名称")},
        {QStringLiteral("实际销售数量"), QStringLiteral("实际销售数量"), Kind::Number},
        {QStringLiteral("销售数量"), QStringLiteral("销售数量"), Kind::Number},
        {QStringLiteral("退货数量"), QStringLiteral("退货数量"), Kind::Number},
    };
}

// The date is shown as year, month and day with Chinese unit characters, without leading zeros,
// and with a calendar popup.
QDateEdit* longDate(const QDate& d, QWidget* parent)
{
    auto* e = new QDateEdit(d, parent);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    return e;
}

} // namespace

// ---- details ----------------------------------------------------------------------

DetailsWindow::DetailsWindow(AppContext& ctx, bool returns, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), detailColumns(returns), parent)
    , ctx_(ctx)
    , returns_(returns)
{
    // The returns flag picks the object name, the title, the report template and whether export is
    // offered.
    setObjectName(returns ? QStringLiteral("xiaofeituihuo_m_all_frm") : QStringLiteral("xiaofei_m_all_frm"));
    setTitle(returns ? QStringLiteral("客户退货明细") : QStringLiteral("销售明细"));
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    if (!returns)
        addTool(QStringLiteral("导出(&E)"), [this] { exportList(); });
    addCloseTool();
    addDatePanel();
    // The date panel shows today, but range_ stays unset until a range query, so the first load
    // runs without a range.
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showWhole(); });
    connect(&grid(), &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { showProductOf(i.row()); });

    kit::ListModel& m = model();
    // Footers are the "合计：" label under the product name, a row count under the date, and sums
    // under the quantity and the amount column.
    m.setFooter(QStringLiteral("产品名称"), kit::FooterKind::Label, QStringLiteral("合计："));
    m.setFooter(QStringLiteral("日期"), kit::FooterKind::Count);
    m.setFooter(QStringLiteral("数量"), kit::FooterKind::Sum);
    m.setFooter(returns ? QStringLiteral("总金额") : QStringLiteral("本单实收金额"), kit::FooterKind::Sum);
    // In the return list, rows with a negative total are marked as return rows for the quantity
    // and amount columns.
    if (returns)
        m.setReturnRows([](const kit::ListRow& r) { return r.money(QStringLiteral("总金额")).isNegative(); },
                        {QStringLiteral("数量"), QStringLiteral("总金额")});
    load();
    resize(1000, 600);
}

void DetailsWindow::load()
{
    const ListQuery q = salesDetails(returns_, range_);
    model().setQuery(q.sql, q.params);
}

void DetailsWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    load();
}

void DetailsWindow::showWhole()
{
    range_.reset();
    load();
}

void DetailsWindow::showProductOf(int row)
{
    // A negative row or an empty model does nothing.
    if (row < 0 || model().totalRows() == 0)
        return;
    try {
        // The product number is read from the chanpinbianhao field, which is not one of the grid's
        // columns; an unknown number leaves the status text unchanged.
        const auto product = purchasing::productByNumber(ctx_.dm.db(), model().value(row, QStringLiteral("chanpinbianhao")).toString());
        if (product)
            setStatusText(purchasing::productStatusText(*product));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void DetailsWindow::exportList()
{
    // Export does nothing while the model is closed or empty.
    if (!model().isOpen() || model().totalRows() == 0)
        return;
    kit::exportToFile(this, model(), QStringLiteral("客户消费明细"));
}

kit::Report DetailsWindow::report()
{
    // The report fills Memo16 with the company, Memo22 with the period or the all-data text, and
    // Memo17 with the print date.
    return kit::Report{returns_ ? QStringLiteral("xiaofeituihuo_m_all") : QStringLiteral("xiaofei_m_all"),
                       QStringLiteral("客户消费明细"),
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo22"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void DetailsWindow::print()
{
    printList(ctx_, this, report());
}

// ---- real sales ---------------------------------------------------------------------

RealSalesWindow::RealSalesWindow(AppContext& ctx, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), realSalesColumns(), parent)
    , ctx_(ctx)
    , chart_(new kit::BarChart(this))
    , moneyFrom_(longDate(ctx.dm.today(), this))
    , moneyTo_(longDate(ctx.dm.today(), this))
{
    setObjectName(QStringLiteral("xf_shiji_frm"));
    setTitle(QStringLiteral("实际销售"));
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    addCloseTool();
    addDatePanel();
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showWhole(); });
    addPanelButton(QStringLiteral("前10名"), [this] { showTopTen(); })->setObjectName(QStringLiteral("topTenButton"));

    // The grid on the left, the chart on the right, the money below.
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The grid is moved into a splitter placed at its old index, with stretch, so the chart sits
    // beside it; this relies on the window's layout being a QVBoxLayout.
    const int at = box->indexOf(&grid());
    box->removeWidget(&grid());
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(&grid());
    chart_->setObjectName(QStringLiteral("chart"));
    chart_->setTitle(QStringLiteral("客户实际消费前10名示意图"));
    split->addWidget(chart_);
    split->setSizes({520, 480});
    box->insertWidget(at, split, 1);

    auto* money = new QGroupBox(this);
    money->setObjectName(QStringLiteral("moneyPanel"));
    auto* g = new QGridLayout(money);
    int column = 0;
    // Each caption gets a value label named money0 to money4 and is stored in money_ in this
    // order. showMoney fills the labels by position and moneyText finds them by caption.
    for (const char* caption : {"应收金额：", "实收金额：", "客户欠款：", "客户结余：", "退货金额："}) {
        auto* value = new QLabel(QStringLiteral("000"), money);
        value->setObjectName(QStringLiteral("money%1").arg(column));
        value->setMinimumWidth(90);
        auto* label = new QLabel(QString::fromUtf8(caption), money);
        label->setBuddy(value);
        g->addWidget(label, 0, column * 2);
        g->addWidget(value, 0, column * 2 + 1);
        money_ << qMakePair(QString::fromUtf8(caption), value);
        ++column;
    }
    auto* range = new QHBoxLayout;
    moneyFrom_->setAccessibleName(QStringLiteral("开始日期"));
    moneyTo_->setAccessibleName(QStringLiteral("结束日期"));
    range->addWidget(moneyFrom_);
    range->addWidget(new QLabel(QStringLiteral("到"), money));
    range->addWidget(moneyTo_);
    auto* show = new QPushButton(QStringLiteral("当前资金状况"), money);
    show->setObjectName(QStringLiteral("moneyButton"));
    connect(show, &QPushButton::clicked, this, [this] { showMoney(); });
    range->addWidget(show);
    range->addStretch(1);
    // The date range row spans all ten grid columns under the five caption/value pairs.
    g->addLayout(range, 1, 0, 1, column * 2);
    box->insertWidget(box->indexOf(split) + 1, money);

    // Returned quantities without sign, in red.
    model().setReturnRows([](const kit::ListRow& r) { return r.value(QStringLiteral("退货数量")).toDouble() < 0; },
                          {QStringLiteral("退货数量")});
    // The first load is the full list for an unset range, not the top ten.
    load(false);
    resize(1100, 640);
}

void RealSalesWindow::load(bool topTen)
{
    const ListQuery q = realSales(range_, topTen);
    model().setQuery(q.sql, q.params);
}

void RealSalesWindow::queryRange()
{
    range_ = DateRange{fromDate(), toDate()};
    load(false);
}

void RealSalesWindow::showWhole()
{
    // "全部" clears the range and resets both the list dates and the money dates to today.
    range_.reset();
    setDates(ctx_.dm.today(), ctx_.dm.today());
    moneyFrom_->setDate(ctx_.dm.today());
    moneyTo_->setDate(ctx_.dm.today());
    load(false);
}

void RealSalesWindow::showTopTen()
{
    // Without a range only the date panel is reset; range_ stays unset, so the top ten come from
    // all data.
    if (!range_)
        setDates(ctx_.dm.today(), ctx_.dm.today());
    load(true);
    try {
        // The chart takes customer names and actual sales quantities from the freshly loaded
        // model. A binding refusal is shown, and a database error also clears the chart.
        if (const Outcome bound = chart_->setBars(model(), QStringLiteral("客户名称"), QStringLiteral("实际销售数量")); !bound)
            msg::error(this, bound.message());
    } catch (const DbError& e) {
        chart_->clear();
        msg::error(this, e.message());
    }
}

void RealSalesWindow::showMoney()
{
    MoneySummary s;
    try {
        // On a database error the labels keep their previous values.
        s = moneySummary(ctx_.dm.db(), DateRange{moneyFrom_->date(), moneyTo_->date()});
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // The order matches the captions, so index i fills the label for the i-th caption.
    const QList<Money> values{s.due, s.received, s.debt, s.balance, s.returned};
    for (int i = 0; i < money_.size(); ++i)
        money_[i].second->setText(values[i].format());
}

QString RealSalesWindow::moneyText(const QString& caption) const
{
    // The caption must match in full, including its "：", or an empty string is returned.
    for (const auto& m : money_)
        if (m.first == caption)
            return m.second->text();
    return {};
}

kit::Report RealSalesWindow::report()
{
    return kit::Report{QStringLiteral("xf_shiji"),
                       QStringLiteral("客户实际销售"),
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo14"), range_ ? kit::periodText(range_->from, range_->to) : kit::AllDataText},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void RealSalesWindow::print()
{
    printList(ctx_, this, report());
}

// ---- openers ------------------------------------------------------------------------

void openSalesDetails(AppContext& ctx, QWidget* parent)
{
    // Each opener runs its window modally and destroys it on return.
    DetailsWindow w(ctx, false, parent);
    w.exec();
}

void openReturnDetails(AppContext& ctx, QWidget* parent)
{
    DetailsWindow w(ctx, true, parent);
    w.exec();
}

void openRealSales(AppContext& ctx, QWidget* parent)
{
    RealSalesWindow w(ctx, parent);
    w.exec();
}

} // namespace sales
