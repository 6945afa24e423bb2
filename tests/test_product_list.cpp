// The product list as a person uses it: the category tree, the two searches,
// creating, editing, deleting, printing, moving a product, the price
// histories, and the list as the picker of an open document.
#include "workbench/app_context.h"
#include "app/commands.h"
#include "workbench/open_documents.h"
#include "data/data_module.h"
#include "data/database.h"
#include "kit/category_tree_view.h"
#include "kit/grid.h"
#include "kit/list_model.h"
#include "kit/pinyin.h"
#include "masterdata/category_windows.h"
#include "masterdata/product_categories.h"
#include "masterdata/product_list_window.h"
#include "masterdata/products.h"
#include "purchasing/purchase_document_window.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

using namespace masterdata;
using documents::Kind;

namespace {

// A document window as the document issues will build one: registered while
// open, taking what the list hands it.
class TestDocument : public documents::OpenDocument {
public:
    // The Registration member is built with this, so the document is registered for exactly as
    // long as the object lives.
    explicit TestDocument(Kind kind) : kind_(kind), registration_(this) {}
    Kind documentKind() const override { return kind_; }
    // Records every product handed over together with the list that handed it, and always accepts
    // it. This lets tests check what the list passed and from where.
    Outcome takeProduct(const documents::ProductChoice& product, QWidget* list) override
    {
        taken << product;
        lists << list;
        return Outcome::success();
    }
    QList<documents::ProductChoice> taken;
    QList<QWidget*> lists;

private:
    Kind kind_;
    documents::Registration registration_;
};

void press(QLineEdit* edit)
{
    QTest::keyClick(edit, Qt::Key_Return);
}

} // namespace

// Uses the product list window as a user would, through the tree, search boxes, tool actions and
// scripted dialogs, and checks what ends up in the model and the database.
class ProductListTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void layoutOfTheList();
    void createsOnlyInALeafCategory();
    void treeBarcodeAndFullTextSearch();
    void editAndDeleteNeedARow();
    void deleteRefusedWhenSoldAllowedWhenOnlyPurchased();
    void printingFollowsTheUser();
    void changeCategoryMovesAndReReads();
    void priceHistories();
    void pickerHandsTheRowToTheOpenDocument_data();
    void pickerHandsTheRowToTheOpenDocument();
    void pickerTakesTheSalesDocumentFirst();
    void pickerLookFromADocument();
    void purchaseDocumentPicksThroughTheList();
    void commandOpensTheList();

private:
    QString product(const QString& name, const QString& category, const QString& barcode = {},
                    const QString& kind = StockKind);
    int rowOf(ProductListWindow& w, const QString& number);
    QStringList numbers(ProductListWindow& w);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<RecordingMessages> messages_;
    branding::Resources brand_;
    // Category keys made in init(): office_ holds pens_ and pencils_, while paper_ sits at the top
    // level beside it.
    QString office_, pens_, pencils_, paper_;
};

// Logs in as the administrator, so rights checks pass unless a test changes the category. It also
// fixes the clock, which printingFollowsTheUser relies on for the print date.
void ProductListTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->login().CompanyName = QStringLiteral("小店");
    dm_->login().UserName = LoginContext::AdministratorName;
    dm_->login().UserCategory = LoginContext::AdministratorName;
    dm_->setClock([] { return QDate(2024, 3, 5); });
    ctx_ = std::make_unique<AppContext>(AppContext{*dm_, dir_->filePath(QStringLiteral("shop")), brand_, {},
                                                   openCommandByName});
    messages_ = std::make_unique<RecordingMessages>();
    office_ = addCategory(*db_, {}, QStringLiteral("文具")).value();
    pens_ = addCategory(*db_, office_, QStringLiteral("钢笔")).value();
    pencils_ = addCategory(*db_, office_, QStringLiteral("铅笔")).value();
    paper_ = addCategory(*db_, {}, QStringLiteral("纸张")).value();
}

// The product list opener is process-wide state set by some tests. It is reset here so a later
// test does not open the picker by accident.
void ProductListTest::cleanup()
{
    documents::setProductListOpener({});
    messages_.reset();
    ctx_.reset();
    dm_.reset();
    db_.reset();
    dir_.reset();
}

// Creates a product through the same code path the application uses. The model is "M-" plus the
// name, and the pinyin field is the name's initials, which the full-text search reads. Any failure
// aborts the run, because every later check depends on this product. Returns the generated number.
QString ProductListTest::product(const QString& name, const QString& category, const QString& barcode,
                                 const QString& kind)
{
    ProductInput in;
    in.name = name;
    in.category = category;
    in.barcode = barcode;
    in.kind = kind;
    in.model = QStringLiteral("M-") + name;
    in.pinyin = pinyin::head(name);
    const ProductSaved s = createProduct(*db_, in, nullptr);
    if (!s)
        qFatal("product: %s", qPrintable(s.outcome.message()));
    return s.number;
}

// Fetches every lazily loaded batch first, so a product beyond the first batch is still found.
// Returns -1 when the number is absent.
int ProductListTest::rowOf(ProductListWindow& w, const QString& number)
{
    while (w.model().canFetchMore({}))
        w.model().fetchMore({});
    for (int r = 0; r < w.model().rowCount(); ++r)
        if (w.model().value(r, QStringLiteral("编号")).toString() == number)
            return r;
    return -1;
}

// Reads only the rows the model has fetched so far, with no fetchMore, which is enough for the few
// products these tests create.
QStringList ProductListTest::numbers(ProductListWindow& w)
{
    QStringList out;
    for (int r = 0; r < w.model().rowCount(); ++r)
        out << w.model().value(r, QStringLiteral("编号")).toString();
    return out;
}

void ProductListTest::layoutOfTheList()
{
    product(QStringLiteral("铅笔HB"), pencils_);
    ProductListWindow w(*ctx_);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("chanpin_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("产品"));
    QCOMPARE(w.title(), QStringLiteral("产品资料管理"));
    QStringList tools;
    for (QAction* a : w.toolBar().actions())
        tools << a->text();
    // The tool bar labels are compared exactly, including the padding spaces around the first
    // three.
    QCOMPARE(tools, (QStringList{QStringLiteral("  新增  "), QStringLiteral("  修改  "), QStringLiteral("  删除  "),
                                 QStringLiteral("打印"), QStringLiteral("打印标签"), QStringLiteral("价签待更新"),
                                 QStringLiteral("生成店内码"), QStringLiteral("导出…"), QStringLiteral("退出")}));
    QCOMPARE(w.toolBar().actions()[1]->toolTip(), QStringLiteral("点击鼠标右键操作其他"));
    QCOMPARE(w.categories()->tree()->rootItem()->text(0), QStringLiteral("全部产品"));
    QVERIFY(w.categories()->tree()->rootItem()->isExpanded());
    QStringList menu;
    for (QAction* a : w.grid().contextMenu()->actions())
        if (!a->isSeparator())
            menu << a->text();
    // Only the last four entries of the context menu are compared, and separators are skipped.
    QCOMPARE(menu.mid(menu.size() - 4), (QStringList{QStringLiteral("选定"), QStringLiteral("查看历史销售价格"),
                                                     QStringLiteral("查看历史进货价格"), QStringLiteral("更改类别")}));
    // Shown columns and their titles; the footer counts the rows.
    QStringList shown;
    for (const kit::ColumnSpec& c : w.model().columns())
        if (c.visible)
            shown << c.title;
    QCOMPARE(shown, (QStringList{QStringLiteral("编号"), QStringLiteral("产品名称"), QStringLiteral("条形码"),
                                 QStringLiteral("型号"), QStringLiteral("规格"), QStringLiteral("描述"),
                                 QStringLiteral("计量单位"), QStringLiteral("参考销售价格"), QStringLiteral("折扣率")}));
    QCOMPARE(w.model().footerText(0), QStringLiteral("合计："));
    // With one product in the list, the footer's row count contains a 1.
    QVERIFY(w.model().footerText(1).contains(QLatin1Char('1')));
}

// Three refusals come in order: no current category, the root, and a category that has children
// (office_). None of them may insert a product.
void ProductListTest::createsOnlyInALeafCategory()
{
    ProductListWindow w(*ctx_);
    w.show();
    kit::CategoryTreeView* tree = w.categories()->tree();
    tree->setCurrentItem(nullptr);
    w.addProduct();
    QCOMPARE(messages_->lastText(), NoCategorySelected);
    tree->setCurrentItem(tree->rootItem());
    w.addProduct();
    QCOMPARE(messages_->lastText(), RootCategorySelected);
    tree->selectKey(office_);
    w.addProduct();
    QCOMPARE(messages_->lastText(), NotALeafCategory);
    QCOMPARE(testdb::count(*db_, QStringLiteral("spinfo")), 0);

    tree->selectKey(pencils_);
    DialogScript script({[](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("new_cp_frm"));
        d->findChild<QLineEdit*>(QStringLiteral("mingcheng"))->setText(QStringLiteral("自动铅笔"));
        d->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
    }});
    w.addProduct();
    QCOMPARE(script.pending(), 0);
    QCOMPARE(messages_->lastText(), CreatedMessage);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT pbianhao FROM spinfo WHERE mingcheng = :n"),
                         {{"n", QStringLiteral("自动铅笔")}})
                 .toString(),
             pencils_);
    // The list reads itself again and shows the new product.
    QCOMPARE(numbers(w), QStringList{QStringLiteral("CP000001")});
}

void ProductListTest::treeBarcodeAndFullTextSearch()
{
    const QString p1 = product(QStringLiteral("钢笔甲"), pens_, QStringLiteral("6901"));
    const QString p2 = product(QStringLiteral("铅笔乙"), pencils_, QStringLiteral("6902"));
    const QString p3 = product(QStringLiteral("复印纸"), paper_, QStringLiteral("6903"));
    ProductListWindow w(*ctx_);
    w.show();
    kit::CategoryTreeView* tree = w.categories()->tree();
    QCOMPARE(numbers(w), (QStringList{p1, p2, p3}));

    // A category shows its products and those of every category below it.
    tree->selectKey(office_);
    QCOMPARE(numbers(w), (QStringList{p1, p2}));
    tree->selectKey(pencils_);
    QCOMPARE(numbers(w), QStringList{p2});
    QCOMPARE(w.categories()->currentCategory(), pencils_);
    tree->setCurrentItem(tree->rootItem());
    QCOMPARE(numbers(w), (QStringList{p1, p2, p3}));
    QCOMPARE(w.categories()->currentCategory(), pencils_); // the root leaves it

    // The barcode search keeps the category.
    tree->selectKey(office_);
    // The spaces around the barcode are trimmed, so " 6902 " still finds the pencil.
    w.barcodeBox()->setText(QStringLiteral(" 6902 "));
    press(w.barcodeBox());
    QCOMPARE(numbers(w), QStringList{p2});
    // The barcode search stays inside the selected category, so 6903, whose product is in paper_,
    // finds nothing while office_ is selected.
    w.barcodeBox()->setText(QStringLiteral("6903")); // in another category
    press(w.barcodeBox());
    QCOMPARE(numbers(w), QStringList());
    w.barcodeBox()->setText(QStringLiteral("9999"));
    press(w.barcodeBox());
    QCOMPARE(w.model().rowCount(), 0);
    w.barcodeBox()->clear();
    // An empty barcode search brings back the whole selected category.
    press(w.barcodeBox());
    QCOMPARE(numbers(w), (QStringList{p1, p2}));
    // The quoted SQL-like text is compared as a barcode value and matches nothing.
    w.barcodeBox()->setText(QStringLiteral("' OR '1'='1"));
    press(w.barcodeBox());
    QCOMPARE(w.model().rowCount(), 0);
    w.barcodeBox()->clear();
    press(w.barcodeBox());

    // Full-text search, also on the hidden initials; nothing found shows all.
    tree->setCurrentItem(tree->rootItem());
    // "m-铅笔" matches the model "M-铅笔乙" regardless of letter case. "fyz" matches only the stored
    // initials of 复印纸.
    w.searchBox()->setText(QStringLiteral("m-铅笔"));
    press(w.searchBox());
    QCOMPARE(numbers(w), QStringList{p2});
    w.searchBox()->setText(QStringLiteral("fyz"));
    press(w.searchBox());
    QCOMPARE(numbers(w), QStringList{p3});
    w.searchBox()->setText(QStringLiteral("橡皮"));
    press(w.searchBox());
    QCOMPARE(numbers(w), (QStringList{p1, p2, p3}));
}

void ProductListTest::editAndDeleteNeedARow()
{
    ProductListWindow w(*ctx_);
    w.show();
    // Each of the five actions, run on an empty list, must show exactly one no-data message and
    // nothing else.
    for (auto action : {&ProductListWindow::editProduct, &ProductListWindow::deleteProduct, &ProductListWindow::choose,
                        &ProductListWindow::changeCategory, &ProductListWindow::showSalesPrices}) {
        messages_->shown.clear();
        (w.*action)();
        QCOMPARE(messages_->lastText(), NoDataMessage);
        QCOMPARE(messages_->shown.size(), 1);
    }

    // With rows, 修改 and a double-click (no document open) edit the current row.
    product(QStringLiteral("甲"), pens_);
    const QString second = product(QStringLiteral("乙"), pens_);
    // The products were created after the window opened, so the model must be read again before
    // rows can be selected.
    w.model().refresh();
    w.grid().selectRow(rowOf(w, second));
    DialogScript script({[](QWidget* d) {
                             QCOMPARE(d->objectName(), QStringLiteral("edit_cp_frm"));
                             QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("mingcheng"))->text(), QStringLiteral("乙"));
                             d->findChild<QLineEdit*>(QStringLiteral("mingcheng"))->setText(QStringLiteral("乙二"));
                             d->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
                         },
                         [](QWidget* d) {
                             QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("mingcheng"))->text(), QStringLiteral("乙二"));
                             d->findChild<QPushButton*>(QStringLiteral("discardButton"))->click();
                         }});
    w.editProduct();
    QCOMPARE(w.model().value(rowOf(w, second), QStringLiteral("产品名称")).toString(), QStringLiteral("乙二"));
    w.grid().selectRow(rowOf(w, second));
    // With no document open, activating a row opens the edit dialog again. The second handler sees
    // the saved name and discards the dialog.
    emit w.grid().rowActivated(rowOf(w, second));
    QCOMPARE(script.pending(), 0);
}

void ProductListTest::deleteRefusedWhenSoldAllowedWhenOnlyPurchased()
{
    const QString sold = product(QStringLiteral("卖过"), pens_);
    const QString bought = product(QStringLiteral("买过"), pens_);
    // One product appears in a sale and the other only in a purchase. The test shows that only
    // sales block deletion.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao, xiaoshoushuliang) VALUES ('SF1', :no, 1)"),
              {{"no", sold}});
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, shuliang, leibei) VALUES ('GSJH1', :no, 5, '进货')"),
              {{"no", bought}});
    ProductListWindow w(*ctx_);
    w.show();

    w.grid().selectRow(rowOf(w, sold));
    messages_->shown.clear();
    w.deleteProduct();
    // The sold product is refused with a single message, before any confirmation is asked.
    QCOMPARE(messages_->shown.size(), 1); // refused before any question
    QCOMPARE(messages_->lastText(), ProductSold);

    w.grid().selectRow(rowOf(w, bought));
    messages_->shown.clear();
    // Answering no keeps both rows.
    messages_->answers.enqueue(false);
    w.deleteProduct();
    QCOMPARE(messages_->shown.last().title, QStringLiteral("询问：要删除此商品吗？"));
    QCOMPARE(messages_->shown.last().text, bought + QStringLiteral("\n买过"));
    QCOMPARE(w.model().rowCount(), 2);

    w.grid().selectRow(rowOf(w, bought));
    w.deleteProduct();
    QCOMPARE(messages_->lastText(), DeletedMessage);
    QCOMPARE(numbers(w), QStringList{sold});
    // Deleting the purchased product leaves its purchase row in place.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("cpbh = :no"), {{"no", bought}}), 1);
}

void ProductListTest::printingFollowsTheUser()
{
    product(QStringLiteral("钢笔甲"), pens_);
    product(QStringLiteral("复印纸"), paper_);
    ProductListWindow w(*ctx_);
    w.show();
    // office_ is selected, so the report covers the pen but not the paper.
    w.categories()->tree()->selectKey(office_);

    const kit::Report r = w.report();
    QCOMPARE(r.name, QStringLiteral("chanpin_list"));
    QCOMPARE(r.title, QStringLiteral("产品资料"));
    QCOMPARE(r.texts.size(), 2);
    QCOMPARE(r.texts[0].object, QStringLiteral("Memo16"));
    QCOMPARE(r.texts[0].text, QStringLiteral("小店"));
    QCOMPARE(r.texts[1].object, QStringLiteral("Memo17"));
    QCOMPARE(r.texts[1].text, QStringLiteral("打印日期：2024年3月5日"));
    // The rows as filtered at the moment.
    int rows = 0;
    // Counts the report's rows; the callback returns true for each one.
    r.source->forEachRow([&rows](const QVariantList&) { return ++rows, true; });
    QCOMPARE(rows, 1);

    int pages = -1;
    // The handler reads the page count from the preview and then rejects the dialog, so nothing is
    // printed.
    DialogScript preview({[&pages](QWidget* d) {
        if (auto* p = d->findChild<QPrintPreviewWidget*>()) {
            p->updatePreview();
            pages = p->pageCount();
        }
        qobject_cast<QDialog*>(d)->reject();
    }});
    w.print();
    QCOMPARE(pages, 1);

    // As a clerk, printing and the purchase price history are each refused once, so exactly two
    // messages are shown.
    dm_->login().UserCategory = LoginContext::ClerkCategory;
    messages_->shown.clear();
    w.print();
    QCOMPARE(messages_->lastText(), QStringLiteral("您的权限不够，不能操作此项！"));
    w.showPurchasePrices();
    QCOMPARE(messages_->lastText(), QStringLiteral("您的权限不够，不能操作此项！"));
    QCOMPARE(messages_->shown.size(), 2);
}

void ProductListTest::changeCategoryMovesAndReReads()
{
    const QString p = product(QStringLiteral("钢笔甲"), pens_);
    ProductListWindow w(*ctx_);
    w.show();
    w.categories()->tree()->selectKey(pens_);
    QCOMPARE(numbers(w), QStringList{p});
    DialogScript script({[this](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("frmSelectCatalog"));
        d->findChild<kit::CategoryTreeView*>()->selectKey(office_);
        clickButton(d, QStringLiteral("确定(&Y)"));
    }});
    w.changeCategory();
    // The move is written to the database. The list, still filtered on pens_, reads again and is
    // empty until office_ is selected.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT pbianhao FROM spinfo WHERE bianhao = :no"), {{"no", p}}).toString(),
             office_);
    QCOMPARE(numbers(w), QStringList());
    w.categories()->tree()->selectKey(office_);
    QCOMPARE(numbers(w), QStringList{p});
}

void ProductListTest::priceHistories()
{
    const QString p = product(QStringLiteral("钢笔甲"), pens_);
    // The third sale belongs to another product and must not be counted, so the sales history
    // shows 2 rows.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, chanpinbianhao, xiaoshoudanjia) VALUES "
                             "('SF1', '2024-03-01', :no, 25000), ('SF2', '2024-03-02', :no, 26000), "
                             "('SF3', '2024-03-02', 'CP999999', 1)"),
              {{"no", p}});
    // One purchase and one return are stored, but the purchase price history shows only 1 row.
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, riqi, cpbh, jtjg, leibei) VALUES "
                             "('GSJH1', '2024-02-01', :no, 15000, '进货'), ('GSTH1', '2024-02-02', :no, 15000, '退货')"),
              {{"no", p}});
    ProductListWindow w(*ctx_);
    w.show();
    struct Seen {
        QString title;
        int rows = -1;
    };
    QList<Seen> seen;
    // Used for both windows. It records each window's title and row count, then closes it so the
    // next action can run.
    auto look = [&seen](QWidget* d) {
        auto* list = qobject_cast<PriceHistoryWindow*>(d);
        QVERIFY(list);
        QCOMPARE(d->objectName(), QStringLiteral("lishijiage_frm"));
        seen << Seen{d->windowTitle(), list->model().rowCount()};
        QCOMPARE(list->title(), d->windowTitle());
        list->close();
    };
    DialogScript script({look, look});
    w.showSalesPrices();
    w.showPurchasePrices();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].title, QStringLiteral("查看历史销售价格"));
    QCOMPARE(seen[0].rows, 2);
    QCOMPARE(seen[1].title, QStringLiteral("查看历史进货价格"));
    QCOMPARE(seen[1].rows, 1);
}

// Purchases and purchase returns refuse non-stock products, each with its own message. Customer
// returns and sales documents accept them.
void ProductListTest::pickerHandsTheRowToTheOpenDocument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("nonStock");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("purchase, stock") << int(Kind::PurchaseDocument) << false << QString();
    QTest::newRow("purchase, non-stock") << int(Kind::PurchaseDocument) << true << documents::NoPurchaseOfNonStock;
    QTest::newRow("purchase return, stock") << int(Kind::PurchaseReturn) << false << QString();
    QTest::newRow("purchase return, non-stock") << int(Kind::PurchaseReturn) << true << documents::NoReturnOfNonStock;
    QTest::newRow("customer return, non-stock") << int(Kind::CustomerReturn) << true << QString();
    QTest::newRow("sales document, non-stock") << int(Kind::SalesDocument) << true << QString();
}

void ProductListTest::pickerHandsTheRowToTheOpenDocument()
{
    QFETCH(int, kind);
    QFETCH(bool, nonStock);
    QFETCH(QString, refusal);
    // A second product is added, so the picked row is not the only one in the list.
    product(QStringLiteral("别的"), pens_);
    const QString p = product(QStringLiteral("钢笔甲"), pens_, QStringLiteral("6901"), nonStock ? NonStockKind : StockKind);
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 12, guige = '0.5mm', miaoshu = '黑' WHERE bianhao = :no"),
              {{"no", p}});
    TestDocument doc{Kind(kind)};
    ProductListWindow w(*ctx_);
    w.show();
    w.grid().selectRow(rowOf(w, p));
    messages_->shown.clear();
    // Picks through the context menu's 选定 entry instead of a double-click.
    for (QAction* a : w.grid().contextMenu()->actions())
        if (a->text() == QStringLiteral("选定"))
            a->trigger();
    if (!refusal.isEmpty()) {
        QCOMPARE(messages_->lastText(), refusal);
        QVERIFY(doc.taken.isEmpty());
        QVERIFY(w.isVisible());
        return;
    }
    QVERIFY(messages_->shown.isEmpty());
    QCOMPARE(doc.taken.size(), 1);
    const documents::ProductChoice& c = doc.taken.first();
    QCOMPARE(c.number, p);
    // The choice's text joins name, model, specification and description with newlines.
    QCOMPARE(c.text(), QStringLiteral("钢笔甲\nM-钢笔甲\n0.5mm\n黑"));
    QCOMPARE(c.barcode, QStringLiteral("6901"));
    QCOMPARE(c.stock, 12.0);
    QCOMPARE(doc.lists.first(), static_cast<QWidget*>(&w));
    // A successful pick closes the list with an accepted result and hands over the list itself. A
    // refusal leaves the list open.
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

// Both documents are open, the purchase one registered first, yet the single row goes only to the
// sales document.
void ProductListTest::pickerTakesTheSalesDocumentFirst()
{
    const QString p = product(QStringLiteral("钢笔甲"), pens_);
    TestDocument purchase(Kind::PurchaseDocument);
    TestDocument sales(Kind::SalesDocument);
    ProductListWindow w(*ctx_);
    w.show();
    emit w.grid().rowActivated(0);
    QCOMPARE(sales.taken.size(), 1);
    QCOMPARE(sales.taken.first().number, p);
    QVERIFY(purchase.taken.isEmpty());
}

void ProductListTest::pickerLookFromADocument()
{
    const QString p = product(QStringLiteral("钢笔甲"), pens_);
    // With the opener set, openProductList shows the list through masterdata::openProductPicker.
    // The scripted handler checks how the list looks when opened that way.
    documents::setProductListOpener(masterdata::openProductPicker);
    TestDocument doc(Kind::PurchaseDocument);
    DialogScript script({[](QWidget* d) {
        auto* list = qobject_cast<ProductListWindow*>(d);
        QVERIFY(list);
        QCOMPARE(list->title(), PickerTitle);
        QCOMPARE(list->findChild<QLabel*>(QStringLiteral("titlePanel"))->alignment() & Qt::AlignHCenter,
                 Qt::AlignHCenter);
        QCOMPARE(list->statusText(), PickerStatus);
        // The purchase document keeps the tool bar and hides the heading.
        QVERIFY(list->toolBar().isVisible());
        QVERIFY(!list->categories()->heading()->isVisible());
        emit list->grid().rowActivated(0);
    }});
    // Opened with these options, the list keeps its tool bar and hides the category heading. With
    // default options, the second script checks the reverse.
    documents::openProductList(*ctx_, nullptr, {false, true});
    QCOMPARE(script.pending(), 0);
    QCOMPARE(doc.taken.size(), 1);
    QCOMPARE(doc.taken.first().number, p);

    DialogScript sales({[](QWidget* d) {
        auto* list = qobject_cast<ProductListWindow*>(d);
        QVERIFY(!list->toolBar().isVisible());
        QVERIFY(list->categories()->heading()->isVisible());
        list->close();
    }});
    documents::openProductList(*ctx_, nullptr, {});
    QCOMPARE(sales.pending(), 0);
}

void ProductListTest::purchaseDocumentPicksThroughTheList()
{
    // The non-stock service comes first, so the refusal can be checked before the stock pen is
    // picked in the same list.
    const QString service = product(QStringLiteral("维修服务"), pens_, {}, NonStockKind);
    const QString pen = product(QStringLiteral("钢笔甲"), pens_);
    documents::setProductListOpener(masterdata::openProductPicker);
    purchasing::PurchaseDocumentWindow doc(*ctx_);
    doc.show();
    DialogScript script({[&](QWidget* d) {
        auto* list = qobject_cast<ProductListWindow*>(d);
        QVERIFY(list);
        list->grid().selectRow(rowOf(*list, service));
        emit list->grid().rowActivated(rowOf(*list, service));
        // The refused pick shows the purchase refusal and leaves the list open for another choice.
        QCOMPARE(messages_->lastText(), documents::NoPurchaseOfNonStock);
        QVERIFY(list->isVisible());
        list->grid().selectRow(rowOf(*list, pen));
        emit list->grid().rowActivated(rowOf(*list, pen));
    }});
    doc.addLine();
    QCOMPARE(script.pending(), 0);
    // Only the stock pen reaches the document, as its single line with the product name in the
    // first column.
    QCOMPARE(doc.lines().rowCount(), 1);
    QCOMPARE(doc.lines().index(0, 0).data().toString(), QStringLiteral("钢笔甲"));
}

void ProductListTest::commandOpensTheList()
{
    // The command is found by its caption, and its internal name is checked as well.
    const Command* c = findCommand(QStringLiteral("产品资料"));
    QVERIFY(c);
    QCOMPARE(c->name, QStringLiteral("jib_cpzl"));
    DialogScript script({[](QWidget* d) {
        QCOMPARE(d->objectName(), QStringLiteral("chanpin_frm"));
        QVERIFY(d->windowState() & Qt::WindowMaximized);
        d->close();
    }});
    // Running the command opens the list maximized and shows no message.
    QVERIFY(runCommand(*ctx_, *c, nullptr));
    QCOMPARE(script.pending(), 0);
    QVERIFY(messages_->shown.isEmpty());
}

CHENGYAN_DB_GUI_TEST_MAIN(ProductListTest)
#include "test_product_list.moc"
