// The statistics windows as a manager uses them: modes, the top ten with its
// chart, the category tree, drill-downs, colours, printing, and the home
// panel's commands.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "masterdata/customer_list_window.h"
#include "reports/report_windows.h"
#include "reports_fixture.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

using namespace reports;

namespace {
// Fixed day fed to the data module's clock in init, so dates derived from it do not depend on the
// run day. The profit window starts at 2026-04-06, thirty days back. Its year menu runs from 2023
// to 2031. The print date reads 2026年5月6日.
const QDate Today(2026, 5, 6);
// Used as both user category and user name, so commands that check the category pass; the printing
// test swaps the category to the clerk's to get a refusal.
const QString Admin = QStringLiteral("系统管理员");
} // namespace

// Qt Test calls init before and cleanup after every test slot, so each test starts with its own
// temporary folder, prepared database, data module, context and the same fixture rows.
class ReportWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void customerRankingModesAndChart();
    void treeClickWhileTopTenShown_data();
    void treeClickWhileTopTenShown();
    void drillDownFollowsTheMode();
    void drillDownOnEmptyGridOpensNothing();
    void returnsShowWithoutSignInRed();
    void businessSummaryStatusLine();
    void grossProfitWindow();
    void printing();
    void customerListOpensTheSalesDetails();
    void commandsOpenTheWindows_data();
    void commandsOpenTheWindows();

private:
    // Valid only between init and cleanup; outside them ctx_ is null.
    AppContext& ctx() { return *ctx_; }
    QStringList column(kit::ListModel& m, const QString& field);

    // Declared in the order init builds them. The database is made in the folder, the data module
    // over the database and the context over the data module, so cleanup takes them down in
    // reverse.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

void ReportWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Every date a window derives from the clock, such as the profit window's default end date,
    // comes out as Today.
    dm_->setClock([] { return Today; });
    dm_->login().UserCategory = Admin;
    dm_->login().UserName = Admin;
    dm_->login().CompanyName = QStringLiteral("小店");
    // The context gets the same data module whose login was just filled in, so windows built from
    // ctx() see the administrator and the shop name 小店 that the printing test expects.
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // Loaded after the context exists; every expected number in the tests below comes from these
    // rows.
    reportsfixture::fill(*db_);
}

void ReportWindowsTest::cleanup()
{
    // Reverse of init: the recorder and the context go before the data module they were built
    // beside, the database before its folder.
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

// A tool bar shows "  打印  " trimmed; buttons keep the blanks.
static bool clickTrimmed(QWidget* window, const QString& text)
{
    // Checks every button, tool buttons included, and clicks the first visible one whose trimmed
    // text matches; returns false when none matches, so callers wrap it in QVERIFY.
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->text().trimmed() == text && b->isVisible()) {
            b->click();
            return true;
        }
    return false;
}

// Reads the display text of one field for the rows already loaded; it stops at rowCount and does
// not fetch more.
QStringList ReportWindowsTest::column(kit::ListModel& m, const QString& field)
{
    QStringList out;
    const int c = m.columnOf(field);
    for (int r = 0; r < m.rowCount(); ++r)
        out << m.data(m.index(r, c)).toString();
    return out;
}

void ReportWindowsTest::customerRankingModesAndChart()
{
    RankingWindow w(ctx(), Id::CustomerSales);
    QCOMPARE(w.objectName(), QStringLiteral("tj_kh_xiaos_frm"));
    QCOMPARE(w.title(), QStringLiteral("销售汇总"));
    QCOMPARE(w.statusText(), QStringLiteral("提示：鼠标双击表格里面的记录，可以查看具体明细。"));
    // All data when shown; the chart stays empty until the first top ten.
    QCOMPARE(column(w.model(), QStringLiteral("单据实际销售金额")), (QStringList{"￥145.00", "￥100.00"}));
    QVERIFY(w.chart()->labels().isEmpty());

    // query() applies the dates: afterwards the options carry a range and the amounts are April's,
    // 45 and 50, while the chart still stays empty.
    w.setDates(QDate(2026, 4, 1), QDate(2026, 4, 30));
    w.query();
    QVERIFY(w.options().range.has_value());
    QCOMPARE(column(w.model(), QStringLiteral("单据实际销售金额")), (QStringList{"￥45.00", "￥50.00"}));
    QVERIFY(w.chart()->labels().isEmpty());

    // The top ten of the range feeds the chart, ranked by quantity.
    auto* top = w.findChild<QPushButton*>(QStringLiteral("topTenButton"));
    QCOMPARE(top->text(), QStringLiteral("销售数量前10名"));
    // The click ranks the April range; the chart takes the names and quantities of the top rows, 5
    // for the first customer and 4 for the second.
    top->click();
    QVERIFY(w.showsTopTen());
    QCOMPARE(w.chart()->labels(), (QStringList{"张三", "李四"}));
    QCOMPARE(w.chart()->values(), (QList<double>{5, 4}));

    // "全部" goes back to all data; the chart follows the rows shown.
    w.showAll();
    QVERIFY(!w.options().range && !w.showsTopTen());
    QCOMPARE(w.chart()->labels(), (QStringList{"张三", "李四"}));
    QCOMPARE(w.chart()->values(), (QList<double>{11, 5}));
    // No message box may have appeared during any of these steps.
    QVERIFY(messages_->shown.isEmpty());
}

void ReportWindowsTest::treeClickWhileTopTenShown_data()
{
    // Each row runs the body once. The business summary has no chart, so the chart check in the
    // body is skipped for it.
    QTest::addColumn<int>("id");
    QTest::newRow("product ranking") << int(Id::ProductSales);
    QTest::newRow("real product sales") << int(Id::RealProductSales);
    QTest::newRow("business summary") << int(Id::BusinessSummary);
}

void ReportWindowsTest::treeClickWhileTopTenShown()
{
    QFETCH(int, id);
    RankingWindow w(ctx(), Id(id));
    w.show();
    QVERIFY(w.categoryTree());
    w.findChild<QPushButton*>(QStringLiteral("topTenButton"))->click();
    // The top ten over all data holds the three products that sold.
    QCOMPARE(w.model().totalRows(), 3);
    // 笔 under 文具: only 铅笔 stays, without a failure.
    QTreeWidgetItem* pens = w.categoryTree()->itemForKey(QStringLiteral("T000002"));
    QVERIFY(pens);
    // Changing the current item refilters while the top ten is shown; QVERIFY2 prints the last
    // message's text if any box appeared.
    w.categoryTree()->setCurrentItem(pens);
    QVERIFY2(messages_->shown.isEmpty(), qPrintable(messages_->lastText()));
    QCOMPARE(column(w.model(), QStringLiteral("产品名称")), QStringList{"铅笔"});
    if (w.chart())
        QCOMPARE(w.chart()->labels(), QStringList{"铅笔"});
    // The root shows every row again; a new query keeps the chosen category.
    w.categoryTree()->setCurrentItem(w.categoryTree()->rootItem());
    // The root removes the filter, back to all three top-ten rows.
    QCOMPARE(w.model().totalRows(), 3);
    // T000001 is 文具; showAll keeps that category, so all data limited to it gives its two
    // products, 铅笔 and 橡皮.
    w.categoryTree()->setCurrentItem(w.categoryTree()->itemForKey(QStringLiteral("T000001")));
    w.showAll();
    QCOMPARE(w.model().totalRows(), 2);
    QVERIFY(messages_->shown.isEmpty());
}

void ReportWindowsTest::drillDownFollowsTheMode()
{
    RankingWindow w(ctx(), Id::CustomerSales);
    w.show();
    w.setDates(QDate(2026, 3, 1), QDate(2026, 3, 31));
    w.query();
    // Row 0 is the first customer once the March query has run.
    w.grid().selectRow(0); // 张三
    // The handler runs on the window openDetails opens. Afterwards pending() is 0 and seen holds
    // that window's object name.
    DialogScript script({[](QWidget* d) {
        auto* detail = qobject_cast<DetailWindow*>(d);
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), QStringLiteral("客户消费明细"));
        QVERIFY(detail->heading().contains(QStringLiteral("编号：KH000001")));
        QVERIFY(detail->heading().contains(QStringLiteral("客户名称：张三")));
        // March only: the three lines of the first document.
        QCOMPARE(detail->model().totalRows(), 3);
        // The notebook, eraser and pencil lines of 5.00, 3.00 and 20.00 add up to 28.00.
        QCOMPARE(detail->model().footerText(detail->model().columnOf(QStringLiteral("金额"))),
                 QStringLiteral("合计:￥28.00"));
        // A click on a line tells its product and document.
        detail->grid().selectRow(0);
        // selectRow does not emit clicked, so the signal is emitted by hand to reach the status
        // line.
        emit detail->grid().clicked(detail->grid().model()->index(0, 0));
        QVERIFY2(detail->statusText().startsWith(QStringLiteral("本产品为CP000002,本子,M,G,D,69CP000002单据流水号：SF260305000001全款结算::")),
                 qPrintable(detail->statusText()));
        d->close();
    }});
    // Returns once the handler has closed the detail window.
    w.openDetails();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.seen, QStringList{"kehu_xiaos_m_frm"});
}

void ReportWindowsTest::drillDownOnEmptyGridOpensNothing()
{
    RankingWindow w(ctx(), Id::StaffSales);
    w.show();
    // June has no sales, so the grid is empty.
    w.setDates(QDate(2026, 6, 1), QDate(2026, 6, 30));
    w.query();
    QCOMPARE(w.model().totalRows(), 0);
    // Must not run: openDetails on an empty grid opens no window.
    DialogScript script({[](QWidget* d) { d->close(); }});
    w.openDetails();
    // Gives any queued window time to show before pending() is read; 1 means the handler never
    // ran.
    QTest::qWait(30);
    QCOMPARE(script.pending(), 1);
}

void ReportWindowsTest::returnsShowWithoutSignInRed()
{
    RankingWindow w(ctx(), Id::CustomerReturns);
    kit::ListModel& m = w.model();
    // The fixture holds one customer return.
    QCOMPARE(m.rowCount(), 1);
    const QModelIndex qty = m.index(0, m.columnOf(QStringLiteral("退货数量")));
    // The stored quantity is negative; its footer sums to -1 in the report tests. The cell shows 1
    // and flags it both red and as a return row.
    QCOMPARE(m.data(qty).toString(), QStringLiteral("1"));
    QVERIFY(m.data(qty, kit::ListModel::RedRole).toBool());
    QVERIFY(m.data(qty, kit::ListModel::ReturnRowRole).toBool());
    QCOMPARE(m.data(m.index(0, m.columnOf(QStringLiteral("退货金额")))).toString(), QStringLiteral("￥10.00"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("topTenButton"))->text(), QStringLiteral("退货数量前10名"));
}

void ReportWindowsTest::businessSummaryStatusLine()
{
    RankingWindow w(ctx(), Id::BusinessSummary);
    w.show();
    QCOMPARE(w.title(), QStringLiteral("营业汇总"));
    QCOMPARE(w.findChild<QPushButton*>(QStringLiteral("topTenButton"))->text(), QStringLiteral("客户实际消费前10名"));
    // This window has no chart at all, which is why the tree test checks for one first.
    QVERIFY(!w.chart());
    const int row = column(w.model(), QStringLiteral("产品名称")).indexOf(QStringLiteral("铅笔"));
    // A click on the pencil row fills the status line from that product's fields.
    emit w.grid().clicked(w.grid().model()->index(row, 0));
    QCOMPARE(w.statusText(), QStringLiteral("CP000001,铅笔,M,G,D"));

    // Returns show without sign in red; other cells and rows keep their look.
    auto cell = [&](const QString& field) {
        const QModelIndex index = w.grid().model()->index(row, w.model().columnOf(field));
        QStyleOptionViewItem option;
        option.palette = w.grid().palette();
        if (auto* d = qobject_cast<NegativeInRedDelegate*>(w.grid().itemDelegateForColumn(index.column())))
            d->styleOf(&option, index);
        else
            option.text = index.data().toString();
        return std::pair{option.text, option.palette.color(QPalette::Text) == QColor(Qt::red)};
    };
    // The purchase return is stored as -2 and the customer return as -1, as the summary in the
    // report tests shows; both show their size in red.
    QCOMPARE(cell(QStringLiteral("公司退货数量")), (std::pair{QStringLiteral("2"), true}));
    QCOMPARE(cell(QStringLiteral("客户退货数量")), (std::pair{QStringLiteral("1"), true}));
    // Purchases are positive and keep the normal colour.
    QCOMPARE(cell(QStringLiteral("公司进货数量")), (std::pair{QStringLiteral("15"), false}));
    // Return cells are red, but the pencil row itself is not a return row.
    QVERIFY(!w.model().data(w.model().index(row, 0), kit::ListModel::ReturnRowRole).toBool());
    // Zero returns read 0, with no sign.
    const int paper = column(w.model(), QStringLiteral("产品名称")).indexOf(QStringLiteral("本子"));
    QCOMPARE(w.model().data(w.model().index(paper, w.model().columnOf(QStringLiteral("客户退货数量")))).toString(),
             QStringLiteral("0"));
}

void ReportWindowsTest::grossProfitWindow()
{
    ProfitWindow w(ctx());
    w.show();
    // Defaults come from the clock: the end is today and the start thirty days before, 2026-04-06.
    QCOMPARE(w.endDate().date(), Today);
    QCOMPARE(w.startDate().date(), Today.addDays(-30));
    // Nothing until "统计".
    QVERIFY(!w.model());
    w.startDate().setDate(QDate(2026, 3, 1));
    w.endDate().setDate(QDate(2026, 4, 30));
    // Grouping 1 groups by product, as the 产品名称 header below confirms.
    w.setGrouping(1);
    QVERIFY(clickButton(&w, QStringLiteral("统计")));
    QVERIFY(w.model());
    QCOMPARE(w.grid().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("产品名称"));
    // Margins per product over March and April: 本子 10.00, 橡皮 3.00, 铅笔 20.50. Together they make
    // the 33.50 footer.
    QCOMPARE(column(*w.model(), QStringLiteral("ML")), (QStringList{"￥10.00", "￥3.00", "￥20.50"}));
    QCOMPARE(w.model()->footerText(2), QStringLiteral("合计:￥33.50"));

    // The year menu: nine years around this one, this one checked.
    const QList<QAction*> years = w.yearMenu()->actions();
    // 2023 to 2031; index 3 is 2026, the clock's year, and starts checked.
    QCOMPARE(years.size(), 9);
    QCOMPARE(years.first()->text(), QStringLiteral("2023  年"));
    QCOMPARE(years.last()->text(), QStringLiteral("2031  年"));
    QVERIFY(years[3]->isChecked());
    // Choosing a year switches to monthly grouping for it. The first column becomes 月度, and only
    // the months with sales, March and April, appear.
    years[3]->trigger();
    QCOMPARE(w.grid().model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("月度"));
    QCOMPARE(column(*w.model(), QStringLiteral("sName")), (QStringList{"3 月", "4 月"}));
    QVERIFY(messages_->shown.isEmpty());
}

void ReportWindowsTest::printing()
{
    RankingWindow w(ctx(), Id::ProductSales);
    w.show();
    // Before any query the period text is (全部数据); texts[0] is the company name set in init and
    // texts[2] the print date from the clock.
    kit::Report r = w.report();
    QCOMPARE(r.name, QStringLiteral("tj_chanpin"));
    QCOMPARE(r.title, QStringLiteral("产品销售汇总"));
    QCOMPARE(r.texts[0].text, QStringLiteral("小店"));
    QCOMPARE(r.texts[1].object, QStringLiteral("Memo22"));
    QCOMPARE(r.texts[1].text, QStringLiteral("(全部数据)"));
    QCOMPARE(r.texts[2].text, QStringLiteral("打印日期：2026年5月6日"));
    w.setDates(QDate(2026, 4, 1), QDate(2026, 4, 30));
    w.query();
    // After the range query the period text is the shared period format for the same dates.
    QCOMPARE(w.report().texts[1].text, kit::periodText(QDate(2026, 4, 1), QDate(2026, 4, 30)));

    // The print button opens a preview; the handler checks its type and closes it.
    DialogScript script({[](QWidget* d) {
        QVERIFY(qobject_cast<QPrintPreviewDialog*>(d));
        d->close();
    }});
    QVERIFY(clickTrimmed(&w, QStringLiteral("打印")));
    QCOMPARE(script.pending(), 0);
    QVERIFY(messages_->shown.isEmpty());
    // Changing the category on the live login is enough: the next click is refused with a
    // permission message.
    dm_->login().UserCategory = LoginContext::ClerkCategory;
    QVERIFY(clickTrimmed(&w, QStringLiteral("打印")));
    QCOMPARE(messages_->lastText(), QStringLiteral("您的权限不够，不能操作此项！"));
}

void ReportWindowsTest::customerListOpensTheSalesDetails()
{
    CustomerListWindow list(ctx());
    list.show();
    // The row is found by name rather than assumed to be first.
    const int row = column(list.model(), QStringLiteral("客户名称")).indexOf(QStringLiteral("张三"));
    list.grid().selectRow(row);
    DialogScript script({[](QWidget* d) {
        auto* detail = qobject_cast<DetailWindow*>(d);
        QVERIFY(detail);
        QCOMPARE(detail->windowTitle(), QStringLiteral("仅显示数量"));
        // Four lines: all of the first customer's lines over every date, as in the customer
        // drill-down of the report tests.
        QCOMPARE(detail->model().totalRows(), 4);
        // The quantity-only detail prints under its own report name, with the customer name as its
        // first text.
        QCOMPARE(detail->report().name, QStringLiteral("kehu_xiaos_m_sl"));
        QCOMPARE(detail->report().texts[0].text, QStringLiteral("张三"));
        d->close();
    }});
    QAction* details = nullptr;
    // Keeps the last action with that text; null fails the QVERIFY below.
    for (QAction* a : list.grid().contextMenu()->actions())
        if (a->text() == QStringLiteral("查看销售明细"))
            details = a;
    QVERIFY(details);
    details->trigger();
    QCOMPARE(script.pending(), 0);
}

void ReportWindowsTest::commandsOpenTheWindows_data()
{
    // Each caption must open exactly the window with that object name; the two real-sales captions
    // and the two staff captions each share a window.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::newRow("产品实际销售") << "产品实际销售" << "chanpin_shiji_xiaos_frm";
    QTest::newRow("产品实际销售统计") << "产品实际销售统计" << "chanpin_shiji_xiaos_frm";
    QTest::newRow("营业汇总") << "营业汇总" << "baobiao_frm";
    QTest::newRow("客户销售汇总") << "客户销售汇总" << "tj_kh_xiaos_frm";
    QTest::newRow("职员经办汇总") << "职员经办汇总" << "tj_zhiyuan_frm";
    QTest::newRow("职员经办统计") << "职员经办统计" << "tj_zhiyuan_frm";
    QTest::newRow("产品销售汇总") << "产品销售汇总" << "tj_chanpin_frm";
    QTest::newRow("客户退货汇总") << "客户退货汇总" << "tj_kh_tuihuo_frm";
    QTest::newRow("毛利统计") << "毛利统计" << "uqtx_frmQuery_MaoLi";
}

void ReportWindowsTest::commandsOpenTheWindows()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    // The handler closes whatever opens, so no caption leaves a window behind.
    DialogScript script({[](QWidget* d) { d->close(); }});
    QVERIFY(runCaption(ctx(), caption, nullptr));
    // Exactly one window opened, and it is the expected one.
    QCOMPARE(script.seen, QStringList{window});
    QVERIFY2(messages_->shown.isEmpty(), qPrintable(messages_->lastText()));
}

CHENGYAN_DB_GUI_TEST_MAIN(ReportWindowsTest)
#include "test_report_windows.moc"
