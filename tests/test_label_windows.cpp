#include "data/data_module.h"
#include "kit/grid.h"
#include "labels/label_window.h"
#include "masterdata/product_list_window.h"
#include "workbench/app_context.h"
#include "labels_fixture.h"
#include "support/recording_messages.h"
#include "support/test_db.h"
#include "support/window_names.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableWidget>
#include <QtTest>

using namespace labels;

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

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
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
    LabelWindow w(*dm_, {{"CP000001", 2}, {"CP000004", 1}});
    QCOMPARE(w.objectName(), QStringLiteral("biaoqian_frm"));
    QCOMPARE(w.table()->rowCount(), 2);
    QCOMPARE(w.table()->item(0, 1)->text(), QStringLiteral("中性笔0.5黑"));
    QCOMPARE(w.table()->item(0, 3)->text(), QStringLiteral("￥2.50"));
    QCOMPARE(w.layoutBox()->currentText(), QStringLiteral("单张 40×30（默认）"));
    QCOMPARE(w.job().labelCount(), 3);
    QVERIFY(w.problem()->text().isEmpty());

    w.table()->item(1, 4)->setText(QStringLiteral("3"));
    QCOMPARE(w.job().labelCount(), 5);
    w.table()->item(1, 4)->setText(QStringLiteral("很多"));
    QCOMPARE(messages.lastText(), QStringLiteral("张数应为 0 到 999 之间的整数"));
    QCOMPARE(w.table()->item(1, 4)->text(), QStringLiteral("1"));

    w.layoutBox()->setCurrentIndex(3);
    QCOMPARE(w.job().layout.name, QStringLiteral("A4 3×8 (70×37)"));
    const QString pdf = dir_.filePath(QStringLiteral("window.pdf"));
    const Outcome saved = w.saveAsPdf(pdf);
    QVERIFY2(saved, qPrintable(saved.message()));
    QVERIFY(QFileInfo(pdf).size() > 1000);
    QCOMPARE(testdb::count(*db_, "LabelPrint", "PrintedBy = '李四'"), 2);
    QCOMPARE(testdb::count(*db_, "LabelPrint", "cpbh = 'CP000001' AND Copies = 2"), 1);
}

void LabelWindowsTest::aProductWithoutBarcodeIsNamedUntilItGetsAShopCode()
{
    RecordingMessages messages;
    LabelWindow w(*dm_, {{"CP000002", 1}, {"CP000005", 1}});
    QVERIFY2(w.problem()->text().contains(QStringLiteral("产品“订书机”（CP000005）没有条形码")), qPrintable(w.problem()->text()));
    QVERIFY(!w.saveAsPdf(dir_.filePath(QStringLiteral("no.pdf"))));
    QCOMPARE(testdb::count(*db_, "LabelPrint"), 0);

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
    for (QCheckBox* box : d.findChildren<QCheckBox*>())
        if (box->text() != QStringLiteral("默认版式"))
            box->setChecked(true);
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY2(messages.lastText().contains(QStringLiteral("毫米高")), qPrintable(messages.lastText()));
    QCOMPARE(findLayout(*db_, QString())->fields.size(), 4);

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

    dm_->login().UserCategory = LoginContext::ClerkCategory;
    QCOMPARE(mayPrintLabels(*dm_).message(), QStringLiteral("您没有权限执行 \"打印标签\" 功能!"));
    dm_->rights().add(RightName, true);
    QVERIFY(mayPrintLabels(*dm_));
}

void LabelWindowsTest::staleListFollowsPriceChanges()
{
    recordPrinted(*db_, {{productsByNumbers(*db_, {"CP000003"})->first(), 1}}, QStringLiteral("李四"),
                  QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    labelsfixture::setPrice(*db_, "CP000003", "1.80");
    StaleTagsWindow w(*dm_);
    QCOMPARE(w.windowTitle(), QStringLiteral("价签待更新"));
    QCOMPARE(w.table()->rowCount(), 1);
    QCOMPARE(w.table()->item(0, 2)->text(), QStringLiteral("￥1.80"));
    QCOMPARE(w.table()->item(0, 3)->text(), QStringLiteral("￥1.50"));
    w.neverTagged()->setChecked(true);
    QCOMPARE(w.table()->rowCount(), 5);
}

void LabelWindowsTest::productListHandsItsProductsToTheLabelWindow()
{
    RecordingMessages messages;
    branding::Resources brand;
    QString opened;
    QStringList handed;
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
    w.grid().selectRow(3);
    selection->select(w.model().index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.printLabels();
    QCOMPARE(opened, QStringLiteral("biaoqian"));
    QCOMPARE(handed, (QStringList{numberOf(1), numberOf(3)}));

    // One row: the whole list on "是", the current product on "否".
    w.grid().selectRow(2);
    messages.answers.enqueue(false);
    w.printLabels();
    QCOMPARE(handed, QStringList{numberOf(2)});
    messages.answers.enqueue(true);
    w.printLabels();
    QCOMPARE(handed.size(), 5);
    QVERIFY(messages.lastText().contains(QStringLiteral("全部 5 个产品")));
}

CHENGYAN_DB_GUI_TEST_MAIN(LabelWindowsTest)
#include "test_label_windows.moc"
