/*
 * Tests the label data layer without windows: the stock layouts and their validation, the rules
 * for one default and unique names, the choice of barcode symbology, shop-code generation, product
 * lookup and the stale-tag report built from print records. Each test starts on a fresh fixture
 * database with five products, and there are no layouts until a test calls ensureLayouts. The last
 * test drops the label tables to show that schema::ensure and upgradeDatabase both create them.
 */
#include "data/schema.h"
#include "labels/label_layouts.h"
#include "labels/labels.h"
#include "labels_fixture.h"
#include "maintenance/upgrade.h"
#include "masterdata/shop_codes.h"
#include "support/test_db.h"

#include <QtTest>

// Lets LabelLayout values travel in QTest data columns.
Q_DECLARE_METATYPE(labels::LabelLayout)

using namespace labels;
using masterdata::generateShopCodes;
using masterdata::shopCodeFor;

class LabelsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartWritesTheCommonLayoutsOnce();
    void layoutsThatDoNotFitAreRefused_data();
    void layoutsThatDoNotFitAreRefused();
    void oneDefaultLayoutAndUniqueNames();
    void symbologyFollowsLengthAndCheckDigit_data();
    void symbologyFollowsLengthAndCheckDigit();
    void shopCodesAreDerivedAndNeverTaken();
    void shopCodesRefuseAnUnknownProductAndChangeNothing();
    void staleTagsFollowTheLastPrintedPrice();
    void productsAreFoundByNumberOrCategory();
    void olderDatabasesGetTheLabelTables();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void LabelsTest::init()
{
    db_ = testdb::prepared(dir_);
    labelsfixture::fill(*db_);
}

void LabelsTest::cleanup() { db_.reset(); }

void LabelsTest::firstStartWritesTheCommonLayoutsOnce()
{
    // ensureLayouts returns how many layouts it inserted: five on first start, none on the second
    // call.
    QCOMPARE(ensureLayouts(*db_), 5);
    QCOMPARE(ensureLayouts(*db_), 0);
    const QList<LabelLayout> stored = loadLayouts(*db_);
    const QList<LabelLayout> expected = defaultLayouts();
    QCOMPARE(stored.size(), expected.size());
    int defaults = 0;
    // The stored order matches defaultLayouts, and every stock layout passes checkLayout.
    for (int i = 0; i < stored.size(); ++i) {
        const LabelLayout& s = stored[i];
        const LabelLayout& e = expected[i];
        QCOMPARE(s.name, e.name);
        QVERIFY2(checkLayout(s), qPrintable(s.name + QLatin1Char(' ') + checkLayout(s).message()));
        QCOMPARE(s.fields, e.fields);
        QCOMPARE(s.fontSizes, e.fontSizes);
        QCOMPARE(s.labelsPerPage(), e.labelsPerPage());
        QCOMPARE(s.labelWidth, e.labelWidth);
        QCOMPARE(s.gapY, e.gapY);
        QCOMPARE(s.dpi, e.dpi);
        defaults += s.isDefault;
    }
    QCOMPARE(defaults, 1);
    const QStringList names = {"单张 40×30", "单张 50×30", "单张 60×40", "A4 3×8 (70×37)", "A4 4×10 (48.5×25.4)"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(stored[i].name, names[i]);
    // 3 × 8 = 24 and 4 × 10 = 40 labels per A4 sheet.
    QCOMPARE(stored[3].labelsPerPage(), 24);
    QCOMPARE(stored[4].labelsPerPage(), 40);
    // An empty name finds the default, which is the first stock layout.
    QCOMPARE(findLayout(*db_, QString())->name, names[0]);
}

void LabelsTest::layoutsThatDoNotFitAreRefused_data()
{
    QTest::addColumn<LabelLayout>("layout");
    QTest::addColumn<QString>("message");
    const LabelLayout small = defaultLayouts().at(0);   // 40×30
    const LabelLayout sheet = defaultLayouts().at(3);   // A4 3×8
    // Each row starts from a fresh copy of a stock layout and breaks one rule; the message column
    // holds the fragment the refusal must contain.
    LabelLayout l = small;
    l.fields = allFields();
    for (Field f : allFields())
        l.fontSizes[f] = 10;
    QTest::newRow("every field at 10 pt on 40×30") << l << "毫米高";
    l = small;
    l.fontSizes[Field::Price] = 40;
    QTest::newRow("huge price") << l << "毫米高";
    l = small;
    // At 25 mm the label is narrower than an EAN-13 needs; the page width shrinks too, so only the
    // barcode-width rule is broken.
    l.labelWidth = l.pageWidth = 25;
    QTest::newRow("EAN-13 wider than the label") << l << "毫米宽";
    l = sheet;
    l.columns = 4;
    QTest::newRow("four columns of 70 mm on A4") << l << "超出纸宽";
    l = sheet;
    l.gapY = 1;
    QTest::newRow("row gaps push the sheet over") << l << "超出纸高";
    l = small;
    l.name = QStringLiteral("  ");
    QTest::newRow("no name") << l << "版式名称不能为空";
    l = small;
    l.fields.clear();
    QTest::newRow("no field") << l << "至少选择一个";
    l = small;
    l.fontSizes[Field::Name] = 2;
    QTest::newRow("tiny font") << l << "字号";
    l = small;
    l.dpi = 250;
    QTest::newRow("odd resolution") << l << "分辨率";
    l = small;
    l.marginLeft = -1;
    QTest::newRow("negative margin") << l << "不能小于 0";
}

void LabelsTest::layoutsThatDoNotFitAreRefused()
{
    QFETCH(LabelLayout, layout);
    QFETCH(QString, message);
    ensureLayouts(*db_);
    const Outcome checked = checkLayout(layout);
    QVERIFY(!checked);
    QVERIFY2(checked.message().contains(message), qPrintable(checked.message()));
    // id 0 makes the save an insert. A non-blank name becomes a fresh one so a name clash cannot
    // hide the check, while a blank name stays to test its own rule.
    layout.id = 0;
    layout.name = layout.name.trimmed().isEmpty() ? layout.name : QStringLiteral("新版式");
    const auto saved = saveLayout(*db_, layout);
    QVERIFY(!saved);
    // saveLayout refuses with the same message as checkLayout and inserts nothing.
    QCOMPARE(saved.message(), checked.message());
    QCOMPARE(testdb::count(*db_, "LabelLayout"), 5);
}

void LabelsTest::oneDefaultLayoutAndUniqueNames()
{
    ensureLayouts(*db_);
    LabelLayout l = defaultLayouts().at(2);
    l.name = QStringLiteral("货架 60×40");
    l.isDefault = true;
    // Saving a new default still leaves exactly one default row.
    const auto id = saveLayout(*db_, l);
    QVERIFY2(id, qPrintable(id.message()));
    QCOMPARE(testdb::count(*db_, "LabelLayout", "IsDefault <> 0"), 1);
    QCOMPARE(findLayout(*db_, QString())->name, l.name);

    // Inserting again under the same name is refused with LayoutNameTaken.
    l.id = 0;
    const auto again = saveLayout(*db_, l);
    QVERIFY(!again);
    QCOMPARE(again.message(), LayoutNameTaken);

    // The default cannot be deleted; the first stock layout can, taking the count from 6 back to
    // 5.
    QCOMPARE(deleteLayout(*db_, id.value()).message(), DefaultLayoutKept);
    const int first = loadLayouts(*db_).first().id;
    QVERIFY(deleteLayout(*db_, first));
    QCOMPARE(testdb::count(*db_, "LabelLayout"), 5);
    QVERIFY(!findLayout(*db_, QStringLiteral("单张 40×30")));
    QCOMPARE(findLayout(*db_, QStringLiteral("不存在")).message(), QStringLiteral("没有名为“不存在”的标签版式"));
}

void LabelsTest::symbologyFollowsLengthAndCheckDigit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("symbology");
    // 13 or 8 digits with a correct check digit give EAN-13 or EAN-8, and 12 digits give UPC-A;
    // anything else is Code 128. For 6901234567892 the first twelve digits weighted 1,3,1,3… sum
    // to 128, so the check digit is 10 − 8 = 2 and an ending of 3 fails.
    QTest::newRow("EAN-13") << "6901234567892" << int(Symbology::Ean13);
    QTest::newRow("EAN-13 known") << "4006381333931" << int(Symbology::Ean13);
    QTest::newRow("13 digits, wrong check") << "6901234567893" << int(Symbology::Code128);
    QTest::newRow("EAN-8") << "96385074" << int(Symbology::Ean8);
    QTest::newRow("8 digits, wrong check") << "96385075" << int(Symbology::Code128);
    QTest::newRow("UPC-A") << "036000291452" << int(Symbology::UpcA);
    QTest::newRow("letters") << "WJ-2024-A" << int(Symbology::Code128);
    QTest::newRow("short digits") << "12345" << int(Symbology::Code128);
}

void LabelsTest::symbologyFollowsLengthAndCheckDigit()
{
    QFETCH(QString, code);
    QFETCH(int, symbology);
    QCOMPARE(int(symbologyFor(code)), symbology);
}

void LabelsTest::shopCodesAreDerivedAndNeverTaken()
{
    // CP000004 carries, typed by hand, the code CP000005 would get first.
    const QString first = shopCodeFor(QStringLiteral("CP000005"));
    // A shop code is a 13-digit EAN-13 starting with 2; the second argument picks another
    // candidate for the same product number.
    QCOMPARE(first, QStringLiteral("2000000000053"));
    QCOMPARE(shopCodeFor(QStringLiteral("CP000005"), 1), QStringLiteral("2100000000050"));
    // Numbers that cannot become a code yield an empty string.
    QVERIFY(shopCodeFor(QStringLiteral("产品甲")).isEmpty());
    QVERIFY(shopCodeFor(QStringLiteral("CP12345678901")).isEmpty());
    db_->exec(QStringLiteral("UPDATE spinfo SET tiaoxingma = :c WHERE bianhao = 'CP000004'"), {{"c", first}});
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, tiaoxingma) VALUES ('CP000006', 'T000004', '剪刀', '')"));

    // Products that already have a barcode are skipped and reported; CP000005 falls to its second
    // candidate because CP000004 holds the first.
    const auto done = generateShopCodes(*db_, {"CP000001", "CP000005", "CP000006"});
    QVERIFY2(done, qPrintable(done.message()));
    QCOMPARE(done->skipped, QStringList{"CP000001"});
    QCOMPARE(done->assigned.size(), 2);
    const QString five = db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = 'CP000005'")).toString();
    const QString six = db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = 'CP000006'")).toString();
    QCOMPARE(five, QStringLiteral("2100000000050"));
    QCOMPARE(six, shopCodeFor(QStringLiteral("CP000006")));
    // Every assigned code is a valid EAN-13, starts with 2 and appears only once in spinfo.
    for (const QString& code : {five, six}) {
        QCOMPARE(code.size(), 13);
        QVERIFY(code.startsWith(QLatin1Char('2')));
        QCOMPARE(int(symbologyFor(code)), int(Symbology::Ean13));
        QCOMPARE(testdb::count(*db_, "spinfo", "tiaoxingma = :c", {{"c", code}}), 1);
    }
    QCOMPARE(db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = 'CP000001'")).toString(),
             QStringLiteral("6901234567892"));
}

void LabelsTest::shopCodesRefuseAnUnknownProductAndChangeNothing()
{
    // One unknown number fails the whole call, and CP000005 stays without a code.
    const auto done = generateShopCodes(*db_, {"CP000005", "CP999999"});
    QVERIFY(!done);
    QCOMPARE(done.message(), QStringLiteral("产品编号“CP999999”不存在"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = 'CP000005'")).toString(), QString());
}

void LabelsTest::staleTagsFollowTheLastPrintedPrice()
{
    auto numbers = [&](bool never) {
        QStringList out;
        for (const StaleProduct& s : staleProducts(*db_, never))
            out << s.product.number;
        return out;
    };
    // With nothing printed yet, nothing is stale, but all five products count as never tagged.
    QVERIFY(numbers(false).isEmpty());
    QCOMPARE(numbers(true).size(), 5);

    const auto products = productsByNumbers(*db_, {"CP000001", "CP000002"});
    QVERIFY(products);
    const QDateTime when(QDate(2026, 12, 1), QTime(9, 30));
    // Writes one record per line, with its copies and who printed it.
    recordPrinted(*db_, {{products->at(0), 2}, {products->at(1), 1}}, QStringLiteral("张三"), when);
    QCOMPARE(testdb::count(*db_, "LabelPrint", "PrintedBy = '张三' AND cpbh = 'CP000001' AND Copies = 2"), 1);
    QVERIFY(numbers(false).isEmpty());
    QCOMPARE(numbers(true), (QStringList{"CP000003", "CP000004", "CP000005"}));

    // A price change after the print makes the product stale, with the printed price, the current
    // price and the print time reported.
    labelsfixture::setPrice(*db_, "CP000001", "3.00");
    const QList<StaleProduct> stale = staleProducts(*db_, false);
    QCOMPARE(stale.size(), 1);
    QCOMPARE(stale[0].product.number, QStringLiteral("CP000001"));
    QCOMPARE(stale[0].tagPrice.toFixed2(), QStringLiteral("2.50"));
    QCOMPARE(stale[0].product.price.toFixed2(), QStringLiteral("3.00"));
    QCOMPARE(stale[0].lastPrinted, when);

    // The last tag counts, not any earlier one.
    recordPrinted(*db_, {{productsByNumbers(*db_, {"CP000001"})->first(), 1}}, QStringLiteral("张三"), when.addDays(1));
    QVERIFY(numbers(false).isEmpty());
    labelsfixture::setPrice(*db_, "CP000001", "2.50");
    QCOMPARE(numbers(false), QStringList{"CP000001"});
}

void LabelsTest::productsAreFoundByNumberOrCategory()
{
    // Numbers are trimmed, and the results follow the requested order.
    const auto some = productsByNumbers(*db_, {"CP000003", " CP000001 "});
    QVERIFY(some);
    QCOMPARE(some->size(), 2);
    QCOMPARE(some->at(0).name, QStringLiteral("白橡皮"));
    QCOMPARE(some->at(1).price.toFixed2(), QStringLiteral("2.50"));
    QCOMPARE(some->at(1).guige, QStringLiteral("A型"));

    // One unknown number fails the lookup, and the message names it.
    const auto missing = productsByNumbers(*db_, {"CP000001", "CP999999"});
    QVERIFY(!missing);
    QCOMPARE(missing.message(), QStringLiteral("产品编号“CP999999”不存在"));

    auto numbersOf = [&](const QString& cat) {
        QStringList out;
        const auto found = productsOfCategory(*db_, cat);
        for (const LabelProduct& p : found.value())
            out << p.number;
        return out;
    };
    // A category's products come in number order; an unknown category code is refused by name.
    QCOMPARE(numbersOf("T000002"), (QStringList{"CP000001", "CP000002", "CP000003", "CP000004"}));
    QCOMPARE(numbersOf("T000004"), QStringList{"CP000005"});
    QCOMPARE(productsOfCategory(*db_, "T000009").message(), QStringLiteral("产品类别“T000009”不存在"));
}

void LabelsTest::olderDatabasesGetTheLabelTables()
{
    for (const char* t : {"LabelLayout", "LabelPrint"})
        db_->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    // The next start adds them ...
    schema::ensure(*db_);
    QVERIFY(db_->hasTable("LabelLayout") && db_->hasTable("LabelPrint"));
    // The recreated table is empty, so the stock layouts go in again.
    QCOMPARE(ensureLayouts(*db_), 5);
    // ... and so does the upgrade.
    for (const char* t : {"LabelLayout", "LabelPrint"})
        db_->exec(QStringLiteral("DROP TABLE %1").arg(QLatin1String(t)));
    // upgradeDatabase recreates the tables too, with no print records.
    QVERIFY(maintenance::upgradeDatabase(*db_));
    QVERIFY(db_->hasTable("LabelLayout") && db_->hasTable("LabelPrint"));
    QCOMPARE(testdb::count(*db_, "LabelPrint"), 0);
}

CHENGYAN_DB_TEST_MAIN(LabelsTest)
#include "test_labels.moc"
