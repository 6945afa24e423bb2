/*
 * Drives the label window, the layout dialog, the stale-tags window and the product list's label
 * and shop-code actions against a fixture database, with a logged-in manager. RecordingMessages
 * captures every message box and supplies queued yes/no answers. The product-list tests replace
 * the context's window opener with a recorder, so opening the label window shows up as a name and
 * a product list instead of a real window. init builds a fresh database and data module for each
 * test, and cleanup tears them down in reverse order.
 */
#include "data/data_module.h"
#include "kit/grid.h"
#include "labels/label_window.h"
#include "masterdata/product_list_window.h"
#include "masterdata/shop_codes.h"
#include "workbench/app_context.h"
#include "labels_fixture.h"
#include "support/dialogs.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace labels;
using masterdata::shopCodeFor;

class LabelWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowPrintsTheChosenCopiesAndRecordsThem();
    void aProductWithoutBarcodeIsNamedUntilItGetsAShopCode();
    void layoutDialogRefusesFieldsThatDoNotFit();
    void clerksNeedTheRight();
    void staleListFollowsPriceChanges();
    void productListHandsItsProductsToTheLabelWindow();
    void productListGivesShopCodesOnlyWhereABarcodeIsMissing();
    void aNewPriceInTheProductWindowOffersItsTag();

private:
    // The product list with a context that records what it opens.
    struct Opened {
        QString name;
        QStringList products;
        // Counts how often a window was opened; tests use it to show that a path opened nothing.
        int count = 0;
    };
    std::unique_ptr<AppContext> recordingContext(Opened& opened);
    // Reads the stored barcode straight from spinfo, not from any window's model.
    QString barcodeOf(const QString& number)
    {
        return db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = :no"), {{"no", number}}).toString();
    }

    QTemporaryDir dir_;
    branding::Resources brand_;
    std::unique_ptr<Database> db_;
    // Built on db_, so cleanup resets it first.
    std::unique_ptr<DataModule> dm_;
};

void LabelWindowsTest::init()
{
    db_ = testdb::prepared(dir_);
    labelsfixture::fill(*db_);
    dm_ = std::make_unique<DataModule>(*db_);
    dm_->login().UserName = QStringLiteral("李四");
    dm_->login().UserCategory = LoginContext::ManagerCategory;
    dm_->login().CompanyName = QStringLiteral("澄砚文具店");
}

void LabelWindowsTest::cleanup()
{
    dm_.reset();
    db_.reset();
}

void LabelWindowsTest::windowPrintsTheChosenCopiesAndRecordsThem()
{
    RecordingMessages messages;
    // Lines are given as product number and copies: 2 + 1 = 3 labels under the default layout.
    LabelWindow w(*dm_, {{"CP000001", 2}, {"CP000004", 1}});
    QCOMPARE(w.objectName(), QStringLiteral("biaoqian_frm"));
    QCOMPARE(w.table()->rowCount(), 2);
    QCOMPARE(w.table()->item(0, 1)->text(), QStringLiteral("中性笔0.5黑"));
    QCOMPARE(w.table()->item(0, 3)->text(), QStringLiteral("￥2.50"));
    QCOMPARE(w.layoutBox()->currentText(), QStringLiteral("单张 40×30（默认）"));
    QCOMPARE(w.job().labelCount(), 3);
    QVERIFY(w.problem()->text().isEmpty());

    // Column 4 holds the copy count; editing it changes the job at once, to 2 + 3 = 5.
    w.table()->item(1, 4)->setText(QStringLiteral("3"));
    QCOMPARE(w.job().labelCount(), 5);
    // Text that is not a whole number from 0 to 999 is refused with a message and the cell is
    // reset; the test expects it to read 1.
    w.table()->item(1, 4)->setText(QStringLiteral("很多"));
    QCOMPARE(messages.lastText(), QStringLiteral("张数应为 0 到 999 之间的整数"));
    QCOMPARE(w.table()->item(1, 4)->text(), QStringLiteral("1"));

    // Index 3 in the layout box is the A4 3×8 sheet, following the stored layout order.
    w.layoutBox()->setCurrentIndex(3);
    QCOMPARE(w.job().layout.name, QStringLiteral("A4 3×8 (70×37)"));
    const QString pdf = dir_.filePath(QStringLiteral("window.pdf"));
    const Outcome saved = w.saveAsPdf(pdf);
    QVERIFY2(saved, qPrintable(saved.message()));
    QVERIFY(QFileInfo(pdf).size() > 1000);
    // Saving records one row per line, not per label: two rows, with CP000001 at 2 copies.
    QCOMPARE(testdb::count(*db_, "LabelPrint", "PrintedBy = '李四'"), 2);
    QCOMPARE(testdb::count(*db_, "LabelPrint", "cpbh = 'CP000001' AND Copies = 2"), 1);
}

void LabelWindowsTest::aProductWithoutBarcodeIsNamedUntilItGetsAShopCode()
{
    RecordingMessages messages;
    // This test's init makes no shop codes, so CP000005 has no barcode and the window names it in
    // its problem text.
    LabelWindow w(*dm_, {{"CP000002", 1}, {"CP000005", 1}});
    QVERIFY2(w.problem()->text().contains(QStringLiteral("产品“订书机”（CP000005）没有条形码")), qPrintable(w.problem()->text()));
    // A blocked job writes no PDF and records no print.
    QVERIFY(!w.saveAsPdf(dir_.filePath(QStringLiteral("no.pdf"))));
    QCOMPARE(testdb::count(*db_, "LabelPrint"), 0);

    // Generation fills only the missing code and clears the problem text; CP000002 keeps its
    // EAN-8.
    w.generateShopCodes();
    QCOMPARE(w.table()->item(1, 2)->text(), shopCodeFor(QStringLiteral("CP000005")));
    QCOMPARE(w.table()->item(0, 2)->text(), QStringLiteral("96385074"));
    QVERIFY(w.problem()->text().isEmpty());
    QVERIFY(messages.lastText().contains(QStringLiteral("CP000005 → ")));
}

void LabelWindowsTest::layoutDialogRefusesFieldsThatDoNotFit()
{
    RecordingMessages messages;
    ensureLayouts(*db_);
    LayoutDialog d(*db_, findLayout(*db_, QString()).value());
    // Ticks every field, but leaves the default-layout box alone so the check cannot change which
    // layout is the default.
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
        if (box->text() != QStringLiteral("默认版式"))
            box->setChecked(true);
    // accept refuses with the height message, and the stored layout keeps its four fields.
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY2(messages.lastText().contains(QStringLiteral("毫米高")), qPrintable(messages.lastText()));
    QCOMPARE(findLayout(*db_, QString())->fields.size(), 4);

    // Unticking these four leaves Name, Guige, Price and Barcode, which fit, and the dialog saves
    // over the default layout's own id.
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
        if (box->text() == QStringLiteral("店名") || box->text() == QStringLiteral("型号") ||
            box->text() == QStringLiteral("计量单位") || box->text() == QStringLiteral("打印日期"))
            box->setChecked(false);
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.savedId(), findLayout(*db_, QString())->id);
    QCOMPARE(findLayout(*db_, QString())->fields,
             (QList<Field>{Field::Name, Field::Guige, Field::Price, Field::Barcode}));
}

void LabelWindowsTest::clerksNeedTheRight()
{
    // A prepared database has the right in its tree, once, under 基本数据.
    QCOMPARE(testdb::count(*db_, "Promise", "PromiseName = '打印标签' AND ParentID = 1"), 1);

    // A clerk without the right gets the refusal text; adding RightName with true grants it.
    dm_->login().UserCategory = LoginContext::ClerkCategory;
    QCOMPARE(mayPrintLabels(*dm_).message(), QStringLiteral("您没有权限执行 \"打印标签\" 功能!"));
    dm_->rights().add(RightName, true);
    QVERIFY(mayPrintLabels(*dm_));
}

void LabelWindowsTest::staleListFollowsPriceChanges()
{
    // A tag printed at the old price followed by a new price makes CP000003 stale; its row shows
    // the current price, then the printed one.
    recordPrinted(*db_, {{productsByNumbers(*db_, {"CP000003"})->first(), 1}}, QStringLiteral("李四"),
                  QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    labelsfixture::setPrice(*db_, "CP000003", "1.80");
    StaleTagsWindow w(*dm_);
    QCOMPARE(w.windowTitle(), QStringLiteral("价签待更新"));
    QCOMPARE(w.table()->rowCount(), 1);
    QCOMPARE(w.table()->item(0, 2)->text(), QStringLiteral("￥1.80"));
    QCOMPARE(w.table()->item(0, 3)->text(), QStringLiteral("￥1.50"));
    // Ticking the never-tagged box adds the four products never printed, for 5 rows.
    w.neverTagged()->setChecked(true);
    QCOMPARE(w.table()->rowCount(), 5);
}

void LabelWindowsTest::productListHandsItsProductsToTheLabelWindow()
{
    RecordingMessages messages;
    branding::Resources brand;
    QString opened;
    QStringList handed;
    // The opener records what the list asks to open and reports success without building a window.
    AppContext ctx{*dm_, dir_.path(), brand, {}, [&](AppContext&, const QString& name, QWidget*, const QVariantMap& args) {
                       opened = name;
                       handed = args.value(QStringLiteral("products")).toStringList();
                       return true;
                   }};
    masterdata::ProductListWindow w(ctx);
    QCOMPARE(w.model().rowCount(), 5);
    auto numberOf = [&](int row) { return w.model().value(row, QStringLiteral("编号")).toString(); };

    // Several selected rows: those, in list order.
    QItemSelectionModel* selection = w.grid().selectionModel();
    // Rows 3 and 1 are selected in that order, but the products are handed in list order: 1, then
    // 3.
    w.grid().selectRow(3);
    selection->select(w.model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.printLabels();
    QCOMPARE(opened, QStringLiteral("biaoqian"));
    QCOMPARE(handed, (QStringList{numberOf(1), numberOf(3)}));

    // One row: the whole list on "是", the current product on "否".
    w.grid().selectRow(2);
    // With one row selected the list asks first; the answers are used in order, false for the
    // current product and true for the whole list.
    messages.answers.enqueue(false);
    w.printLabels();
    QCOMPARE(handed, QStringList{numberOf(2)});
    messages.answers.enqueue(true);
    w.printLabels();
    QCOMPARE(handed.size(), 5);
    QVERIFY(messages.lastText().contains(QStringLiteral("全部 5 个产品")));
}

std::unique_ptr<AppContext> LabelWindowsTest::recordingContext(Opened& opened)
{
    // The opener captures opened by reference, so opened must outlive the returned context.
    return std::unique_ptr<AppContext>(
        new AppContext{*dm_, dir_.path(), brand_, {}, [&opened](AppContext&, const QString& name, QWidget*, const QVariantMap& args) {
                           opened.name = name;
                           opened.products = args.value(QStringLiteral("products")).toStringList();
                           ++opened.count;
                           return true;
                       }});
}

namespace {

// Finds a product's row by number, or -1 if it is absent, so the tests do not depend on the list's
// sort order.
int rowOf(masterdata::ProductListWindow& w, const QString& number)
{
    for (int r = 0; r < w.model().rowCount(); ++r)
        if (w.model().value(r, QStringLiteral("编号")).toString() == number)
            return r;
    return -1;
}

} // namespace

void LabelWindowsTest::productListGivesShopCodesOnlyWhereABarcodeIsMissing()
{
    RecordingMessages messages;
    Opened opened;
    const auto ctx = recordingContext(opened);
    // CP000005 and CP000006 have no barcode; CP000004 carries, typed by hand,
    // the code CP000006 would get first.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, tiaoxingma, cankaoshoujia) "
                             "VALUES ('CP000006', 'T000004', '剪刀', '', 6)"));
    // The hand-typed code on CP000004 pushes CP000006 past its first candidate.
    db_->exec(QStringLiteral("UPDATE spinfo SET tiaoxingma = :c WHERE bianhao = 'CP000004'"),
              {{"c", shopCodeFor(QStringLiteral("CP000006"))}});
    masterdata::ProductListWindow w(*ctx);
    QCOMPARE(w.model().rowCount(), 6);

    // On a product with a barcode: asked for the list's two, "否" writes nothing.
    w.grid().selectRow(rowOf(w, "CP000001"));
    // On a product that has a barcode, the question covers the list's missing codes; answering no
    // writes nothing.
    messages.answers.enqueue(false);
    w.generateShopCodes();
    QCOMPARE(messages.lastText(), QStringLiteral("要为列表中没有条形码的 2 个产品生成店内码吗？"));
    QVERIFY(barcodeOf("CP000005").isEmpty());
    QVERIFY(barcodeOf("CP000006").isEmpty());

    // On one without: "否" gives only the current product its code; the list
    // shows it and stays on the product.
    w.grid().selectRow(rowOf(w, "CP000005"));
    // On a product without a barcode, no means only that product is coded; its model row is
    // refreshed and the current row stays on it.
    messages.answers.enqueue(false);
    w.generateShopCodes();
    QCOMPARE(barcodeOf("CP000005"), QStringLiteral("2000000000053"));
    QVERIFY(barcodeOf("CP000006").isEmpty());
    QCOMPARE(messages.lastText(), QStringLiteral("已生成店内码：\nCP000005 → 2000000000053"));
    QCOMPARE(w.model().value(w.currentRow(), QStringLiteral("条形码")).toString(), QStringLiteral("2000000000053"));

    // Several selected: only those without a code, never one another has.
    QItemSelectionModel* selection = w.grid().selectionModel();
    w.grid().selectRow(rowOf(w, "CP000001"));
    selection->select(w.model().index(rowOf(w, "CP000006"), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    messages.answers.enqueue(true);
    w.generateShopCodes();
    // The question is second to last, and the last message reports the codes made. Only CP000006
    // lacks a code, and it gets its second candidate because CP000004 holds the first.
    QCOMPARE(messages.shown.at(messages.shown.size() - 2).text, QStringLiteral("要为选中的产品中没有条形码的 1 个生成店内码吗？"));
    QCOMPARE(barcodeOf("CP000006"), shopCodeFor(QStringLiteral("CP000006"), 1));
    QCOMPARE(barcodeOf("CP000001"), QStringLiteral("6901234567892"));
    // The generated code appears exactly once in spinfo.
    QCOMPARE(testdb::count(*db_, "spinfo", "tiaoxingma = :c", {{"c", barcodeOf("CP000006")}}), 1);

    // Nothing left to give.
    w.grid().selectRow(rowOf(w, "CP000002"));
    const int asked = int(messages.shown.size());
    // With nothing missing there is one information message and no question; generating codes
    // never opens the label window.
    w.generateShopCodes();
    QCOMPARE(messages.shown.size(), asked + 1);
    QCOMPARE(messages.lastText(), QStringLiteral("列表中的产品都已经有条形码"));
    QCOMPARE(opened.count, 0);
}

void LabelWindowsTest::aNewPriceInTheProductWindowOffersItsTag()
{
    RecordingMessages messages;
    Opened opened;
    const auto ctx = recordingContext(opened);
    masterdata::ProductListWindow w(*ctx);
    // Selects CP000003 and opens its edit dialog; the DialogScript types into the named field and
    // saves, and a pending count of 0 shows the dialog appeared.
    auto edit = [&](const QString& field, const QString& text) {
        w.grid().selectRow(rowOf(w, "CP000003"));
        DialogScript script({[&](QWidget* d) {
            QCOMPARE(d->objectName(), QStringLiteral("edit_cp_frm"));
            d->findChild<QLineEdit*>(field)->setText(text);
            d->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        }});
        w.editProduct();
        QCOMPARE(script.pending(), 0);
    };
    const QString offer = QStringLiteral("参考售价已改为 ￥1.80，现在打印新的价签吗？");

    // A new price: "是" opens the label window with the product.
    messages.answers.enqueue(true);
    edit(QStringLiteral("cankaoshoujia"), QStringLiteral("1.80"));
    QCOMPARE(messages.lastText(), offer);
    QCOMPARE(opened.name, QStringLiteral("biaoqian"));
    QCOMPARE(opened.products, QStringList{"CP000003"});

    // Another field changed: no question.
    messages.shown.clear();
    // A change to the name alone brings only the success message and opens nothing.
    edit(QStringLiteral("mingcheng"), QStringLiteral("白橡皮（大）"));
    QCOMPARE(messages.shown.size(), 1); // 修改成功
    QCOMPARE(opened.count, 1);

    // A new price again, "否": nothing opened.
    messages.answers.enqueue(false);
    // "2" is shown as ￥2.00; answering no leaves the open count at 1.
    edit(QStringLiteral("cankaoshoujia"), QStringLiteral("2"));
    QCOMPARE(messages.lastText(), QStringLiteral("参考售价已改为 ￥2.00，现在打印新的价签吗？"));
    QCOMPARE(opened.count, 1);
}

CHENGYAN_DB_GUI_TEST_MAIN(LabelWindowsTest)
#include "test_label_windows.moc"
