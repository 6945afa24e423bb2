// The list window as a person uses it: date panel, search box, filter row,
// title clicks, footer, return rows in red on sky blue, the empty grid's
// note and the ledger money cells.
#include "data/schema.h"
#include "kit/cell_text.h"
#include "kit/export_dialog.h"
#include "kit/grid.h"
#include "kit/list_window.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

using kit::ColumnSpec;
using kit::FooterKind;
using kit::Grid;
using kit::ListModel;
using kit::ListWindow;
using Kind = ColumnSpec::Kind;

namespace {

// The query behind FundList and several tests. Each alias equals the first string of a ColumnSpec
// in fundColumns, so model().value, setFooter and setReturnRows find fields under these names.
const QString listSql = QStringLiteral(
    "select gongshizijin.bianhao as 收支编号, gongshizijin.zhaiyao as 摘要, gongshizijin.riqi as 发生日期, "
    "gongshizijin.jine as 发生金额 from gongshizijin");

// Column indexes in the same order as fundColumns and the select list. Tests pass them to
// filterEditor, header sections, footerText and model indexes, so Amount is 3.
enum Col { No, Summary, Day, Amount };

QList<ColumnSpec> fundColumns()
{
    // A '|' in the second string makes a two-level title. "发生|日期" and "发生|金额" share the group
    // title 发生 above 日期 and 金额, as titleClickSortsAndKeepsTheRow checks. Date and Money pick how
    // the cells are formatted.
    return {
        {QStringLiteral("收支编号"), QStringLiteral("收支编号")},
        {QStringLiteral("摘要"), QStringLiteral("摘要")},
        {QStringLiteral("发生日期"), QStringLiteral("发生|日期"), Kind::Date},
        {QStringLiteral("发生金额"), QStringLiteral("发生|金额"), Kind::Money},
    };
}

// A list window as a concrete list builds one.
class FundList : public ListWindow {
public:
    // setDates only presets the panel: datePanelQueriesBothEnds still sees all 8 rows until 查询 is
    // clicked. setQuery comes last, after the footers and the return-row rule are in place.
    explicit FundList(Database& db) : ListWindow(db, fundColumns())
    {
        setObjectName(QStringLiteral("gongshi_sz_m_frm"));
        setTitle(QStringLiteral("本公司收入支出明细"));
        // The print tool does nothing. It is the tool bar's first action, where
        // tabFollowsTheReadingOrder starts its walk.
        addTool(QStringLiteral("打印"), [] {});
        addCloseTool();
        addDatePanel(QStringLiteral("发生日期"));
        setDates(QDate(2024, 3, 3), QDate(2024, 3, 5));
        addSearchBox();
        setStatusText(QStringLiteral("提示：按回车键执行全文检索。"));
        // A Count footer under 摘要 reads "行数:8" and a Sum footer under 发生金额 reads "合计:￥1,400.00"
        // for the seeded rows.
        model().setFooter(QStringLiteral("摘要"), FooterKind::Count);
        model().setFooter(QStringLiteral("发生金额"), FooterKind::Sum);
        // A row whose amount is negative is a return row: every cell gets a sky-blue background
        // and the listed column 发生金额 gets red text. The amount is shown without its sign, so -20
        // reads ￥20.00.
        model().setReturnRows([](const kit::ListRow& r) { return r.money(QStringLiteral("发生金额")).isNegative(); },
                              {QStringLiteral("发生金额")});
        model().setQuery(listSql);
    }
};

// Searches all descendants, not only direct children, and returns the first push button whose text
// matches exactly, or nullptr. Callers QVERIFY the result before clicking.
QPushButton* button(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// Scans the model's current order for the row whose 收支编号 equals no, returning -1 if absent.
// Sorting and filtering move rows, so tests look an index up instead of assuming one.
int rowOf(const ListModel& m, const QString& no)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, QStringLiteral("收支编号")).toString() == no)
            return r;
    return -1;
}

} // namespace

// QtTest runs these slots in declaration order, initTestCase first. Every test shares the eight
// rows it seeds in db_.
class ListWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowNamesCheckFindsTheFaults();
    void datePanelQueriesBothEnds();
    void searchBoxFiltersOnEnterOnly();
    void filterRowOpensAndCloses();
    void titleClickSortsAndKeepsTheRow();
    void footerShowsUnderTheRows();
    void expenseRowsAreRedOnSkyBlue();
    void emptyGridSaysWhy();
    void tabFollowsTheReadingOrder();
    void refusedStatementIsShown();
    void ledgerCells_data();
    void ledgerCells();
    void exportFromTheMenu_data();
    void exportFromTheMenu();
    void wholeQuantitiesWithoutDecimals_data();
    void wholeQuantitiesWithoutDecimals();

private:
    // dir_ holds the database files. It is declared before db_, so db_ is destroyed first and the
    // directory is removed only after the database is gone.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void ListWindowTest::initTestCase()
{
    // A new database under dir_, then schema::ensure builds the tables the inserts need. Worked
    // rows: day 3 gives sz2403000003 with +300; day 4 gives -40 with summary 买铅笔, the only row a
    // 铅笔 search finds. The signed sum is 1600 - 200 = 1400.
    db_ = testdb::fresh(dir_);
    schema::ensure(*db_);
    // Days 1 to 8 of March, one booking each; even days are expenses.
    for (int d = 1; d <= 8; ++d)
        db_->exec(QStringLiteral("INSERT INTO gongshizijin (bianhao, riqi, jine, zhaiyao, leibie) "
                                 "VALUES (:b, :d, :j, :z, :l)"),
                  {{"b", QStringLiteral("sz240300000%1").arg(d)},
                   {"d", Dialect::date(QDate(2024, 3, d))},
                   {"j", Money::fromYuan(d % 2 ? 100 * d : -10 * d).toVariant()},
                   {"z", d == 4 ? QStringLiteral("买铅笔") : QStringLiteral("摘要%1").arg(d)},
                   {"l", d % 2 ? QStringLiteral("收入") : QStringLiteral("支出")}});
}

void ListWindowTest::datePanelQueriesBothEnds()
{
    FundList w(*db_);
    w.show();
    // The window's caption starts as the title panel's text. Once setWindowTitle sets its own
    // caption, later setTitle calls change only title().
    QCOMPARE(w.windowTitle(), QStringLiteral("本公司收入支出明细"));
    // A caption of its own stays when the title panel changes.
    w.setWindowTitle(QStringLiteral("收支"));
    w.setTitle(QStringLiteral("本公司支出明细"));
    QCOMPARE(w.windowTitle(), QStringLiteral("收支"));
    QCOMPARE(w.title(), QStringLiteral("本公司支出明细"));
    // All 8 rows load although the panel already shows 3 to 5 March.
    QCOMPARE(w.model().totalRows(), qint64(8));
    // Captions lead to their fields.
    for (QLabel* l : w.findChildren<QLabel*>()) {
        // Each date caption must have its field as buddy, so its mnemonic and screen readers reach
        // the right QDateEdit.
        if (l->text() == QStringLiteral("从："))
            QCOMPARE(l->buddy(), static_cast<QWidget*>(w.findChild<QDateEdit*>(QStringLiteral("fromDate"))));
        if (l->text() == QStringLiteral("到"))
            QCOMPARE(l->buddy(), static_cast<QWidget*>(w.findChild<QDateEdit*>(QStringLiteral("toDate"))));
    }
    // Counts rangeQueried to prove one click on 查询 queries exactly once.
    QSignalSpy queried(&w, &ListWindow::rangeQueried);
    QPushButton* query = button(&w, QStringLiteral("查询"));
    QPushButton* all = button(&w, QStringLiteral("全部"));
    QVERIFY(query && all);
    QTest::mouseClick(query, Qt::LeftButton);
    QCOMPARE(queried.size(), 1);
    // Both ends are inclusive: 3 to 5 March keeps days 3, 4 and 5.
    QCOMPARE(w.model().totalRows(), qint64(3)); // 3, 4 and 5 March
    QStringList numbers;
    for (int r = 0; r < w.model().rowCount(); ++r)
        numbers << w.model().value(r, QStringLiteral("收支编号")).toString();
    QCOMPARE(numbers, QStringList({"sz2403000003", "sz2403000004", "sz2403000005"}));
    // 全部 drops the date range and the full 8 rows return.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(w.model().totalRows(), qint64(8));
}

void ListWindowTest::searchBoxFiltersOnEnterOnly()
{
    // RecordingMessages collects message boxes instead of showing them, so the test can check that
    // none appeared.
    RecordingMessages messages;
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy queried(&w, &ListWindow::rangeQueried);
    QSignalSpy activated(&w.grid(), &Grid::rowActivated);
    QLineEdit* box = w.searchBox();
    QVERIFY(box);
    // Once the window is exposed, focus starts in the search box.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    // insert() commits text the way an input method does, with no key events, so only the later
    // Enter key filters.
    box->insert(QStringLiteral("铅笔")); // typed through an input method
    QCOMPARE(w.model().totalRows(), qint64(8)); // typing alone does not filter
    QTest::keyClick(box, Qt::Key_Return);
    // Only day 4's summary 买铅笔 contains 铅笔.
    QCOMPARE(w.model().totalRows(), qint64(1));
    QVERIFY(!w.grid().alternatingRowColors()); // no bands while filtered
    // Enter went nowhere else: no button pressed, no row opened.
    QCOMPARE(queried.size(), 0);
    QCOMPARE(activated.size(), 0);
    QVERIFY(w.isVisible());

    // A term that matches nothing brings back all 8 rows and banding, with no message. The keypad
    // Enter key acts like Return.
    box->setText(QStringLiteral("没有这个"));
    QTest::keyClick(box, Qt::Key_Enter);
    QCOMPARE(w.model().totalRows(), qint64(8));
    QVERIFY(w.grid().alternatingRowColors());
    QVERIFY(messages.shown.isEmpty());
}

void ListWindowTest::filterRowOpensAndCloses()
{
    RecordingMessages messages;
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grid& g = w.grid();
    QAction* open = g.openFilterRowAction();
    QAction* close = g.closeFilterRowAction();
    QCOMPARE(open->text(), QStringLiteral("打开过虑栏"));
    QCOMPARE(close->text(), QStringLiteral("关闭过虑栏"));
    QVERIFY(g.contextMenu()->actions().contains(open));
    QVERIFY(g.contextMenu()->actions().contains(close));
    // Only one of the two actions is enabled at a time, which tracks whether the filter row is
    // shown.
    QVERIFY(open->isEnabled() && !close->isEnabled());
    QVERIFY(!g.filterRow()->isVisible());

    open->trigger();
    QVERIFY(g.isFilterRowVisible());
    QVERIFY(!open->isEnabled() && close->isEnabled());
    // Editors are fetched by column index, one per column.
    QLineEdit* summary = g.filterEditor(Summary);
    QLineEdit* amount = g.filterEditor(Amount);
    QVERIFY(summary && amount && summary->isVisible());
    // Under the titles, above the rows, in its column.
    QVERIFY(g.filterRow()->geometry().top() >= g.horizontalHeader()->geometry().bottom());
    QVERIFY(g.filterRow()->geometry().bottom() < g.viewport()->geometry().top());
    // Each editor starts at its column's header section, so it lines up under its title.
    QCOMPARE(summary->x(), g.horizontalHeader()->sectionViewportPosition(Summary));

    // A current row exists here, so Enter in the editor would have something to activate; the spy
    // shows it activates nothing.
    g.selectRow(0);
    QSignalSpy activated(&g, &Grid::rowActivated);
    summary->setText(QStringLiteral("铅笔"));
    QTest::keyClick(summary, Qt::Key_Return);
    QCOMPARE(w.model().totalRows(), qint64(1));
    QCOMPARE(activated.size(), 0); // Enter filtered and went no further

    // A value that cannot be read is refused and changes nothing.
    amount->setText(QStringLiteral(">abc"));
    // A leading '>' asks for amounts above the value. abc cannot be read as money, so one message
    // names it and the one-row filter stays.
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.lastText(), QStringLiteral("“abc”不是有效的金额"));
    QCOMPARE(w.model().totalRows(), qint64(1));

    // '<0' keeps negatives. Enter in the cleared summary drops its filter before Enter in amount
    // applies the new one, leaving days 2, 4, 6 and 8.
    amount->setText(QStringLiteral("<0"));
    summary->clear();
    QTest::keyClick(summary, Qt::Key_Return);
    QTest::keyClick(amount, Qt::Key_Return);
    QCOMPARE(w.model().totalRows(), qint64(4)); // the four expenses

    // Closing hides the row, clears its editors and drops every filter it held, so all 8 rows
    // return.
    close->trigger();
    QVERIFY(!g.isFilterRowVisible());
    QVERIFY(!g.filterRow()->isVisible());
    QVERIFY(open->isEnabled() && !close->isEnabled());
    QCOMPARE(w.model().totalRows(), qint64(8));
    QCOMPARE(amount->text(), QString());
}

void ListWindowTest::titleClickSortsAndKeepsTheRow()
{
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grid& g = w.grid();
    // The row is looked up by number because the starting order is not assumed.
    const int start = rowOf(w.model(), QStringLiteral("sz2403000006"));
    g.selectRow(start);
    QHeaderView* h = g.horizontalHeader();
    // Clicks the middle of the Amount section at three quarters of the header height, in the lower
    // title line under the shared 发生 group.
    const QPoint title(h->sectionViewportPosition(Amount) + h->sectionSize(Amount) / 2, h->height() * 3 / 4);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(w.model().sortColumn(), int(Amount));
    QCOMPARE(w.model().sortOrder(), Qt::AscendingOrder);
    // The current row follows its record through the sort instead of staying at the same index.
    QCOMPARE(w.model().value(g.currentRow(), QStringLiteral("收支编号")).toString(), QStringLiteral("sz2403000006"));
    // Ascending by amount puts day 8 (-80) first.
    QCOMPARE(w.model().value(0, QStringLiteral("收支编号")).toString(), QStringLiteral("sz2403000008")); // -80
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, title);
    QCOMPARE(w.model().sortOrder(), Qt::DescendingOrder);
    QCOMPARE(w.model().value(g.currentRow(), QStringLiteral("收支编号")).toString(), QStringLiteral("sz2403000006"));
    // The second click reverses the order: day 7 (+700) tops the list.
    QCOMPARE(w.model().value(0, QStringLiteral("收支编号")).toString(), QStringLiteral("sz2403000007")); // 700

    // Two-level titles: "发生" spans 日期 and 金额 and makes the header taller.
    QCOMPARE(g.model()->headerData(Amount, Qt::Horizontal).toString(), QStringLiteral("金额"));
    QCOMPARE(g.model()->headerData(Amount, Qt::Horizontal, ListModel::GroupTitleRole).toString(), QStringLiteral("发生"));
    // A window with one single-level column gives the shorter header to compare against.
    ListWindow plain(*db_, {{QStringLiteral("摘要"), QStringLiteral("摘要")}});
    QVERIFY(h->sizeHint().height() > plain.grid().horizontalHeader()->sizeHint().height());
}

void ListWindowTest::footerShowsUnderTheRows()
{
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Grid& g = w.grid();
    // The footer bar sits below the rows' viewport and is exactly as wide.
    QVERIFY(g.footerBar()->isVisible());
    QVERIFY(g.footerBar()->geometry().top() > g.viewport()->geometry().bottom());
    QCOMPARE(g.footerBar()->width(), g.viewport()->width());
    // 100 + 300 + 500 + 700 - 20 - 40 - 60 - 80
    QCOMPARE(w.model().footerText(Amount), QStringLiteral("合计:￥1,400.00"));
    QCOMPARE(w.model().footerText(Summary), QStringLiteral("行数:8"));
    // Painted, and also there as text for screen readers.
    QCOMPARE(g.accessibleDescription(), QStringLiteral("行数:8  合计:￥1,400.00"));
    QCOMPARE(g.footerBar()->accessibleName(), g.accessibleDescription());
    w.searchBox()->setText(QStringLiteral("铅笔"));
    QTest::keyClick(w.searchBox(), Qt::Key_Return);
    // Filtered to day 4: one row, and the sum is negative, so the minus sign comes before ￥.
    QCOMPARE(g.accessibleDescription(), QStringLiteral("行数:1  合计:-￥40.00"));
    // The columns fill the grid: sized to their contents, the last one
    // taking what is left.
    int used = 0;
    // Column widths add up to the viewport width exactly because the last column stretches to take
    // the rest.
    for (int c = 0; c < w.model().columnCount(); ++c)
        used += g.columnWidth(c);
    QCOMPARE(used, g.viewport()->width());
    // A list without footers shows no footer row.
    ListWindow plain(*db_, {{QStringLiteral("摘要"), QStringLiteral("摘要")}});
    plain.setTitle(QStringLiteral("摘要"));
    plain.model().setQuery(listSql);
    plain.show();
    QVERIFY(!plain.grid().footerBar()->isVisible());
}

void ListWindowTest::expenseRowsAreRedOnSkyBlue()
{
    FundList w(*db_);
    const QAbstractItemModel* shown = w.grid().model();
    const int expense = rowOf(w.model(), QStringLiteral("sz2403000002"));
    const int income = rowOf(w.model(), QStringLiteral("sz2403000003"));
    QVERIFY(expense >= 0 && income >= 0);
    // The return-row background (166, 202, 240) is compared colour for colour.
    const QColor skyBlue(166, 202, 240);
    // Day 2 stores -20, but the cell reads ￥20.00.
    QCOMPARE(shown->index(expense, Amount).data().toString(), QStringLiteral("￥20.00"));
    QCOMPARE(shown->index(expense, Amount).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    // The background covers all four columns of a return row.
    for (int c : {No, Summary, Day, Amount})
        QCOMPARE(shown->index(expense, c).data(Qt::BackgroundRole).value<QBrush>().color(), skyBlue);
    // Red text is limited to 发生金额, the column listed in setReturnRows.
    QVERIFY(!shown->index(expense, Summary).data(Qt::ForegroundRole).isValid());
    QCOMPARE(shown->index(income, Amount).data().toString(), QStringLiteral("￥300.00"));
    // An income row sets neither role, so the grid's default colours apply.
    QVERIFY(!shown->index(income, Amount).data(Qt::ForegroundRole).isValid());
    QVERIFY(!shown->index(income, Amount).data(Qt::BackgroundRole).isValid());
}

void ListWindowTest::emptyGridSaysWhy()
{
    Grid bare;
    // The message depends on state. No model gives one text; a model with no query, another; a
    // query with no rows, a third; rows present, an empty string.
    QCOMPARE(bare.emptyMessage(), QStringLiteral("没有连接到数据源..."));
    ListModel m(*db_, fundColumns());
    bare.setListModel(&m);
    QCOMPARE(bare.emptyMessage(), QStringLiteral("数据源已关闭..."));
    // The bound threshold is one no seeded amount reaches. The query succeeds but returns no rows.
    QVERIFY(m.setQuery(listSql + QStringLiteral(" where gongshizijin.jine > :big"), {{"big", 1000000000LL}}).ok());
    QCOMPARE(bare.emptyMessage(), QStringLiteral("没有数据..."));
    // setEmptyText replaces only the no-rows message.
    bare.setEmptyText(QStringLiteral("没有数据"));
    QCOMPARE(bare.emptyMessage(), QStringLiteral("没有数据"));
    QVERIFY(m.setQuery(listSql).ok());
    QCOMPARE(bare.emptyMessage(), QString());
}

void ListWindowTest::tabFollowsTheReadingOrder()
{
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // Focus starts on the widget for the tool bar's first action, the 打印 button.
    QWidget* print = w.toolBar().widgetForAction(w.toolBar().actions().at(0));
    print->setFocus();
    QStringList seen;
    // A date field takes Tab through its year, month and day first.
    for (int i = 0; i < 20 && seen.size() < 9; ++i) {
        QWidget* f = QApplication::focusWidget();
        QVERIFY(f);
        // Falls back to the accessible name for widgets that have no objectName, such as the tool
        // buttons.
        const QString name = f->objectName().isEmpty() ? f->accessibleName() : f->objectName();
        if (seen.isEmpty() || seen.last() != name)
            seen << name;
        QTest::keyClick(f, Qt::Key_Tab);
    }
    QCOMPARE(seen, QStringList({"打印", "导出…", "退出", "fromDate", "toDate", "queryButton", "allButton", "searchBox", "grid"}));
}

void ListWindowTest::refusedStatementIsShown()
{
    RecordingMessages messages;
    ListWindow w(*db_, fundColumns());
    w.setTitle(QStringLiteral("本公司收入支出明细"));
    // A statement the database refuses makes setQuery report failure and raise one error message.
    QVERIFY(!w.model().setQuery(QStringLiteral("select 收支编号 from no_such_table")).ok());
    // QTRY_COMPARE keeps processing events until the message arrives, so a message posted later
    // still counts.
    QTRY_COMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].kind, msg::Kind::Error);
    QVERIFY(!messages.shown[0].text.isEmpty());
    // After the failed query the grid shows the no-rows text, not the closed-source one.
    QCOMPARE(w.grid().emptyMessage(), QStringLiteral("没有数据..."));
}

void ListWindowTest::ledgerCells_data()
{
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("slotCount");
    QTest::addColumn<QString>("shownDigits"); // leftmost slot first, '.' for an empty slot

    // 12345678900 units are 1234567.89, so there are 10000 units to one yuan. Slots show the cent
    // digits with no point: 123456789, right-aligned, with three empty slots on the left.
    QTest::newRow("1234567.89 in 12 slots") << qint64(12345678900) << 12 << QStringLiteral("...123456789");
    // Only 5 slots, so the rightmost digits 56789 are kept.
    QTest::newRow("too wide loses its left digits") << qint64(12345678900) << 5 << QStringLiteral("56789");
    QTest::newRow("negative") << qint64(-50000) << 6 << QStringLiteral("..-500");
    // 12355 units are 1.2355, which rounds to 1.24 and shows as 124.
    QTest::newRow("rounded to cents") << qint64(12355) << 4 << QStringLiteral(".124");
}

void ListWindowTest::ledgerCells()
{
    QFETCH(qint64, units);
    QFETCH(int, slotCount);
    QFETCH(QString, shownDigits);
    // Slots are 10 px wide from x = 100. The area is 3 px wider than the slots need.
    const int slot = 10;
    const int left = 100;
    const auto cells = kit::ledgerSlots(kit::ledgerDigits(Money::fromUnits(units)), left, slotCount * slot + 3, slot);
    QCOMPARE(int(cells.size()), slotCount);
    QString shown;
    for (int k = 0; k < cells.size(); ++k) {
        // i = 1 is the rightmost slot, the cents digit.
        const int i = slotCount - k; // slot number counted from the right
        shown += cells[k].digit.isNull() ? QLatin1Char('.') : cells[k].digit;
        // Each slot's x is measured from the right edge minus 2 px. With 12 slots, the last slot
        // (i = 1) is at 100 + 123 - 10 - 2 = 211 and the first (i = 12) at 101.
        QCOMPARE(cells[k].x, left + slotCount * slot + 3 - i * slot - 2);
        // The point line sits left of slot 2, the tenths. Thousands lines sit at i = 5, 8, 11,
        // between groups of three whole digits left of the point.
        const auto expected = i == 2 ? kit::LedgerSlot::Line::Point
            : (i >= 3 && (i - 2) % 3 == 0) ? kit::LedgerSlot::Line::Thousands
                                            : kit::LedgerSlot::Line::Plain;
        QCOMPARE(int(cells[k].line), int(expected));
    }
    QCOMPARE(shown, shownDigits);
    // Only the 12-slot case holds every digit, so lines can be found by the digit they stand
    // beside.
    if (slotCount == 12) {
        // The red line sits left of the slot of 8, the green ones left of 5 and 2.
        auto lineBefore = [&](QChar d) {
            for (const auto& c : cells)
                if (c.digit == d)
                    return c.line;
            return kit::LedgerSlot::Line::Plain;
        };
        QCOMPARE(int(lineBefore(QLatin1Char('8'))), int(kit::LedgerSlot::Line::Point));
        QCOMPARE(int(lineBefore(QLatin1Char('5'))), int(kit::LedgerSlot::Line::Thousands));
        QCOMPARE(int(lineBefore(QLatin1Char('2'))), int(kit::LedgerSlot::Line::Thousands));
    }
}

// 导出… of the grid's menu writes the list as filtered, footer included,
// under the list's title by default.
void ListWindowTest::exportFromTheMenu_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("footer");
    QStringList all;
    for (int d = 1; d <= 8; ++d)
        all << QStringLiteral("sz240300000%1").arg(d);
    // No search means no filter. The footer figure is written plain, without ￥ or a thousands
    // comma.
    QTest::newRow("every row") << QString() << all << QStringLiteral("1400.00");
    QTest::newRow("as filtered") << QStringLiteral("铅笔") << QStringList{"sz2403000004"} << QStringLiteral("-40.00");
}

void ListWindowTest::exportFromTheMenu()
{
    QFETCH(QString, search);
    QFETCH(QStringList, numbers);
    QFETCH(QString, footer);
    RecordingMessages messages;
    QTemporaryDir out;
    QString proposed;
    kit::ExportFormat format = kit::ExportFormat::Csv;
    // Replaces the save dialog. It records the proposed name and returns a path in out with no
    // extension; the export adds .csv or .xlsx. format is captured by reference, so the later
    // switch to Excel reaches the second export.
    kit::installSaveChooser([&](QWidget*, const QString& name) {
        proposed = name;
        return std::optional<kit::SaveChoice>(kit::SaveChoice{out.filePath(QStringLiteral("收支")), format});
    });
    FundList w(*db_);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (!search.isEmpty()) {
        w.searchBox()->setText(search);
        QTest::keyClick(w.searchBox(), Qt::Key_Return);
    }
    QAction* exportAction = nullptr;
    for (QAction* a : w.grid().contextMenu()->actions())
        if (a->text() == QStringLiteral("导出…"))
            exportAction = a;
    QVERIFY(exportAction);
    exportAction->trigger();
    // The name proposed to the chooser is the list's title.
    QCOMPARE(proposed, QStringLiteral("本公司收入支出明细"));
    QVERIFY(messages.shown.isEmpty());

    QFile csv(out.filePath(QStringLiteral("收支.csv")));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    QVERIFY2(bytes.startsWith("\xEF\xBB\xBF"), "UTF-8 byte-order mark");
    // The 3-byte BOM is skipped and the text split on CRLF, dropping empty lines.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QVERIFY(lines.size() >= 2);
    QVERIFY(lines.first().contains(QStringLiteral("收支编号")));
    // The footer's figures as plain numbers, their captions on the line above.
    const QStringList sums = lines.takeLast().split(QLatin1Char(','));
    const QStringList captions = lines.takeLast().split(QLatin1Char(','));
    // The exported count equals the number of rows written: 8, or 1 when filtered.
    QVERIFY2(sums.contains(footer) && sums.contains(QString::number(numbers.size())), qPrintable(sums.join(',')));
    QCOMPARE(captions.at(sums.indexOf(footer)), QStringLiteral("合计:"));
    QCOMPARE(captions.at(sums.indexOf(QString::number(numbers.size()))), QStringLiteral("行数:"));
    // Drops the title line. The first field of each remaining line, unquoted, is the row's number.
    lines.removeFirst();
    QStringList written;
    for (const QString& l : std::as_const(lines))
        written << l.section(QLatin1Char(','), 0, 0).remove(QLatin1Char('"'));
    QCOMPARE(written, numbers);

    // The tool bar's button does the same, here to a workbook.
    format = kit::ExportFormat::Excel;
    QAction* tool = w.findChild<QAction*>(QStringLiteral("exportTool"));
    QVERIFY(tool);
    tool->trigger();
    // unzip -p prints the first sheet's XML from inside the .xlsx file to standard output; this
    // needs unzip on the PATH.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), out.filePath(QStringLiteral("收支.xlsx")),
                                          QStringLiteral("xl/worksheets/sheet1.xml")});
    QVERIFY(unzip.waitForFinished());
    const QString sheet = QString::fromUtf8(unzip.readAllStandardOutput());
    // Two title rows (two-level titles), the rows, the footer's captions
    // and, below them, its figures as numbers.
    QCOMPARE(int(sheet.count(QStringLiteral("<row "))), 2 + int(numbers.size()) + 2);
    // Removes the fake chooser so later code does not reuse it.
    kit::installSaveChooser({});
}

void ListWindowTest::wholeQuantitiesWithoutDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("shown");
    // Whole values drop the decimals; others are padded to the column's decimals.
    QTest::newRow("whole") << 12.0 << 2 << QStringLiteral("12");
    QTest::newRow("negative whole") << -3.0 << 2 << QStringLiteral("-3");
    QTest::newRow("zero") << 0.0 << 2 << QStringLiteral("0");
    QTest::newRow("a part") << 2.5 << 2 << QStringLiteral("2.50");
    // At 2 places 4.0001 rounds to 4.00, which counts as whole and shows as 4.
    QTest::newRow("rounds to whole") << 4.0001 << 2 << QStringLiteral("4");
    QTest::newRow("three places") << 1.25 << 3 << QStringLiteral("1.250");
    QTest::newRow("no places") << 7.0 << 0 << QStringLiteral("7");
}

// Stock and quantities as a shop reads them, in the grid, its footer and
// the exports alike.
void ListWindowTest::wholeQuantitiesWithoutDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(QString, shown);
    // The fourth field of ColumnSpec sets the number of decimals for a Number column.
    const ColumnSpec column{QStringLiteral("数量"), QStringLiteral("数量"), Kind::Number, decimals};
    QCOMPARE(kit::cellText(column, value), shown);
    ListModel m(*db_, {column});
    m.setFooter(QStringLiteral("数量"), FooterKind::Sum);
    QVERIFY(m.setQuery(QStringLiteral("select :v as 数量"), {{"v", value}}).ok());
    // The model cell and the one-row Sum footer must format the value the same way cellText does.
    QCOMPARE(m.index(0, 0).data().toString(), shown);
    QCOMPARE(m.footerText(0), QStringLiteral("合计:") + shown);
}

void ListWindowTest::windowNamesCheckFindsTheFaults()
{
    // The check every GUI test runs on the windows it shows: an input with
    // no caption, and two buttons of one name, are reported; named ones not.
    QDialog w;
    // The object name prefixes every fault line.
    w.setObjectName(QStringLiteral("probe"));
    auto* form = new QFormLayout(&w);
    auto* named = new QLineEdit(&w);
    // A label added with a field becomes the field's buddy, so this field counts as named.
    form->addRow(QStringLiteral("客户名称："), named);
    auto* bare = new QLineEdit(&w);
    bare->setObjectName(QStringLiteral("bare"));
    auto* row = new QHBoxLayout;
    row->addWidget(bare);
    // The label's buddy cannot be set to a layout, so bare has no caption and is reported.
    form->addRow(QStringLiteral("单价："), row); // a layout row: the label has no buddy
    auto* findCustomer = new QPushButton(QStringLiteral("查找"), &w);
    auto* findProduct = new QPushButton(QStringLiteral("查找"), &w);
    form->addRow(findCustomer);
    form->addRow(findProduct);
    // A hidden field is not reported: only two faults come back.
    auto* hidden = new QLineEdit(&w);
    hidden->hide();
    QCOMPARE(windownames::faults(&w), (QStringList{QStringLiteral("probe: QLineEdit#bare 没有名称"),
                                                   QStringLiteral("probe: 两个按钮都叫“查找”")}));
    // Accessible names settle both faults, and the list comes back empty.
    bare->setAccessibleName(QStringLiteral("单价"));
    findProduct->setAccessibleName(QStringLiteral("查找产品"));
    QCOMPARE(windownames::faults(&w), QStringList());
    // A list window's grid is named after the list.
    FundList list(*db_);
    QCOMPARE(windownames::accessibleName(&list.grid()), QStringLiteral("本公司收入支出明细"));
    QCOMPARE(windownames::faults(&list), QStringList());
}

int main(int argc, char** argv)
{
    // The platform is set before QApplication is built, so the tests run with no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ListWindowTest tc;
    // The exit status is whatever windownames::exec returns for tc.
    return windownames::exec(&tc, argc, argv);
}
#include "test_list_window.moc"
