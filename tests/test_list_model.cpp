// The list model over a real statement on both engines: pages, footers over
// the whole list, title-click sorting, the search box, the filter row, the
// date panel and the streaming that printing and export use.
#include "data/schema.h"
#include "kit/list_model.h"
#include "support/test_db.h"

#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cmath>

using kit::ColumnSpec;
using kit::FooterKind;
using kit::ListModel;
using kit::QuickFilterResult;
using Kind = ColumnSpec::Kind;

namespace {

// More rows than one stream chunk (2000) and far more than the first page.
constexpr int LineCount = 2300;

// Eight product names, picked by Line::product (i % 8). They cover Chinese text, mixed case, a
// quote, and the LIKE wildcards % and _ meant as plain characters. "axb" is a near miss for the
// underscore. Index 7 is a null name, stored as SQL NULL.
const QStringList productNames = {
    QStringLiteral("红色铅笔"), QStringLiteral("Blue Pen"), QStringLiteral("O'Brien 橡皮"), QStringLiteral("50% 折扣本"),
    QStringLiteral("编号50号"), QStringLiteral("a_b 夹子"), QStringLiteral("axb 夹子"), QString() /* no name */,
};

// The expected content of one purchase line, worked out from its index alone, so any test can
// count matching lines without reading the database.
struct Line {
    QString no;
    int product;
    QDate day;
    int qty;
    // Money units; the filter row test reads ￥15.5 as 155000 of them.
    qint64 price; // units
    QString name() const { return productNames[product]; }
    // Matches the statement's jtjg*shuliang and is negative whenever qty is -1; for lineAt(7) it
    // is 55433 * -1 = -55433.
    qint64 amount() const { return price * qty; }
};

// Line i is fully determined by i. For i = 7: number GSJH000007, product 7 (the nameless one), day
// 2024-01-08, quantity 7 % 7 - 1 = -1, price 7 * 7919 = 55433. Quantities run from -1 to 5. Days
// cycle through January, so over 2300 lines the day offsets 0..5 occur 75 times and the others 74.
Line lineAt(int i)
{
    return {QStringLiteral("GSJH%1").arg(i, 6, 10, QLatin1Char('0')), i % 8, QDate(2024, 1, 1).addDays(i % 31),
            (i % 7) - 1, (qint64(i) * 7919) % 200000};
}

// Aliases equal the column names in listColumns, so the model finds each column by name. :leibei
// keeps only one kind of line, which is how the five return lines stay out.
const QString listSql = QStringLiteral(
    "select inout.liushuihao as 流水号, spinfo.mingcheng as 产品名称, inout.riqi as 进货日期, "
    "inout.jtjg as 进价, inout.shuliang as 进货数量, inout.jtjg*inout.shuliang as 总金额 "
    "from inout, spinfo where inout.leibei = :leibei and spinfo.bianhao = inout.cpbh");

// The columns in the order the Col enum indexes them. The first two get no kind. The others mark
// date, money and integer values, which the filter row parses and the footers format accordingly.
QList<ColumnSpec> listColumns()
{
    return {
        {QStringLiteral("流水号"), QStringLiteral("流水号")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("进货日期"), QStringLiteral("日期|进货日期"), Kind::Date},
        {QStringLiteral("进价"), QStringLiteral("进价"), Kind::Money},
        {QStringLiteral("进货数量"), QStringLiteral("进货数量"), Kind::Integer},
        {QStringLiteral("总金额"), QStringLiteral("总金额"), Kind::Money},
    };
}

// Positions into listColumns; tests index model cells, streamed rows and footers with them, so the
// order must match.
enum Col { No, Name, Day, Price, Qty, Amount };

// Every expected line, in the order they were inserted.
QList<Line> allLines()
{
    QList<Line> lines;
    for (int i = 0; i < LineCount; ++i)
        lines << lineAt(i);
    return lines;
}

// Reference count that each filtered total is checked against, computed from lineAt rather than
// the database.
int countWhere(const std::function<bool(const Line&)>& pred)
{
    int n = 0;
    for (int i = 0; i < LineCount; ++i)
        n += pred(lineAt(i)) ? 1 : 0;
    return n;
}

// Null sorts first going up, as the model promises on both engines.
int compareValues(const QVariant& a, const QVariant& b)
{
    // Invalid and null variants count as the same missing value: two of them compare equal, and
    // one alone sorts before any real value.
    const bool an = a.isNull() || !a.isValid();
    const bool bn = b.isNull() || !b.isValid();
    if (an || bn)
        return an == bn ? 0 : (an ? -1 : 1);
    // Money is ordered with its own operator<. Both values come from one column, so checking the
    // type of a alone suffices.
    if (a.canConvert<Money>() && a.userType() == qMetaTypeId<Money>())
        return a.value<Money>() < b.value<Money>() ? -1 : (b.value<Money>() < a.value<Money>() ? 1 : 0);
    // Other types use QVariant::compare. An unordered result counts as equal, which passes the
    // order check in either direction.
    const QPartialOrdering o = QVariant::compare(a, b);
    return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
}

// A list longer than its first page gets its footers in the background.
ListModel& settled(ListModel& m)
{
    // Polls the event loop for up to 20 seconds. A timeout only warns, so the next comparison
    // reports the stale footer. Returns the same model so a check can chain off it.
    if (!QTest::qWaitFor([&] { return m.footersKnown(); }, 20000))
        qWarning("the footers did not arrive");
    return m;
}

// Gathers every row forEachRow hands over; returning true asks for the next one.
QList<QVariantList> streamAll(const ListModel& m)
{
    QList<QVariantList> rows;
    m.forEachRow([&](const QVariantList& r) {
        rows << r;
        return true;
    });
    return rows;
}

} // namespace

// Each test opens its own model over one database filled once in initTestCase. Tests that change
// rows put them back, because later tests count the original 2300 purchase lines and 5 return
// lines.
class ListModelTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pagesAndFooterCoverTheWholeList_data();
    void pagesAndFooterCoverTheWholeList();
    void footersWithFirstPageAgreeWithFootersAlone_data();
    void footersWithFirstPageAgreeWithFootersAlone();
    void titleClicksSortAndKeepTheCurrentRow_data();
    void titleClicksSortAndKeepTheCurrentRow();
    void repeatedValuesHiddenAfterSorting();
    void quickFilter_data();
    void quickFilter();
    void quickFilterThatFindsNothingShowsAllAgain();
    void filterRow_data();
    void filterRow();
    void dateRangeIncludesBothEnds_data();
    void dateRangeIncludesBothEnds();
    void valueFilterKeepsTheChosenValues();
    void streamingGivesEveryRowInOrder();
    void shortListStreamsTheRowsItShows();
    void returnRowsShowAmountsWithoutSign();
    void refusedStatementIsReported();
    void backgroundFootersFollowTheLatestLoad_data();
    void orderInsideTheStatementGivesTheSameRows_data();
    void orderInsideTheStatementGivesTheSameRows();
    void backgroundFootersFollowTheLatestLoad();

private:
    // Opens the purchase list with footers on five columns. By default the footers come from a
    // separate background statement; passing true reads them with the first page.
    std::unique_ptr<ListModel> openList(bool footersWithFirstPage = false);

    // Declared before db_, so by C++ member order the directory given to testdb::fresh outlives
    // the database object destroyed before it.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void ListModelTest::initTestCase()
{
    // A fresh database per run; schema::ensure creates the tables before any insert. All inserts
    // run in one transaction, committed at the end.
    db_ = testdb::fresh(dir_);
    schema::ensure(*db_);
    Transaction tx(*db_);
    // Products CP000000..CP000007 are numbered like lineAt's product index. The nameless one is
    // bound as a typed null string, so its mingcheng is NULL, not an empty text.
    for (int p = 0; p < productNames.size(); ++p)
        db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng) VALUES (:b, :m)"),
                  {{"b", QStringLiteral("CP%1").arg(p, 6, 10, QLatin1Char('0'))},
                   {"m", productNames[p].isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(productNames[p])}});
    // Inserts the 2300 purchase lines exactly as lineAt predicts. Dates go through Dialect::date
    // and prices through Money::toVariant before binding.
    for (int i = 0; i < LineCount; ++i) {
        const Line l = lineAt(i);
        db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                 "VALUES (:no, :cp, :d, :q, :p, :k)"),
                  {{"no", l.no}, {"cp", QStringLiteral("CP%1").arg(l.product, 6, 10, QLatin1Char('0'))},
                   {"d", Dialect::date(l.day)}, {"q", l.qty}, {"p", Money::fromUnits(l.price).toVariant()},
                   {"k", QStringLiteral("进货")}});
    }
    // Lines of the other kind must stay out through the statement's own value.
    for (int i = 0; i < 5; ++i)
        db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                 "VALUES (:no, 'CP000000', :d, 1, 10000, :k)"),
                  {{"no", QStringLiteral("GSTH%1").arg(i)}, {"d", Dialect::date(QDate(2024, 1, 5))},
                   {"k", QStringLiteral("退货")}});
    tx.commit();
}

std::unique_ptr<ListModel> ListModelTest::openList(bool footersWithFirstPage)
{
    auto m = std::make_unique<ListModel>(*db_, listColumns());
    // Set before setQuery, because setQuery already runs the first load that these settings shape.
    m->setFootersWithFirstPage(footersWithFirstPage);
    // A fixed label, a row count, an average and two sums. The date column gets no footer, so its
    // footer text stays empty.
    m->setFooter(QStringLiteral("流水号"), FooterKind::Label, QStringLiteral("合计："));
    m->setFooter(QStringLiteral("产品名称"), FooterKind::Count);
    m->setFooter(QStringLiteral("进价"), FooterKind::Average);
    m->setFooter(QStringLiteral("进货数量"), FooterKind::Sum);
    m->setFooter(QStringLiteral("总金额"), FooterKind::Sum);
    // The statement runs here. A refusal is fatal, since every test depends on this list.
    const Outcome o = m->setQuery(listSql, {{"leibei", QStringLiteral("进货")}});
    if (!o)
        qFatal("list statement refused: %s", qPrintable(o.message()));
    return m;
}

void ListModelTest::pagesAndFooterCoverTheWholeList_data()
{
    // Each check runs once per way of reading the footers; both must give identical results.
    QTest::addColumn<bool>("footersWithFirstPage");
    QTest::newRow("footers by a statement of their own") << false;
    QTest::newRow("footers read with the first page") << true;
}

void ListModelTest::pagesAndFooterCoverTheWholeList()
{
    QFETCH(bool, footersWithFirstPage);
    auto m = openList(footersWithFirstPage);
    // With footers from their own statement, the rows are back at once while the footer cells show
    // placeholders until footerChanged arrives.
    if (!footersWithFirstPage) {
        // The rows are there at once; the footers follow.
        QVERIFY(!m->footersKnown());
        QCOMPARE(m->footerText(Name), QStringLiteral("行数:计算中…"));
        QCOMPARE(m->footerText(Amount), QStringLiteral("合计:计算中…"));
        QCOMPARE(m->footerText(No), QStringLiteral("合计："));
        // Before the footers arrive, totalRows is only known to be at least the loaded rows.
        QVERIFY(m->totalRows() >= m->rowCount());
        QVERIFY(m->rowCount() > 0);
        QSignalSpy known(m.get(), &ListModel::footerChanged);
        QVERIFY(known.wait(20000));
        QVERIFY(m->footersKnown());
    }
    // The first page holds fewer than the 2300 lines, yet the footers must cover all of them.
    QVERIFY(m->rowCount() < LineCount);
    QVERIFY(m->canFetchMore({}));
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));

    qint64 qty = 0, amount = 0, price = 0;
    for (const Line& l : allLines()) {
        qty += l.qty;
        amount += l.amount();
        price += l.price;
    }
    // The expected average is the price sum over 2300 lines, rounded half up to a whole unit; an
    // average of 12.5 units would show as 13.
    const long double avg = static_cast<long double>(price) / LineCount;
    const Money avgMoney = Money::fromUnits(qint64(std::floor(avg + 0.5L)));
    QCOMPARE(settled(*m).footerText(No), QStringLiteral("合计："));
    QCOMPARE(settled(*m).footerText(Name), QStringLiteral("行数:%1").arg(LineCount));
    QCOMPARE(settled(*m).footerText(Qty), QStringLiteral("合计:%1").arg(qty));
    QCOMPARE(settled(*m).footerText(Amount), QStringLiteral("合计:") + Money::fromUnits(amount).format());
    QCOMPARE(settled(*m).footerText(Price), QStringLiteral("平均:") + avgMoney.format());
    QCOMPARE(settled(*m).footerText(Day), QString());
    // One footer entry per column, including the columns that have no footer.
    const QVariantList footer = m->footer();
    QCOMPARE(footer.size(), listColumns().size());
    QCOMPARE(footer[Amount].toString(), settled(*m).footerText(Amount));
    // Taken apart for the exports: caption, then the figure as a number.
    const QList<kit::FooterCell> cells = m->footerCells();
    QCOMPARE(cells.size(), listColumns().size());
    QCOMPARE(cells[Amount].caption, QStringLiteral("合计:"));
    QCOMPARE(cells[Amount].value.value<Money>(), Money::fromUnits(amount));
    QVERIFY(cells[Amount].sum);
    QCOMPARE(cells[Name].caption, QStringLiteral("行数:"));
    QCOMPARE(cells[Name].value.toLongLong(), qlonglong(LineCount));
    QCOMPARE(cells[Price].value.value<Money>(), avgMoney);
    QVERIFY(!cells[Price].sum);
    QCOMPARE(cells[No].caption, QStringLiteral("合计："));
    QVERIFY(!cells[No].value.isValid());

    // Reading on page by page reaches every line once.
    while (m->canFetchMore({}))
        m->fetchMore({});
    // Once every page is fetched, all 2300 lines are loaded, and 2300 distinct numbers show that
    // none was read twice.
    QCOMPARE(m->rowCount(), LineCount);
    QSet<QString> seen;
    for (int r = 0; r < m->rowCount(); ++r)
        seen.insert(m->value(r, QStringLiteral("流水号")).toString());
    QCOMPARE(seen.size(), LineCount);

    // The footer follows the search, still over every matching row.
    QCOMPARE(m->quickFilter(QStringLiteral("铅笔")), QuickFilterResult::Filtered);
    // Only product 0 holds 铅笔, so the filtered footer must count and sum exactly its 288 lines.
    const auto pencil = [](const Line& l) { return l.product == 0; };
    qint64 pencilQty = 0;
    for (const Line& l : allLines())
        pencilQty += pencil(l) ? l.qty : 0;
    QCOMPARE(settled(*m).footerText(Name), QStringLiteral("行数:%1").arg(countWhere(pencil)));
    QCOMPARE(settled(*m).footerText(Qty), QStringLiteral("合计:%1").arg(pencilQty));
}

void ListModelTest::titleClicksSortAndKeepTheCurrentRow_data()
{
    // Row 900 lies beyond the first page, so the test must fetch until it is loaded. keyed rows
    // let the number column break ties between equal sort values.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("keyed"); // the unique number breaks ties instead of every column
    QTest::newRow("text with an empty name") << int(Name) << 50 << false;
    QTest::newRow("date") << int(Day) << 7 << false;
    QTest::newRow("money with negatives, row beyond the first page") << int(Amount) << 900 << false;
    QTest::newRow("integer") << int(Qty) << 0 << false;
    QTest::newRow("keyed text") << int(Name) << 300 << true;
    QTest::newRow("keyed integer") << int(Qty) << 5 << true;
}

namespace {

void requireSameFooters(ListModel& a, ListModel& b)
{
    // Waits for both models' footers, then compares the total and every column's footer text.
    QCOMPARE(settled(a).totalRows(), settled(b).totalRows());
    for (int c = 0; c < a.columnCount(); ++c)
        QCOMPARE(a.footerText(c), b.footerText(c));
}

void requireSameRows(const ListModel& a, const ListModel& b)
{
    // Compares only the rows loaded so far, plus whether more pages remain, using raw ValueRole
    // values rather than display text.
    QCOMPARE(a.rowCount(), b.rowCount());
    QCOMPARE(a.canFetchMore({}), b.canFetchMore({}));
    for (int r = 0; r < a.rowCount(); ++r)
        for (int c = 0; c < a.columnCount(); ++c)
            QCOMPARE(a.data(a.index(r, c), ListModel::ValueRole), b.data(b.index(r, c), ListModel::ValueRole));
}

} // namespace

// Footers read with the first page are those read alone, whatever the
// filters, an empty list included; the rows and their paging stay the same.
void ListModelTest::footersWithFirstPageAgreeWithFootersAlone_data()
{
    // Each situation is applied alike to one model reading footers alone and one reading them with
    // the first page.
    QTest::addColumn<QString>("situation");
    QTest::newRow("whole list") << QStringLiteral("whole");
    QTest::newRow("filter row, negative quantities") << QStringLiteral("negative");
    QTest::newRow("date range without rows") << QStringLiteral("no rows");
    QTest::newRow("search, sorted by amount, refreshed") << QStringLiteral("search sorted");
    QTest::newRow("lines added, then refreshed") << QStringLiteral("refresh");
}

void ListModelTest::footersWithFirstPageAgreeWithFootersAlone()
{
    QFETCH(QString, situation);
    auto alone = openList(false);
    auto together = openList(true);
    // Overwritten per situation; both passes of the loop set the same value.
    int expected = LineCount;
    for (ListModel* m : {alone.get(), together.get()}) {
        if (situation == QLatin1String("negative")) {
            QVERIFY(m->setColumnFilter(Qty, QStringLiteral("<0")).ok());
            // Only i % 7 == 0 gives quantity -1, which is 329 of the 2300 lines.
            expected = countWhere([](const Line& l) { return l.qty < 0; });
        } else if (situation == QLatin1String("no rows")) {
            // A range in 2030 holds none of the January 2024 lines, so the list is empty.
            QVERIFY(m->setDateRange(QStringLiteral("进货日期"), QDate(2030, 1, 1), QDate(2030, 1, 2)).ok());
            expected = 0;
        } else if (situation == QLatin1String("search sorted")) {
            QCOMPARE(m->quickFilter(QStringLiteral("夹子")), QuickFilterResult::Filtered);
            m->sortBy(Amount);
            QVERIFY(m->refresh().ok());
            // 夹子 occurs only in products 5 and 6, which have 287 lines each, 574 in all.
            expected = countWhere([](const Line& l) { return l.product == 5 || l.product == 6; });
        }
    }
    // The other tests expect the lines as they were.
    const auto removeAdded = qScopeGuard([this] { db_->exec(QStringLiteral("DELETE FROM inout WHERE liushuihao = 'GSJH999999'")); });
    // A line added after the lists opened shows only after a refresh; both models must then count
    // 2301.
    if (situation == QLatin1String("refresh")) {
        db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                 "VALUES ('GSJH999999', 'CP000001', :d, 4, 250000, :k)"),
                  {{"d", Dialect::date(QDate(2024, 2, 1))}, {"k", QStringLiteral("进货")}});
        QVERIFY(alone->refresh().ok());
        QVERIFY(together->refresh().ok());
        expected = LineCount + 1;
    }
    QCOMPARE(settled(*together).totalRows(), qint64(expected));
    requireSameFooters(*alone, *together);
    requireSameRows(*alone, *together);
    // For an empty list, the count footer shows 0 and the money sum shows a formatted zero. The
    // sort checks below need at least four rows, so the test stops here.
    if (expected == 0) {
        QCOMPARE(settled(*together).footerText(Name), QStringLiteral("行数:0"));
        QCOMPARE(settled(*together).footerText(Amount), QStringLiteral("合计:") + Money().format());
        return;
    }
    // The footers' own columns stay out of the rows: a title click finds the
    // current row again by comparing whole rows.
    const QString no = together->value(3, QStringLiteral("流水号")).toString();
    // Row comparison would fail if the rows carried extra footer fields, which is what the check
    // after this makes sure they do not.
    const int moved = together->sortBy(Day, 3);
    QVERIFY2(moved >= 0, "the current row was lost");
    QCOMPARE(together->value(moved, QStringLiteral("流水号")).toString(), no);
    QVERIFY(!together->row(0).value(QStringLiteral("kit_a0")).isValid());
    // The other model is sorted the same way, so both can be compared again row by row.
    alone->sortBy(Day, 3);
    requireSameRows(*alone, *together);
    requireSameFooters(*alone, *together);
    // Reading on page by page gives the same rows.
    while (alone->canFetchMore({}))
        alone->fetchMore({});
    while (together->canFetchMore({}))
        together->fetchMore({});
    // Fetching every page reaches the expected count, with identical rows in both models.
    QCOMPARE(together->rowCount(), expected);
    requireSameRows(*alone, *together);
}

void ListModelTest::titleClicksSortAndKeepTheCurrentRow()
{
    QFETCH(int, column);
    QFETCH(int, currentRow);
    QFETCH(bool, keyed);
    auto m = openList();
    if (keyed)
        m->setKeyField(QStringLiteral("流水号"));
    // Fetches pages until the current row is loaded; for row 900 this takes more than the first
    // page.
    while (m->rowCount() <= currentRow && m->canFetchMore({}))
        m->fetchMore({});
    int current = currentRow;

    // Clicking the same title flips the order, starting ascending, so three clicks give up, down,
    // up.
    const Qt::SortOrder expected[] = {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder};
    for (const Qt::SortOrder order : expected) {
        const QString no = m->value(current, QStringLiteral("流水号")).toString();
        QVERIFY(!no.isEmpty());
        // sortBy returns the new position of the current row, or a negative value when it could
        // not be found.
        current = m->sortBy(column, current);
        QCOMPARE(m->sortColumn(), column);
        QCOMPARE(m->sortOrder(), order);
        QVERIFY2(current >= 0, "the current row was lost");
        QCOMPARE(m->value(current, QStringLiteral("流水号")).toString(), no);

        // The stream covers all 2300 sorted rows, so the order is checked beyond the loaded pages,
        // with nulls first when ascending.
        const QList<QVariantList> rows = streamAll(*m);
        QCOMPARE(rows.size(), LineCount);
        for (int i = 1; i < rows.size(); ++i) {
            const int c = compareValues(rows[i - 1][column], rows[i][column]);
            QVERIFY2(order == Qt::AscendingOrder ? c <= 0 : c >= 0,
                     qPrintable(QStringLiteral("rows %1 and %2 out of order").arg(i - 1).arg(i)));
        }
        // Screen and stream agree on the order.
        for (int i = 0; i < m->rowCount(); ++i)
            QCOMPARE(m->value(i, QStringLiteral("流水号")), rows[i][No]);
    }

    // Another title starts ascending again.
    const int other = column == Qty ? int(No) : int(Qty);
    // A title other than the tested one (the number column when Qty was tested) must restart at
    // ascending.
    m->sortBy(other, 0);
    QCOMPARE(m->sortColumn(), other);
    QCOMPARE(m->sortOrder(), Qt::AscendingOrder);
}

void ListModelTest::repeatedValuesHiddenAfterSorting()
{
    auto m = openList();
    m->setHideSortDuplicates(true);
    // Sorting up puts the nameless product first, because nulls sort first, so row 0's name is
    // empty.
    m->sortBy(Name);
    while (m->canFetchMore({}))
        m->fetchMore({});
    // Every product has many lines: only the first line of each shows its name.
    QCOMPARE(m->data(m->index(0, Name)).toString(), QString()); // the product without a name
    // Counts rows whose name is shown. Each shown name must differ from the row above, so each
    // named product shows exactly once.
    int shown = 0;
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString name = m->data(m->index(r, Name)).toString();
        if (!name.isEmpty()) {
            ++shown;
            QVERIFY(r == 0 || m->value(r - 1, QStringLiteral("产品名称")) != m->value(r, QStringLiteral("产品名称")));
        }
        QVERIFY(!m->data(m->index(r, No)).toString().isEmpty()); // other columns show all values
    }
    // Seven, not eight: the nameless product's first row shows nothing either.
    QCOMPARE(shown, productNames.size() - 1);
    m->setHideSortDuplicates(false);
    // With hiding off, the displayed name again equals the raw value.
    QCOMPARE(m->data(m->index(1, Name)).toString(), m->value(1, QStringLiteral("产品名称")).toString());
}

void ListModelTest::quickFilter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("mustContain");

    // Counts the lines of one product: 288 for products 0 to 3, 287 for 4 to 7.
    const auto of = [](int product) { return countWhere([=](const Line& l) { return l.product == product; }); };
    QTest::newRow("chinese") << QStringLiteral("铅笔") << of(0) << QStringLiteral("铅笔");
    // Matching ignores case, and mustContain is lowercase so rows can be checked after toLower.
    QTest::newRow("other case") << QStringLiteral("bLUE pEN") << of(1) << QStringLiteral("blue pen");
    QTest::newRow("quote") << QStringLiteral("O'Brien") << of(2) << QStringLiteral("o'brien");
    QTest::newRow("percent is literal") << QStringLiteral("50%") << of(3) << QStringLiteral("50%");
    QTest::newRow("underscore is literal") << QStringLiteral("a_b") << of(5) << QStringLiteral("a_b");
    // Blanks around the text are dropped: products 5 and 6 give 574 lines.
    QTest::newRow("surrounding blanks") << QStringLiteral("  夹子 ") << of(5) + of(6) << QStringLiteral("夹子");
    // The number column is searched too. gsjh00222 matches only GSJH002220 to GSJH002229; in
    // GSJH000222 another 0 sits between GSJH and 222.
    QTest::newRow("number column text") << QStringLiteral("gsjh00222") << 10 << QStringLiteral("gsjh00222");
}

void ListModelTest::quickFilter()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(QString, mustContain);
    auto m = openList();
    QSignalSpy changed(m.get(), &ListModel::filterChanged);
    QCOMPARE(m->quickFilter(text), QuickFilterResult::Filtered);
    QCOMPARE(settled(*m).totalRows(), qint64(expected));
    QVERIFY(m->isFiltered());
    // A search that is applied emits filterChanged exactly once.
    QCOMPARE(changed.size(), 1);
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(m->rowCount(), expected);
    // Every loaded row must hold the text in its number or its name.
    for (int r = 0; r < m->rowCount(); ++r) {
        const QString rowText = (m->value(r, QStringLiteral("流水号")).toString() + QLatin1Char(' ')
                                 + m->value(r, QStringLiteral("产品名称")).toString())
                                    .toLower();
        QVERIFY2(rowText.contains(mustContain), qPrintable(rowText));
    }
    // Exactly the text cells that hold the searched text are marked.
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            // Only the two text columns can be marked. Money, date and quantity cells must never
            // carry MatchRole.
            const bool holds = (c == No || c == Name)
                && m->data(m->index(r, c), ListModel::ValueRole).toString().toLower().contains(mustContain);
            QVERIFY2(m->data(m->index(r, c), ListModel::MatchRole).toBool() == holds,
                     qPrintable(QStringLiteral("row %1 column %2").arg(r).arg(c)));
        }

    // The same text again changes nothing; a blank one switches it off.
    QCOMPARE(m->quickFilter(text.toUpper()), QuickFilterResult::Filtered);
    // The same text in another case counts as the same search and emits nothing.
    QCOMPARE(changed.size(), 1);
    // Text of blanks only clears the search instead of searching for spaces.
    QCOMPARE(m->quickFilter(QStringLiteral("   ")), QuickFilterResult::Cleared);
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
    QVERIFY(!m->isFiltered());
}

void ListModelTest::quickFilterThatFindsNothingShowsAllAgain()
{
    auto m = openList();
    // None of these matches literally: the quote, % and _ are plain characters, so each search
    // finds nothing and the full list stays.
    for (const QString& text : {QStringLiteral("不存在的产品"), QStringLiteral("x' OR '1'='1"), QStringLiteral("%%"),
                                QStringLiteral("_b_")}) {
        // NoMatch leaves the list unfiltered rather than showing zero rows.
        QCOMPARE(m->quickFilter(text), QuickFilterResult::NoMatch);
        QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
        QVERIFY(!m->isFiltered());
    }
    // Also when a search was in force before.
    QCOMPARE(m->quickFilter(QStringLiteral("铅笔")), QuickFilterResult::Filtered);
    // A failed search also drops the search in force before it, leaving the search text empty.
    QCOMPARE(m->quickFilter(QStringLiteral("不存在的产品")), QuickFilterResult::NoMatch);
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
    QCOMPARE(m->quickFilterText(), QString());
    // Searching never changes the table: it still has 2300 purchase lines and 5 return lines.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout")), LineCount + 5);
}

void ListModelTest::filterRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    // For refused text, message is the exact text the Outcome must carry.
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::addColumn<QString>("message");

    // PEN matches Blue Pen regardless of case.
    QTest::newRow("text part, other case") << int(Name) << QStringLiteral("PEN") << countWhere([](const Line& l) {
        return l.product == 1;
    }) << QString();
    // % is taken literally, so only 50% 折扣本 matches.
    QTest::newRow("text with percent") << int(Name) << QStringLiteral("%") << countWhere([](const Line& l) {
        return l.product == 3;
    }) << QString();
    QTest::newRow("integer above") << int(Qty) << QStringLiteral("> 3") << countWhere([](const Line& l) {
        return l.qty > 3;
    }) << QString();
    QTest::newRow("integer not zero") << int(Qty) << QStringLiteral("<>0") << countWhere([](const Line& l) {
        return l.qty != 0;
    }) << QString();
    // No integer equals 2.5, so nothing matches; <=2.5 keeps quantities up to 2.
    QTest::newRow("integer equal to a fraction") << int(Qty) << QStringLiteral("2.5") << 0 << QString();
    QTest::newRow("integer at most a fraction") << int(Qty) << QStringLiteral("<=2.5") << countWhere([](const Line& l) {
        return l.qty <= 2;
    }) << QString();
    // A currency sign is accepted, and ￥15.5 compares as 155000 units.
    QTest::newRow("money at least") << int(Price) << QStringLiteral(">=￥15.5") << countWhere([](const Line& l) {
        return l.price >= 155000;
    }) << QString();
    QTest::newRow("negative money") << int(Amount) << QStringLiteral("<0") << countWhere([](const Line& l) {
        return l.amount() < 0;
    }) << QString();
    QTest::newRow("date from") << int(Day) << QStringLiteral(">=2024-01-20") << countWhere([](const Line& l) {
        return l.day >= QDate(2024, 1, 20);
    }) << QString();
    // Slashes and single digits are read as the same date as 2024-01-05.
    QTest::newRow("date day") << int(Day) << QStringLiteral("=2024/1/5") << countWhere([](const Line& l) {
        return l.day == QDate(2024, 1, 5);
    }) << QString();
    // Each comparison at the boundary day, which has lines of its own.
    const QDate boundary(2024, 1, 5);
    // The boundary day is offset 4, which has 75 lines. <= and < differ by exactly those lines, as
    // do <> and the total.
    QTest::newRow("date up to the day") << int(Day) << QStringLiteral("<=2024-01-05") << countWhere([&](const Line& l) {
        return l.day <= boundary;
    }) << QString();
    QTest::newRow("date before the day") << int(Day) << QStringLiteral("<2024-01-05") << countWhere([&](const Line& l) {
        return l.day < boundary;
    }) << QString();
    QTest::newRow("date after the day") << int(Day) << QStringLiteral(">2024-01-05") << countWhere([&](const Line& l) {
        return l.day > boundary;
    }) << QString();
    QTest::newRow("date other than the day") << int(Day) << QStringLiteral("<>2024-01-05") << countWhere([&](const Line& l) {
        return l.day != boundary;
    }) << QString();
    // Without a comparison sign, date text matches part of the written date: 01-3 appears only in
    // 2024-01-30 and 2024-01-31.
    QTest::newRow("date part") << int(Day) << QStringLiteral("01-3") << countWhere([](const Line& l) {
        return l.day.day() >= 30;
    }) << QString();
    // Refusals name the bad text or the column, and leave the filters as they were.
    QTest::newRow("not a number") << int(Qty) << QStringLiteral("abc") << -1 << QStringLiteral("“abc”不是有效的数字");
    QTest::newRow("not a date") << int(Day) << QStringLiteral(">2024-13-01") << -1
                                << QStringLiteral("“2024-13-01”不是有效的日期，请按 2024-01-31 的格式输入");
    QTest::newRow("sign without value") << int(Price) << QStringLiteral("<") << -1
                                        << QStringLiteral("“进价”的过滤条件不完整，请在比较符号后输入数值");
}

void ListModelTest::filterRow()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(QString, message);
    auto m = openList();
    // A filter already in force stays when the next one is refused.
    QVERIFY(m->setColumnFilter(No, QStringLiteral("GSJH")).ok());
    const Outcome o = m->setColumnFilter(column, text);
    if (expected < 0) {
        QVERIFY(!o.ok());
        QCOMPARE(o.message(), message);
        // The refused text is not stored as the column's filter.
        QCOMPARE(m->columnFilter(column), QString());
        QCOMPARE(m->columnFilter(No), QStringLiteral("GSJH"));
        QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
        return;
    }
    QVERIFY2(o.ok(), qPrintable(o.message()));
    QCOMPARE(settled(*m).totalRows(), qint64(expected));
    // The row count footer follows the filter row, too.
    QCOMPARE(settled(*m).footerText(Name), QStringLiteral("行数:%1").arg(expected));
    QVERIFY(m->isFiltered());
    // Closing the filter row drops every column's filter.
    m->clearColumnFilters();
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
    QVERIFY(!m->isFiltered());
}

void ListModelTest::dateRangeIncludesBothEnds_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("three days") << QDate(2024, 1, 5) << QDate(2024, 1, 7);
    QTest::newRow("one day") << QDate(2024, 1, 31) << QDate(2024, 1, 31);
    // A range whose begin lies after its end is kept as given and holds no line.
    QTest::newRow("begin after end") << QDate(2024, 1, 7) << QDate(2024, 1, 5);
}

void ListModelTest::dateRangeIncludesBothEnds()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    auto m = openList();
    QVERIFY(m->setDateRange(QStringLiteral("进货日期"), from, to).ok());
    // Both ends count. 2024-01-05 to 07 are offsets 4, 5 and 6, giving 75 + 75 + 74 = 224 lines;
    // 2024-01-31 alone has 74.
    const int expected = countWhere([&](const Line& l) { return l.day >= from && l.day <= to; });
    QCOMPARE(settled(*m).totalRows(), qint64(expected));
    while (m->canFetchMore({}))
        m->fetchMore({});
    QCOMPARE(m->rowCount(), expected);
    // Every loaded row's raw date lies inside the range.
    for (int r = 0; r < m->rowCount(); ++r) {
        const QDate d = m->data(m->index(r, Day), ListModel::ValueRole).toDate();
        QVERIFY(d >= from && d <= to);
    }
    QVERIFY(m->clearDateRange().ok());
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
}

void ListModelTest::valueFilterKeepsTheChosenValues()
{
    auto m = openList();
    // Choosing two names keeps products 0 and 2, which is 288 + 288 = 576 lines.
    QVERIFY(m->setValueFilter(QStringLiteral("产品名称"), {productNames[0], productNames[2]}).ok());
    QCOMPARE(settled(*m).totalRows(), qint64(countWhere([](const Line& l) { return l.product == 0 || l.product == 2; })));
    // An empty choice keeps no row; it does not clear the filter.
    QVERIFY(m->setValueFilter(QStringLiteral("产品名称"), {}).ok());
    QCOMPARE(settled(*m).totalRows(), qint64(0));
    // A column name that is not one of the list's columns is refused.
    QVERIFY(!m->setValueFilter(QStringLiteral("产品名称 OR 1=1"), {productNames[0]}).ok());
    QVERIFY(m->clearValueFilter().ok());
    QCOMPARE(settled(*m).totalRows(), qint64(LineCount));
}

void ListModelTest::streamingGivesEveryRowInOrder()
{
    auto m = openList();
    const int onScreen = m->rowCount();
    const QList<QVariantList> rows = streamAll(*m);
    QCOMPARE(rows.size(), LineCount);
    // Streaming reads past the loaded page without adding rows to the model.
    QCOMPARE(m->rowCount(), onScreen); // the screen's rows are left alone
    QSet<QString> numbers;
    for (const QVariantList& r : rows) {
        QCOMPARE(r.size(), listColumns().size());
        numbers.insert(r[No].toString());
    }
    QCOMPARE(numbers.size(), LineCount);
    // The stream begins with the rows on screen, in the same order.
    for (int i = 0; i < onScreen; ++i)
        QCOMPARE(rows[i][No], m->value(i, QStringLiteral("流水号")));

    // Typed values: amounts as Money with their sign, dates as dates.
    const auto it = std::find_if(rows.begin(), rows.end(), [](const QVariantList& r) {
        return r[No].toString() == QStringLiteral("GSJH000007");
    });
    QVERIFY(it != rows.end());
    const Line seven = lineAt(7);
    QCOMPARE((*it)[Amount].userType(), qMetaTypeId<Money>());
    QCOMPARE((*it)[Amount].value<Money>(), Money::fromUnits(seven.amount()));
    QVERIFY((*it)[Amount].value<Money>().isNegative());
    QCOMPARE((*it)[Day].toDate(), seven.day);
    QCOMPARE((*it)[Qty].toLongLong(), qlonglong(seven.qty));

    int calls = 0;
    // Returning false stops the stream: the tenth call returns false, and no eleventh follows.
    m->forEachRow([&](const QVariantList&) { return ++calls < 10; });
    QCOMPARE(calls, 10);

    // A caller that runs statements of its own while it reads (a report
    // looking something up) still gets every row once, in the same order.
    QList<QVariantList> interleaved;
    // Every 700 rows the caller runs a separate statement on the same database mid-stream. Rows
    // must still match the first stream one for one.
    m->forEachRow([&](const QVariantList& r) {
        interleaved << r;
        if (interleaved.size() % 700 == 0)
            db_->scalar(QStringLiteral("SELECT COUNT(*) FROM spinfo"));
        return true;
    });
    QCOMPARE(interleaved.size(), LineCount);
    for (int i = 0; i < LineCount; ++i)
        QCOMPARE(interleaved[i][No], rows[i][No]);

    // The stream follows the search of the moment.
    QCOMPARE(m->quickFilter(QStringLiteral("夹子")), QuickFilterResult::Filtered);
    // After a search, the stream gives exactly the filtered total.
    QCOMPARE(streamAll(*m).size(), int(settled(*m).totalRows()));
}

// A list whose first page holds every row streams those rows, typed as the
// statement's would be, without running the statement again: printing and
// the chart show what the list shows until it is refreshed.
void ListModelTest::shortListStreamsTheRowsItShows()
{
    ListModel m(*db_, listColumns());
    // The five return lines are all product 0 on 2024-01-05, with quantity 1 and price 10000, so
    // the first page holds them all.
    QVERIFY(m.setQuery(listSql, {{"leibei", QStringLiteral("退货")}}).ok());
    QCOMPARE(m.rowCount(), 5);
    const QList<QVariantList> rows = streamAll(m);
    QCOMPARE(rows.size(), 5);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), listColumns().size());
        QCOMPARE(rows[i][No].toString(), m.value(i, QStringLiteral("流水号")).toString());
        QCOMPARE(rows[i][Name].toString(), productNames[0]);
        QCOMPARE(rows[i][Day].toDate(), QDate(2024, 1, 5));
        QCOMPARE(rows[i][Price].userType(), qMetaTypeId<Money>());
        // With quantity 1, the amount equals the price.
        QCOMPARE(rows[i][Amount].value<Money>(), rows[i][Price].value<Money>());
        QCOMPARE(rows[i][Qty].toLongLong(), 1);
    }
    int calls = 0;
    // Stopping works on the rows held by the model, too: the second call returns false and ends
    // it.
    m.forEachRow([&](const QVariantList&) { return ++calls < 2; });
    QCOMPARE(calls, 2);

    // The database changes, but the stream still shows the loaded quantity of 1 until refresh
    // reloads it.
    db_->exec(QStringLiteral("UPDATE inout SET shuliang = 3 WHERE leibei = :k"), {{"k", QStringLiteral("退货")}});
    QCOMPARE(streamAll(m)[0][Qty].toLongLong(), 1);
    QVERIFY(m.refresh().ok());
    QCOMPARE(streamAll(m)[0][Qty].toLongLong(), 3);
    // Puts the quantities back for the tests that follow.
    db_->exec(QStringLiteral("UPDATE inout SET shuliang = 1 WHERE leibei = :k"), {{"k", QStringLiteral("退货")}});
}

void ListModelTest::returnRowsShowAmountsWithoutSign()
{
    auto m = openList();
    // Rows with a negative quantity are return rows; their quantity and amount show without the
    // sign.
    m->setReturnRows([](const kit::ListRow& r) { return r.value(QStringLiteral("进货数量")).toInt() < 0; },
                     {QStringLiteral("进货数量"), QStringLiteral("总金额")});
    // Narrows the list to lineAt(7), which has quantity -1 and amount -55433.
    QVERIFY(m->setColumnFilter(No, QStringLiteral("GSJH000007")).ok());
    QCOMPARE(m->rowCount(), 1);
    const Line seven = lineAt(7);
    QVERIFY(seven.qty < 0 && seven.amount() < 0);
    // The display shows 1 and 55433 units, both without the minus sign.
    QCOMPARE(m->data(m->index(0, Qty)).toString(), QString::number(-seven.qty));
    QCOMPARE(m->data(m->index(0, Amount)).toString(), Money::fromUnits(-seven.amount()).format());
    // The raw value loses the sign too, not only the text.
    QCOMPARE(m->data(m->index(0, Amount), ListModel::ValueRole).value<Money>(), Money::fromUnits(-seven.amount()));
    QVERIFY(m->data(m->index(0, Name), ListModel::ReturnRowRole).toBool());
    // Only the listed columns turn red. The name cell carries ReturnRowRole but not RedRole.
    QVERIFY(m->data(m->index(0, Amount), ListModel::RedRole).toBool());
    QVERIFY(!m->data(m->index(0, Name), ListModel::RedRole).toBool());
    // The footer keeps the sign.
    QCOMPARE(settled(*m).footerText(Amount), QStringLiteral("合计:") + Money::fromUnits(seven.amount()).format());

    // lineAt(8) has quantity 8 % 7 - 1 = 0, so it is not a return row.
    QVERIFY(m->setColumnFilter(No, QStringLiteral("GSJH000008")).ok());
    QVERIFY(!m->data(m->index(0, Name), ListModel::ReturnRowRole).toBool());
    QVERIFY(!m->data(m->index(0, Amount), ListModel::RedRole).toBool());
}

void ListModelTest::refusedStatementIsReported()
{
    ListModel m(*db_, listColumns());
    QSignalSpy failed(&m, &ListModel::failed);
    // A table that does not exist makes the statement fail.
    const Outcome o = m.setQuery(QStringLiteral("select nothing from no_such_table"));
    QVERIFY(!o.ok());
    QVERIFY(!o.message().isEmpty());
    // failed fires once, carrying the same message the Outcome returns.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed[0][0].toString(), o.message());
    QCOMPARE(m.rowCount(), 0);
    QVERIFY(!m.canFetchMore({}));

    // A good statement afterwards loads normally.
    QVERIFY(m.setQuery(listSql, {{"leibei", QStringLiteral("进货")}}).ok());
    QVERIFY(m.rowCount() > 0);
    m.close();
    QVERIFY(!m.isOpen());
    QCOMPARE(m.rowCount(), 0);
    // A closed list searches nothing and streams no rows.
    QCOMPARE(m.quickFilter(QStringLiteral("铅笔")), QuickFilterResult::NoMatch);
    int calls = 0;
    m.forEachRow([&](const QVariantList&) { return ++calls > 0; });
    QCOMPARE(calls, 0);
}

void ListModelTest::backgroundFootersFollowTheLatestLoad_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("awaited by the event loop") << QStringLiteral("loop");
    QTest::newRow("printing waits for them") << QStringLiteral("print");
    QTest::newRow("list closed before they arrive") << QStringLiteral("closed");
    QTest::newRow("short list after a long one") << QStringLiteral("short");
}

// Loads that follow each other before the first footers arrive: only the
// last one's footers are shown, never an earlier, slower answer.
void ListModelTest::backgroundFootersFollowTheLatestLoad()
{
    QFETCH(QString, how);
    // Footers come from their own statement, and the first load's footers are not known yet.
    auto m = openList(false);
    QVERIFY(!m->footersKnown());
    // A second load is started before the first load's footers arrive.
    QVERIFY(m->setColumnFilter(Qty, QStringLiteral("<0")).ok());
    const auto negative = [](const Line& l) { return l.qty < 0; };
    qint64 qty = 0;
    for (const Line& l : allLines())
        qty += negative(l) ? l.qty : 0;

    // Closing counts as known footers with nothing to show, and a late answer must not fill them.
    if (how == QLatin1String("closed")) {
        m->close();
        QVERIFY(m->footersKnown());
        QTest::qWait(200); // an answer still on its way finds nothing to change
        QCOMPARE(m->totalRows(), qint64(0));
        QCOMPARE(m->footerText(Name), QString());
        return;
    }
    if (how == QLatin1String("short")) {
        // Two of the negative lines: the first page holds them all.
        QVERIFY(m->setValueFilter(QStringLiteral("流水号"), {lineAt(0).no, lineAt(7).no}).ok());
        QVERIFY(m->footersKnown());
        const int n = 2;
        QCOMPARE(m->rowCount(), n);
        QCOMPARE(m->footerText(Name), QStringLiteral("行数:%1").arg(n));
        QCOMPARE(m->footerText(Qty), QStringLiteral("合计:%1").arg(-n));
        QTest::qWait(200);
        QCOMPARE(m->footerText(Name), QStringLiteral("行数:%1").arg(n));
        return;
    }
    if (how == QLatin1String("print")) {
        // footer() is called without waiting first, yet must give the second load's totals: 329
        // rows summing to -329.
        const QVariantList footer = m->footer();
        QCOMPARE(footer.value(Name).toString(), QStringLiteral("行数:%1").arg(countWhere(negative)));
        QCOMPARE(footer.value(Qty).toString(), QStringLiteral("合计:%1").arg(qty));
    } else {
        // After the reload, the footers are unknown again until the background answer comes.
        QVERIFY(!m->footersKnown());
        QTRY_VERIFY_WITH_TIMEOUT(m->footersKnown(), 20000);
    }
    QCOMPARE(m->totalRows(), qint64(countWhere(negative)));
    QCOMPARE(m->footerText(Qty), QStringLiteral("合计:%1").arg(qty));
    // An answer from the first load arriving now must not replace the -329 sum.
    QTest::qWait(200); // the first load's answer, if late, changes nothing
    QCOMPARE(m->footerText(Qty), QStringLiteral("合计:%1").arg(qty));
}

void ListModelTest::orderInsideTheStatementGivesTheSameRows_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("number going up") << QStringLiteral("up");
    QTest::newRow("number going down") << QStringLiteral("down");
    QTest::newRow("number going up, filter row") << QStringLiteral("filtered");
    QTest::newRow("another column clicked") << QStringLiteral("other");
}

// The key order put into the statement gives the rows, pages and footers
// that the outer order gives, page after page to the end.
void ListModelTest::orderInsideTheStatementGivesTheSameRows()
{
    QFETCH(QString, situation);
    auto outside = openList(false);
    // Both models get identical settings, except that this one puts the key order inside the
    // statement.
    auto inside = openList(false);
    for (ListModel* m : {outside.get(), inside.get()}) {
        m->setKeyField(QStringLiteral("流水号"));
        if (m == inside.get())
            m->setSortInside(true);
        if (situation == QLatin1String("down")) {
            // Two clicks on the number column give descending order.
            m->sortBy(No);
            m->sortBy(No);
            QCOMPARE(m->sortOrder(), Qt::DescendingOrder);
        } else if (situation == QLatin1String("filtered")) {
            QVERIFY(m->setColumnFilter(Qty, QStringLiteral(">2")).ok());
        } else if (situation == QLatin1String("other")) {
            m->sortBy(Amount);
        } else {
            // Ascending by number needs no click; a refresh reloads both lists.
            QVERIFY(m->refresh().ok());
        }
    }
    requireSameRows(*outside, *inside);
    requireSameFooters(*outside, *inside);
    if (situation == QLatin1String("down"))
        QCOMPARE(inside->value(0, QStringLiteral("流水号")).toString(), lineAt(LineCount - 1).no);
    while (outside->canFetchMore({}))
        outside->fetchMore({});
    while (inside->canFetchMore({}))
        inside->fetchMore({});
    requireSameRows(*outside, *inside);
    // Beyond the loaded pages, the whole streamed lists must match as well.
    QCOMPARE(streamAll(*inside), streamAll(*outside));
}

CHENGYAN_DB_TEST_MAIN(ListModelTest)
#include "test_list_model.moc"
