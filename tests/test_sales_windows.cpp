// The sales and repair document as a person uses it: the customer chooser,
// the product list as picker, the line dialog and the settlement dialogs.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "kit/grid.h"
#include "masterdata/product_list_window.h"
#include "sales/customer_chooser_window.h"
#include "sales/line_dialog_window.h"
#include "sales/sales_document_window.h"
#include "sales/settlement_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace sales;

namespace {
// The fixed date that init hands to the data module's clock; the expected document number
// SF240305000001 contains 240305, this date as year, month and day, followed by 000001.
const QDate Today(2024, 3, 5);
const QString Staff = QStringLiteral("ZY000001");
const QString Customer = QStringLiteral("KH000002");

// Scans the model row by row and returns the first row whose field, compared as text, equals the
// value, or -1 when no row matches or the model is empty.
int rowOf(kit::ListModel& m, const QString& field, const QString& value)
{
    for (int r = 0; r < m.rowCount(); ++r)
        if (m.value(r, field).toString() == value)
            return r;
    return -1;
}

// Answers the modal windows of one name, step by step, each time one of
// them is the active modal window. One script per nesting level: a step
// that opens a further modal window blocks its own script's timer.
class ModalScript {
public:
    using Step = std::function<void(QWidget*)>;
    // The timer polls every 5 ms from construction on, so the script must exist before the call
    // that opens its modal window; a tick does nothing unless the active modal widget is visible
    // and carries this script's object name.
    ModalScript(QString name, QList<Step> steps)
        : name_(std::move(name))
        , steps_(std::move(steps))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || steps_.isEmpty() || w->objectName() != name_ || !w->isVisible())
                return;
            // The step is taken off the list before it runs, so a step that blocks in a nested
            // modal loop counts as done and is never started a second time.
            Step step = steps_.takeFirst();
            step(w);
        });
        timer_.start();
    }
    // Tests compare this with 0 after the opening call returns, which proves every scripted answer
    // was actually given.
    int pending() const { return int(steps_.size()); }

private:
    QString name_;
    QList<Step> steps_;
    QTimer timer_;
};

// A step that picks a product in the real product list.
ModalScript::Step pickProduct(const QString& number)
{
    return [number](QWidget* w) {
        auto* list = qobject_cast<masterdata::ProductListWindow*>(w);
        QVERIFY(list);
        const int row = rowOf(list->model(), QStringLiteral("编号"), number);
        QVERIFY(row >= 0);
        // Selecting the row and calling choose behaves as a user's pick; what happens next, a line
        // dialog or a refusal, is up to the list window.
        list->grid().selectRow(row);
        list->choose();
    };
}
} // namespace

class SalesWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saleThroughPickersAndLineDialog();
    void cancelWritesNothing();
    void repairWithLabourOnly();
    void balanceCustomerSettlesThroughTheMethodDialog();
    void commandsOpenTheDocument_data();
    void commandsOpenTheDocument();

private:
    void addProduct(const QString& no, double stock, const char* ref);
    // Reads the kucun column of the spinfo row whose bianhao is the given number, so tests can
    // check stock before and after settlement.
    double stock(const QString& no)
    {
        return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
    }
    // Collects the text of every message RecordingMessages has captured so far, in the order
    // shown; tests search it for messages that a later message may have followed.
    QStringList shownTexts() const
    {
        QStringList out;
        for (const auto& s : messages_->shown)
            out << s.text;
        return out;
    }

    // cleanup resets these in reverse dependency order: messages, context, data module, database,
    // then the temporary directory that holds the database.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    branding::Resources brand_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
};

// Each test gets a fresh temporary database, a data module whose clock always returns Today, a
// manager login and two stock-tracked products.
void SalesWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->setClock([] { return Today; });
    // The default customer must exist before the query below reads its number into the login.
    dm_->EnsureDefaultCustomer();
    LoginContext& l = dm_->login();
    l.UserNo = Staff;
    l.UserName = QStringLiteral("张三");
    l.UserCategory = LoginContext::ManagerCategory;
    l.DefaultCustomerNo = db_->scalar(QStringLiteral("SELECT 编号 FROM khinfo WHERE 客户名称 = '普通客户'")).toString();
    l.DefaultCustomerName = QStringLiteral("普通客户");
    ctx_.reset(new AppContext{*dm_, dir_->path(), brand_, {}, openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    // 王五 under number KH000002 is the customer the chooser and the balance test select.
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, '王五')"), {{"no", Customer}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, '张三')"), {{"no", Staff}});
    // CP000001 starts with stock 10 and reference price 50, CP000002 with stock 3 and reference
    // price 2; the settlement checks subtract from these.
    addProduct(QStringLiteral("CP000001"), 10, "50");
    addProduct(QStringLiteral("CP000002"), 3, "2");
    // addLines opens the product list through this opener; cleanup clears it so later tests start
    // without it.
    documents::setProductListOpener(masterdata::openProductPicker);
}

void SalesWindowsTest::cleanup()
{
    documents::setProductListOpener({});
    documents::setStaffListOpener({});
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

void SalesWindowsTest::addProduct(const QString& no, double stock, const char* ref)
{
    // The reference price goes through Money::parse and is stored as its variant, the same form
    // the document code reads back.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, AvgPrice, cankaoshoujia, cptype) "
                             "VALUES (:no, :name, :stock, 10000, :ref, '计库存产品')"),
              {{"no", no}, {"name", QStringLiteral("产品") + no}, {"stock", stock},
               {"ref", Money::parse(QString::fromLatin1(ref))->toVariant()}});
}

void SalesWindowsTest::saleThroughPickersAndLineDialog()
{
    // In Sale mode the tab bar stays hidden and staff, customer and number are filled from the
    // login and the clock.
    SalesDocumentWindow w(*ctx_, Mode::Sale);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("销售单据"));
    QVERIFY(!w.findChild<QTabWidget*>()->tabBar()->isVisible());
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("staff"))->text(), QStringLiteral("张三"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("customer"))->text(), QStringLiteral("普通客户"));
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("number"))->text(), QStringLiteral("SF240305000001"));

    // The customer chooser.
    ModalScript chooser(QStringLiteral("find_kh_frm"), {[](QWidget* d) {
        auto* c = qobject_cast<CustomerChooser*>(d);
        QVERIFY(c);
        QCOMPARE(c->objectName(), QStringLiteral("find_kh_frm"));
        const int row = rowOf(c->model(), QStringLiteral("编号"), Customer);
        QVERIFY(row >= 0);
        c->grid().selectRow(row);
        QVERIFY(clickButton(c, QStringLiteral("选定")));
    }});
    // The click returns only after the modal chooser is finished, so pending and the customer
    // field can be checked right after it.
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("findCustomer")), Qt::LeftButton);
    QCOMPARE(chooser.pending(), 0);
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("customer"))->text(), QStringLiteral("王五"));
    QCOMPARE(w.draft().customerNo, Customer);

    // The product list stays open for "确定并新增" and closes with "确定".
    QString stockShown;
    // Two scripts at two nesting levels: the list picks CP000001, whose line dialog answers 确定并新增
    // and returns to the list for CP000002, whose line dialog answers 确定 and closes the list.
    ModalScript list(QStringLiteral("chanpin_frm"),
                     {pickProduct(QStringLiteral("CP000001")), pickProduct(QStringLiteral("CP000002"))});
    ModalScript script(QStringLiteral("dj_sl_frm"),
                       {[&](QWidget* d) {
                             auto* line = qobject_cast<LineDialog*>(d);
                             QVERIFY(line);
                             stockShown = line->stockLabel()->text();
                             // The price field starts at the product's reference price of 50 and
                             // the quantity at 1; the first line is entered as 2 × 50 = 100.
                             QCOMPARE(line->priceField()->text(), QStringLiteral("50"));
                             QCOMPARE(line->quantityField()->text(), QStringLiteral("1"));
                             line->quantityField()->setText(QStringLiteral("2"));
                             QVERIFY(clickButton(line, QStringLiteral("确定并新增")));
                         },
                         [&](QWidget* d) {
                             auto* line = qobject_cast<LineDialog*>(d);
                             QVERIFY(line);
                             // An unparsable price keeps the dialog open and shows PriceMessage;
                             // 1.5 × 0.5 then adds 0.75, giving quantity 2.5 and total 100.75.
                             line->priceField()->setText(QStringLiteral("abc"));   // as if pasted past the validator
                             QVERIFY(clickButton(line, QStringLiteral("确定")));
                             QVERIFY(line->isVisible());
                             line->priceField()->setText(QStringLiteral("1.5"));
                             line->quantityField()->setText(QStringLiteral("0.5"));
                             QVERIFY(clickButton(line, QStringLiteral("确定")));
                         }});
    w.addLines();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(list.pending(), 0);
    QCOMPARE(stockShown, QStringLiteral("库存数量：10"));
    QVERIFY(shownTexts().contains(PriceMessage));
    QCOMPARE(w.grid()->rowCount(), 2);
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("totals"))->text(),
             QStringLiteral("数量合计：2.5    小计金额合计：￥100.75"));

    // The same product again is refused in the list, without a dialog.
    ModalScript again(QStringLiteral("chanpin_frm"), {[](QWidget* d) {
        pickProduct(QStringLiteral("CP000001"))(d);
        QVERIFY(d->isVisible());
        d->close();
    }});
    w.addLines();
    QCOMPARE(again.pending(), 0);
    QCOMPARE(messages_->shown.last().text, DuplicateLineMessage);
    QCOMPARE(w.grid()->rowCount(), 2);

    // Nothing is in the database before settlement.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(stock(QStringLiteral("CP000001")), 10.0);

    // 合计: 欠款结算 paying 40 of 100.75.
    ModalScript settle(QStringLiteral("hjje_frm"), {[](QWidget* d) {
        auto* s = qobject_cast<SettlementDialog*>(d);
        QVERIFY(s);
        QCOMPARE(s->findChild<QLabel*>(QStringLiteral("titlePanel"))->text(), QStringLiteral("应收金额：100.75"));
        QVERIFY(s->choice(Settlement::Credit)->isVisible());
        s->choice(Settlement::Credit)->setChecked(true);
        QVERIFY(!s->amountField(Settlement::Full)->isVisible());
        s->amountField(Settlement::Credit)->setText(QStringLiteral("40"));
        QCOMPARE(s->debtField()->text(), QStringLiteral("60.75"));
        QVERIFY(clickButton(s, QStringLiteral("确定")));
    }});
    // Settlement writes one xf row per line, two here, and takes stock down: 10 - 2 = 8 and 3 -
    // 0.5 = 2.5; the unpaid 60.75 becomes the customer's debt.
    clickButton(&w, QStringLiteral("确定"));
    QCOMPARE(settle.pending(), 0);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(w.settled());
    QCOMPARE(w.settled()->documentNo, QStringLiteral("SF240305000001"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf"), QStringLiteral("luishuihao = 'SF240305000001' AND kehubianhao = :c "
                                                                      "AND beizhu = '欠款结算::'"),
                           {{"c", Customer}}),
             2);
    QCOMPARE(stock(QStringLiteral("CP000001")), 8.0);
    QCOMPARE(stock(QStringLiteral("CP000002")), 2.5);
    QCOMPARE(ledger::readAccount(*db_, Customer).debt, *Money::parse(QStringLiteral("60.75")));
    // No document view is registered yet: no offer to print.
    QVERIFY(!shownTexts().contains(QStringLiteral("打印单据")));
}

void SalesWindowsTest::cancelWritesNothing()
{
    // Shows that cancelling at either of two points, the document or the settlement dialog, writes
    // no rows and leaves stock unchanged.
    SalesDocumentWindow w(*ctx_, Mode::Sale);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // With no line selected or present, removeLine only reports NoLineToRemoveMessage.
    w.removeLine();
    QCOMPARE(messages_->lastText(), NoLineToRemoveMessage);

    ModalScript list(QStringLiteral("chanpin_frm"), {pickProduct(QStringLiteral("CP000001"))});
    ModalScript line(QStringLiteral("dj_sl_frm"), {[](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("确定"))); }});
    w.addLines();
    QCOMPARE(w.grid()->rowCount(), 1);
    // The window has no close box: closing it is refused.
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    // The question refused keeps the document; accepted, it drops the draft.
    messages_->answers << false << true;
    QVERIFY(clickButton(&w, QStringLiteral("取消")));
    QVERIFY(w.isVisible());
    QCOMPARE(messages_->shown.last().title, QStringLiteral("询问：要删除吗？"));
    QCOMPARE(messages_->shown.last().text, QStringLiteral("真的要取消这条张消费单据吗？"));
    QVERIFY(clickButton(&w, QStringLiteral("取消")));
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(messages_->lastText(), QStringLiteral("删除成功！"));
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
    QCOMPARE(stock(QStringLiteral("CP000001")), 10.0);

    // 确定 then 取消 in the settlement dialog changes nothing either.
    SalesDocumentWindow second(*ctx_, Mode::Sale);
    second.show();
    ModalScript list2(QStringLiteral("chanpin_frm"), {pickProduct(QStringLiteral("CP000002"))});
    ModalScript line2(QStringLiteral("dj_sl_frm"), {[](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("确定"))); }});
    ModalScript settle(QStringLiteral("hjje_frm"), {[](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("取消"))); }});
    second.addLines();
    second.confirm();
    QCOMPARE(settle.pending(), 0);
    QVERIFY(second.isVisible());
    QCOMPARE(second.draft().lines.size(), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
}

void SalesWindowsTest::repairWithLabourOnly()
{
    // Repair mode shows the tab bar with a second tab for repair items and the labour fee.
    SalesDocumentWindow w(*ctx_, Mode::Repair);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QStringLiteral("维修记录"));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("titlePanel"))->text(), QStringLiteral("维修记录"));
    auto* tabs = w.findChild<QTabWidget*>();
    QVERIFY(tabs->tabBar()->isVisible());
    QCOMPARE(tabs->tabText(1), QStringLiteral("维修项目及工时费"));

    // Neither lines nor fee: refused before the settlement dialog.
    w.confirm();
    QCOMPARE(messages_->lastText(), EmptyRepairMessage);
    auto* fee = w.findChild<QLineEdit*>(QStringLiteral("labourFee"));
    fee->setText(QStringLiteral("1.5"));
    w.confirm();
    QCOMPARE(messages_->lastText(), LabourFeeMessage);

    fee->setText(QStringLiteral("30"));
    w.findChild<QComboBox*>(QStringLiteral("repairItem"))->setEditText(QStringLiteral("换墨盒"));
    w.findChild<QLineEdit*>(QStringLiteral("repairRemark"))->setText(QStringLiteral("加急"));
    ModalScript script(QStringLiteral("hjje_frm"), {[](QWidget* d) {
        auto* s = qobject_cast<SettlementDialog*>(d);
        QVERIFY(s);
        // A labour-only repair offers its fee of 30 as the full amount due.
        QCOMPARE(s->amountField(Settlement::Full)->text(), QStringLiteral("30"));
        QVERIFY(clickButton(s, QStringLiteral("确定")));
    }});
    w.confirm();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The repair is stored as a single xf row with no product number, the fee in weixiufei and
    // bdss, the item and remark, and beizhu 维修::.
    QSqlQuery q = db_->query(QStringLiteral("SELECT chanpinbianhao, weixiufei, weixiuxiangmu, weixiubeizhu, bdss, beizhu FROM xf"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toString().isEmpty());
    QCOMPARE(q.value(1).toInt(), 30);
    QCOMPARE(q.value(2).toString(), QStringLiteral("换墨盒"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("加急"));
    QCOMPARE(Money::fromVariant(q.value(4)), Money::fromYuan(30));
    QCOMPARE(q.value(5).toString(), QStringLiteral("维修::"));
    QVERIFY(!q.next());
    // Confirming also adds the typed item to the list repairItems returns.
    QCOMPARE(repairItems(*db_), QStringList{QStringLiteral("换墨盒")});
}

void SalesWindowsTest::balanceCustomerSettlesThroughTheMethodDialog()
{
    // A zhuangwu row with jieyujine 60 gives 王五 a balance of 60.
    db_->exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:c, :b, 0, '客户')"),
              {{"c", Customer}, {"b", Money::fromYuan(60).toVariant()}});
    SalesDocumentWindow w(*ctx_, Mode::Sale);
    w.show();
    w.setCustomer(Customer, QStringLiteral("王五"));
    // Each script holds two steps: the first pick and 确定 serve w.addLines, the second pair serves
    // next.addLines further down, so each window gets one CP000001 line of 50.
    ModalScript list(QStringLiteral("chanpin_frm"), {pickProduct(QStringLiteral("CP000001")),
                                                     pickProduct(QStringLiteral("CP000001"))});
    ModalScript line(QStringLiteral("dj_sl_frm"), {[](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("确定"))); },
                                                   [](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("确定"))); }});
    w.addLines();
    QCOMPARE(w.draft().lines.size(), 1);   // 50 due

    // 全款 of 50 taken off a balance of 60.
    ModalScript script(QStringLiteral("hjje_frm"), {[](QWidget* d) {
                             auto* s = qobject_cast<SettlementDialog*>(d);
                             QVERIFY(s);
                             // A balance holder cannot settle on credit.
                             QVERIFY(!s->choice(Settlement::Credit)->isVisible());
                             QVERIFY(clickButton(s, QStringLiteral("确定")));
                         }});
    // The method dialog opens after the settlement dialog's 确定; cash is preselected and the step
    // switches to paying from the balance, leaving 60 - 50 = 10.
    ModalScript method(QStringLiteral("jisuanfangshi_frm"), {[](QWidget* d) {
                             auto* m = qobject_cast<MethodDialog*>(d);
                             QVERIFY(m);
                             QVERIFY(m->cash()->isChecked());
                             m->balance()->setChecked(true);
                             QVERIFY(clickButton(m, QStringLiteral("确定")));
                         }});
    w.confirm();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(method.pending(), 0);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money::fromYuan(10));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT zhaiyao FROM khjiaofei_m")).toString(),
             QStringLiteral("单据号SF240305000001第一次交费,全款结算方式;;冲减结余金额"));

    // A second sale of 50 against the 10 left: taking it off is refused,
    // the method dialog stays open; cancelling both writes nothing more.
    SalesDocumentWindow next(*ctx_, Mode::Sale);
    next.show();
    next.setCustomer(Customer, QStringLiteral("王五"));
    next.addLines();
    QCOMPARE(next.draft().lines.size(), 1);
    // Order of answers: 确定 in settlement opens the method dialog, where the balance of 10 is too
    // small for 50; the method dialog stays open until 取消, then the settlement dialog is active
    // again and its second step cancels it.
    ModalScript refused(QStringLiteral("hjje_frm"),
                        {[](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("确定"))); },
                         [](QWidget* d) { QVERIFY(clickButton(d, QStringLiteral("取消"))); }});
    ModalScript refusedMethod(QStringLiteral("jisuanfangshi_frm"), {[](QWidget* d) {
                              auto* m = qobject_cast<MethodDialog*>(d);
                              QVERIFY(m);
                              m->balance()->setChecked(true);
                              QVERIFY(clickButton(m, QStringLiteral("确定")));
                              QVERIFY(m->isVisible());
                              QVERIFY(clickButton(m, QStringLiteral("取消")));
                          }});
    next.confirm();
    QCOMPARE(refused.pending(), 0);
    QCOMPARE(refusedMethod.pending(), 0);
    QVERIFY(shownTexts().contains(BalanceTooSmallMessage));
    QVERIFY(next.isVisible());
    // Still only the first sale's payment row, and the balance remains 10.
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 1);
    QCOMPARE(ledger::readAccount(*db_, Customer).balance, Money::fromYuan(10));
}

// Each row pairs a menu caption with the title the opened document window must show.
void SalesWindowsTest::commandsOpenTheDocument_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("title");
    QTest::newRow("sale") << "客户销售单据" << "销售单据";
    QTest::newRow("repair") << "维修单据" << "维修记录";
}

void SalesWindowsTest::commandsOpenTheDocument()
{
    QFETCH(QString, caption);
    QFETCH(QString, title);
    // Logged in as administrator so the caption runs without a staff login.
    dm_->login().UserCategory = LoginContext::AdministratorName;
    dm_->login().UserName = LoginContext::AdministratorName;
    QString seen;
    // Records the title of the sf_frm dialog the caption opens, then cancels it, which must leave
    // xf empty.
    ModalScript script(QStringLiteral("sf_frm"), {[&](QWidget* d) {
        seen = d->windowTitle();
        QVERIFY(clickButton(d, QStringLiteral("取消")));
    }});
    QVERIFY(runCaption(*ctx_, caption, nullptr));
    QCOMPARE(seen, title);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
}

CHENGYAN_DB_GUI_TEST_MAIN(SalesWindowsTest)
#include "test_sales_windows.moc"
