// The customer return, the sales, repair and return lists, the details and
// the real-sales window as a person uses them, on the offscreen platform.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "kit/bar_chart.h"
#include "kit/grid.h"
#include "purchasing/purchasing.h"
#include "sales/customer_return_window.h"
#include "sales/sales_detail_windows.h"
#include "sales/sales_list_windows.h"
#include "sales/texts.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace sales;

namespace {

const QDate Today(2024, 3, 5);
const QString Admin = QStringLiteral("系统管理员");
// Customer number that init stores as the login's default customer, so windows that preselect a
// customer start with its khinfo name.
const QString Walkin = QStringLiteral("KH000001");
// Second customer, used for every sale, return and account check in the tests below.
const QString Customer = QStringLiteral("KH000002");
// Staff number that login() gives every non-administrator and that addSale writes onto each xf
// row.
const QString Staff = QStringLiteral("ZY000001");

// Finds a grid context-menu action by exact text with a linear scan, and returns nullptr when no
// caption matches.
QAction* menuAction(kit::Grid& grid, const QString& text)
{
    for (QAction* a : grid.contextMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Triggers the action synchronously and reports whether there was one, so
// QVERIFY(clickAction(menuAction(...))) fails the test instead of dereferencing a null action.
bool clickAction(QAction* action)
{
    if (!action)
        return false;
    action->trigger();
    return true;
}

} // namespace

// Each slot gets a fresh temporary database, because QtTest calls init() before and cleanup()
// after every test function.
class SalesWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void returnWindowBooksTheReturn();
    void returnWindowRefusesAndWritesNothing();
    void returnWindowPickers();
    void salesListLoadsDeletesAndViews();
    void deletionIsRefusedForClerks();
    void repairList();
    void returnListTreeAndDeletion();
    void realSalesTopTenAndMoney();
    void detailsShowTheProduct();
    // Gives one row per command caption, with the window object name and title that
    // commandsOpenTheWindows expects.
    void commandsOpenTheWindows_data();
    void commandsOpenTheWindows();

private:
    // Switches the logged-in user in place; rights are cleared first, so each call replaces the
    // previous set rather than adding to it.
    void login(const QString& category, const QStringList& rights = {});
    // Writes one sale of CP000001 at 10 each straight through SQL, together with its stock change,
    // payment record and account movement.
    void addSale(const QString& no, const QString& customer, const QDate& day, double quantity, int fee = 0,
                 bool credit = false);
    // Current kucun of CP000001; init starts it at 100, so each expected value is 100 minus units
    // sold plus units returned.
    double stock() { return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = 'CP000001'")).toDouble(); }
    // Returns the first row whose field, read as text, equals value, or -1 when none does; used
    // where a test must not depend on row order.
    int rowOf(kit::ListModel& m, const QString& field, const QString& value);
    AppContext& ctx() { return *ctx_; }

    // Holds the database files; cleanup destroys it last, so the database is closed before its
    // directory is removed.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    // Records every message shown and supplies queued answers to questions, so tests can check
    // texts and choose yes or no without real dialogs.
    std::unique_ptr<RecordingMessages> messages_;
};

void SalesWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // Pinning the clock to Today makes the windows' initial date filters and generated document
    // numbers the same on every run.
    dm_->setClock([] { return Today; });
    // The login is filled in before AppContext is built and then given company and
    // default-customer fields, which windows read when they are constructed.
    login(Admin);
    dm_->login().CompanyName = QStringLiteral("小店");
    dm_->login().DefaultCustomerNo = Walkin;
    dm_->login().DefaultCustomerName = QStringLiteral("普通客户");
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // Both customers must exist in khinfo so their names appear in the pickers, the lists and the
    // real-sales chart labels.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:a, '普通客户'), (:b, '张三')"), {{"a", Walkin}, {"b", Customer}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, '王五')"), {{"no", Staff}});
    // One stocked product with barcode 6901, kucun 100 and average cost 4; every test sells or
    // returns only this product.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma, kucun, AvgPrice, cptype) "
                             "VALUES ('CP000001', '钢笔', 'X1', '黑', '金尖', '6901', 100, :cost, '计库存产品')"),
              {{"cost", Money::fromYuan(4).toVariant()}});
}

void SalesWindowsTest::cleanup()
{
    // The picker openers are global and returnWindowPickers replaces them, so they are cleared
    // here to keep its lambdas out of later tests.
    documents::setStaffListOpener({});
    documents::setProductListOpener({});
    // Resets go in dependency order: messages, then the context that refers to the data module,
    // then the module over the database, then the database, and last the directory holding its
    // files.
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void SalesWindowsTest::login(const QString& category, const QStringList& rights)
{
    LoginContext& l = dm_->login();
    l.UserCategory = category;
    // Any category other than Admin logs in as the staff record inserted in init, with number
    // Staff; the administrator gets an empty user number.
    l.UserName = category == Admin ? Admin : QStringLiteral("王五");
    l.UserNo = category == Admin ? QString() : Staff;
    dm_->rights().clear();
    for (const QString& r : rights)
        dm_->rights().add(r, true);
}

// Worked example: quantity 3, fee 0, credit gives amount 30 and paid 0; quantity 1 with fee 25,
// paid, gives amount 10 and paid 35, and the nonempty repair item marks it as a repair.
void SalesWindowsTest::addSale(const QString& no, const QString& customer, const QDate& day, double quantity, int fee,
                               bool credit)
{
    const Money amount = Money::fromYuan(10).times(quantity);
    const Money paid = credit ? Money() : amount + Money::fromYuan(fee);
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, xiaoshoudanjia, "
                             "xiaoshoushuliang, xiaojijine, bdss, beizhu, weixiufei, weixiuxiangmu) "
                             "VALUES (:no, :d, :kh, :zy, 'CP000001', :p, :q, :a, :bdss, '全款结算::现金结算', :fee, :item)"),
              {{"no", no}, {"d", Dialect::date(day)}, {"kh", customer}, {"zy", Staff},
               {"p", Money::fromYuan(10).toVariant()}, {"q", quantity}, {"a", amount.toVariant()},
               {"bdss", paid.toVariant()}, {"fee", fee}, {"item", fee ? QStringLiteral("修笔") : QString()}});
    // Stock drops by the sold quantity, as a real sale would, so the deletion tests can check that
    // it is put back.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = 'CP000001'"), {{"q", quantity}});
    // The summary starts with the ledger prefix for this document and ends with the settlement
    // kind; classify() reads it back to decide how the account moves.
    const QString summary = ledger::settlementSummaryPrefix(no) + (credit ? QStringLiteral("::欠款结算方式") : QStringLiteral("::全款结算方式"));
    db_->exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, pingzhenghao) "
                             "VALUES (:kh, :d, :a, :zy, 'PZ')"),
              {{"kh", customer}, {"d", Dialect::date(day)}, {"a", paid.toVariant()}, {"zy", summary}});
    // The account moves by the paid amount against amount plus fee; after one credit sale of 3 and
    // two paid sales, the later test reads a debt of 30.
    ledger::moveAccount(*db_, customer, ledger::accountEffect(ledger::classify(summary), paid, amount + Money::fromYuan(fee)));
}

int SalesWindowsTest::rowOf(kit::ListModel& m, const QString& field, const QString& value)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, field).toString() == value)
            return r;
    return -1;
}

void SalesWindowsTest::returnWindowBooksTheReturn()
{
    // A manager has a staff number, so the return window preselects both the default customer and
    // the logged-in staff.
    login(QStringLiteral("管理人员"));
    CustomerReturnWindow w(ctx());
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("customer"))->text(), QStringLiteral("普通客户"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("staff"))->text(), QStringLiteral("王五"));
    // Built from the fixed clock; with no earlier return in the database it is the first number of
    // the day.
    QCOMPARE(w.number(), QStringLiteral("KHTH240305000001"));
    w.takeCustomer(Customer, QStringLiteral("张三"));
    auto* barcode = w.findChild<QLineEdit*>(QStringLiteral("barcode"));
    // Typing the barcode and pressing Return looks the product up and fills its number and a
    // four-line description.
    QTest::keyClicks(barcode, QStringLiteral("6901"));
    QTest::keyClick(barcode, Qt::Key_Return);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("productNo"))->text(), QStringLiteral("CP000001"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("productText"))->text(), QStringLiteral("钢笔\nX1\n黑\n金尖"));
    auto* price = w.findChild<QLineEdit*>(QStringLiteral("price"));
    auto* quantity = w.findChild<QLineEdit*>(QStringLiteral("quantity"));
    price->setText(QStringLiteral("15"));
    quantity->setText(QStringLiteral("2"));
    // Returning 2 at 15 raises stock from 100 to 102, sets the customer balance to 2 × 15 = 30 and
    // stores one xf row with quantity -2 under the return number.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(messages_->lastText(), ReturnDoneMessage);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(stock(), 102.0);
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money::fromYuan(30));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = 'KHTH240305000001' AND xiaoshoushuliang = -2")), 1);
}

void SalesWindowsTest::returnWindowRefusesAndWritesNothing()
{
    CustomerReturnWindow w(ctx());
    // The administrator starts without staff.
    QVERIFY(w.findChild<QLineEdit*>(QStringLiteral("staff"))->text().isEmpty());
    // As administrator there is no staff, so confirm() is refused for each missing input in turn,
    // each refusal with its own message.
    QVERIFY(!w.confirm());
    QCOMPARE(messages_->lastText(), NoStaffMessage);
    w.takeStaff({Staff, QStringLiteral("王五")});
    QVERIFY(!w.confirm());
    QCOMPARE(messages_->lastText(), NoReturnProductMessage);
    auto* barcode = w.findChild<QLineEdit*>(QStringLiteral("barcode"));
    // An unknown barcode shows the purchasing message and clears the field for retyping.
    QTest::keyClicks(barcode, QStringLiteral("nope"));
    QTest::keyClick(barcode, Qt::Key_Return);
    QCOMPARE(messages_->lastText(), purchasing::NoStockProductForBarcode);
    QVERIFY(barcode->text().isEmpty());
    QTest::keyClicks(barcode, QStringLiteral("6901"));
    QTest::keyClick(barcode, Qt::Key_Return);
    // A zero price is refused first; the quantity field is still empty when the price becomes 3,
    // so the next refusal is about quantity.
    w.findChild<QLineEdit*>(QStringLiteral("price"))->setText(QStringLiteral("0.0"));
    QVERIFY(!w.confirm());
    QCOMPARE(messages_->lastText(), ReturnPriceMessage);
    w.findChild<QLineEdit*>(QStringLiteral("price"))->setText(QStringLiteral("3"));
    QVERIFY(!w.confirm());
    QCOMPARE(messages_->lastText(), ReturnQuantityMessage);
    // After all refusals nothing is written: no xf or khjiaofei_m rows, and stock stays at 100.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
    QCOMPARE(stock(), 100.0);
    // Closing without confirming leaves nothing either.
    w.reject();
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
}

void SalesWindowsTest::returnWindowPickers()
{
    CustomerReturnWindow w(ctx());
    // The openers are stubbed to hand back a choice at once, so findStaff and findProduct finish
    // without showing a real list window.
    documents::setStaffListOpener([](AppContext&, QWidget*, const documents::PickerLook& look) {
        // The staff picker is expected to be opened with its toolbar hidden.
        QVERIFY(look.hideToolbar);
        documents::handStaff({Staff, QStringLiteral("王五")});
    });
    documents::setProductListOpener([](AppContext&, QWidget*, const documents::PickerLook&) {
        documents::ProductChoice p;
        p.number = QStringLiteral("CP000001");
        p.name = QStringLiteral("钢笔");
        p.barcode = QStringLiteral("6901");
        // The barcode carried in the choice is copied into the window's barcode field, as checked
        // below.
        documents::handProduct(p, nullptr);
    });
    w.findStaff();
    QCOMPARE(w.staffNo(), Staff);
    w.findProduct();
    QCOMPARE(w.productNo(), QStringLiteral("CP000001"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("barcode"))->text(), QStringLiteral("6901"));
    // The customer chooser: pick 张三 by its row.
    DialogScript script({[](QWidget* d) {
        // The customer picker is a real list window; the script finds the second customer's row,
        // selects it and emits rowActivated as a double-click would.
        auto* picker = qobject_cast<kit::ListWindow*>(d);
        QVERIFY(picker);
        QCOMPARE(d->objectName(), QStringLiteral("find_kh_frm"));
        int row = -1;
        for (int r = 0; r < picker->model().rowCount(); ++r)
            if (picker->model().value(r, QStringLiteral("客户名称")).toString() == QStringLiteral("张三"))
                row = r;
        QVERIFY(row >= 0);
        picker->grid().selectRow(row);
        emit picker->grid().rowActivated(row);
    }});
    w.findCustomer();
    QCOMPARE(w.customerNo(), Customer);
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("customer"))->text(), QStringLiteral("张三"));
}

void SalesWindowsTest::salesListLoadsDeletesAndViews()
{
    // A 3-unit credit sale today, a 2-unit paid sale yesterday, and a 1-unit sale today with a 25
    // fee, which counts as a repair.
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 3, 0, true);
    addSale(QStringLiteral("SF240304000001"), Customer, Today.addDays(-1), 2);
    addSale(QStringLiteral("SF240305000002"), Customer, Today, 1, 25); // repair with parts
    SalesListWindow w(ctx(), SalesMode);
    QCOMPARE(w.windowTitle(), QStringLiteral("销售列表"));
    // On opening, the filter covers today only and leaves out repairs, so only the credit sale is
    // listed.
    QCOMPARE(w.model().totalRows(), 1); // today's sales, not the repair
    QVERIFY(!w.grid().isColumnHidden(w.model().columnOf(QStringLiteral("总金额"))));
    QVERIFY(w.grid().isColumnHidden(w.model().columnOf(QStringLiteral("维修工时费"))));
    // Widening to yesterday through today lists all three, repair included; the status reports the
    // one-day span between the two dates.
    w.setDates(Today.addDays(-1), Today);
    w.query();
    QCOMPARE(w.statusText(), QStringLiteral("您查看的天数是：1天"));
    QCOMPARE(w.model().totalRows(), 3);
    // showAll still gives 3, as no other rows exist.
    w.showAll();
    QCOMPARE(w.model().totalRows(), 3);
    // Footers over every document, read with the first page.
    const auto footer = [&w](const char* field) { return w.model().footerText(w.model().columnOf(QString::fromUtf8(field))); };
    // Footers sum quantities 3+2+1 = 6, amounts 30+20+10 = 60 and paid 0+20+35 = 55.
    QCOMPARE(footer("客户名称"), QStringLiteral("行数:3"));
    QCOMPARE(footer("总数量"), QStringLiteral("合计:6"));
    QCOMPARE(footer("总金额"), QStringLiteral("合计:") + Money::fromYuan(60).format());
    QCOMPARE(footer("本单实收金额"), QStringLiteral("合计:") + Money::fromYuan(55).format()); // the credit sale paid nothing
    // Row 0 holds yesterday's sale, so the earlier date comes first.
    QCOMPARE(w.model().value(0, QStringLiteral("流水号")).toString(), QStringLiteral("SF240304000001"));

    const int row = rowOf(w.model(), QStringLiteral("流水号"), QStringLiteral("SF240305000001"));
    QVERIFY(row >= 0);
    w.grid().selectRow(row);
    // The view of the current row.
    DialogScript script({[](QWidget* d) {
        auto* view = qobject_cast<DocumentView*>(d);
        QVERIFY(view);
        QCOMPARE(view->head().number, QStringLiteral("SF240305000001"));
        QCOMPARE(view->model().totalRows(), 1);
        QCOMPARE(view->windowTitle(), QStringLiteral("查看客户消费"));
        d->close();
    }});
    // The print action opens the read-only view of the selected document; the script checks it and
    // closes it, and pending() at zero shows it was opened.
    QVERIFY(clickAction(menuAction(w.grid(), QStringLiteral("打印单据"))));
    QCOMPARE(script.pending(), 0);

    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money::fromYuan(30));
    w.grid().selectRow(rowOf(w.model(), QStringLiteral("流水号"), QStringLiteral("SF240305000001")));
    // Answers yes to the delete question; afterwards the last message is the done text and the one
    // before it carries the question title.
    messages_->answers.enqueue(true);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QCOMPARE(messages_->lastText(), DeletedMessage);
    QCOMPARE(messages_->shown[messages_->shown.size() - 2].title, DeleteQuestionTitle);
    // Deleting the credit sale leaves 2 rows with amounts 20+10 = 30, clears the 30 debt and puts
    // its 3 units back: 94 + 3 = 97.
    QCOMPARE(w.model().totalRows(), 2);
    QCOMPARE(footer("总金额"), QStringLiteral("合计:") + Money::fromYuan(30).format());
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, Money());
    QCOMPARE(testdb::count(*db_, QStringLiteral("zhuangwu")), 0);
    QCOMPARE(stock(), 97.0);

    // Cancelled: nothing changes.
    w.grid().selectRow(0);
    // A no answer leaves both rows in place.
    messages_->answers.enqueue(false);
    QVERIFY(clickAction(menuAction(w.grid(), QStringLiteral("删除单据"))));
    QCOMPARE(w.model().totalRows(), 2);
}

void SalesWindowsTest::deletionIsRefusedForClerks()
{
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 3);
    // The clerk has both list rights but cannot delete: the menu action, the button and the return
    // list all refuse, and the xf row and stock of 97 stay as they were.
    login(LoginContext::ClerkCategory, {QStringLiteral("客户销售列表"), QStringLiteral("客户退货列表")});
    SalesListWindow w(ctx(), SalesMode);
    w.grid().selectRow(0);
    QVERIFY(clickAction(menuAction(w.grid(), QStringLiteral("删除单据"))));
    QCOMPARE(messages_->lastText(), NoRightMessage);
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("deleteButton")), Qt::LeftButton);
    QCOMPARE(messages_->lastText(), NoRightMessage);
    ReturnListWindow r(ctx());
    r.deleteCurrent();
    QCOMPARE(messages_->lastText(), NoRightMessage);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 1);
    QCOMPARE(stock(), 97.0);
}

void SalesWindowsTest::repairList()
{
    // Only the first sale has a fee, so it is the one repair, dated four days back.
    addSale(QStringLiteral("SF240301000001"), Customer, Today.addDays(-4), 1, 25);
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 3);
    SalesListWindow w(ctx(), RepairMode);
    QCOMPARE(w.windowTitle(), QStringLiteral("维修记录列表"));
    // The repair list ignores the date filter, so the old repair is listed and today's plain sale
    // is not; print and new-document buttons are hidden.
    QCOMPARE(w.model().totalRows(), 1); // every repair, whatever the date
    QVERIFY(!w.grid().isColumnHidden(w.model().columnOf(QStringLiteral("维修项目"))));
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("printButton"))->isVisibleTo(&w));
    QVERIFY(!w.findChild<QPushButton*>(QStringLiteral("newDocumentButton"))->isVisibleTo(&w));
    QCOMPARE(w.model().value(0, QStringLiteral("维修项目")).toString(), QStringLiteral("修笔"));
    DialogScript script({[](QWidget* d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("查看维修记录"));
        // The repair view shows the 25 written to weixiufei by addSale.
        QCOMPARE(d->findChild<QLabel*>(QStringLiteral("labourFee"))->text(), QStringLiteral("25"));
        d->close();
    }});
    w.grid().selectRow(0);
    w.viewCurrent();
    QCOMPARE(script.pending(), 0);
}

void SalesWindowsTest::returnListTreeAndDeletion()
{
    // A sale of 3 brings stock to 97; the return of 1 at 10 below brings it to 98.
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 3);
    CustomerReturnWindow first(ctx());
    first.takeCustomer(Customer, QStringLiteral("张三"));
    first.takeStaff({Staff, QStringLiteral("王五")});
    first.takeProduct({QStringLiteral("CP000001"), QStringLiteral("钢笔"), {}, {}, {}, QStringLiteral("6901"), {}, 0}, nullptr);
    first.findChild<QLineEdit*>(QStringLiteral("price"))->setText(QStringLiteral("10"));
    first.findChild<QLineEdit*>(QStringLiteral("quantity"))->setText(QStringLiteral("1"));
    QVERIFY(first.confirm());

    ReturnListWindow w(ctx());
    QTreeWidgetItem* root = w.tree()->topLevelItem(0);
    // The first top-level item groups customers, with one child for the customer who has a return.
    QCOMPARE(root->text(0), QStringLiteral("有消费记录的客户"));
    QCOMPARE(root->childCount(), 1);
    QCOMPARE(w.model().totalRows(), 1);
    const QModelIndex amount = w.model().index(0, w.model().columnOf(QStringLiteral("退货金额")));
    // The return amount cell is flagged red and carries 1 × 10 = 10 as its value.
    QCOMPARE(amount.data(kit::ListModel::RedRole).toBool(), true);
    QCOMPARE(amount.data(kit::ListModel::ValueRole).value<Money>(), Money::fromYuan(10));
    // Filtering on a name with no returns empties the list; clicking the tree child reloads that
    // customer's return.
    w.showCustomer(QStringLiteral("李四"));
    QCOMPARE(w.model().totalRows(), 0);
    emit w.tree()->itemClicked(root->child(0), 0);
    QCOMPARE(w.model().totalRows(), 1);

    w.grid().selectRow(0);
    messages_->answers.enqueue(true);
    // Deleting the return takes its unit back out of stock (98 to 97) and brings the balance back
    // to zero.
    QVERIFY(clickAction(menuAction(w.grid(), QStringLiteral("删除单据"))));
    QCOMPARE(messages_->lastText(), DeletedMessage);
    QCOMPARE(w.model().totalRows(), 0);
    QCOMPARE(stock(), 97.0);
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money());
}

void SalesWindowsTest::realSalesTopTenAndMoney()
{
    // The customer buys 10 on credit, the walk-in buys 4 and pays, and a 3-unit return for the
    // customer goes straight into xf as a negative-quantity row.
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 10, 0, true);
    addSale(QStringLiteral("SF240305000002"), Walkin, Today, 4);
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, chanpinbianhao, xiaoshoudanjia, xiaoshoushuliang) "
                             "VALUES ('KHTH240305000001', :d, :kh, 'CP000001', :p, -3)"),
              {{"d", Dialect::date(Today)}, {"kh", Customer}, {"p", Money::fromYuan(10).toVariant()}});
    RealSalesWindow w(ctx());
    // One row per customer; the customer's real quantity is 10 - 3 = 7, with the returned 3 shown
    // in red.
    QCOMPARE(w.model().totalRows(), 2);
    const int row = rowOf(w.model(), QStringLiteral("客户名称"), QStringLiteral("张三"));
    QCOMPARE(w.model().value(row, QStringLiteral("实际销售数量")).toDouble(), 7.0);
    const QModelIndex back = w.model().index(row, w.model().columnOf(QStringLiteral("退货数量")));
    QCOMPARE(back.data().toString(), QStringLiteral("3"));
    QVERIFY(back.data(kit::ListModel::RedRole).toBool());

    w.showTopTen();
    // The chart orders customers by real quantity, highest first: 7, then 4.
    QCOMPARE(w.chart()->labels(), (QStringList{QStringLiteral("张三"), QStringLiteral("普通客户")}));
    QCOMPARE(w.chart()->values(), (QList<double>{7, 4}));

    // Before the money button is clicked the label still holds its initial text; the figures are
    // computed only on demand.
    QCOMPARE(w.moneyText(QStringLiteral("应收金额：")), QStringLiteral("000"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("moneyButton")), Qt::LeftButton);
    // Receivable 110 equals the sales of 100 and 40 less the 30 returned; received 40 comes from
    // the walk-in, debt 100 from the credit sale and returns are 3 × 10 = 30.
    QCOMPARE(w.moneyText(QStringLiteral("应收金额：")), Money::fromYuan(110).format());
    QCOMPARE(w.moneyText(QStringLiteral("实收金额：")), Money::fromYuan(40).format());
    QCOMPARE(w.moneyText(QStringLiteral("客户欠款：")), Money::fromYuan(100).format());
    QCOMPARE(w.moneyText(QStringLiteral("退货金额：")), Money::fromYuan(30).format());

    // Querying only tomorrow empties the list, switches to date filtering and changes the report's
    // period text from AllDataText.
    w.setDates(Today.addDays(1), Today.addDays(1));
    w.query();
    QCOMPARE(w.model().totalRows(), 0);
    QVERIFY(w.byDate());
    QVERIFY(w.report().texts[1].text != kit::AllDataText);
}

void SalesWindowsTest::detailsShowTheProduct()
{
    addSale(QStringLiteral("SF240305000001"), Customer, Today, 2);
    // A 1-unit return inserted straight into xf beside the 2-unit sale.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, xiaoshoudanjia, "
                             "xiaoshoushuliang) VALUES ('KHTH240305000001', :d, :kh, :zy, 'CP000001', :p, -1)"),
              {{"d", Dialect::date(Today)}, {"kh", Customer}, {"zy", Staff}, {"p", Money::fromYuan(10).toVariant()}});
    // The second argument selects the window: false lists sales details, true lists returns.
    DetailsWindow sales(ctx(), false);
    QCOMPARE(sales.objectName(), QStringLiteral("xiaofei_m_all_frm"));
    QCOMPARE(sales.model().totalRows(), 1);
    sales.showProductOf(0);
    // showProductOf(0) writes the product number, name, xinghao, guige, miaoshu and barcode,
    // joined by commas, into the status bar.
    QCOMPARE(sales.statusText(), QStringLiteral("本产品为CP000001,钢笔,X1,黑,金尖,6901"));
    DetailsWindow returns(ctx(), true);
    QCOMPARE(returns.model().totalRows(), 1);
    const QModelIndex total = returns.model().index(0, returns.model().columnOf(QStringLiteral("总金额")));
    // The return row's total is 1 × 10 = 10 and is flagged as a return row.
    QCOMPARE(total.data(kit::ListModel::ValueRole).value<Money>(), Money::fromYuan(10));
    QVERIFY(total.data(kit::ListModel::ReturnRowRole).toBool());
    // A range ending yesterday leaves out today's return, and the report's second text becomes the
    // period text for that range.
    returns.setDates(Today.addDays(-2), Today.addDays(-1));
    returns.query();
    QCOMPARE(returns.model().totalRows(), 0);
    QCOMPARE(returns.report().texts[1].text, kit::periodText(Today.addDays(-2), Today.addDays(-1)));
}

void SalesWindowsTest::commandsOpenTheWindows_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::newRow("return") << "客户退货单据" << "kh_tuihuo_frm" << "客户退货";
    QTest::newRow("sales list") << "客户销售列表" << "xfgl_frm" << "销售列表";
    QTest::newRow("repair list") << "维修列表" << "xfgl_frm" << "维修记录列表";
    QTest::newRow("return list") << "客户退货列表" << "kh_tuihuo_m_frm" << "客户退货列表";
    QTest::newRow("real sales") << "实际销售" << "xf_shiji_frm" << "实际销售";
    // Three captions open the same real-sales window; the sales and repair lists share one object
    // name and differ only by title.
    QTest::newRow("customer real sales") << "客户实际销售" << "xf_shiji_frm" << "实际销售";
    QTest::newRow("real sales statistics") << "实际销售统计" << "xf_shiji_frm" << "实际销售";
    QTest::newRow("sales details") << "客户销售明细" << "xiaofei_m_all_frm" << "销售明细";
    QTest::newRow("return details") << "客户退货明细" << "xiaofeituihuo_m_all_frm" << "客户退货明细";
}

void SalesWindowsTest::commandsOpenTheWindows()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(QString, title);
    DialogScript script({[&](QWidget* d) {
        QCOMPARE(d->windowTitle(), title);
        d->close();
    }});
    // Each caption must open exactly one window with the expected object name and title, show no
    // message and write no xf rows.
    QVERIFY(runCaption(ctx(), caption, nullptr));
    QCOMPARE(script.seen, QStringList{window});
    QVERIFY(messages_->shown.isEmpty());
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
}

CHENGYAN_DB_GUI_TEST_MAIN(SalesWindowsTest)
#include "test_sales_list_windows.moc"
