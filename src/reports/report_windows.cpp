/*
 * Builds the report windows from report Definitions and runs each one modally through the opener
 * functions. RankingWindow keeps its mode in options_: queryRange, showAllData, showTopTen and
 * categoryChosen change it, and load() passes it to reports::load and redraws the chart. Its
 * drill-downs open a DetailWindow for the row's number with the same range. ProfitWindow holds one
 * prepared model per profit report, and display() swaps the grid onto the one asked for. Every
 * window prints through reports::report with its current options.
 */
#include "reports/report_windows.h"

#include "workbench/app_context.h"
#include "workbench/list_printing.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/category_tree_view.h"
#include "kit/export_dialog.h"
#include "kit/grid.h"
#include "kit/messages.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

namespace {

// Shown in the status bar of a ranking that has a drill-down; the product sales ranking gets the
// amount hint instead.
const QString DoubleClickHint = QStringLiteral("提示：鼠标双击表格里面的记录，可以查看具体明细。");
const QString ProductAmountHint = QStringLiteral(
    "提示：本系统采用整张单据优惠的方案，所以本窗口显示的某种产品的“销售金额”是某段日期的单据中的开票数量乘以开票单价的累加。");

// target is the detail report opened for the row's 编号.
struct Drill {
    Id target;
    QString nameField; // the row's name shown beside the number; empty for a product
    QString menuText;  // empty: double click only
};

// Only these five rankings drill down; every other id gets no value, so openDetails does nothing.
// Customer returns reuse the customer consumption menu text, and real product sales share the
// product lines without a menu entry.
std::optional<Drill> drillOf(Id id)
{
    switch (id) {
    case Id::CustomerSales:
        return Drill{Id::CustomerSalesLines, QStringLiteral("客户名称"), QStringLiteral("查看客户消费明细")};
    case Id::ProductSales:
        return Drill{Id::ProductSalesLines, {}, QStringLiteral("查看销售明细")};
    case Id::StaffSales:
        return Drill{Id::StaffSalesLines, QStringLiteral("职员姓名"), QStringLiteral("查看职员经办明细")};
    case Id::CustomerReturns:
        return Drill{Id::CustomerReturnLines, QStringLiteral("客户名称"), QStringLiteral("查看客户消费明细")};
    case Id::RealProductSales:
        return Drill{Id::ProductSalesLines, {}, {}};
    default:
        return std::nullopt;
    }
}

// Puts `widget` where the list window had its grid (taken out first: a
// splitter that adopts the grid takes it out of the layout by itself).
int takeGrid(kit::ListWindow& w)
{
    auto* box = static_cast<QVBoxLayout*>(w.layout());
    const int at = box->indexOf(&w.grid());
    box->removeWidget(&w.grid());
    return at;
}
// Stretch 1 lets the list area take the spare height of the window.
void putAt(kit::ListWindow& w, int at, QWidget* widget)
{
    static_cast<QVBoxLayout*>(w.layout())->insertWidget(at, widget, 1);
}

} // namespace

// Strips the leading minus and paints the text red, also when the row is selected. For example,
// "-12.50" shows as a red "12.50". Only the displayed text is checked, not the value.
void NegativeInRedDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (option->text.startsWith(QLatin1Char('-'))) {
        option->text.remove(0, 1);
        option->palette.setColor(QPalette::Text, Qt::red);
        option->palette.setColor(QPalette::HighlightedText, Qt::red);
    }
}

// ---- rankings, real sales, business summary ------------------------------------------

RankingWindow::RankingWindow(AppContext& ctx, Id id, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), reports::definition(id).columns, parent)
    , ctx_(ctx)
    , def_(reports::definition(id))
{
    // The model is prepared before the layout and drill-downs are set up, and the first load comes
    // last, once the chart that load() redraws exists.
    setObjectName(def_.objectName);
    setTitle(def_.caption);
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    addCloseTool();
    addDatePanel();
    setDates(ctx.dm.today(), ctx.dm.today());
    connect(this, &kit::ListWindow::rangeQueried, this, [this] { queryRange(); });
    connect(this, &kit::ListWindow::allQueried, this, [this] { showAllData(); });
    addPanelButton(def_.topCaption, [this] { showTopTen(); })->setObjectName(QStringLiteral("topTenButton"));
    prepareModel(model(), def_);

    // With a tree, the tree and grid share a horizontal splitter. With a chart title, the chart
    // goes to its own tab when there is a tree, or below the list in a vertical splitter at
    // 360:240 when there is none. Without a chart title, the list area alone takes the grid's
    // place.
    const int gridAt = takeGrid(*this);
    QWidget* listArea = &grid();
    if (def_.tree) {
        auto* split = new QSplitter(Qt::Horizontal, this);
        tree_ = new kit::CategoryTreeView(split);
        tree_->setObjectName(QStringLiteral("categoryTree"));
        tree_->setRootNode(true, QStringLiteral("所有"));
        split->addWidget(tree_);
        split->addWidget(&grid());
        split->setStretchFactor(1, 1);
        split->setSizes({180, 700});
        tree_->load(ctx.dm.db());
        connect(tree_, &kit::CategoryTreeView::categoryChanged, this, &RankingWindow::categoryChosen);
        listArea = split;
    }
    if (!def_.chartTitle.isEmpty()) {
        chart_ = new kit::BarChart(this);
        chart_->setObjectName(QStringLiteral("chart"));
        chart_->setTitle(def_.chartTitle);
        chart_->setColours(kit::BarChart::Colours::EachBar);
        if (def_.tree) {
            tabs_ = new QTabWidget(this);
            tabs_->setObjectName(QStringLiteral("tabs"));
            tabs_->addTab(listArea, QStringLiteral("列表"));
            tabs_->addTab(chart_, QStringLiteral("排名示意图"));
            putAt(*this, gridAt, tabs_);
        } else {
            auto* split = new QSplitter(Qt::Vertical, this);
            split->addWidget(listArea);
            split->addWidget(chart_);
            split->setSizes({360, 240});
            putAt(*this, gridAt, split);
        }
    } else {
        putAt(*this, gridAt, listArea);
    }

    // The hint and the double click come with every drill-down; the menu entry only comes when the
    // drill has menu text.
    if (const auto drill = drillOf(id)) {
        setStatusText(id == Id::ProductSales ? ProductAmountHint : DoubleClickHint);
        if (!drill->menuText.isEmpty())
            grid().contextMenu()->addAction(drill->menuText, this, [this] { openDetails(); });
        connect(&grid(), &kit::Grid::rowActivated, this, [this] { openDetails(); });
    }
    if (!def_.negativeRed.isEmpty()) {
        // One delegate serves every listed column, set on the column whose model field has the
        // given name.
        auto* red = new NegativeInRedDelegate(this);
        for (const QString& f : def_.negativeRed)
            grid().setItemDelegateForColumn(model().columnOf(f), red);
    }
    // In the business summary, a click shows the status of the row's product; rows without a 产品编号
    // leave the status text as it was.
    if (id == Id::BusinessSummary) {
        connect(&grid(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
            const QString no = model().value(index.row(), QStringLiteral("产品编号")).toString();
            if (!no.isEmpty())
                setStatusText(productStatusText(ctx_.dm.db(), no));
        });
    }
    resize(1000, 640);
    load();
}

// Outcome failures and DbError are both shown as messages. The chart is redrawn after every load,
// so it follows the rows of the new mode.
void RankingWindow::load()
{
    try {
        if (const Outcome loaded = reports::load(model(), ctx_.dm.db(), def_, options_); !loaded)
            msg::error(this, loaded.message());
        redrawChart();
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

// chartBound_ is set only by showTopTen.
void RankingWindow::redrawChart()
{
    // Empty until the first top ten; from then on it draws the rows shown.
    if (!chart_ || !chartBound_)
        return;
    if (const Outcome drawn = chart_->setBars(model(), def_.chartLabel, def_.rankField); !drawn)
        msg::error(this, drawn.message());
}

// A range query resets top to 0, so the full list of the range is loaded; a chart bound earlier
// keeps drawing the rows shown.
void RankingWindow::queryRange()
{
    options_.range = DateRange{fromDate(), toDate()};
    options_.top = 0;
    load();
}

void RankingWindow::showAllData()
{
    options_.range.reset();
    options_.top = 0;
    load();
}

void RankingWindow::showTopTen()
{
    // The ranking keeps the current range or all data and ranks the top 10.
    options_.top = 10;
    chartBound_ = true;
    load();
}

// The key is kept in options_, so later loads and the printed report receive it.
void RankingWindow::categoryChosen(const QString& key, const QSet<QString>& keys)
{
    // Filters the rows shown, top ten included, without a new ranking.
    options_.category = key;
    try {
        if (key.isNull()) {
            model().clearValueFilter();
        } else {
            QVariantList values;
            for (const QString& k : keys)
                values << k;
            model().setValueFilter(QStringLiteral("pBianhao"), values);
        }
        // Redrawn so the bars match the filtered rows.
        redrawChart();
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

// Only the range goes along, not the top or the category, so the details cover the ranking's
// period for that number. The name is read only for drills that have a name field.
void RankingWindow::openDetails()
{
    const auto drill = drillOf(def_.id);
    const int row = grid().currentRow();
    if (!drill || row < 0 || model().totalRows() == 0)
        return;
    const QString key = model().value(row, QStringLiteral("编号")).toString();
    if (key.isEmpty())
        return;
    const QString name = drill->nameField.isEmpty() ? QString() : model().value(row, drill->nameField).toString();
    Options mode;
    mode.range = options_.range;
    DetailWindow w(ctx_, drill->target, key, name, mode, this);
    w.exec();
}

kit::Report RankingWindow::report()
{
    return reports::report(def_, options_, model(), ctx_.dm.login().CompanyName, ctx_.dm.today());
}

void RankingWindow::print()
{
    printList(ctx_, this, report());
}

// ---- drill-downs -------------------------------------------------------------------------

DetailWindow::DetailWindow(AppContext& ctx, Id id, const QString& key, const QString& name, const Options& mode,
                           QWidget* parent, bool fromCustomerList)
    : kit::ListWindow(ctx.dm.db(), reports::definition(id).columns, parent)
    , ctx_(ctx)
    , def_(reports::definition(id))
    , fromCustomerList_(fromCustomerList)
    , name_(name)
    , heading_(new QLabel(this))
{
    // From the customer list, the window gets a different title, always shows all data, and prints
    // with its own layout.
    setObjectName(def_.objectName);
    setTitle(def_.caption);
    if (fromCustomerList)
        setWindowTitle(QStringLiteral("仅显示数量"));
    addTool(QStringLiteral("  打印  "), [this] { print(); });
    // Only customer sales lines can be exported.
    if (id == Id::CustomerSalesLines)
        addTool(QStringLiteral("导出(&E)"), [this] { exportRows(); });
    addCloseTool();
    prepareModel(model(), def_);

    heading_->setObjectName(QStringLiteral("heading"));
    heading_->setMargin(6);
    heading_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QString text = QStringLiteral("编号：") + key;
    // Product lines read the product's details from spinfo; when no row matches, the heading holds
    // only the number. The other kinds add the name under a staff or customer label.
    if (id == Id::ProductSalesLines) {
        QSqlQuery q = ctx.dm.db().query(QStringLiteral("SELECT tiaoxingma, mingcheng, xinghao, guige, miaoshu FROM spinfo "
                                                       "WHERE bianhao = :bianhao"),
                                        {{QStringLiteral("bianhao"), key}});
        if (q.next())
            text += QStringLiteral("　　条形码：%1\n名称：%2\n型号：%3\n规格：%4\n描述：%5")
                        .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toString());
    } else {
        text += (id == Id::StaffSalesLines ? QStringLiteral("　　姓名：") : QStringLiteral("　　客户名称：")) + name;
    }
    heading_->setText(text);
    auto* box = static_cast<QVBoxLayout*>(layout());
    // The heading is placed directly above the grid.
    box->insertWidget(box->indexOf(&grid()), heading_);

    // A click shows the status text of that line.
    connect(&grid(), &QAbstractItemView::clicked, this, [this](const QModelIndex& index) { showLine(index.row()); });

    // The caller's range is kept, with the key set and no top limit; from the customer list the
    // range is dropped, giving all data.
    options_ = mode;
    options_.key = key;
    options_.top = 0;
    if (fromCustomerList)
        options_.range.reset();
    resize(860, 560);
    try {
        if (const Outcome loaded = reports::load(model(), ctx.dm.db(), def_, options_); !loaded)
            msg::error(this, loaded.message());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

QString DetailWindow::heading() const
{
    return heading_->text();
}

void DetailWindow::showLine(int row)
{
    // Reads the fields bianhao, luishuihao and beizhu; a row without a product number is skipped.
    const QString product = model().value(row, QStringLiteral("bianhao")).toString();
    if (product.isEmpty())
        return;
    try {
        setStatusText(lineStatusText(ctx_.dm.db(), product, model().value(row, QStringLiteral("luishuihao")).toString(),
                                     model().value(row, QStringLiteral("beizhu")).toString()));
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

// From the customer list, the layout becomes kehu_xiaos_m_sl and the first text of the report is
// replaced by the customer name.
kit::Report DetailWindow::report()
{
    kit::Report r = reports::report(def_, options_, model(), ctx_.dm.login().CompanyName, ctx_.dm.today());
    if (fromCustomerList_) {
        r.name = QStringLiteral("kehu_xiaos_m_sl");
        r.texts[0].text = name_;
    }
    return r;
}

void DetailWindow::print()
{
    printList(ctx_, this, report());
}

void DetailWindow::exportRows()
{
    // Opens the export dialog with "客户消费明细" as the suggested name.
    kit::exportToFile(this, model(), QStringLiteral("客户消费明细"));
}

// ---- gross profit ---------------------------------------------------------------------------

ProfitWindow::ProfitWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , ctx_(ctx)
    , start_(new QDateEdit(this))
    , end_(new QDateEdit(this))
    , grouping_(new QButtonGroup(this))
    , grid_(new kit::Grid(this))
    , years_(new QMenu(this))
{
    // The dates default to the last 30 days. The grouping buttons get ids 0 to 3, which compute
    // maps to its byGroup table, and the year menu triggers computeYear.
    setObjectName(QStringLiteral("uqtx_frmQuery_MaoLi"));
    setWindowTitle(QStringLiteral("毛利统计"));

    auto* heading = new QLabel(QStringLiteral("毛利统计"), this);
    heading->setObjectName(QStringLiteral("titlePanel"));
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    heading->setFont(big);
    heading->setMargin(6);
    heading->setStyleSheet(QStringLiteral(
        "QLabel#titlePanel { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
        "stop:0 #1f4e8c, stop:1 #9cc3f0); }"));

    auto* dates = new QGroupBox(QStringLiteral("选择汇总时间"), this);
    auto* dateRow = new QHBoxLayout(dates);
    for (QDateEdit* e : {start_, end_}) {
        e->setCalendarPopup(true);
        e->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    }
    start_->setObjectName(QStringLiteral("startDate"));
    end_->setObjectName(QStringLiteral("endDate"));
    end_->setDate(ctx.dm.today());
    start_->setDate(ctx.dm.today().addDays(-30));
    auto* startLabel = new QLabel(QStringLiteral("起始时间："), dates);
    startLabel->setBuddy(start_);
    auto* endLabel = new QLabel(QStringLiteral("结束时间："), dates);
    endLabel->setBuddy(end_);
    dateRow->addWidget(startLabel);
    dateRow->addWidget(start_);
    dateRow->addWidget(endLabel);
    dateRow->addWidget(end_);

    auto* groups = new QGroupBox(QStringLiteral("分组类型"), this);
    auto* groupRow = new QHBoxLayout(groups);
    const QStringList names{QStringLiteral("客户"), QStringLiteral("产品"), QStringLiteral("产品类别"), QStringLiteral("日期")};
    for (int i = 0; i < names.size(); ++i) {
        auto* b = new QRadioButton(names[i], groups);
        grouping_->addButton(b, i);
        groupRow->addWidget(b);
    }
    grouping_->button(0)->setChecked(true);

    auto* computeButton = new QPushButton(QStringLiteral("统计"), this);
    computeButton->setObjectName(QStringLiteral("computeButton"));
    connect(computeButton, &QPushButton::clicked, this, [this] { compute(); });
    auto* yearButton = new QToolButton(this);
    yearButton->setObjectName(QStringLiteral("yearButton"));
    yearButton->setText(QStringLiteral("年度统计"));
    yearButton->setPopupMode(QToolButton::InstantPopup);
    yearButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    yearButton->setMenu(years_);
    auto* yearGroup = new QActionGroup(this);
    const int thisYear = ctx.dm.today().year();
    // For a current year Y, the menu lists Y-3 through Y+5, nine entries in one exclusive group,
    // with Y checked.
    for (int y = thisYear - 3; y <= thisYear + 5; ++y) {
        QAction* a = years_->addAction(QStringLiteral("%1  年").arg(y));
        a->setCheckable(true);
        a->setChecked(y == thisYear);
        a->setActionGroup(yearGroup);
        connect(a, &QAction::triggered, this, [this, y] { computeYear(y); });
    }
    auto* printButton = new QPushButton(QStringLiteral("  打印  "), this);
    connect(printButton, &QPushButton::clicked, this, [this] { print(); });
    auto* closeButton = new QPushButton(QStringLiteral("退出"), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(dates);
    top->addWidget(groups);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(computeButton);
    buttons->addWidget(yearButton);
    top->addLayout(buttons);
    auto* buttons2 = new QVBoxLayout;
    buttons2->addWidget(printButton);
    buttons2->addWidget(closeButton);
    top->addLayout(buttons2);
    top->addStretch();

    // display() finds a model by int(id) - int(Id::ProfitByCustomer), so this list must follow the
    // enum order of these five ids.
    for (const Id id : {Id::ProfitByCustomer, Id::ProfitByProduct, Id::ProfitByCategory, Id::ProfitByDay, Id::ProfitByMonth}) {
        auto* m = new kit::ListModel(ctx.dm.db(), reports::definition(id).columns, this);
        prepareModel(*m, reports::definition(id));
        models_ << m;
    }
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setAccessibleName(QStringLiteral("毛利统计"));
    // The grid starts on the customer model with instructions as its empty text; display clears
    // that text.
    grid_->setListModel(models_[0]);
    grid_->setEmptyText(QStringLiteral("选择汇总时间和分组类型后按“统计”，或在“年度统计”中选择年度。"));

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(heading);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(6, 4, 6, 6);
    inner->addLayout(top);
    inner->addWidget(grid_, 1);
    box->addLayout(inner, 1);
    resize(900, 600);
}

// An index with no button does nothing.
void ProfitWindow::setGrouping(int index)
{
    if (QAbstractButton* b = grouping_->button(index))
        b->setChecked(true);
}

// The grid is switched only when the model changes. shown_ and options_ are recorded so that
// print() reports what is on screen.
void ProfitWindow::display(Id id, const Options& o)
{
    const int at = int(id) - int(Id::ProfitByCustomer);
    current_ = models_[at];
    shown_ = id;
    options_ = o;
    if (grid_->listModel() != current_)
        grid_->setListModel(current_);
    grid_->setEmptyText({});
    try {
        if (const Outcome loaded = reports::load(*current_, ctx_.dm.db(), reports::definition(id), o); !loaded)
            msg::error(this, loaded.message());
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
}

void ProfitWindow::compute()
{
    static const Id byGroup[] = {Id::ProfitByCustomer, Id::ProfitByProduct, Id::ProfitByCategory, Id::ProfitByDay};
    // checkedId() is -1 when no button is checked; clamping to 0..3 keeps the index inside
    // byGroup.
    const int g = qBound(0, grouping_->checkedId(), 3);
    Options o;
    o.range = DateRange{start_->date(), end_->date()};
    display(byGroup[g], o);
}

void ProfitWindow::computeYear(int year)
{
    Options o;
    o.year = year;
    display(Id::ProfitByMonth, o);
}

void ProfitWindow::print()
{
    // Before any compute, it prints the customer model with the dates in the editors; afterwards
    // it prints the model and options on screen.
    kit::ListModel& m = current_ ? *current_ : *models_[0];
    Options o = options_;
    if (!current_)
        o.range = DateRange{start_->date(), end_->date()};
    printList(ctx_, this, reports::report(reports::definition(shown_), o, m, ctx_.dm.login().CompanyName, ctx_.dm.today()));
}

// ---- openers ------------------------------------------------------------------------------------

void openRanking(AppContext& ctx, QWidget* parent, Id id)
{
    // Modal: the window lives on the stack until exec() returns.
    RankingWindow w(ctx, id, parent);
    w.exec();
}

void openProfit(AppContext& ctx, QWidget* parent)
{
    ProfitWindow w(ctx, parent);
    w.exec();
}

void openCustomerSalesFromList(AppContext& ctx, QWidget* parent, const QString& customerNo, const QString& name)
{
    // Empty options and fromCustomerList set to true, so the lines cover all data.
    DetailWindow w(ctx, Id::CustomerSalesLines, customerNo, name, {}, parent, true);
    w.exec();
}

} // namespace reports
