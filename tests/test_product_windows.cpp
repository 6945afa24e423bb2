// The product, category and picture windows as a person uses them.
#include "data/database.h"
#include "kit/category_tree_view.h"
#include "kit/row_set.h"
#include "masterdata/category_windows.h"
#include "masterdata/picture_viewer.h"
#include "masterdata/product_categories.h"
#include "masterdata/product_pictures.h"
#include "masterdata/product_prices.h"
#include "masterdata/product_window.h"
#include "masterdata/products.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace masterdata;

// The window's own buttons; the prices tab has a "保存" of its own.
bool saveWindow(QWidget* w)
{
    // The comma expression clicks and then yields true, so the result is false only when no child
    // has this object name or it is hidden, and a hidden button is never clicked. The lookup goes
    // by object name, not by text.
    auto* b = w->findChild<QPushButton*>(QStringLiteral("saveButton"));
    return b && b->isVisible() && (b->click(), true);
}

// Same lookup as saveWindow, for the button that ends the dialog without saving; the tests expect
// the window's result to be Rejected afterwards.
bool discardWindow(QWidget* w)
{
    auto* b = w->findChild<QPushButton*>(QStringLiteral("discardButton"));
    return b && b->isVisible() && (b->click(), true);
}

// QtTest runs each private slot as a test, calling init before it and cleanup after it. Every test
// therefore starts from a new database that holds only the three categories made in init.
class ProductWindowsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    // Checks the new-product form: the proposed number, the hidden fields, the pinyin initials,
    // Enter moving focus, a price kept exactly as typed, and the default stock levels written on
    // save.
    void newProductGoesIntoItsCategoryWithDefaultLevels();
    void nonStockKindLocksAndZeroesTheLevels();
    // Each row names a field, the text put into it and the message the save must show. The unnamed
    // columns are read back in order by QFETCH in saveRefusals.
    void saveRefusals_data();
    void saveRefusals();
    void editKeepsItsOwnBarcode();
    void recordedPricesAreWrittenWithTheProduct();
    void picturesOfAnExistingProduct();
    void picturesOfANewProductWaitForItsSave();
    void storedNameWithAFolderIsNotFollowed();

    void addAndRenameCategoriesInTheTree();
    void deleteCategoryAsksThenRefusesInOrder();
    void chooserReturnsTheChosenCategory();

private:
    // findChild returns nullptr when no QLineEdit has that object name, and callers use the
    // pointer unchecked, so each name passed here must match the form exactly.
    QLineEdit* line(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Writes a solid-colour image file and returns its full path; the default size is 40 by 30.
    QString picture(const QString& name, const QColor& colour, QSize size = {40, 30});
    // Creates a product straight through createProduct in the 笔 category and returns the number it
    // was given, so tests can set up rows without opening a window.
    QString product(const QString& name, const QString& barcode = {});

    // Owns the temporary folder that holds the database file and the shop data folder; it is
    // released last in cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    // Records each message box the code under test shows (kind, title, text) and hands out queued
    // answers to its questions.
    std::unique_ptr<RecordingMessages> messages_;
    QString dataDir_;
    // Keys of the categories made in init: 文具 at the top level with 笔 under it, and 纸张 at the top
    // level with no children.
    QString office_, pens_, paper_;
};

void ProductWindowsTest::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    // The database is created inside the temporary folder, so it must be closed before that folder
    // goes away.
    db_ = testdb::prepared(*dir_);
    messages_ = std::make_unique<RecordingMessages>();
    // The product windows take this folder; picture files are copied into pictureFolder(dataDir_).
    dataDir_ = dir_->filePath(QStringLiteral("shop"));
    QDir().mkpath(dataDir_);
    // An empty parent key puts a category at the top level. Because 笔 goes under 文具, 文具 starts out
    // with a child, which the delete test relies on.
    office_ = addCategory(*db_, {}, QStringLiteral("文具")).value();
    pens_ = addCategory(*db_, office_, QStringLiteral("笔")).value();
    paper_ = addCategory(*db_, {}, QStringLiteral("纸张")).value();
}

void ProductWindowsTest::cleanup()
{
    // Replaces the chooser installed by the picture tests with an empty one. Their lambdas capture
    // locals of those test functions by reference, and those locals are gone after the test.
    installPictureChooser({});
    // Reset in reverse order of creation. The database goes before the temporary folder that holds
    // its file.
    messages_.reset();
    db_.reset();
    dir_.reset();
}

QString ProductWindowsTest::picture(const QString& name, const QColor& colour, QSize size)
{
    // Source images sit in a photos folder apart from dataDir_, so adding a picture in the tab
    // really copies a file into the picture folder.
    const QString folder = dir_->filePath(QStringLiteral("photos"));
    QDir().mkpath(folder);
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(folder).filePath(name);
    // qFatal stops the whole run. Without the file, every later check on picture names would fail
    // for an unrelated reason.
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

QString ProductWindowsTest::product(const QString& name, const QString& barcode)
{
    ProductInput in;
    in.name = name;
    in.category = pens_;
    in.barcode = barcode;
    // No price rows are passed (nullptr). Numbers come out in order: on an empty table the first
    // product is CP000001.
    return createProduct(*db_, in, nullptr).number;
}

void ProductWindowsTest::newProductGoesIntoItsCategoryWithDefaultLevels()
{
    // Mode::New with pens_ preselects 笔 as the category.
    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::New, pens_);
    w.show();
    QCOMPARE(w.objectName(), QStringLiteral("new_cp_frm"));
    QCOMPARE(w.windowTitle(), QStringLiteral("新增产品资料"));
    // spinfo is empty here, so the proposed number is the first in the series.
    QCOMPARE(w.shownNumber(), QStringLiteral("CP000001"));
    QVERIFY(line(&w, "bianhao")->isReadOnly());
    // isVisibleTo checks against the window itself, so the result does not depend on whether the
    // tab is on screen.
    QVERIFY(!line(&w, "jinjia")->isVisibleTo(&w));
    QVERIFY(!line(&w, "PosDiscount")->isVisibleTo(&w));
    QCOMPARE(w.findChild<QComboBox*>(QStringLiteral("cptype"))->currentText(), StockKind);
    QStringList tabs;
    for (int i = 0; i < w.tabs()->count(); ++i)
        tabs << w.tabs()->tabText(i);
    QCOMPARE(tabs, (QStringList{QStringLiteral("产品基本资料"), QStringLiteral("产品图片"), QStringLiteral("价格信息")}));

    // Typing the name writes its initials; the user may change them after.
    QInputMethodEvent typed;
    typed.setCommitString(QStringLiteral("中性笔")); // as an input method enters Chinese
    // The event goes straight to the name field, so focus plays no part here.
    QApplication::sendEvent(line(&w, "mingcheng"), &typed);
    // The initials come from the first pinyin letter of each character: 中 zhong, 性 xing, 笔 bi,
    // giving zxb.
    QCOMPARE(line(&w, "pinyin")->text(), QStringLiteral("zxb"));
    line(&w, "pinyin")->setText(QStringLiteral("zxb05"));
    // Enter goes on to the next field.
    QApplication::setActiveWindow(&w);
    line(&w, "mingcheng")->setFocus();
    QTest::keyClick(line(&w, "mingcheng"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(line(&w, "pinyin")));
    // Enter only moved focus. It did not trigger a save, so no product row exists yet.
    QCOMPARE(testdb::count(*db_, QStringLiteral("spinfo")), 0);
    // A price stays as typed: the form refuses a wrong one on saving, it
    // never drops keys into another number.
    line(&w, "cankaoshoujia")->selectAll();
    // If the field had a validator or input mask, the keys would be dropped or changed. The test
    // requires the raw text, so the check belongs to the save.
    QTest::keyClicks(line(&w, "cankaoshoujia"), QStringLiteral("x2.5"));
    QCOMPARE(line(&w, "cankaoshoujia")->text(), QStringLiteral("x2.5"));
    line(&w, "cankaoshoujia")->selectAll();
    QTest::keyClicks(line(&w, "cankaoshoujia"), QStringLiteral("2.5"));
    QCOMPARE(line(&w, "cankaoshoujia")->text(), QStringLiteral("2.5"));

    // The spy counts productSaved emissions; exactly one is expected for one successful save.
    QSignalSpy saved(&w, &ProductWindow::productSaved);
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), CreatedMessage);
    QCOMPARE(saved.size(), 1);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // The level fields were left empty, and the save filled them with 1000000 and 0, both in the
    // form and in the row read back below.
    QCOMPARE(line(&w, "top2")->text(), QStringLiteral("1000000"));
    QCOMPARE(line(&w, "bottom2")->text(), QStringLiteral("0"));
    QSqlQuery q = db_->query(QStringLiteral("SELECT bianhao, pbianhao, pinyin, top2, bottom2, cankaoshoujia FROM spinfo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("CP000001"));
    QCOMPARE(q.value(1).toString(), pens_);
    QCOMPARE(q.value(2).toString(), QStringLiteral("zxb05"));
    QCOMPARE(q.value(3).toInt(), 1000000);
    QCOMPARE(q.value(4).toInt(), 0);
    // Money counts ten-thousandths, so the typed 2.5 becomes 2.5 × 10000 = 25000 units.
    QCOMPARE(Money::fromVariant(q.value(5)), Money::fromUnits(25000));
}

void ProductWindowsTest::nonStockKindLocksAndZeroesTheLevels()
{
    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::New, pens_);
    w.show();
    line(&w, "mingcheng")->setText(QStringLiteral("维修服务"));
    // These values are typed before the kind changes, to show that switching kind throws them
    // away.
    line(&w, "top2")->setText(QStringLiteral("50"));
    line(&w, "bottom2")->setText(QStringLiteral("5"));
    auto* kind = w.findChild<QComboBox*>(QStringLiteral("cptype"));
    // Choosing the non-stock kind locks both level fields.
    kind->setCurrentIndex(kind->findText(NonStockKind));
    QVERIFY(line(&w, "top2")->isReadOnly());
    QVERIFY(line(&w, "bottom2")->isReadOnly());
    // Going back does not unlock them.
    kind->setCurrentIndex(kind->findText(StockKind));
    QVERIFY(line(&w, "top2")->isReadOnly());
    kind->setCurrentIndex(kind->findText(NonStockKind));
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), CreatedMessage);
    QSqlQuery q = db_->query(QStringLiteral("SELECT top2, bottom2, cptype FROM spinfo"));
    QVERIFY(q.next());
    // The typed 50 and 5 are stored as 0 because the kind is non-stock.
    QCOMPARE(q.value(0).toInt(), 0);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toString(), NonStockKind);

    // The edit window shows no levels for it, with the kind fixed.
    ProductWindow edit(*db_, dataDir_, ProductWindow::Mode::Edit, QStringLiteral("CP000001"));
    edit.show();
    QCOMPARE(edit.objectName(), QStringLiteral("edit_cp_frm"));
    QVERIFY(edit.loaded());
    // The level shows as empty text, not as the stored 0.
    QCOMPARE(line(&edit, "top2")->text(), QString());
    QVERIFY(line(&edit, "top2")->isReadOnly());
    // In the edit window the kind can no longer be changed.
    QVERIFY(!edit.findChild<QComboBox*>(QStringLiteral("cptype"))->isEnabled());
}

void ProductWindowsTest::saveRefusals_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // A name made only of spaces counts as empty, so the name is trimmed before the check.
    QTest::newRow("empty name") << "mingcheng" << "  " << EmptyProductName;
    QTest::newRow("discount above 1") << "Discount" << "1.5" << DiscountAboveOne;
    // 690123 is the barcode of the product created at the start of saveRefusals.
    QTest::newRow("barcode of another product") << "tiaoxingma" << "690123" << BarcodeTakenOnCreate;
    QTest::newRow("price emptied") << "cankaoshoujia" << "" << QStringLiteral("参考销售价格不能为空");
}

void ProductWindowsTest::saveRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    // This existing product is why the expected row count after a refused save is 1, not 0.
    product(QStringLiteral("已有"), QStringLiteral("690123"));
    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::New, pens_);
    w.show();
    line(&w, "mingcheng")->setText(QStringLiteral("新品"));
    // The name set just before makes the rest of the form valid. In the empty-name row this line
    // overwrites that name with spaces.
    line(&w, qPrintable(field))->setText(value);
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), message);
    // A refused save keeps the window open, writes nothing and moves focus to the offending field.
    QVERIFY(w.isVisible());
    QCOMPARE(testdb::count(*db_, QStringLiteral("spinfo")), 1);
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(line(&w, qPrintable(field))));
}

void ProductWindowsTest::editKeepsItsOwnBarcode()
{
    const QString mine = product(QStringLiteral("甲"), QStringLiteral("111"));
    product(QStringLiteral("乙"), QStringLiteral("222"));
    {
        ProductWindow w(*db_, dataDir_, ProductWindow::Mode::Edit, mine);
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("修改产品资料"));
        QCOMPARE(line(&w, "tiaoxingma")->text(), QStringLiteral("111"));
        line(&w, "mingcheng")->setText(QStringLiteral("甲二"));
        // Saving with its own barcode is accepted, so the uniqueness check leaves out the product
        // being edited.
        QVERIFY(saveWindow(&w));
        QCOMPARE(messages_->lastText(), UpdatedMessage);
    }
    {
        ProductWindow w(*db_, dataDir_, ProductWindow::Mode::Edit, mine);
        w.show();
        QCOMPARE(line(&w, "mingcheng")->text(), QStringLiteral("甲二"));
        line(&w, "tiaoxingma")->setText(QStringLiteral("222"));
        QVERIFY(saveWindow(&w));
        // Editing uses a different message (BarcodeTakenOnEdit) from creating
        // (BarcodeTakenOnCreate).
        QCOMPARE(messages_->lastText(), BarcodeTakenOnEdit);
        QCOMPARE(w.focusWidget(), static_cast<QWidget*>(line(&w, "tiaoxingma")));
        QVERIFY(w.isVisible());
    }
    // After the refused save the stored barcode is still the original 111.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = :no"), {{"no", mine}}).toString(),
             QStringLiteral("111"));
    // A product deleted meanwhile cannot be opened.
    ProductWindow gone(*db_, dataDir_, ProductWindow::Mode::Edit, QStringLiteral("CP999999"));
    gone.show();
    QVERIFY(!gone.loaded());
    QCOMPARE(messages_->lastText(), ProductGone);
}

void ProductWindowsTest::recordedPricesAreWrittenWithTheProduct()
{
    const QString no = product(QStringLiteral("甲"));
    // One price is stored through updateProduct, without opening the window, so the tab opens with
    // one row.
    auto stored = newPriceRows();
    stored->append({{"price", 5}, {"Notes", QStringLiteral("零售")}});
    QVERIFY(updateProduct(*db_, readProduct(*db_, no).value(), stored.get()));

    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::Edit, no);

    w.show();
    w.tabs()->setCurrentWidget(w.pricesTab());
    kit::RowSet* rows = w.pricesTab()->rows();
    QCOMPARE(rows->count(), 1);
    QCOMPARE(w.pricesTab()->grid()->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("价格"));
    QCOMPARE(w.pricesTab()->grid()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("说明"));

    QVERIFY(clickButton(w.pricesTab(), QStringLiteral("新增")));
    QCOMPARE(rows->count(), 2);
    // The new row already carries the product number in GoodsID.
    QCOMPARE(rows->value(1, QStringLiteral("GoodsID")).toString(), no);
    // A second new row is refused while the first has no price.
    QVERIFY(clickButton(w.pricesTab(), QStringLiteral("新增")));
    QCOMPARE(messages_->lastText(), EmptyPrice);
    QCOMPARE(rows->count(), 2);
    // post() fails for the same reason, so the tab's rows cannot be committed.
    QVERIFY(!w.pricesTab()->post());
    // Saving the product with that row is refused too, and writes nothing.
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), EmptyPrice);
    // The failed save switches to the prices tab, where the bad row is.
    QCOMPARE(w.tabs()->currentWidget(), static_cast<QWidget*>(w.pricesTab()));
    QCOMPARE(testdb::count(*db_, QStringLiteral("SpJianGe")), 1);

    QAbstractItemModel* model = w.pricesTab()->grid()->model();
    // Edits go through the model, just as typing in the grid would.
    QVERIFY(model->setData(model->index(1, 2), QStringLiteral("4.5")));
    QVERIFY(model->setData(model->index(1, 3), QStringLiteral("批发")));
    w.pricesTab()->grid()->setCurrentIndex(model->index(0, 2));
    // Deletes row 0, the stored price of 5, which is the current row.
    QVERIFY(clickButton(w.pricesTab(), QStringLiteral("删除")));
    // The tab's own save commits only to its rows in memory; the table is written when the product
    // is saved.
    QVERIFY(clickButton(w.pricesTab(), QStringLiteral("保存")));
    QCOMPARE(testdb::count(*db_, QStringLiteral("SpJianGe")), 1); // nothing written before the product
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), UpdatedMessage);
    // Only the new 4.5 row is left, because the deleted 5 row was removed in the same save.
    const QList<RecordedPrice> prices = recordedPrices(*db_, no);
    QCOMPARE(prices.size(), 1);
    // 4.5 × 10000 = 45000 units.
    QCOMPARE(prices[0].price, Money::fromUnits(45000));
    QCOMPARE(prices[0].notes, QStringLiteral("批发"));
}

void ProductWindowsTest::picturesOfAnExistingProduct()
{
    const QString no = product(QStringLiteral("甲"));
    const QString red = picture(QStringLiteral("red.png"), Qt::red, {60, 40});
    const QString blue = picture(QStringLiteral("blue.png"), Qt::blue);
    QString next = red;
    installPictureChooser([&next](QWidget*) { return next; });

    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::Edit, no);

    w.show();
    ProductPicturesTab* tab = w.picturesTab();
    w.tabs()->setCurrentWidget(tab);
    QCOMPARE(tab->grid()->rowCount(), 0);

    // 保存图片 with nothing chosen: the copy fails.
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QCOMPARE(messages_->shown.last().title, PictureErrorTitle);
    QCOMPARE(messages_->lastText(), PictureCopyFailed);

    QVERIFY(clickButton(tab, QStringLiteral("添加图片.....")));
    QCOMPARE(tab->shownFile(), red);
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QCOMPARE(messages_->lastText(), PictureSaved);
    // Saving the same file twice adds a second row; duplicates are not refused.
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QCOMPARE(tab->grid()->rowCount(), 2);
    next = blue;
    QVERIFY(clickButton(tab, QStringLiteral("添加图片.....")));
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QCOMPARE(tab->grid()->rowCount(), 3);
    // Column 1 holds the bare file name and column 0 the product number.
    QCOMPARE(tab->grid()->item(2, 1)->text(), QStringLiteral("blue.png"));
    QCOMPARE(tab->grid()->item(0, 0)->text(), no);
    QVERIFY(QFile::exists(pictureFolder(dataDir_) + QStringLiteral("/red.png")));
    // For an existing product the rows reach the table straight away, in the order they were
    // saved.
    const QList<PictureRow> rows = productPictures(*db_, no);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows[0].pic, QStringLiteral("red.png"));
    QCOMPARE(rows[1].pic, QStringLiteral("red.png"));

    // Choosing a row shows its file; a click on the picture opens it at full size.
    tab->showRow(0);
    // The stored bare name is resolved against the picture folder of dataDir_.
    QCOMPARE(tab->shownFile(), pictureFolder(dataDir_) + QStringLiteral("/red.png"));
    // Each lambda handles one dialog as it opens. pending() counts the lambdas not yet used, and
    // seen lists the object names of the dialogs met.
    DialogScript script({[](QWidget* viewer) {
        QCOMPARE(viewer->objectName(), QStringLiteral("look_pic_frm"));
        QCOMPARE(viewer->windowTitle(), QStringLiteral("原图查看"));
        auto* label = viewer->findChild<QLabel*>(QStringLiteral("picture"));
        // The viewer shows the picture at its own size, the 60 by 40 used when the file was made.
        QCOMPARE(label->pixmap().size(), QSize(60, 40));
        QCOMPARE(viewer->width(), 64);
        QTest::mouseClick(label, Qt::LeftButton);
    }});
    QTest::mouseClick(tab->pictureArea(), Qt::LeftButton);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(script.seen, QStringList{QStringLiteral("look_pic_frm")});

    // 删除图片文件 removes the row pointed at; the files stay.
    tab->grid()->setCurrentCell(2, 0);
    tab->deletePicture();
    QCOMPARE(tab->grid()->rowCount(), 2);
    QCOMPARE(productPictures(*db_, no).last().pic, QStringLiteral("red.png"));
    // Deleting a row never removes the copied file.
    QVERIFY(QFile::exists(pictureFolder(dataDir_) + QStringLiteral("/blue.png")));
    // Each delete acts on the current row, so two more calls empty the list.
    tab->deletePicture();
    tab->deletePicture();
    QCOMPARE(productPictures(*db_, no).size(), 0);
    messages_->shown.clear();
    // With no rows left, the delete reports NoPictureToDelete.
    tab->deletePicture();
    QCOMPARE(messages_->lastText(), NoPictureToDelete);
    // With no rows left, a click on the picture still shown says so.
    QTest::mouseClick(tab->pictureArea(), Qt::LeftButton);
    QCOMPARE(messages_->lastText(), NoPictureToShow);
}

void ProductWindowsTest::picturesOfANewProductWaitForItsSave()
{
    const QString pen = picture(QStringLiteral("pen.png"), Qt::green);
    // pen outlives the block but not the test; cleanup replaces the chooser before it goes out of
    // scope.
    installPictureChooser([&pen](QWidget*) { return pen; });
    {
        ProductWindow w(*db_, dataDir_, ProductWindow::Mode::New, pens_);
        w.show();
        ProductPicturesTab* tab = w.picturesTab();
        w.tabs()->setCurrentWidget(tab);
        QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
        QCOMPARE(messages_->lastText(), NoPictureChosen);
        QCOMPARE(messages_->shown.last().title, PictureErrorTitle);
        QVERIFY(clickButton(tab, QStringLiteral("添加图片.....")));
        QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
        QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
        QCOMPARE(messages_->lastText(), PictureSaved);
        QCOMPARE(tab->grid()->rowCount(), 2);
        // Before the product is saved, rows carry the proposed number.
        QCOMPARE(tab->grid()->item(0, 0)->text(), QStringLiteral("CP000001"));
        // Nothing reaches the table until the product itself is saved.
        QCOMPARE(testdb::count(*db_, QStringLiteral("chanpinpic")), 0);
        // 放弃 leaves no rows and the copied file.
        QVERIFY(discardWindow(&w));
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
    // Discarding writes no picture rows and no product, but the copied file stays in the picture
    // folder.
    QCOMPARE(testdb::count(*db_, QStringLiteral("chanpinpic")), 0);
    QVERIFY(QFile::exists(pictureFolder(dataDir_) + QStringLiteral("/pen.png")));
    QCOMPARE(testdb::count(*db_, QStringLiteral("spinfo")), 0);

    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::New, pens_);

    w.show();
    // Another till takes the proposed number meanwhile.
    product(QStringLiteral("别处"));
    line(&w, "mingcheng")->setText(QStringLiteral("钢笔"));
    ProductPicturesTab* tab = w.picturesTab();
    w.tabs()->setCurrentWidget(tab);
    QVERIFY(clickButton(tab, QStringLiteral("添加图片.....")));
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    QVERIFY(clickButton(tab, QStringLiteral("保存图片")));
    // Three saves give three rows; deleting row 1 leaves two.
    tab->grid()->setCurrentCell(1, 0);
    tab->deletePicture();
    QCOMPARE(tab->grid()->rowCount(), 2);
    QVERIFY(saveWindow(&w));
    QCOMPARE(messages_->lastText(), CreatedMessage);
    // At save time the window takes the next free number. Its pictures follow it to CP000002, and
    // none are attached to the other product's CP000001.
    QCOMPARE(w.savedNumber(), QStringLiteral("CP000002"));
    QCOMPARE(productPictures(*db_, QStringLiteral("CP000002")).size(), 2);
    QCOMPARE(productPictures(*db_, QStringLiteral("CP000001")).size(), 0);
}

void ProductWindowsTest::storedNameWithAFolderIsNotFollowed()
{
    const QString no = product(QStringLiteral("甲"));
    // The picture folder exists, so an empty result below cannot be blamed on a missing folder.
    QDir().mkpath(pictureFolder(dataDir_));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::black);
    // The target file sits in dataDir_, outside the picture folder.
    QVERIFY(image.save(QDir(dataDir_).filePath(QStringLiteral("secret.png"))));
    // Three stored names point outside the folder: a parent path with a slash, the same with a
    // backslash, and an absolute path. They are inserted directly, bypassing the tab.
    for (const QString& pic : {QStringLiteral("../secret.png"), QStringLiteral("..\\secret.png"),
                               QDir(dataDir_).filePath(QStringLiteral("secret.png"))})
        db_->exec(QStringLiteral("INSERT INTO chanpinpic (bianhao, pic) VALUES (:no, :pic)"), {{"no", no}, {"pic", pic}});

    ProductWindow w(*db_, dataDir_, ProductWindow::Mode::Edit, no);

    w.show();
    ProductPicturesTab* tab = w.picturesTab();
    w.tabs()->setCurrentWidget(tab);
    // The rows are still listed; only showing their files is refused.
    QCOMPARE(tab->grid()->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        tab->showRow(row);
        QCOMPARE(tab->shownFile(), QString());
        // No pixmap is loaded, not just no file name shown.
        QVERIFY(tab->pictureArea()->pixmap().isNull());
    }
    // Nothing shown: a click opens nothing and says nothing.
    messages_->shown.clear();
    QTest::mouseClick(tab->pictureArea(), Qt::LeftButton);
    QVERIFY(messages_->shown.isEmpty());
}

void ProductWindowsTest::addAndRenameCategoriesInTheTree()
{
    CategoryPane pane(*db_);
    kit::CategoryTreeView* tree = pane.tree();
    // The tree has a root item that stands for all products.
    QCOMPARE(tree->rootItem()->text(0), QStringLiteral("全部产品"));
    QStringList menu;
    for (QAction* a : pane.menu()->actions())
        menu << a->text();
    // The leading spaces in the first entry are part of the expected text.
    QCOMPARE(menu, (QStringList{QStringLiteral("     新增分类"), QStringLiteral("修改分类名称"), QStringLiteral("删除分类名称")}));

    // The name is looked at before the node; nothing is selected yet.
    DialogScript empty({[](QWidget* w) { clickButton(w, QStringLiteral("保存")); }});
    pane.addCategory();
    QCOMPARE(messages_->lastText(), EmptyCategoryName);
    DialogScript none({[](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("Nametext"))->setText(QStringLiteral("本册"));
        clickButton(w, QStringLiteral("保存"));
    }});
    pane.addCategory();
    // A name with no selected node is refused and adds nothing; the count stays at init's three.
    QCOMPARE(messages_->lastText(), NoLevelSelected);
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), 3);

    tree->setCurrentItem(tree->rootItem());
    DialogScript add({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("new_fenlei_frm"));
        QCOMPARE(w->windowTitle(), QStringLiteral("新增客户分类"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("nodeText"))->text(), QStringLiteral("在：全部产品"));
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("Nametext"));
        name->setText(QStringLiteral("本册"));
        // Enter in the name field saves, just as the button does.
        QTest::keyClick(name, Qt::Key_Return); // Enter acts as 保存
    }});
    pane.addCategory();
    QCOMPARE(add.pending(), 0);
    const QString added = db_->scalar(QStringLiteral("SELECT CataID FROM sptype WHERE CataName = :n"),
                                      {{"n", QStringLiteral("本册")}}).toString();
    // A category added under the root is stored with a NULL ParentID, not with a key for the root.
    QVERIFY(db_->scalar(QStringLiteral("SELECT ParentID FROM sptype WHERE CataID = :k"), {{"k", added}}).isNull());
    // itemForKey finds the new node by key, and it is placed under the root item.
    QTreeWidgetItem* node = tree->itemForKey(added);
    QVERIFY(node);
    QCOMPARE(node->parent(), tree->rootItem());

    // Under a node, then renamed.
    tree->setCurrentItem(node);
    DialogScript child({[](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("Nametext"))->setText(QStringLiteral("笔记本"));
        clickButton(w, QStringLiteral("保存"));
    }});
    pane.addCategory();
    QCOMPARE(node->childCount(), 1);
    const QString childKey = kit::CategoryTreeView::keyOf(node->child(0));
    // A category added under a node stores that node's key as its parent.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT ParentID FROM sptype WHERE CataID = :k"), {{"k", childKey}}).toString(),
             added);

    tree->setCurrentItem(tree->rootItem());
    // The root is refused before any rename window opens; no script is queued for one here.
    pane.renameCategory();
    QCOMPARE(messages_->lastText(), RootNotRenamed);

    tree->setCurrentItem(node->child(0));
    // The queued answer confirms the rename question, which comes after the rename window is
    // accepted.
    messages_->answers.enqueue(true);
    DialogScript rename({[](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("edit_sp_fenlei_frm"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("oldName"))->text(), QStringLiteral("笔记本"));
        // The surrounding spaces are trimmed before the name is stored.
        w->findChild<QLineEdit*>(QStringLiteral("newName"))->setText(QStringLiteral(" 活页本 "));
        clickButton(w, QStringLiteral("确定"));
    }});
    pane.renameCategory();
    // The question is the second-to-last message, shown before CategoryRenamed.
    QCOMPARE(messages_->shown[messages_->shown.size() - 2].text, QStringLiteral("真的要修改此分类名称吗？"));
    QCOMPARE(messages_->shown[messages_->shown.size() - 2].title, QStringLiteral("询问："));
    QCOMPARE(messages_->lastText(), CategoryRenamed);
    QCOMPARE(node->child(0)->text(0), QStringLiteral("活页本"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT CataName FROM sptype WHERE CataID = :k"), {{"k", childKey}}).toString(),
             QStringLiteral("活页本"));

    // Answering Cancel closes the window and keeps the name.
    messages_->answers.enqueue(false);
    DialogScript cancelled({[](QWidget* w) {
        w->findChild<QLineEdit*>(QStringLiteral("newName"))->setText(QStringLiteral("别的"));
        clickButton(w, QStringLiteral("确定"));
    }});
    pane.renameCategory();
    QCOMPARE(cancelled.pending(), 0);
    QCOMPARE(node->child(0)->text(0), QStringLiteral("活页本"));
}

void ProductWindowsTest::deleteCategoryAsksThenRefusesInOrder()
{
    // The 笔 category keeps this product.
    product(QStringLiteral("甲")); // stays in 笔
    const QString no = product(QStringLiteral("乙"));
    // 文具 now holds a product and also has 笔 as its child.
    QVERIFY(moveProduct(*db_, no, office_)); // 文具 now has a product and a child
    CategoryPane pane(*db_);
    kit::CategoryTreeView* tree = pane.tree();
    const int categories = testdb::count(*db_, QStringLiteral("sptype"));

    // Each step selects a node, answers the delete question, and expects either no further message
    // or this one.
    struct Step {
        QTreeWidgetItem* node;
        bool answer;
        QString message; // empty: nothing after the question
    };
    // The question comes before any check. Answering no stops there; answering yes on the root
    // gives RootNotDeleted; 文具 has both products and a child, yet reports products, so products
    // are checked first.
    const QList<Step> steps = {
        {tree->rootItem(), false, {}},
        {tree->rootItem(), true, RootNotDeleted},
        {tree->itemForKey(office_), true, CategoryHasProducts},
        {tree->itemForKey(pens_), true, CategoryHasProducts},
    };
    for (const Step& s : steps) {
        tree->setCurrentItem(s.node);
        messages_->shown.clear();
        messages_->answers.enqueue(s.answer);
        pane.deleteCategory();
        // The question puts the whole sentence in the title and the node's name as the text.
        QCOMPARE(messages_->shown.first().kind, msg::Kind::Question);
        QCOMPARE(messages_->shown.first().title, QStringLiteral("询问：真的要删除此分类名称吗？"));
        QCOMPARE(messages_->shown.first().text, s.node->text(0));
        QCOMPARE(messages_->shown.size(), s.message.isEmpty() ? 1 : 2);
        if (!s.message.isEmpty())
            QCOMPARE(messages_->lastText(), s.message);
    }
    // With its product gone, 文具 is refused only for its child.
    QVERIFY(deleteProduct(*db_, no));
    tree->setCurrentItem(tree->itemForKey(office_));
    pane.deleteCategory();
    QCOMPARE(messages_->lastText(), CategoryHasChildren);
    // None of the refusals removed a category.
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), categories);

    // 纸张 has no products and no children, so it is deleted: its node leaves the tree and the count
    // drops by one.
    tree->setCurrentItem(tree->itemForKey(paper_));
    pane.deleteCategory();
    QCOMPARE(messages_->lastText(), CategoryDeleted);
    QVERIFY(!tree->itemForKey(paper_));
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), categories - 1);
}

void ProductWindowsTest::chooserReturnsTheChosenCategory()
{
    DialogScript script({[this](QWidget* w) {
        QCOMPARE(w->objectName(), QStringLiteral("frmSelectCatalog"));
        QCOMPARE(w->windowTitle(), QStringLiteral("编辑类别"));
        auto* tree = w->findChild<kit::CategoryTreeView*>();
        // The chooser's tree has no root item; top-level categories sit at the top.
        QVERIFY(!tree->rootItem());
        // The tree opens with parent nodes expanded, so nested categories are visible.
        QVERIFY(tree->itemForKey(pens_)->parent()->isExpanded());
        // selectKey returns whether the key was found. A category that has children can be chosen
        // too.
        QVERIFY(tree->selectKey(office_)); // one with children may be chosen
        clickButton(w, QStringLiteral("确定(&Y)"));
    }});
    // The chooser is given the key, name and parent columns and the table, and returns ok, key and
    // text.
    const auto chosen = CategoryChooser::choose(*db_, QStringLiteral("CataID"), QStringLiteral("CataName"),
                                                QStringLiteral("ParentID"), QStringLiteral("sptype"));
    QVERIFY(chosen.ok);
    QCOMPARE(chosen.key, office_);
    QCOMPARE(chosen.text, QStringLiteral("文具"));

    // Cancelling returns ok false.
    DialogScript cancel({[](QWidget* w) { clickButton(w, QStringLiteral("取消(&C)")); }});
    QVERIFY(!CategoryChooser::choose(*db_, QStringLiteral("CataID"), QStringLiteral("CataName"),
                                     QStringLiteral("ParentID"), QStringLiteral("sptype"))
                 .ok);
    // Confirming with no current item also returns ok false.
    DialogScript nothing({[](QWidget* w) {
        w->findChild<kit::CategoryTreeView*>()->setCurrentItem(nullptr);
        clickButton(w, QStringLiteral("确定(&Y)"));
    }});
    QVERIFY(!CategoryChooser::choose(*db_, QStringLiteral("CataID"), QStringLiteral("CataName"),
                                     QStringLiteral("ParentID"), QStringLiteral("sptype"))
                 .ok);
}

CHENGYAN_DB_GUI_TEST_MAIN(ProductWindowsTest)
#include "test_product_windows.moc"
