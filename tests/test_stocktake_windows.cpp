// The stock-take windows as the owner uses them: scanning with the quantity
// key, counts typed into the grid, a product outside the scope, posting with
// and without the right, the list with its deletion, printing.
#include "app/commands.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "kit/report_printer.h"
#include "stocktake/stocktake.h"
#include "stocktake/stocktake_windows.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"
#include "workbench/app_context.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QToolBar>
#include <QtTest>

using namespace stocktake;

namespace {
// Drives the stock-take count window and list window through their widgets against a temporary
// prepared database, with a fixed clock and messages recorded instead of shown. Most tests start a
// stock-take with startAll, open a CountWindow or StocktakeListWindow on it, act by keys or
// toolbar actions, then check the grid model, the labels, the recorded messages and the spinfo and
// pandian_mx tables. init gives every test a fresh database holding P1 at stock 10 and P2 at stock
// 4, logged in as the administrator, and login swaps the user and rights mid-test. Counts from
// another till are written with count directly, beside the window's own.
const QDate Today(2026, 12, 14);
// The category that login compares against to choose the user name; init logs in with it.
const QString Admin = QStringLiteral("系统管理员");

// Linear search of the model: returns the first row whose field text equals value, or -1 when none
// does.
int rowOf(kit::ListModel& m, const QString& field, const QString& value)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, field).toString() == value)
            return r;
    return -1;
}
} // namespace

// Every field is built in init and released in cleanup around each test function, so no window,
// database or recorded message carries over from one test to the next.
class StocktakeWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void scanningAndTheQuantityKey();
    void typingIntoTheGrid();
    void productOutsideTheScopeIsAsked_data();
    void productOutsideTheScopeIsAsked();
    void postingNeedsItsRight();
    void listDeletesAndReverses();
    void printing();
    void differenceSheetPrintsItsOwnLayout();
    void commandOpensTheList();

private:
    void addProduct(const QString& no, double stock);
    double stockOf(const QString& no);
    QString startAll(Scope scope = Scope::All);
    void scan(CountWindow& w, const QString& code);
    void login(const QString& category, const QStringList& rights = {});
    QAction* tool(kit::ListWindow& w, const QString& text);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    // Records each message text in shown and hands out queued answers to questions; tests read
    // lastText and push to answers before the step that asks.
    std::unique_ptr<RecordingMessages> messages_;
};

void StocktakeWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // A fixed clock, so the counting date printed on the difference sheet is known in advance.
    dm_->setClock([] { return Today; });
    login(Admin);
    // The company name becomes the report's first text and appears on the printed sheet.
    dm_->login().CompanyName = QStringLiteral("小店");
    // openCommandByName is what lets runCommand open the list window in commandOpensTheList.
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // Each product gets barcode 69 plus its number, so the scans below use 69P1 and 69P2.
    addProduct(QStringLiteral("P1"), 10);
    addProduct(QStringLiteral("P2"), 4);
}

void StocktakeWindowsTest::cleanup()
{
    // Released in the reverse of the order init built them, so nothing outlives what it was built
    // on.
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void StocktakeWindowsTest::login(const QString& category, const QStringList& rights)
{
    LoginContext& l = dm_->login();
    l.UserCategory = category;
    l.UserName = category == Admin ? Admin : QStringLiteral("张三");
    // Rights are cleared first, so each call replaces the previous set rather than adding to it.
    dm_->rights().clear();
    for (const QString& r : rights)
        dm_->rights().add(r, true);
}

void StocktakeWindowsTest::addProduct(const QString& no, double stock)
{
    // Name is 品 plus the number, average price 2 yuan, kind StockProduct.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, kucun, AvgPrice, cptype) "
                             "VALUES (:no, :name, :code, :stock, :avg, :kind)"),
              {{"no", no}, {"name", QStringLiteral("品") + no}, {"code", QStringLiteral("69") + no}, {"stock", stock},
               {"avg", Money::fromYuan(2).toVariant()}, {"kind", StockProduct}});
}

double StocktakeWindowsTest::stockOf(const QString& no)
{
    // A product number with no row reads as 0, since an invalid QVariant converts to 0.
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

QString StocktakeWindowsTest::startAll(Scope scope)
{
    // On a failed start this returns an empty number, so the failure shows up in the later checks
    // rather than here.
    const Result<QString> r = start(*dm_, {scope, {}, {}});
    return r ? r.value() : QString();
}

void StocktakeWindowsTest::scan(CountWindow& w, const QString& code)
{
    // Sets the whole text at once, as a scanner does, and Return is what submits it.
    w.scanField()->setText(code);
    QTest::keyClick(w.scanField(), Qt::Key_Return);
}

QAction* StocktakeWindowsTest::tool(kit::ListWindow& w, const QString& text)
{
    // Action texts are compared trimmed; returns nullptr when no action matches.
    for (QAction* a : w.toolBar().actions())
        if (a->text().trimmed() == text)
            return a;
    return nullptr;
}

void StocktakeWindowsTest::scanningAndTheQuantityKey()
{
    const QString doc = startAll();
    CountWindow w(*ctx_, doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The scan field takes focus as soon as the window shows.
    QCOMPARE(w.focusWidget(), w.scanField());
    scan(w, QStringLiteral("69P1"));
    // Two scans of one barcode add up to a count of 2.
    scan(w, QStringLiteral("69P1"));
    QVERIFY2(w.lastLabel()->text().contains(QStringLiteral("实盘 2")), qPrintable(w.lastLabel()->text()));
    // F11: this window's count of the last product is set to 9.
    QTest::keyClick(w.scanField(), Qt::Key_F11);
    // F11 moves focus to the quantity field, prefilled with this window's current count.
    QCOMPARE(w.focusWidget(), w.quantityField());
    QCOMPARE(w.quantityField()->text(), QStringLiteral("2"));
    w.quantityField()->setText(QStringLiteral("9"));
    QTest::keyClick(w.quantityField(), Qt::Key_Return);
    QCOMPARE(w.focusWidget(), w.scanField());
    // Another till counted 3 more meanwhile: they add up, the key keeps them.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 3).ok());
    QTest::keyClick(w.scanField(), Qt::Key_F11);
    w.quantityField()->setText(QStringLiteral("8"));
    QTest::keyClick(w.quantityField(), Qt::Key_Return);
    // Worked: the F11 value 8 replaces only this window's share, and the other till's 3 stays,
    // giving 11.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = :d AND cpbh = 'P1'"), {{"d", doc}}).toDouble(),
             11.0);
    // The grid and the totals follow.
    const int row = rowOf(w.model(), QStringLiteral("编号"), QStringLiteral("P1"));
    QVERIFY(row >= 0);
    // 11 counted against book stock 10 gives a difference of 1; P2 is still uncounted, hence one
    // item open.
    QCOMPARE(w.model().value(row, QStringLiteral("差异数量")).toDouble(), 1.0);
    QVERIFY2(w.totalsLabel()->text().contains(QStringLiteral("盘盈 1 件")), qPrintable(w.totalsLabel()->text()));
    QVERIFY(w.totalsLabel()->text().contains(QStringLiteral("未盘 1 项")));

    // Bad input: a barcode of nothing, a quantity that is none; nothing changes.
    const int shown = int(messages_->shown.size());
    // 000 matches no product, so the scan is refused.
    scan(w, QStringLiteral("000"));
    QCOMPARE(messages_->lastText(), NotStockProductMessage);
    QTest::keyClick(w.scanField(), Qt::Key_F11);
    w.quantityField()->setText(QStringLiteral("-1"));
    QTest::keyClick(w.quantityField(), Qt::Key_Return);
    QCOMPARE(messages_->lastText(), QuantityMessage);
    QCOMPARE(int(messages_->shown.size()), shown + 2);
    // Still 11: neither refused entry wrote to the database.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = :d AND cpbh = 'P1'"), {{"d", doc}}).toDouble(),
             11.0);
}

void StocktakeWindowsTest::typingIntoTheGrid()
{
    const QString doc = startAll();
    CountWindow w(*ctx_, doc);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The column holding this counter's own count, the one the owner types into.
    const int column = w.model().columnOf(QStringLiteral("本人盘点"));
    QVERIFY(column >= 0);
    // Reads P1's total stored count, which sums every counter's share.
    const auto counted = [&] {
        return db_->scalar(QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = :d AND cpbh = 'P1'"), {{"d", doc}});
    };
    // Types into P1's cell as the owner does: the cell is chosen, the first
    // key opens its field, Enter stores. Returns the field's text before Enter.
    const auto type = [&](const QString& text) {
        // The last entry's re-read and its closed field go first.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const int row = rowOf(w.model(), QStringLiteral("编号"), QStringLiteral("P1"));
        w.grid().setFocus();
        w.grid().setCurrentIndex(w.grid().model()->index(row, column));
        // An empty text opens the field with F2 instead of a first key, and the field is then
        // cleared, so an empty entry is submitted.
        if (text.isEmpty())
            QTest::keyClick(&w.grid(), Qt::Key_F2);
        else
            QTest::keyClick(&w.grid(), text.at(0).toLatin1());
        auto* editor = w.grid().findChild<QLineEdit*>(QStringLiteral("countEditor"));
        // The marker text makes the comparisons below fail readably when no field opened.
        if (!editor)
            return QStringLiteral("(no field)");
        if (text.isEmpty())
            editor->clear();
        else
            QTest::keyClicks(editor, text.mid(1));
        const QString shown = editor->text();
        QTest::keyClick(editor, Qt::Key_Return);
        return shown;
    };

    QCOMPARE(type(QStringLiteral("7")), QStringLiteral("7"));
    QTRY_COMPARE(counted().toDouble(), 7.0); // stored as Enter commits the field
    // Another till counts 3 of the same product; typing 5 replaces only this
    // counter's 7.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 3, false, QStringLiteral("李四@till2")).ok());
    QCOMPARE(type(QStringLiteral("5")), QStringLiteral("5")); // the key replaces the 7 shown
    // Worked: 5 typed plus the other till's 3 makes 8; the grid shows 8 as the total and 5 in this
    // counter's column.
    QTRY_COMPARE(counted().toDouble(), 8.0);
    QTRY_COMPARE(w.model().value(rowOf(w.model(), QStringLiteral("编号"), QStringLiteral("P1")), QStringLiteral("实盘数量")).toDouble(), 8.0);
    QCOMPARE(w.model().value(rowOf(w.model(), QStringLiteral("编号"), QStringLiteral("P1")), QStringLiteral("本人盘点")).toDouble(), 5.0);
    QVERIFY2(w.lastLabel()->text().contains(QStringLiteral("本人 5")), qPrintable(w.lastLabel()->text()));

    // A wrong key stays in the field as typed and the whole text is refused.
    for (const QString& bad : {QStringLiteral("3a"), QStringLiteral("-2"), QStringLiteral("1,5"), QString()}) {
        const int shown = int(messages_->shown.size());
        if (!bad.isEmpty())
            QCOMPARE(type(bad), bad);
        else
            type(bad);
        // QTRY waits, since the refusal can arrive after the Enter key's events are processed.
        QTRY_COMPARE(int(messages_->shown.size()), shown + 1);
        QCOMPARE(messages_->lastText(), QuantityMessage);
        QCOMPARE(counted().toDouble(), 8.0);
    }
    // Half a piece is a count, as a sale of half a piece is.
    type(QStringLiteral("4.5"));
    // Worked: 4.5 replaces this counter's 5, and with the other till's 3 the total is 7.5.
    QTRY_COMPARE(counted().toDouble(), 7.5);

    // Posted: the cell takes nothing.
    QVERIFY(post(*dm_, doc).ok());
    // A second window opened after posting: its count cell lacks the editable flag, and a key
    // press opens no field.
    CountWindow closed(*ctx_, doc);
    closed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&closed));
    const QModelIndex cell = closed.grid().model()->index(0, column);
    QVERIFY(!(cell.flags() & Qt::ItemIsEditable));
    closed.grid().setCurrentIndex(cell);
    QTest::keyClick(&closed.grid(), '4');
    QVERIFY(!closed.grid().findChild<QLineEdit*>(QStringLiteral("countEditor")));
}

void StocktakeWindowsTest::productOutsideTheScopeIsAsked_data()
{
    // One row answers yes to the question, the other no.
    QTest::addColumn<bool>("answer");
    QTest::newRow("added") << true;
    QTest::newRow("not added") << false;
}

void StocktakeWindowsTest::productOutsideTheScopeIsAsked()
{
    QFETCH(bool, answer);
    // The Scanned scope starts with no lines, as the zero row count below shows, so any scanned
    // product lies outside it.
    const QString doc = startAll(Scope::Scanned);
    CountWindow w(*ctx_, doc);
    // The answer is queued before the scan, because the question is asked during it.
    messages_->answers << answer;
    scan(w, QStringLiteral("69P2"));
    QVERIFY(messages_->lastText().endsWith(OutOfScopeMessage));
    // P2 gets a line in pandian_mx and in the grid only when the answer is yes.
    QCOMPARE(testdb::count(*db_, QStringLiteral("pandian_mx"), QStringLiteral("cpbh = 'P2'")), answer ? 1 : 0);
    QCOMPARE(w.model().rowCount(), answer ? 1 : 0);
}

void StocktakeWindowsTest::postingNeedsItsRight()
{
    const QString doc = startAll();
    // Logged in after the document was started, with the counting right but not the posting right.
    login(QStringLiteral("普通职员"), {CountRight});
    CountWindow w(*ctx_, doc);
    scan(w, QStringLiteral("69P2")); // 1 of 4: 3 missing
    tool(w, QStringLiteral("过账"))->trigger();
    QCOMPARE(messages_->lastText(), QStringLiteral("您没有权限执行 \"盘点过账\" 功能!"));
    QCOMPARE(stockOf(QStringLiteral("P2")), 4.0);

    // login replaces the rights, so CountRight has to be passed again.
    login(QStringLiteral("普通职员"), {CountRight, PostRight});
    messages_->answers << false; // the question first answered Cancel
    tool(w, QStringLiteral("过账"))->trigger();
    QCOMPARE(stockOf(QStringLiteral("P2")), 4.0);
    // The second trigger posts. Worked: book 4, counted 1, so P2's stock becomes 1.
    tool(w, QStringLiteral("过账"))->trigger();
    QVERIFY2(messages_->lastText().startsWith(QStringLiteral("过账成功")), qPrintable(messages_->lastText()));
    QCOMPARE(stockOf(QStringLiteral("P2")), 1.0);
    QCOMPARE(stockOf(QStringLiteral("P1")), 10.0); // not counted, not changed
    // After posting, the window takes no more scans and the post action cannot run again.
    QVERIFY(!w.scanField()->isEnabled());
    QVERIFY(!tool(w, QStringLiteral("过账"))->isEnabled());
}

void StocktakeWindowsTest::listDeletesAndReverses()
{
    const QString open = startAll();
    // Two documents: one left open, one counted and posted.
    const QString posted = startAll();
    // Worked: counted 12 against book 10; posting sets stock to 12, and the list shows a gain of
    // 2.
    QVERIFY(count(*db_, posted, QStringLiteral("P1"), 12).ok());
    QVERIFY(post(*dm_, posted).ok());
    QCOMPARE(stockOf(QStringLiteral("P1")), 12.0);
    StocktakeListWindow w(*ctx_);
    QCOMPARE(w.model().rowCount(), 2);
    const int row = rowOf(w.model(), QStringLiteral("盘点单号"), posted);
    QCOMPARE(w.model().value(row, QStringLiteral("状态")).toString(), PostedStatus);
    QCOMPARE(w.model().value(row, QStringLiteral("盘盈数量")).toDouble(), 2.0);
    w.grid().selectRow(row);
    // Deleting the posted document reverses it: the message mentions 撤销 and the stock returns to
    // 10.
    tool(w, QStringLiteral("删除"))->trigger();
    QVERIFY(messages_->lastText().contains(QStringLiteral("撤销")));
    QCOMPARE(stockOf(QStringLiteral("P1")), 10.0);
    QCOMPARE(w.model().rowCount(), 1);
    // Only the open document is left in the list.
    QCOMPARE(w.model().value(0, QStringLiteral("盘点单号")).toString(), open);
}

void StocktakeWindowsTest::printing()
{
    const QString doc = startAll();
    CountWindow w(*ctx_, doc);
    // The report is built without showing the window: company name first, then the document
    // number, with the window's own model as its source.
    const kit::Report r = w.report();
    QCOMPARE(r.name, QStringLiteral("pandian"));
    QCOMPARE(r.title, QStringLiteral("盘点差异表"));
    QCOMPARE(r.texts.value(0).text, QStringLiteral("小店"));
    QCOMPARE(r.texts.value(1).text, doc);
    QCOMPARE(r.source, static_cast<const kit::TableSource*>(&w.model()));
    w.show();
    // The script closes the preview dialog when it appears; zero pending afterwards proves the
    // print action opened it.
    DialogScript script({[](QWidget* d) {
        QVERIFY(qobject_cast<QPrintPreviewDialog*>(d));
        d->close();
    }});
    tool(w, QStringLiteral("打印"))->trigger();
    QCOMPARE(script.pending(), 0);
}

void StocktakeWindowsTest::differenceSheetPrintsItsOwnLayout()
{
    const QString doc = startAll();
    // The trailing notes give each product's difference from its book stock: P1 10 to 12, P2 4 to
    // 3.
    QVERIFY(count(*db_, doc, QStringLiteral("P1"), 12).ok()); // +2
    QVERIFY(count(*db_, doc, QStringLiteral("P2"), 3).ok());  // −1
    CountWindow w(*ctx_, doc);
    // The directory given to writeReportPdf, where a shop's own layout file is looked for.
    const QString rm = dir_->filePath(QStringLiteral("rm"));
    QVERIFY(QDir().mkpath(rm));
    const auto printed = [&] {
        const QString pdf = dir_->filePath(QStringLiteral("sheet.pdf"));
        const Outcome o = kit::writeReportPdf(w.report(), rm, pdf);
        // A failed write returns its message, so the contains checks below print it.
        if (!o)
            return o.message();
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                              QStringLiteral("-")});
        // Waits up to 60 seconds for the extraction to finish.
        p.waitForFinished(60000);
        // Blanks do not count: the extraction adds its own between cells.
        return QString::fromUtf8(p.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral("\\s+")));
    };
    const QString text = printed();
    // Worked totals: a gain of 2 from P1, a loss of 1 from P2, and both of the two items counted.
    for (const QString& wanted : {QStringLiteral("盘点差异表"), QStringLiteral("小店"), QString(QStringLiteral("盘点单号：") + doc),
                                  QStringLiteral("盘点范围：全部库存产品"), QStringLiteral("盘点日期：2026-12-14"),
                                  QStringLiteral("状态：盘点中"), QStringLiteral("盘盈合计：2件"), QStringLiteral("盘亏合计：1件"),
                                  QStringLiteral("已盘：2/2项"), QStringLiteral("账面数量"), QStringLiteral("实盘数量"),
                                  QStringLiteral("差异数量"), QStringLiteral("差异金额"), QStringLiteral("品P1"),
                                  QStringLiteral("打印日期：")})
        QVERIFY2(text.contains(wanted), qPrintable(wanted + QStringLiteral(" not in ") + text));
    // Its own columns, not every column of the window.
    QVERIFY2(!text.contains(QStringLiteral("开始时库存")) && !text.contains(QStringLiteral("本人盘点")), qPrintable(text));

    // A layout the shop keeps in rm/ comes before the built-in one.
    QFile own(QDir(rm).filePath(QStringLiteral("pandian.json")));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.write(R"({"columns": [{"field": "编号"}, {"field": "开始库存"}]})");
    own.close();
    const QString mine = printed();
    // The shop's file lists only the number and starting-stock columns, so the starting-stock
    // heading appears and the difference amount is gone.
    QVERIFY2(mine.contains(QStringLiteral("开始时库存")) && !mine.contains(QStringLiteral("差异金额")), qPrintable(mine));
}

void StocktakeWindowsTest::commandOpensTheList()
{
    const Command* c = findCommand(QStringLiteral("库存盘点"));
    QVERIFY(c);
    // The command is guarded by the counting right.
    QCOMPARE(c->guard, CountRight);
    DialogScript script({[](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("pandian_list_frm"));
        d->close();
    }});
    // Run with no parent; the list window it opens must carry the object name pandian_list_frm,
    // and the script closes it.
    QVERIFY(runCommand(*ctx_, *c, nullptr));
    QCOMPARE(script.pending(), 0);
}

CHENGYAN_DB_GUI_TEST_MAIN(StocktakeWindowsTest)
#include "test_stocktake_windows.moc"
