// The purchasing windows as a person uses them: the purchase document, the
// purchase return, the stock window and the two stock alerts.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "data/data_module.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "purchasing/line_list_windows.h"
#include "purchasing/purchase_document_window.h"
#include "purchasing/purchase_return_window.h"
#include "purchasing/purchasing.h"
#include "purchasing/purchasing_windows.h"
#include "purchasing/stock_alert_windows.h"
#include "purchasing/stock_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using purchasing::PurchaseDocumentWindow;
using purchasing::PurchaseLinesModel;
using purchasing::PurchaseReturnWindow;
using purchasing::StockAlertWindow;
using purchasing::StockWindow;
using Col = PurchaseLinesModel::Column;

namespace {

// Fixed date for the data module's clock. Every expected document number carries 240305 because of
// it, and the print date "2024年3月5日" in printing comes from it too.
const QDate Today(2024, 3, 5);
// Category that login() also uses as the user name. writingButtonsCheckRights expects this login
// to get past the return-rights check with no rights listed.
const QString Admin = QStringLiteral("系统管理员");

// One spinfo row as addProduct writes it. Brace lists fill the fields in order, so {"CP1", "111",
// 5, 10} is number, barcode, stock 5 and an average cost of 10 yuan, with the stock kind, category
// T2 and the default alert levels.
struct Product {
    QString no;
    QString barcode;
    double stock = 0;
    qint64 avgYuan = 0;
    QString kind = purchasing::StockProduct;
    QString category = QStringLiteral("T2");
    // Default upper alert level, set high so that no product reaches it unless it gives its own
    // level, as P2 and P3 do.
    int top = 1000000;
    // Default lower level 0. A stock of exactly 0 is at this level, so it shows in the lower alert
    // with a gap of 0 (P0 in alertBoundaries).
    int bottom = 0;
};

} // namespace

// Drives the purchasing windows through widgets, keys and actions against a fresh database for
// each test function. The results are then read straight from the spinfo and inout tables.
class PurchasingWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void purchaseRaisesStockAndCost();
    void sameBarcodeTwiceGivesOneLine();
    void pickerAddsAndLinesAreRemoved();
    // Each _data function adds named rows; QtTest runs the matching test once per row, with init
    // and cleanup around each run.
    void zeroOrEmptyQuantityIsRefused_data();
    void zeroOrEmptyQuantityIsRefused();
    void cancelAfterRefusedCellCloses_data();
    void cancelAfterRefusedCellCloses();
    void failureInSecondLineLeavesNothing();
    void returnFromStockWindowLowersStockByTheQuantity();
    void badReturnIsRefused_data();
    void badReturnIsRefused();
    void returnBarcodeAndPicker();
    void stockWindowValuesFiltersAndFooters();
    void stockWindowOpensTheLineLists();
    void purchaseFromStockWindowRereadsTheList();
    void writingButtonsCheckRights_data();
    void writingButtonsCheckRights();
    void alertBoundaries();
    void printing();
    void labelsOfTheSavedDocumentAndOfTheStock();
    void commandsOpenTheWindows_data();
    void commandsOpenTheWindows();

private:
    void addProduct(const Product& p);
    double stock(const QString& no);
    Money avg(const QString& no);
    // Each saved purchase or return line is expected to add one inout row, so 0 means nothing was
    // written.
    int inoutRows() { return testdb::count(*db_, QStringLiteral("inout")); }
    void login(const QString& category, const QStringList& rights = {});
    // Looks rows up by the 编号 column because filters and rereads change row order. Returns -1 when
    // the product is not listed.
    int rowOf(kit::ListModel& m, const QString& no);
    AppContext& ctx() { return *ctx_; }

    // Each member is built from the one before it in init (database in the directory, data module
    // on the database, context on the data module). cleanup releases them in the opposite order.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

void PurchasingWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // The database file lives in the temporary directory, so it goes away with dir_.
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Freezes the date the data module sees, which makes the number previews and stored dates
    // predictable.
    dm_->setClock([] { return Today; });
    // Logs in before the context exists. Tests that need another user call login again, which
    // replaces category, name and rights.
    login(Admin);
    dm_->login().CompanyName = QStringLiteral("小店");
    // The last argument opens commands by name. labelsOfTheSavedDocumentAndOfTheStock builds a
    // second context whose opener only records its calls.
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    // Tests read shown and lastText from this object and queue answers for questions in answers.
    messages_ = std::make_unique<RecordingMessages>();
    // 文具 (T1) holds 笔 (T2); 纸 (T3) stands alone.
    const struct {
        const char* id;
        const char* parent;
        const char* name;
    } categories[] = {{"T1", "", "文具"}, {"T2", "T1", "笔"}, {"T3", "", "纸"}};
    // Three categories let the stock window's tree be checked both for a parent that takes in its
    // child (T1 over T2) and for a separate root (T3).
    for (const auto& c : categories)
        db_->exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES (:id, :p, :n)"),
                  {{"id", QString::fromUtf8(c.id)}, {"p", QString::fromUtf8(c.parent)}, {"n", QString::fromUtf8(c.name)}});
}

void PurchasingWindowsTest::cleanup()
{
    // These openers are set through free functions and capture test locals. Clearing them stops
    // one test's lambdas from outliving its frame, and the next test sees the "not yet" state
    // again.
    documents::setProductListOpener({});
    purchasing::setLineListOpener({});
    purchasing::setProductLinesOpener({});
    // Released in the reverse order of init.
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void PurchasingWindowsTest::login(const QString& category, const QStringList& rights)
{
    LoginContext& l = dm_->login();
    l.UserCategory = category;
    // Any category other than Admin logs in under one fixed ordinary user name.
    l.UserName = category == Admin ? Admin : QStringLiteral("张三");
    // Rights are replaced, not merged: after this only the listed ones are granted.
    dm_->rights().clear();
    for (const QString& r : rights)
        dm_->rights().add(r, true);
}

void PurchasingWindowsTest::addProduct(const Product& p)
{
    // Name, guige, model and description are built from the number (品CP1, 规CP1, 型CP1, 述CP1) so
    // tests can check what a window shows. The reference price is always 3 yuan.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, tiaoxingma, kucun, AvgPrice, cptype, top2, "
                             "bottom2, guige, xinghao, miaoshu, cankaoshoujia) "
                             "VALUES (:no, :cat, :name, :code, :stock, :avg, :kind, :top, :bottom, :guige, :model, :desc, :ref)"),
              {{"no", p.no}, {"cat", p.category}, {"name", QStringLiteral("品") + p.no}, {"code", p.barcode},
               {"stock", p.stock}, {"avg", Money::fromYuan(p.avgYuan).toVariant()}, {"kind", p.kind}, {"top", p.top},
               {"bottom", p.bottom}, {"guige", QStringLiteral("规") + p.no}, {"model", QStringLiteral("型") + p.no},
               {"desc", QStringLiteral("述") + p.no}, {"ref", Money::fromYuan(3).toVariant()}});
}

double PurchasingWindowsTest::stock(const QString& no)
{
    // Reads the kucun column straight from spinfo, so the value is what a save wrote, not what a
    // window displays.
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

Money PurchasingWindowsTest::avg(const QString& no)
{
    return Money::fromVariant(db_->scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", no}}));
}

int PurchasingWindowsTest::rowOf(kit::ListModel& m, const QString& no)
{
    // Walks the rows the model currently holds, so a filtered-out product also gives -1.
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, QStringLiteral("编号")).toString() == no)
            return r;
    return -1;
}

namespace {

// Types a code into the window's "barcode" field the way a person would: clear it, key it in, then
// press Return. The Return is what starts the lookup.
void scan(QWidget* window, const QString& code)
{
    auto* field = window->findChild<QLineEdit*>(QStringLiteral("barcode"));
    field->clear();
    QTest::keyClicks(field, code);
    QTest::keyClick(field, Qt::Key_Return);
}

// Edits through the model rather than the grid's editor, so setData's return value tells whether
// the cell took the text. A failing QVERIFY here leaves only this helper.
void setCell(PurchaseDocumentWindow& w, int row, int column, const QString& text)
{
    QVERIFY(w.lines().setData(w.lines().index(row, column), text));
}

// A stand-in for the product list: hands the product to the open document
// as a double-click in the list would, and remembers how it was asked to look.
struct FakeProductList {
    // Stays empty until the list is asked to open. Tests use it to see whether the picker opened
    // and which parts it hides.
    std::optional<documents::PickerLook> look;
    // Starts as NoDocument, so a pick that never happened can be told apart from one that was
    // taken or refused.
    documents::PickResult result{documents::Pick::NoDocument, {}};
    // The product the next opening hands over; tests set it before each pick.
    documents::ProductChoice choice;

    void install()
    {
        // Captures this, so the struct must outlive every pick. cleanup clears the opener at the
        // end of each test.
        documents::setProductListOpener([this](AppContext&, QWidget*, const documents::PickerLook& l) {
            look = l;
            // Keeps the outcome of handing the choice over, so tests can check Taken or Refused
            // and the message.
            result = documents::handProduct(choice, nullptr);
        });
    }
};

} // namespace

void PurchasingWindowsTest::purchaseRaisesStockAndCost()
{
    // CP1 starts at stock 5 with an average of 10 yuan; CP2 at stock 4 with 3 yuan.
    addProduct({"CP1", "111", 5, 10});
    addProduct({"CP2", "222", 4, 3});
    PurchaseDocumentWindow w(ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("产品进货："));
    // Shown before saving. Nothing has been saved on this date yet, so the preview ends in 000001.
    QCOMPARE(w.number(), QStringLiteral("GSJH240305000001")); // the preview
    QCOMPARE(w.lines().headerData(Col::Expiry, Qt::Horizontal).toString(), QStringLiteral("保质期至"));

    scan(&w, QStringLiteral("111"));
    scan(&w, QStringLiteral("222"));
    QCOMPARE(w.lines().count(), 2);
    QCOMPARE(w.lines().index(0, Col::Name).data().toString(), QStringLiteral("品CP1"));
    QCOMPARE(w.lines().index(0, Col::Guige).data().toString(), QStringLiteral("规CP1"));
    QCOMPARE(w.lines().index(0, Col::Model).data().toString(), QStringLiteral("型CP1"));
    // A scanned product starts at quantity 1 and price 0, and the current cell moves to its
    // quantity.
    QCOMPARE(w.lines().index(1, Col::Quantity).data().toString(), QStringLiteral("1")); // 1 at 0 to start
    QCOMPARE(w.lines().index(1, Col::Price).data().toString(), QStringLiteral("0.00"));
    QCOMPARE(w.grid().currentIndex(), w.lines().index(1, Col::Quantity));

    setCell(w, 0, Col::Price, QStringLiteral("16"));
    setCell(w, 0, Col::Expiry, QStringLiteral("2025-01-31"));
    // A negative quantity is accepted in a purchase line; saving it later takes 2 off CP2's stock.
    setCell(w, 1, Col::Quantity, QStringLiteral("-2"));
    setCell(w, 1, Col::Price, QStringLiteral("3.5"));
    // The first quantity is typed into the cell editor and left open: 确定 posts it.
    const QModelIndex q0 = w.lines().index(0, Col::Quantity);
    w.grid().setCurrentIndex(q0);
    w.grid().edit(q0);
    auto* editor = qobject_cast<QLineEdit*>(w.grid().indexWidget(q0));
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("5"));
    // The footer still sums only the committed quantities, 1 and -2.
    QCOMPARE(w.footerText(Col::Quantity), QStringLiteral("-1")); // the editor is not posted yet

    // A date of yesterday: the line carries it, the number today's date.
    w.findChild<QDateEdit*>(QStringLiteral("date"))->setDate(Today.addDays(-1));
    QVERIFY(clickButton(&w, QStringLiteral("确定")));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(messages_->shown.isEmpty());
    // After 确定 the editor's 5 has been posted: 5 + (-2) = 3. The total is 5 × 16 + (-2) × 3.5 = 80
    // - 7 = 73.00.
    QCOMPARE(w.footerText(Col::Quantity), QStringLiteral("3"));
    QCOMPARE(w.footerText(Col::LineTotal), QStringLiteral("73.00"));
    QCOMPARE(w.lines().index(1, Col::LineTotal).data().toString(), QStringLiteral("-7.00"));
    // The number saved is the same one the preview showed.
    QCOMPARE(w.number(), QStringLiteral("GSJH240305000001"));

    // The average cost is weighted: (5 × 10 + 5 × 16) / (5 + 5) = 13. Stock is 5 + 5 = 10 for CP1
    // and 4 - 2 = 2 for CP2.
    QCOMPARE(avg(QStringLiteral("CP1")), Money::fromYuan(13));
    QCOMPARE(stock(QStringLiteral("CP1")), 10.0);
    QCOMPARE(stock(QStringLiteral("CP2")), 2.0);
    // Sorted by product so CP1's row is read first.
    QSqlQuery q = db_->query(QStringLiteral("SELECT liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate FROM inout "
                                            "ORDER BY cpbh"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("GSJH240305000001"));
    // riqi holds the date chosen in the window, while the number above was built from today's
    // date.
    QCOMPARE(Dialect::toDate(q.value(2)), Today.addDays(-1));
    QCOMPARE(q.value(3).toInt(), 5);
    QCOMPARE(Money::fromVariant(q.value(4)), Money::fromYuan(16));
    QCOMPARE(q.value(5).toString(), QStringLiteral("进货"));
    QCOMPARE(Dialect::toDate(q.value(6)), QDate(2025, 1, 31));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toString(), QStringLiteral("CP2"));
    QCOMPARE(q.value(3).toInt(), -2);
    QVERIFY(q.value(6).isNull()); // no expiry given
    QVERIFY(!q.next());
}

void PurchasingWindowsTest::sameBarcodeTwiceGivesOneLine()
{
    addProduct({"CP1", "111", 5, 10});
    // Exists so that a blank scan could match it; the test below expects it not to.
    addProduct({"CP2", "", 5, 10});                                   // no barcode
    // A non-stock product in T3 with both levels 0; the purchase document still takes it by
    // barcode.
    addProduct({"CP3", "333", 0, 0, documents::NonStockKind, "T3", 0, 0}); // the barcode takes either kind
    PurchaseDocumentWindow w(ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    scan(&w, QStringLiteral("111"));
    // Set to 3 so that the rescan below can show the quantity is not raised.
    setCell(w, 0, Col::Quantity, QStringLiteral("3"));
    scan(&w, QStringLiteral("333"));
    QCOMPARE(w.lines().count(), 2);
    // The spaces around the code still find CP1. No new line is added, the quantity stays 3, the
    // current cell returns to that line's quantity, and the field keeps its text.
    scan(&w, QStringLiteral(" 111 "));
    QCOMPARE(w.lines().count(), 2);
    QCOMPARE(w.lines().lines()[0].quantity, std::optional<int>(3)); // not raised
    QCOMPARE(w.grid().currentIndex(), w.lines().index(0, Col::Quantity));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("barcode"))->text(), QStringLiteral(" 111 ")); // kept

    // Unknown and blank codes only beep; a blank one does not find CP2.
    scan(&w, QStringLiteral("999"));
    scan(&w, QString());
    QCOMPARE(w.lines().count(), 2);
    QVERIFY(messages_->shown.isEmpty());
}

void PurchasingWindowsTest::pickerAddsAndLinesAreRemoved()
{
    addProduct({"CP1", "111", 5, 10});
    addProduct({"CP2", "222", 5, 10});
    // A non-stock product, which the picker is expected to refuse further down.
    addProduct({"CP9", "999", 0, 0, documents::NonStockKind, "T3", 0, 0});
    PurchaseDocumentWindow w(ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // Before any list is registered the picker is not there yet.
    w.addLineAction()->trigger();
    QCOMPARE(messages_->lastText(), NotYetMessage);

    FakeProductList list;
    list.install();
    // These are the shortcuts the keyClick calls below rely on.
    QCOMPARE(w.addLineAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
    QCOMPARE(w.removeLineAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Removing is disabled while the document has no lines.
    QVERIFY(!w.removeLineAction()->isEnabled());
    // CP1 is picked twice but keeps one line, as with scanning. Three picks therefore give two
    // lines, and the current cell goes back to CP1's quantity.
    for (const char* no : {"CP1", "CP2", "CP1"}) {
        list.choice = {QString::fromUtf8(no), {}, {}, {}, {}, {}, purchasing::StockProduct, 5};
        QTest::keyClick(&w, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(list.result.pick, documents::Pick::Taken);
    }
    // The purchase document asks for a list without the category heading but with its tool bar.
    QVERIFY(list.look && list.look->hideCategoryHeading && !list.look->hideToolbar);
    QCOMPARE(w.lines().count(), 2);
    QCOMPARE(w.grid().currentIndex(), w.lines().index(0, Col::Quantity));
    QVERIFY(w.grid().hasFocus());
    // A non-stock product is refused by the picker and stays out.
    list.choice = {QStringLiteral("CP9"), {}, {}, {}, {}, {}, documents::NonStockKind, 0};
    w.addLineAction()->trigger();
    QCOMPARE(list.result.pick, documents::Pick::Refused);
    QCOMPARE(list.result.message, documents::NoPurchaseOfNonStock);
    QCOMPARE(w.lines().count(), 2);

    setCell(w, 1, Col::Price, QStringLiteral("2"));
    setCell(w, 1, Col::Quantity, QStringLiteral("4"));
    QCOMPARE(w.footerText(Col::LineTotal), QStringLiteral("8.00"));
    // 删除一笔 takes the current line; the footer follows.
    w.grid().setCurrentIndex(w.lines().index(1, Col::Price));
    QVERIFY(w.removeLineAction()->isEnabled());
    QTest::keyClick(&w, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.lines().count(), 1);
    QCOMPARE(w.lines().lines()[0].productNo, QStringLiteral("CP1"));
    // With CP2 removed only CP1 is left at 1 × 0, so the total is 0.00 and the quantity footer is
    // 1.
    QCOMPARE(w.footerText(Col::LineTotal), QStringLiteral("0.00"));
    QCOMPARE(w.footerText(Col::Quantity), QStringLiteral("1"));
    // Removes the last line. The action then turns disabled again.
    w.removeLineAction()->trigger();
    QCOMPARE(w.lines().count(), 0);
    QVERIFY(!w.removeLineAction()->isEnabled());

    // 确定 with no lines writes nothing and closes; so does 取消 with lines.
    QVERIFY(w.save());
    QCOMPARE(inoutRows(), 0);
    PurchaseDocumentWindow other(ctx());
    other.show();
    // Adds CP1 by number without a scan; the returned result reports success through ok().
    QVERIFY(other.addProduct(QStringLiteral("CP1")).ok());
    QVERIFY(clickButton(&other, QStringLiteral("取消")));
    QCOMPARE(other.result(), int(QDialog::Rejected));
    QCOMPARE(inoutRows(), 0);
    // Cancelling leaves CP1's stock at its starting 5.
    QCOMPARE(stock(QStringLiteral("CP1")), 5.0);
}

// Three texts that must all be refused as a quantity: zero, an empty string and blanks only.
void PurchasingWindowsTest::zeroOrEmptyQuantityIsRefused_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
}

void PurchasingWindowsTest::zeroOrEmptyQuantityIsRefused()
{
    QFETCH(QString, quantity);
    addProduct({"CP1", "111", 5, 10});
    addProduct({"CP2", "222", 5, 10});
    PurchaseDocumentWindow w(ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.addProduct(QStringLiteral("CP1")).ok());
    QVERIFY(w.addProduct(QStringLiteral("CP2")).ok());
    // setCell only checks that setData accepted the text. The refusal message follows afterwards,
    // which is why the next check waits with QTRY_COMPARE.
    setCell(w, 1, Col::Quantity, quantity);
    // Posting the cell is refused at once, and the line stays in editing.
    QTRY_COMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), purchasing::ZeroQuantityMessage);
    // The current cell stays on the refused quantity so it can be corrected.
    QCOMPARE(w.grid().currentIndex(), w.lines().index(1, Col::Quantity));

    // 确定 refuses it again, writes nothing and keeps the window open.
    messages_->shown.clear();
    // The message list was cleared just before, so the count below covers only this save().
    QVERIFY(!w.save());
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), purchasing::ZeroQuantityMessage);
    // The dialog stays open, so its result is still the initial Rejected.
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(w.isVisible());
    QCOMPARE(inoutRows(), 0);
    QCOMPARE(stock(QStringLiteral("CP1")), 5.0);

    // Text that is no whole number does not reach the cell.
    QVERIFY(!w.lines().setData(w.lines().index(0, Col::Quantity), QStringLiteral("2.5")));
    QVERIFY(!w.lines().setData(w.lines().index(0, Col::Price), QStringLiteral("-1")));
    QVERIFY(!w.lines().setData(w.lines().index(0, Col::Expiry), QStringLiteral("2025-02-30")));
    QCOMPARE(w.lines().lines()[0].quantity, std::optional<int>(1));

    setCell(w, 1, Col::Quantity, QStringLiteral("2"));
    QVERIFY(w.save());
    QCOMPARE(stock(QStringLiteral("CP2")), 7.0);
    QCOMPARE(messages_->shown.size(), 1); // nothing more was said
}

// Three ways of leaving the dialog, each tried while the refused cell is in editing again.
void PurchasingWindowsTest::cancelAfterRefusedCellCloses_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("取消") << QStringLiteral("button");
    QTest::newRow("Esc") << QStringLiteral("escape");
    QTest::newRow("close button") << QStringLiteral("close");
}

// After a refused quantity the cell is in editing again; leaving the
// document drops that edit instead of checking it once more, and nothing
// is written.
void PurchasingWindowsTest::cancelAfterRefusedCellCloses()
{
    QFETCH(QString, how);
    addProduct({"CP1", "111", 5, 10});
    PurchaseDocumentWindow w(ctx());
    w.show();
    // Waits for activation, not just exposure, because the steps below need keyboard focus in the
    // reopened editor.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QVERIFY(w.addProduct(QStringLiteral("CP1")).ok());
    setCell(w, 0, Col::Quantity, QStringLiteral("0"));
    QTRY_COMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), purchasing::ZeroQuantityMessage);
    auto* editor = qobject_cast<QLineEdit*>(w.grid().indexWidget(w.lines().index(0, Col::Quantity)));
    QVERIFY(editor); // in editing again
    // QTRY because the editor takes focus after the message, not at once.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
    // Types another 0, so the pending edit would be refused a second time if it were checked on
    // leaving.
    QTest::keyClicks(editor, QStringLiteral("0"));

    if (how == QStringLiteral("button")) {
        // The button is found by its text and clicked with a real mouse event instead of through
        // clickButton.
        QPushButton* cancel = nullptr;
        for (QPushButton* b : w.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("取消"))
                cancel = b;
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
    } else if (how == QStringLiteral("escape")) {
        // Escape goes to the editor, which still holds focus.
        QTest::keyClick(editor, Qt::Key_Escape);
    } else {
        // Closing the window as its title bar's close button would.
        w.close();
    }
    QTest::qWait(50); // a check queued by the edit would speak now
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
    // Still only the first refusal: leaving did not check the edit again.
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(inoutRows(), 0);
    QCOMPARE(stock(QStringLiteral("CP1")), 5.0);
}

void PurchasingWindowsTest::failureInSecondLineLeavesNothing()
{
    addProduct({"CP1", "111", 5, 10});
    addProduct({"CP2", "222", 5, 10});
    PurchaseDocumentWindow w(ctx());
    w.show();
    QVERIFY(w.addProduct(QStringLiteral("CP1")).ok());
    QVERIFY(w.addProduct(QStringLiteral("CP2")).ok());
    setCell(w, 0, Col::Price, QStringLiteral("16"));
    setCell(w, 0, Col::Quantity, QStringLiteral("5"));
    // The second product is deleted behind the window's back.
    db_->exec(QStringLiteral("DELETE FROM spinfo WHERE bianhao = 'CP2'"));

    // The save fails while writing CP2, which no longer exists; the expected message is an error
    // starting with 发生错误.
    QVERIFY(!w.save());
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->shown[0].kind, msg::Kind::Error);
    QVERIFY2(messages_->lastText().startsWith(QStringLiteral("发生错误: ")), qPrintable(messages_->lastText()));
    // Nothing from the first line remains either: no inout row, and CP1 still at stock 5 and
    // average 10. The lines are written all or none.
    QCOMPARE(inoutRows(), 0);
    QCOMPARE(stock(QStringLiteral("CP1")), 5.0);
    QCOMPARE(avg(QStringLiteral("CP1")), Money::fromYuan(10));
    // The lines stay to be mended and the number was not used up.
    QVERIFY(w.isVisible());
    QCOMPARE(w.lines().count(), 2);
    // The GSJH prefix is still offered number 000001, so the failed save did not use up a number.
    QCOMPARE(dm_->ProposeDateBillNo(QStringLiteral("liushuihao"), QStringLiteral("inout"), QStringLiteral("GSJH")),
             QStringLiteral("GSJH240305000001"));
    // The current row is set to CP2's line so that removeLine takes it.
    w.grid().setCurrentIndex(w.lines().index(1, Col::Name));
    w.removeLine();
    QVERIFY(w.save());
    // The second save writes CP1's 5 at 16, giving 5 + 5 = 10, under the same number.
    QCOMPARE(stock(QStringLiteral("CP1")), 10.0);
    QCOMPARE(w.number(), QStringLiteral("GSJH240305000001"));
}

void PurchasingWindowsTest::returnFromStockWindowLowersStockByTheQuantity()
{
    // CP1 starts at stock 3, CP2 at 12; only CP2 is returned through the window.
    addProduct({"CP1", "111", 3, 10});
    addProduct({"CP2", "222", 12, 10});
    StockWindow s(ctx(), true);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    const int row = rowOf(s.model(), QStringLiteral("CP2"));
    QVERIFY(row >= 0);
    // 退货 acts on the selected row.
    s.grid().selectRow(row);

    // Each function in a DialogScript handles one dialog opened during the test, in order.
    // pending() counts the ones never reached, and seen lists the object names of the dialogs met.
    DialogScript script({[&](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("tuihuo_frm"));
        QCOMPARE(d->windowTitle(), QStringLiteral("产品退货："));
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("productNo"))->text(), QStringLiteral("CP2"));
        // Name, model, guige and description of the product, one per line.
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("productText"))->text(), QStringLiteral("品CP2\n型CP2\n规CP2\n述CP2"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("barcode"))->text(), QStringLiteral("222"));
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("stock"))->text(), QStringLiteral("12"));
        // The first return number of the day, with the GSTH prefix.
        QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("number"))->text(), QStringLiteral("GSTH240305000001"));
        QCOMPARE(d->focusWidget(), d->findChild<QLineEdit*>(QStringLiteral("quantity")));
        d->findChild<QLineEdit*>(QStringLiteral("quantity"))->setText(QStringLiteral("5"));
        d->findChild<QLineEdit*>(QStringLiteral("price"))->setText(QStringLiteral("8.50"));
        // A sale moves the stock while the window shows 12: the return is
        // taken off the stock there is, not off the 12 shown.
        db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 10 WHERE bianhao = 'CP2'"));
        // The result of clickButton is not checked inside the handler; the effects are checked
        // after 退货 returns.
        clickButton(d, QStringLiteral("确定"));
    }});
    QVERIFY(clickButton(&s, QStringLiteral("退货")));
    QCOMPARE(script.pending(), 0);
    QCOMPARE(messages_->lastText(), purchasing::ReturnDoneMessage);
    // The return takes 5 off the current 10, giving 5, not 12 - 5 = 7. The average cost stays 10
    // and CP1 is untouched.
    QCOMPARE(stock(QStringLiteral("CP2")), 5.0);
    QCOMPARE(avg(QStringLiteral("CP2")), Money::fromYuan(10));
    QCOMPARE(stock(QStringLiteral("CP1")), 3.0);
    QSqlQuery q = db_->query(QStringLiteral("SELECT liushuihao, cpbh, shuliang, jtjg, leibei, riqi FROM inout"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("GSTH240305000001"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("CP2"));
    QCOMPARE(q.value(2).toInt(), 5);
    // 8.50 yuan is stored as 85000 units.
    QCOMPARE(Money::fromVariant(q.value(3)), Money::fromUnits(85000));
    QCOMPARE(q.value(4).toString(), QStringLiteral("退货"));
    QCOMPARE(Dialect::toDate(q.value(5)), Today);
    QVERIFY(!q.next());
    // The stock window read its list again and kept the product current.
    QCOMPARE(s.grid().currentRow(), rowOf(s.model(), QStringLiteral("CP2")));
    QCOMPARE(s.model().value(s.grid().currentRow(), QStringLiteral("库存数量")).toDouble(), 5.0);

    // A return larger than the stock leaves it negative.
    PurchaseReturnWindow more(ctx(), QStringLiteral("CP1"));
    // The window is never shown here; confirm() is called directly.
    more.findChild<QLineEdit*>(QStringLiteral("quantity"))->setText(QStringLiteral("20"));
    QVERIFY(more.confirm());
    // 3 - 20 = -17: the quantity is not checked against the stock on hand.
    QCOMPARE(stock(QStringLiteral("CP1")), -17.0);
    // The second return of the day takes the next number.
    QCOMPARE(more.number(), QStringLiteral("GSTH240305000002"));
}

void PurchasingWindowsTest::badReturnIsRefused_data()
{
    QTest::addColumn<QString>("product");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString q = purchasing::ReturnQuantityMessage, p = purchasing::ReturnPriceMessage;
    // Each row has one fault, the message expected and the name of the field that must get focus.
    // An empty product opens the window with no product chosen, and focus goes to barcode.
    QTest::newRow("no product") << QString() << "3" << "1" << purchasing::ChooseProductMessage << "barcode";
    QTest::newRow("zero") << "CP1" << "0" << "1" << q << "quantity";
    QTest::newRow("empty quantity") << "CP1" << "" << "1" << q << "quantity";
    QTest::newRow("fraction") << "CP1" << "2.5" << "1" << q << "quantity";
    QTest::newRow("two points") << "CP1" << "1.." << "1" << q << "quantity";
    QTest::newRow("empty price") << "CP1" << "3" << "" << p << "price";
    QTest::newRow("bad price") << "CP1" << "3" << "1.2.3" << p << "price";
}

void PurchasingWindowsTest::badReturnIsRefused()
{
    QFETCH(QString, product);
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    addProduct({"CP1", "111", 12, 10});
    // An empty product number gives a window with no product chosen.
    PurchaseReturnWindow w(ctx(), product);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.productNo(), product);
    w.findChild<QLineEdit*>(QStringLiteral("quantity"))->setText(quantity);
    w.findChild<QLineEdit*>(QStringLiteral("price"))->setText(price);
    QVERIFY(clickButton(&w, QStringLiteral("确定")));
    // confirmed() stays false after a refused 确定.
    QVERIFY(!w.confirmed());
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), message);
    // Focus is moved to the field named in the row, so the person can correct it.
    QCOMPARE(w.focusWidget(), w.findChild<QLineEdit*>(focus));
    QVERIFY(w.isVisible());
    QCOMPARE(inoutRows(), 0);
    QCOMPARE(stock(QStringLiteral("CP1")), 12.0);
    // 取消 writes nothing either.
    QVERIFY(clickButton(&w, QStringLiteral("取消")));
    QCOMPARE(inoutRows(), 0);
}

void PurchasingWindowsTest::returnBarcodeAndPicker()
{
    addProduct({"CP1", "111", 12, 10});
    addProduct({"CP9", "999", 0, 0, documents::NonStockKind, "T3", 0, 0});
    PurchaseReturnWindow w(ctx());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* barcode = w.findChild<QLineEdit*>(QStringLiteral("barcode"));
    // With no product chosen the two labels show their captions.
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("productNo"))->text(), QStringLiteral("产品编号"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("productText"))->text(), QStringLiteral("产品"));

    scan(&w, QStringLiteral("999")); // a non-stock product
    // A non-stock barcode gets a message, the field is cleared and keeps focus, and no product is
    // set.
    QCOMPARE(messages_->lastText(), purchasing::NoStockProductForBarcode);
    QCOMPARE(barcode->text(), QString());
    QCOMPARE(w.focusWidget(), barcode);
    QVERIFY(w.productNo().isEmpty());

    // A stock product fills in its number and stock and moves focus to quantity.
    scan(&w, QStringLiteral("111"));
    QCOMPARE(w.productNo(), QStringLiteral("CP1"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("stock"))->text(), QStringLiteral("12"));
    auto* quantity = w.findChild<QLineEdit*>(QStringLiteral("quantity"));
    QCOMPARE(w.focusWidget(), quantity);
    // Enter moves on from field to field.
    auto* price = w.findChild<QLineEdit*>(QStringLiteral("price"));
    // Return in price moves focus on, and the next field after price is quantity.
    price->setFocus();
    QTest::keyClick(price, Qt::Key_Return);
    QCOMPARE(w.focusWidget(), quantity);
    // A quantity stays as typed (a wrong one is refused on confirming, not
    // turned into another number).
    quantity->clear();
    // The field accepts any text as typed; checking happens only on 确定, as badReturnIsRefused
    // shows.
    QTest::keyClicks(quantity, QStringLiteral("-4a.5"));
    QCOMPARE(quantity->text(), QStringLiteral("-4a.5"));
    quantity->clear();
    QTest::keyClicks(quantity, QStringLiteral("4.5"));
    QCOMPARE(quantity->text(), QStringLiteral("4.5"));

    // 选择产品 opens the picker without tool bar; non-stock products stay out.
    FakeProductList list;
    // The fake list hands over a non-stock product first; the window must refuse it and keep CP1.
    list.install();
    list.choice = {QStringLiteral("CP9"), {}, {}, {}, {}, {}, documents::NonStockKind, 0};
    QVERIFY(clickButton(&w, QStringLiteral("选择产品")));
    QVERIFY(list.look && list.look->hideToolbar);
    QCOMPARE(list.result.message, documents::NoReturnOfNonStock);
    QCOMPARE(w.productNo(), QStringLiteral("CP1"));
    // The stock is changed behind the window. The choice below still says 12, so a 7 in the field
    // shows it was read from the database.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 7 WHERE bianhao = 'CP1'"));
    list.choice = {QStringLiteral("CP1"), {}, {}, {}, {}, {}, purchasing::StockProduct, 12};
    QVERIFY(clickButton(&w, QStringLiteral("选择产品")));
    QCOMPARE(list.result.pick, documents::Pick::Taken);
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("stock"))->text(), QStringLiteral("7")); // read afresh
}

void PurchasingWindowsTest::stockWindowValuesFiltersAndFooters()
{
    // CPA has stock -3 in T2, CPB 0 in T1, CPC 4 at 2 yuan in T3, and CPD is non-stock in T3.
    addProduct({"CPA", "a1", -3, 10, purchasing::StockProduct, "T2"});
    addProduct({"CPB", "b1", 0, 5, purchasing::StockProduct, "T1"});
    addProduct({"CPC", "c1", 4, 2, purchasing::StockProduct, "T3"});
    addProduct({"CPD", "d1", 0, 0, documents::NonStockKind, "T3", 0, 0});
    StockWindow s(ctx(), true);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    QCOMPARE(s.objectName(), QStringLiteral("kucun_frm"));
    QCOMPARE(s.windowTitle(), QStringLiteral("库存管理"));
    kit::ListModel& m = s.model();
    // totalRows counts the rows after filtering; CPD is left out as a non-stock product.
    QCOMPARE(m.totalRows(), 3); // no non-stock product
    QCOMPARE(rowOf(m, QStringLiteral("CPD")), -1);
    const int a = rowOf(m, QStringLiteral("CPA"));
    // Negative stock is valued at 0.00 rather than -30.00. CPC is 4 × 2 = 8.00.
    QCOMPARE(m.index(a, m.columnOf(QStringLiteral("库存金额"))).data().toString(), QStringLiteral("￥0.00"));
    QCOMPARE(m.index(rowOf(m, QStringLiteral("CPC")), m.columnOf(QStringLiteral("库存金额"))).data().toString(),
             QStringLiteral("￥8.00"));
    QCOMPARE(m.index(a, m.columnOf(QStringLiteral("进价"))).data().toString(), QStringLiteral("￥10.00"));
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("产品名称"))), QStringLiteral("行数:3"));
    // Sum of the stock column: -3 + 0 + 4 = 1.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("库存数量"))), QStringLiteral("合计:1"));
    // Whole stock reads without decimals, in the cell as in its footer.
    QCOMPARE(m.index(rowOf(m, QStringLiteral("CPC")), m.columnOf(QStringLiteral("库存数量"))).data().toString(),
             QStringLiteral("4"));
    QVERIFY(s.windowState() & Qt::WindowMaximized);
    // Amount footer: 0 + 0 + 8 = 8.00, since CPA's value counts as 0.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("库存金额"))), QStringLiteral("合计:￥8.00"));
    // The header text differs from the field name 库存数量 that the tests use.
    QCOMPARE(m.headerData(m.columnOf(QStringLiteral("库存数量")), Qt::Horizontal).toString(), QStringLiteral("库存量"));

    // The tree: 文具 covers 笔 below it; the root shows everything again.
    kit::CategoryTreeView& tree = s.tree();
    QCOMPARE(tree.rootItem()->text(0), QStringLiteral("全部产品"));
    // T1 covers CPB and CPA from its child T2: two rows, and stock -3 + 0 = -3.
    QVERIFY(tree.selectKey(QStringLiteral("T1")));
    QCOMPARE(m.totalRows(), 2);
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("库存数量"))), QStringLiteral("合计:-3"));
    // T3 shows only CPC, because CPD is non-stock.
    QVERIFY(tree.selectKey(QStringLiteral("T3")));
    QCOMPARE(m.totalRows(), 1);
    tree.setCurrentItem(tree.rootItem());
    QCOMPARE(m.totalRows(), 3);

    // The search box also looks into columns that are not shown (型号).
    QLineEdit* search = s.searchBox();
    search->setText(QStringLiteral("型CPC"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(m.totalRows(), 1);
    search->clear();
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(m.totalRows(), 3);

    // 去除零库存商品 keeps the negative stock; 刷新 keeps that statement.
    QVERIFY(clickButton(&s, QStringLiteral("去除零库存商品")));
    // Only CPB, at exactly 0, is dropped; CPA at -3 stays.
    QCOMPARE(m.totalRows(), 2);
    QCOMPARE(rowOf(m, QStringLiteral("CPB")), -1);
    QVERIFY(rowOf(m, QStringLiteral("CPA")) >= 0);
    // CPB gets stock 1 behind the window. After 刷新 it is listed again, because the zero filter is
    // still in force and CPB no longer matches it.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 1 WHERE bianhao = 'CPB'"));
    QVERIFY(clickButton(&s, QStringLiteral("刷新")));
    QCOMPARE(m.totalRows(), 3);
}

void PurchasingWindowsTest::stockWindowOpensTheLineLists()
{
    addProduct({"CP1", "111", 3, 10});
    addProduct({"CP2", "222", 8, 10});
    StockWindow s(ctx(), false);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Until the lists register themselves they are not there yet.
    QVERIFY(clickButton(&s, QStringLiteral("所有进货明细")));
    // NotYetMessage is shown while no line-list opener is set.
    QCOMPARE(messages_->lastText(), NotYetMessage);

    QStringList calls;
    // Records each opening and checks that the stock window is the parent. It also changes CP2's
    // stock, so the check after the clicks shows the stock window rereads its list once the list
    // returns.
    purchasing::setLineListOpener([&](AppContext&, QWidget* parent, const QString& kind, bool allowDelete) {
        QCOMPARE(parent, static_cast<QWidget*>(&s));
        calls << QStringLiteral("list %1 %2").arg(kind).arg(allowDelete);
        // A deletion there moves the stock shown here.
        db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 1 WHERE bianhao = 'CP2'"));
    });
    // Records kind, product number and whether a date range was passed.
    purchasing::setProductLinesOpener(
        [&](AppContext&, QWidget*, const QString& kind, const QString& no, std::optional<purchasing::DateRange> range) {
            // range.has_value() prints as 0 or 1.
            calls << QStringLiteral("lines %1 %2 %3").arg(kind, no).arg(range.has_value());
        });
    QVERIFY(clickButton(&s, QStringLiteral("所有退货明细")));
    QVERIFY(clickButton(&s, QStringLiteral("所有进货明细")));
    // CP2 now reads 1, taken from the database after the list was opened.
    QCOMPARE(s.model().value(rowOf(s.model(), QStringLiteral("CP2")), QStringLiteral("库存数量")).toDouble(), 1.0);

    s.grid().selectRow(rowOf(s.model(), QStringLiteral("CP2")));
    QMenu* menu = s.grid().contextMenu();
    // The two context-menu entries are triggered in this order for CP2.
    for (const char* entry : {"查看进货明细", "查看退货明细"})
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(entry))
                a->trigger();
    // Both buttons passed allowDelete as true, printed as 1, and neither menu entry gave a date
    // range.
    QCOMPARE(calls, (QStringList{"list 退货 1", "list 进货 1", "lines 进货 CP2 0", "lines 退货 CP2 0"}));
}

void PurchasingWindowsTest::purchaseFromStockWindowRereadsTheList()
{
    addProduct({"CP1", "111", 3, 10});
    StockWindow s(ctx(), true);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    DialogScript script({[&](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("jinhuo_frm"));
        auto* doc = qobject_cast<PurchaseDocumentWindow*>(d);
        scan(doc, QStringLiteral("111"));
        setCell(*doc, 0, Col::Quantity, QStringLiteral("4"));
        setCell(*doc, 0, Col::Price, QStringLiteral("10"));
        clickButton(d, QStringLiteral("确定"));
    }});
    // The button's text includes the spaces around 进货.
    QVERIFY(clickButton(&s, QStringLiteral("  进货  ")));
    QCOMPARE(script.pending(), 0);
    // 3 + 4 = 7, both in the table and in the stock window's reread list.
    QCOMPARE(stock(QStringLiteral("CP1")), 7.0);
    QCOMPARE(s.model().value(0, QStringLiteral("库存数量")).toDouble(), 7.0);
}

void PurchasingWindowsTest::writingButtonsCheckRights_data()
{
    QTest::addColumn<QString>("category");
    QTest::addColumn<QStringList>("rights");
    QTest::addColumn<bool>("products");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    // Rows pair a login and rights with the button pressed and the only message expected.
    const QString clerk = LoginContext::ClerkCategory, manager = LoginContext::ManagerCategory;
    const QString buy = QStringLiteral("公司进货单据"), back = QStringLiteral("公司退货单据");
    const QString noRight = purchasing::NoRightMessage;
    // Clerks are refused even when they hold both document rights.
    QTest::newRow("clerk buys") << clerk << QStringList{buy, back} << true << "  进货  " << noRight;
    QTest::newRow("clerk returns") << clerk << QStringList{buy, back} << true << "退货" << noRight;
    QTest::newRow("clerk prints") << clerk << QStringList{} << true << "打印" << noRight;
    QTest::newRow("no purchase right") << manager << QStringList{back} << true << "  进货  "
                                       << QStringLiteral("您没有权限执行 \"公司进货单据\" 功能!");
    QTest::newRow("no return right") << manager << QStringList{buy} << true << "退货"
                                     << QStringLiteral("您没有权限执行 \"公司退货单据\" 功能!");
    // With no products, a login that passes the rights check is refused because there is no stock
    // product. The administrator passes with no rights listed at all.
    QTest::newRow("empty list buys") << manager << QStringList{buy} << false << "  进货  " << purchasing::OnlyStockPurchase;
    QTest::newRow("empty list returns") << Admin << QStringList{} << false << "退货" << purchasing::OnlyStockReturn;
}

void PurchasingWindowsTest::writingButtonsCheckRights()
{
    QFETCH(QString, category);
    QFETCH(QStringList, rights);
    QFETCH(bool, products);
    QFETCH(QString, button);
    QFETCH(QString, message);
    if (products)
        addProduct({"CP1", "111", 3, 10});
    login(category, rights);
    StockWindow s(ctx(), true);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // Closes any dialog that does open, so a row whose check lets a window through fails instead
    // of waiting.
    DialogScript script({[](QWidget* d) { d->close(); }});
    QVERIFY(clickButton(&s, button));
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), message);
    // The handler was never used, so no window opened.
    QCOMPARE(script.pending(), 1); // no window opened
    QCOMPARE(inoutRows(), 0);
}

void PurchasingWindowsTest::alertBoundaries()
{
    addProduct({"P0", "", 0, 1});                                    // default levels: at the lower one
    addProduct({"P1", "", 1, 1});                                    // in neither
    addProduct({"P2", "", 50, 1, purchasing::StockProduct, "T2", 50, 0}); // at the upper one
    addProduct({"P3", "", 60, 1, purchasing::StockProduct, "T2", 50, 0}); // above it
    addProduct({"P4", "", -2, 1, purchasing::StockProduct, "T2", 1000000, 5});
    // A non-stock product at 0 with both levels 0 would sit on both boundaries; neither alert
    // lists it.
    addProduct({"NS", "", 0, 0, documents::NonStockKind, "T3", 0, 0});
    StockAlertWindow upper(ctx(), StockAlertWindow::Level::Upper);
    StockAlertWindow lower(ctx(), StockAlertWindow::Level::Lower);
    // The window titles and titles below keep their trailing spaces exactly.
    QCOMPARE(upper.objectName(), QStringLiteral("top_kucun_frm"));
    QCOMPARE(upper.windowTitle(), QStringLiteral("查看：  上限库存预警     "));
    QCOMPARE(upper.title(), QStringLiteral("上限库存预警 "));
    QCOMPARE(lower.objectName(), QStringLiteral("bottom_kucun_frm"));
    QCOMPARE(lower.windowTitle(), QStringLiteral("查看：  下限库存预警     "));
    QCOMPARE(lower.title(), QStringLiteral("下限库存预警  "));

    // Maps each listed product number to the value of the given gap column.
    auto gaps = [](kit::ListModel& m, const QString& field) {
        QMap<QString, double> out;
        for (int r = 0; r < m.rowCount(); ++r)
            out.insert(m.value(r, QStringLiteral("编号")).toString(), m.value(r, field).toDouble());
        return out;
    };
    // Upper alert: P2 at 50 against 50 gives 0, and P3 at 60 gives 10. P1 at 1 against 1000000 is
    // not listed.
    QCOMPARE(gaps(upper.model(), QStringLiteral("超出数量")), (QMap<QString, double>{{"P2", 0}, {"P3", 10}}));
    // Lower alert: P0 at 0 against 0 gives 0, and P4 at -2 against 5 gives 5 - (-2) = 7. P1 at 1
    // is above 0.
    QCOMPARE(gaps(lower.model(), QStringLiteral("不足数量")), (QMap<QString, double>{{"P0", 0}, {"P4", 7}}));
    kit::ListModel& m = lower.model();
    // The number column's footer holds the label, and the name column's footer holds the row
    // count.
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("编号"))), QStringLiteral("合计："));
    QCOMPARE(m.footerText(m.columnOf(QStringLiteral("产品名称"))), QStringLiteral("行数:2"));
    QCOMPARE(m.headerData(m.columnOf(QStringLiteral("下限预警数量")), Qt::Horizontal).toString(),
             QStringLiteral("下限预警数量"));

    upper.show();
    QVERIFY(clickButton(&upper, QStringLiteral("返回")));
    QVERIFY(!upper.isVisible());
}

void PurchasingWindowsTest::printing()
{
    // A single product so that the window has a model to print from.
    addProduct({"P0", "", 0, 1});
    StockWindow s(ctx(), true);
    kit::Report r = s.report();
    QCOMPARE(r.name, QStringLiteral("kucun"));
    QCOMPARE(r.title, QStringLiteral("库存报表"));
    // Two texts: the company name set in init and the print date from the fixed clock.
    QCOMPARE(r.texts.size(), 2);
    QCOMPARE(r.texts[0].object, QStringLiteral("Memo16"));
    QCOMPARE(r.texts[0].text, QStringLiteral("小店"));
    QCOMPARE(r.texts[1].object, QStringLiteral("Memo17"));
    QCOMPARE(r.texts[1].text, QStringLiteral("打印日期：2024年3月5日"));
    // The report points at the window's own model.
    QCOMPARE(r.source, static_cast<const kit::TableSource*>(&s.model()));

    StockAlertWindow lower(ctx(), StockAlertWindow::Level::Lower);
    r = lower.report();
    QCOMPARE(r.name, QStringLiteral("bottom_list"));
    QCOMPARE(r.title, QStringLiteral("下限库存预警   "));
    // The alert reports carry three texts; the second holds the title.
    QCOMPARE(r.texts.size(), 3);
    QCOMPARE(r.texts[1].object, QStringLiteral("Memo13"));
    QCOMPARE(r.texts[1].text, QStringLiteral("下限库存预警   "));
    StockAlertWindow upper(ctx(), StockAlertWindow::Level::Upper);
    QCOMPARE(upper.report().name, QStringLiteral("top_list"));
    QCOMPARE(upper.report().texts[1].text, QStringLiteral("上限库存预警 "));

    // 打印 opens the preview for anyone but ordinary staff.
    lower.show();
    // The preview dialog takes the report's title.
    DialogScript script({[](QWidget* d) {
        QVERIFY(qobject_cast<QPrintPreviewDialog*>(d));
        QCOMPARE(d->windowTitle(), QStringLiteral("下限库存预警   "));
        d->close();
    }});
    QVERIFY(clickButton(&lower, QStringLiteral("打印")));
    QCOMPARE(script.pending(), 0);
    QVERIFY(messages_->shown.isEmpty());
    // The login changes while the window is already open, so the right is checked when the button
    // is clicked.
    login(LoginContext::ClerkCategory);
    QVERIFY(clickButton(&lower, QStringLiteral("打印")));
    QCOMPARE(messages_->lastText(), purchasing::NoRightMessage);
}

void PurchasingWindowsTest::labelsOfTheSavedDocumentAndOfTheStock()
{
    addProduct({"CP1", "111", 5, 10});
    addProduct({"CP2", "222", 4, 3});
    QStringList opened;
    QStringList products;
    QVariantList copies;
    // A context whose opener records the name and the products and copies arguments instead of
    // opening a window, and reports success.
    AppContext labelCtx{*dm_, dir_->path(), brand_, {},
                        [&](AppContext&, const QString& name, QWidget*, const QVariantMap& args) {
                            opened << name;
                            products = args.value(QStringLiteral("products")).toStringList();
                            copies = args.value(QStringLiteral("copies")).toList();
                            return true;
                        }};

    // A document without lines saves nothing and has nothing to tag.
    {
        // Pressing the button with no lines accepts the dialog, opens no label window and asks
        // nothing.
        PurchaseDocumentWindow empty(labelCtx);
        empty.show();
        QVERIFY(clickButton(&empty, QStringLiteral("确定并打印标签")));
        QCOMPARE(empty.result(), int(QDialog::Accepted));
        QVERIFY(opened.isEmpty());
        QVERIFY(messages_->shown.isEmpty());
    }

    // Saved: one label per piece received on "是".
    PurchaseDocumentWindow w(labelCtx);
    w.show();
    scan(&w, QStringLiteral("111"));
    scan(&w, QStringLiteral("222"));
    setCell(w, 0, Col::Quantity, QStringLiteral("3"));
    setCell(w, 1, Col::Quantity, QStringLiteral("2"));
    // Queued answer to the question asked after saving; true chooses one label per piece.
    messages_->answers.enqueue(true);
    QVERIFY(clickButton(&w, QStringLiteral("确定并打印标签")));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(stock(QStringLiteral("CP1")), 8.0);
    QCOMPARE(w.savedNumber(), QStringLiteral("GSJH240305000001"));
    QCOMPARE(messages_->lastText(), QStringLiteral("单据 GSJH240305000001：按进货数量每件打印一张标签吗？\n选“否”每行打印一张。"));
    QCOMPARE(opened, QStringList{QStringLiteral("biaoqian")});
    QCOMPARE(products, (QStringList{QStringLiteral("CP1"), QStringLiteral("CP2")}));
    // The copies follow the quantities: 3 for CP1 and 2 for CP2.
    QCOMPARE(copies, (QVariantList{3, 2}));

    // The same document from the purchase list: one per line on "否".
    purchasing::LineListWindow list(labelCtx, purchasing::PurchaseKind, false);
    // Row 0 is the document just saved.
    list.grid().selectRow(0);
    messages_->answers.enqueue(false);
    // Answering false gives one label per line, so no copies list is passed.
    list.printLabels();
    QCOMPARE(opened.size(), 2);
    QCOMPARE(products, (QStringList{QStringLiteral("CP1"), QStringLiteral("CP2")}));
    // copies was replaced by the empty value from this call.
    QVERIFY(copies.isEmpty());

    // The stock window: the current product.
    StockWindow s(labelCtx, true);
    // Only the selected product is labelled.
    s.grid().selectRow(rowOf(s.model(), QStringLiteral("CP2")));
    s.printLabels();
    QCOMPARE(opened.size(), 3);
    QCOMPARE(products, QStringList{QStringLiteral("CP2")});

    // A clerk without the right is refused before being asked anything.
    login(LoginContext::ClerkCategory, {QStringLiteral("公司进货单据")});
    // Cleared so the count covers only this attempt.
    messages_->shown.clear();
    purchasing::LineListWindow clerkList(labelCtx, purchasing::PurchaseKind, false);
    clerkList.grid().selectRow(0);
    clerkList.printLabels();
    QCOMPARE(messages_->shown.size(), 1);
    QCOMPARE(messages_->lastText(), QStringLiteral("您没有权限执行 \"打印标签\" 功能!"));
    // Still three openings: the clerk was refused before any window or question.
    QCOMPARE(opened.size(), 3);
}

// Each caption must open exactly one window with the given object name. documentButtons says
// whether a stock window shows its purchase and return actions.
void PurchasingWindowsTest::commandsOpenTheWindows_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("documentButtons");
    QTest::newRow("purchase") << "公司进货单据" << "jinhuo_frm" << false;
    QTest::newRow("return") << "公司退货单据" << "tuihuo_frm" << false;
    QTest::newRow("stock") << "库存管理" << "kucun_frm" << true;
    QTest::newRow("real stock") << "实际库存" << "kucun_frm" << false;
    QTest::newRow("upper") << "上限库存预警" << "top_kucun_frm" << false;
    QTest::newRow("lower") << "下限库存预警" << "bottom_kucun_frm" << false;
}

void PurchasingWindowsTest::commandsOpenTheWindows()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(bool, documentButtons);
    // Only stock windows have the actions to check; every window is closed so runCaption returns.
    DialogScript script({[&](QWidget* d) {
        if (auto* s = qobject_cast<StockWindow*>(d)) {
            QCOMPARE(s->purchaseAction()->isVisible(), documentButtons);
            QCOMPARE(s->returnAction()->isVisible(), documentButtons);
        }
        d->close();
    }});
    // Opens the command by caption with no parent widget.
    QVERIFY(runCaption(ctx(), caption, nullptr));
    // Exactly one window was opened, with no message and no row written.
    QCOMPARE(script.seen, QStringList{window});
    QVERIFY(messages_->shown.isEmpty());
    QCOMPARE(inoutRows(), 0);
}

CHENGYAN_DB_GUI_TEST_MAIN(PurchasingWindowsTest)
#include "test_purchasing_windows.moc"
