// Product, category, recorded-price and picture rules on both engines.
#include "data/database.h"
#include "data/money.h"
#include "kit/row_set.h"
#include "masterdata/product_categories.h"
#include "masterdata/product_pictures.h"
#include "masterdata/product_prices.h"
#include "masterdata/products.h"
#include "support/test_db.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace masterdata;

// Every slot runs against a fresh database in a new temporary folder. init builds both plus three
// categories and cleanup drops them, so no product, number or picture carries from one slot to the
// next.
class ProductsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void whereProductsMayBeCreated_data();
    void whereProductsMayBeCreated();
    void createRefusals_data();
    void createRefusals();
    void alertLevelsByKind_data();
    void alertLevelsByKind();
    void createWritesEveryFieldWithPricesAndPictures();
    void failedCreateWritesNothing();
    void numbersAreNotReusedAfterDelete();
    void emptyBarcodesMayRepeat();
    void editKeepsOwnBarcodeAndRefusesAnothers();
    void editLeavesCategoryKindStockAndCost();
    void deleteRefusedOnceSoldAllowedWhenOnlyPurchased();
    void moveProductToAnyCategory();
    void recordedPricesFollowTheEdits();

    void addCategoryUnderRootAndNode();
    void deleteCategoryRefusalsInOrder();
    void renameTrims();

    void bareFileNames_data();
    void bareFileNames();
    void storedNamesNeverLeaveThePictureFolder();
    void copyReplacesAndNeverEmptiesItself();
    void samePictureTwiceGivesTwoRows();

private:
    QString leaf(const QString& name, const QString& parent = {});
    ProductInput input(const QString& name, const QString& category);
    QString create(ProductInput in);
    // Counts rows of spinfo, the product table, so a test can check that a refused save added
    // nothing.
    int products() { return testdb::count(*db_, QStringLiteral("spinfo")); }

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Database> db_;
    QString pens_;   // 文具 > 笔 (leaf)
    QString paper_;  // 纸张 (leaf)
    QString office_; // 文具, which has 笔 below it
};

void ProductsTest::init()
{
    // dir_ is recreated here instead of being held by value, so each slot starts with an empty
    // folder and the pictures one slot writes are gone for the next.
    dir_ = std::make_unique<QTemporaryDir>();
    db_ = testdb::prepared(*dir_);
    // office_ is created first because pens_ names it as parent. That makes office_ a category
    // with a child and pens_ and paper_ leaves, the cases the creation rules tell apart. As the
    // first category made, office_ gets T000001.
    office_ = leaf(QStringLiteral("文具"));
    pens_ = leaf(QStringLiteral("笔"), office_);
    paper_ = leaf(QStringLiteral("纸张"));
}

void ProductsTest::cleanup()
{
    // The database is dropped before the folder it was prepared in, so it is closed while its
    // files still exist.
    db_.reset();
    dir_.reset();
}

QString ProductsTest::leaf(const QString& name, const QString& parent)
{
    // addCategory yields either the new key or a refusal message. qFatal stops the whole run,
    // since every later slot relies on these categories.
    const auto key = addCategory(*db_, parent, name);
    if (!key)
        qFatal("category: %s", qPrintable(key.message()));
    return *key;
}

// The result holds only what a create needs to pass: a name, a category and a reference price of
// 2.5, because an empty reference price is refused (see createRefusals). Everything else keeps its
// default, so the barcode is empty.
ProductInput ProductsTest::input(const QString& name, const QString& category)
{
    ProductInput in;
    in.name = name;
    in.category = category;
    in.referencePrice = QStringLiteral("2.5");
    return in;
}

QString ProductsTest::create(ProductInput in)
{
    // No recorded price rows (nullptr) and no pictures are passed. The returned number is the one
    // the create assigned, and a refusal ends the run with its message.
    const ProductSaved s = createProduct(*db_, std::move(in), nullptr);
    if (!s)
        qFatal("create: %s", qPrintable(s.outcome.message()));
    return s.number;
}

void ProductsTest::whereProductsMayBeCreated_data()
{
    // anyNode false stands for nothing selected in the tree, and an empty which with anyNode true
    // for the root. T999999 is a key no test creates, and an empty message means creation is
    // allowed there.
    QTest::addColumn<bool>("anyNode");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing selected") << false << "" << NoCategorySelected;
    QTest::newRow("root node") << true << "" << RootCategorySelected;
    QTest::newRow("category with children") << true << "office" << NotALeafCategory;
    QTest::newRow("deleted meanwhile") << true << "T999999" << CategoryGone;
    QTest::newRow("leaf") << true << "pens" << QString();
}

void ProductsTest::whereProductsMayBeCreated()
{
    QFETCH(bool, anyNode);
    QFETCH(QString, which);
    QFETCH(QString, message);
    // Only office and pens are turned into real keys. Every other value, including the empty one
    // and T999999, reaches mayCreateIn unchanged.
    const QString key = which == QLatin1String("office") ? office_ : which == QLatin1String("pens") ? pens_ : which;
    const Outcome o = mayCreateIn(*db_, anyNode, key);
    // The outcome must be ok exactly when no message is expected, so the leaf row also proves an
    // allowed outcome carries an empty message.
    QCOMPARE(o.ok(), message.isEmpty());
    QCOMPARE(o.message(), message);
}

void ProductsTest::createRefusals_data()
{
    // Each row changes one field of an otherwise valid input, so both the refusal and the field to
    // focus (a ProductField value) can only come from that field. The taken barcode has spaces
    // around an existing code, so the check runs after trimming. 99999999999 is whole and not
    // negative, so it is refused only for its size, with the same text a fraction gets.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::newRow("blank name") << "name" << "   " << EmptyProductName << int(ProductField::Name);
    QTest::newRow("commission above 1") << "commission" << "1.01" << DiscountAboveOne << int(ProductField::Commission);
    QTest::newRow("discount above 1") << "discount" << "2" << DiscountAboveOne << int(ProductField::Discount);
    QTest::newRow("barcode taken") << "barcode" << " 6900001 " << BarcodeTakenOnCreate << int(ProductField::Barcode);
    QTest::newRow("price emptied") << "price" << "" << QStringLiteral("参考销售价格不能为空")
                                   << int(ProductField::ReferencePrice);
    QTest::newRow("price garbled") << "price" << "1..2" << QStringLiteral("参考销售价格不是有效的数字：“1..2”")
                                   << int(ProductField::ReferencePrice);
    QTest::newRow("level not whole") << "top" << "12.5" << QStringLiteral("上限预警库存数量必须是不小于0的整数")
                                     << int(ProductField::Top);
    QTest::newRow("level too large") << "bottom" << "99999999999"
                                     << QStringLiteral("下限预警库存数量必须是不小于0的整数") << int(ProductField::Bottom);
}

void ProductsTest::createRefusals()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(int, focus);
    // A product holding barcode 6900001 exists before the count is taken, so the barcode row has
    // something to collide with and the count measures only the refused create.
    ProductInput taken = input(QStringLiteral("已有"), pens_);
    taken.barcode = QStringLiteral("6900001");
    create(taken);
    const int before = products();

    ProductInput in = input(QStringLiteral("新品"), pens_);
    if (field == QLatin1String("name"))
        in.name = value;
    else if (field == QLatin1String("commission"))
        in.commission = value;
    else if (field == QLatin1String("discount"))
        in.discount = value;
    else if (field == QLatin1String("barcode"))
        in.barcode = value;
    else if (field == QLatin1String("price"))
        in.referencePrice = value;
    else if (field == QLatin1String("top"))
        in.top = value;
    else if (field == QLatin1String("bottom"))
        in.bottom = value;
    // in is passed as an lvalue here, unlike in create, which moves its input.
    const ProductSaved s = createProduct(*db_, in, nullptr);
    QVERIFY(!s);
    QCOMPARE(s.outcome.message(), message);
    QCOMPARE(int(s.field), focus);
    // A refused create leaves the product table exactly as it was.
    QCOMPARE(products(), before);
}

void ProductsTest::alertLevelsByKind_data()
{
    // Stock products with empty levels get 1000000 as top and 0 as bottom. Non-stock products
    // always get 0 and 0, even for text a stock product would refuse. A kind typed by hand that
    // matches neither constant follows the stock rule.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<int>("storedTop");
    QTest::addColumn<int>("storedBottom");
    QTest::newRow("stock, empty levels") << StockKind << "" << "" << 1000000 << 0;
    QTest::newRow("stock, given levels") << StockKind << "80" << "5" << 80 << 5;
    QTest::newRow("non-stock, given levels") << NonStockKind << "80" << "5" << 0 << 0;
    QTest::newRow("non-stock, levels not numbers") << NonStockKind << "x" << "1.5" << 0 << 0;
    QTest::newRow("kind typed by hand") << QStringLiteral("服务") << "" << "" << 1000000 << 0;
}

void ProductsTest::alertLevelsByKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, top);
    QFETCH(QString, bottom);
    QFETCH(int, storedTop);
    QFETCH(int, storedBottom);
    ProductInput in = input(QStringLiteral("铅笔"), pens_);
    in.kind = kind;
    in.top = top;
    in.bottom = bottom;
    // create aborts on any refusal, so the non-stock row with x and 1.5 also shows that level
    // checks are skipped for non-stock products.
    const QString no = create(in);
    QSqlQuery q = db_->query(QStringLiteral("SELECT top2, bottom2, cptype FROM spinfo WHERE bianhao = :no"), {{"no", no}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), storedTop);
    QCOMPARE(q.value(1).toInt(), storedBottom);
    QCOMPARE(q.value(2).toString(), kind);

    // An edit keeps the rule, with the kind as stored.
    ProductInput edited = readProduct(*db_, no).value();
    edited.top = QStringLiteral("70");
    // The edit gives 70 as top and empties bottom. For a stock-like kind this stores 70 and 0. For
    // NonStockKind both stay 0, and readProduct hands back an empty top instead of 0.
    edited.bottom.clear();
    QVERIFY(updateProduct(*db_, edited, nullptr));
    // Only NonStockKind itself counts as non-stock; the hand-typed kind gets 70 like StockKind.
    const bool nonStock = kind == NonStockKind;
    QCOMPARE(db_->scalar(QStringLiteral("SELECT top2 FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toInt(),
             nonStock ? 0 : 70);
    QCOMPARE(db_->scalar(QStringLiteral("SELECT bottom2 FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toInt(), 0);
    QCOMPARE(readProduct(*db_, no)->top, nonStock ? QString() : QStringLiteral("70"));
}

void ProductsTest::createWritesEveryFieldWithPricesAndPictures()
{
    ProductInput in;
    in.category = pens_;
    // The name and barcode carry spaces that are trimmed before storing. The reference price below
    // uses a thousands separator that the parser accepts.
    in.name = QStringLiteral(" 中性笔 ");
    in.pinyin = QStringLiteral("zxb");
    in.barcode = QStringLiteral(" 6901234567892 ");
    in.top = QStringLiteral("500");
    in.bottom = QStringLiteral("20");
    in.model = QStringLiteral("GP-1008");
    in.guige = QStringLiteral("0.5mm");
    in.description = QStringLiteral("黑色");
    in.unit = QStringLiteral("支");
    in.referencePrice = QStringLiteral("1,234.56");
    in.discount = QStringLiteral("0.15");
    in.commission = QStringLiteral("0.05");
    in.memo = QStringLiteral("畅销");
    // Price rows are keyed by price and Notes, and the second row has no notes.
    auto prices = newPriceRows();
    prices->append({{"price", QStringLiteral("1.8")}, {"Notes", QStringLiteral("批发")}});
    prices->append({{"price", QStringLiteral("2")}});
    // On an empty product table the proposal is CP000001, and the create below takes that same
    // number.
    QCOMPARE(proposeProductNumber(*db_), QStringLiteral("CP000001"));
    // The same picture name is listed twice and both entries are stored, giving two picture rows.
    const ProductSaved s = createProduct(*db_, in, prices.get(), {{QStringLiteral("a.jpg")}, {QStringLiteral("a.jpg")}});
    QVERIFY2(s, qPrintable(s.outcome.message()));
    QCOMPARE(s.number, QStringLiteral("CP000001"));
    // A successful save leaves the price row set with no pending changes.
    QVERIFY(!prices->hasChanges());

    QSqlQuery q = db_->query(QStringLiteral("SELECT pbianhao, mingcheng, tiaoxingma, cankaoshoujia, jinjia, kucun, "
                                            "Discount, PosDiscount, cptype FROM spinfo WHERE bianhao = :no"),
                             {{"no", s.number}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), pens_);
    QCOMPARE(q.value(1).toString(), QStringLiteral("中性笔"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("6901234567892"));
    // Money counts 10000 units per yuan: 1234.56 gives 12345600 units, and 1.8 gives 18000 below.
    // Cost (jinjia) and stock (kucun) start at zero, and Discount and PosDiscount hold the
    // discount and the commission.
    QCOMPARE(Money::fromVariant(q.value(3)), Money::fromUnits(12345600));
    QCOMPARE(Money::fromVariant(q.value(4)), Money());
    QCOMPARE(q.value(5).toDouble(), 0.0);
    QCOMPARE(q.value(6).toDouble(), 0.15);
    QCOMPARE(q.value(7).toDouble(), 0.05);
    // No kind was given, so the product is stored as StockKind.
    QCOMPARE(q.value(8).toString(), StockKind);
    // SpJianGe holds the recorded prices, keyed by GoodsID.
    QCOMPARE(testdb::count(*db_, QStringLiteral("SpJianGe"), QStringLiteral("GoodsID = :no"), {{"no", s.number}}), 2);
    QCOMPARE(productPictures(*db_, s.number).size(), 2);

    const ProductInput back = readProduct(*db_, s.number).value();
    // Read back, the price loses its separator and comes out as a plain decimal.
    QCOMPARE(back.referencePrice, QStringLiteral("1234.56"));
    QCOMPARE(back.discount, QStringLiteral("0.15"));
    QCOMPARE(back.top, QStringLiteral("500"));
    QCOMPARE(back.memo, QStringLiteral("畅销"));
    const QList<RecordedPrice> recorded = recordedPrices(*db_, s.number);
    QCOMPARE(recorded.size(), 2);
    // The first appended price row comes back first, still carrying its notes.
    QCOMPARE(recorded[0].price, Money::fromUnits(18000));
    QCOMPARE(recorded[0].notes, QStringLiteral("批发"));
}

void ProductsTest::failedCreateWritesNothing()
{
    // The first price row is valid, but the second has notes and no price. The create must be
    // refused for that row and leave no product, price row or picture row, although the product
    // and the picture on their own are acceptable.
    auto prices = newPriceRows();
    prices->append({{"price", QStringLiteral("3")}});
    prices->append({{"Notes", QStringLiteral("没有价格")}});
    const ProductSaved s = createProduct(*db_, input(QStringLiteral("本子"), paper_), prices.get(), {{QStringLiteral("b.jpg")}});
    QVERIFY(!s);
    QCOMPARE(s.outcome.message(), EmptyPrice);
    QCOMPARE(products(), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("SpJianGe")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("chanpinpic")), 0);

    // Notes wider than their column are refused before the engine sees them.
    prices->remove(1);
    // With the row lacking a price removed, the over-long notes are the only fault left.
    prices->setValue(0, QStringLiteral("Notes"), QString(PriceNotesWidth + 1, QLatin1Char('x')));
    const ProductSaved wide = createProduct(*db_, input(QStringLiteral("本子"), paper_), prices.get());
    QCOMPARE(wide.outcome.message(), QStringLiteral("说明不能超过50个字"));
    QCOMPARE(products(), 0);

    // A category deleted after the window opened.
    const ProductSaved gone = createProduct(*db_, input(QStringLiteral("本子"), QStringLiteral("T999999")), nullptr);
    // The category is checked again at save time, so a key that no longer exists is refused even
    // though every field is valid.
    QCOMPARE(gone.outcome.message(), CategoryGone);
    QCOMPARE(products(), 0);
}

// After CP000001 is deleted the table is empty, yet the next proposal is CP000002. So the counter
// does not come from the numbers still stored, and the following create uses it.
void ProductsTest::numbersAreNotReusedAfterDelete()
{
    const QString first = create(input(QStringLiteral("甲"), pens_));
    QVERIFY(deleteProduct(*db_, first));
    QCOMPARE(proposeProductNumber(*db_), QStringLiteral("CP000002"));
    QCOMPARE(create(input(QStringLiteral("乙"), pens_)), QStringLiteral("CP000002"));
}

// The first product has no barcode and the second only spaces. Both are stored as an empty
// barcode, so the uniqueness check does not apply to barcodes that are empty after trimming.
void ProductsTest::emptyBarcodesMayRepeat()
{
    create(input(QStringLiteral("甲"), pens_));
    ProductInput second = input(QStringLiteral("乙"), pens_);
    second.barcode = QStringLiteral("   ");
    create(second);
    QCOMPARE(testdb::count(*db_, QStringLiteral("spinfo"), QStringLiteral("tiaoxingma = ''")), 2);
}

void ProductsTest::editKeepsOwnBarcodeAndRefusesAnothers()
{
    ProductInput a = input(QStringLiteral("甲"), pens_);
    a.barcode = QStringLiteral("111");
    ProductInput b = input(QStringLiteral("乙"), pens_);
    b.barcode = QStringLiteral("222");
    const QString na = create(a);
    const QString nb = create(b);

    // Saving a product with its own barcode unchanged is no collision; only another product's
    // barcode counts.
    ProductInput edit = readProduct(*db_, na).value();
    edit.name = QStringLiteral("甲改");
    QVERIFY(updateProduct(*db_, edit, nullptr));
    // Trimmed, this is b's barcode. It is refused with BarcodeTakenOnEdit, a message distinct from
    // the create one, and focus goes to the barcode.
    edit.barcode = QStringLiteral(" 222 ");
    const ProductSaved s = updateProduct(*db_, edit, nullptr);
    QCOMPARE(s.outcome.message(), BarcodeTakenOnEdit);
    QCOMPARE(s.field, ProductField::Barcode);
    // The refused update wrote nothing: the barcode is still 111, and the name is the one from the
    // earlier accepted update.
    QCOMPARE(db_->scalar(QStringLiteral("SELECT tiaoxingma FROM spinfo WHERE bianhao = :no"), {{"no", na}}).toString(),
             QStringLiteral("111"));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT mingcheng FROM spinfo WHERE bianhao = :no"), {{"no", na}}).toString(),
             QStringLiteral("甲改"));
    Q_UNUSED(nb);

    // The barcode is cleared so the taken-barcode check cannot answer first. For a number never
    // created, the update is then refused with ProductGone.
    ProductInput ghost = edit;
    ghost.number = QStringLiteral("CP999999");
    ghost.barcode.clear();
    QCOMPARE(updateProduct(*db_, ghost, nullptr).outcome.message(), ProductGone);
}

void ProductsTest::editLeavesCategoryKindStockAndCost()
{
    const QString no = create(input(QStringLiteral("甲"), pens_));
    // Stock and average cost are set directly in the table, so the update can be shown to leave
    // them alone. AvgPrice 12000 units is 1.2 yuan.
    db_->exec(QStringLiteral("UPDATE spinfo SET kucun = 7, AvgPrice = 12000 WHERE bianhao = :no"), {{"no", no}});
    ProductInput edit = readProduct(*db_, no).value();
    // The edit asks for a new category and kind, but the update keeps pens_ and StockKind while
    // the reference price does change. Changing the category is what moveProduct does.
    edit.category = paper_;
    edit.kind = NonStockKind;
    edit.referencePrice = QStringLiteral("3");
    QVERIFY(updateProduct(*db_, edit, nullptr));
    QSqlQuery q = db_->query(QStringLiteral("SELECT pbianhao, cptype, kucun, AvgPrice, cankaoshoujia FROM spinfo "
                                            "WHERE bianhao = :no"),
                             {{"no", no}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), pens_);
    QCOMPARE(q.value(1).toString(), StockKind);
    QCOMPARE(q.value(2).toDouble(), 7.0);
    QCOMPARE(Money::fromVariant(q.value(3)), Money::fromUnits(12000));
    QCOMPARE(Money::fromVariant(q.value(4)), Money::fromYuan(3));
}

void ProductsTest::deleteRefusedOnceSoldAllowedWhenOnlyPurchased()
{
    const QString sold = create(input(QStringLiteral("卖过"), pens_));
    const QString bought = create(input(QStringLiteral("买过"), pens_));
    // xf holds a sales line for sold, and inout holds a purchase line (leibei 进货) for bought.
    // bought also gets a picture and one recorded price of 9, so its delete has rows to remove.
    db_->exec(QStringLiteral("INSERT INTO xf (luishuihao, chanpinbianhao, xiaoshoushuliang) VALUES ('SF1', :no, 1)"),
              {{"no", sold}});
    db_->exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, shuliang, leibei) VALUES ('GSJH1', :no, 5, '进货')"),
              {{"no", bought}});
    QVERIFY(addPicture(*db_, bought, QStringLiteral("p.jpg")));
    auto prices = newPriceRows();
    prices->append({{"price", 9}});
    ProductInput edit = readProduct(*db_, bought).value();
    QVERIFY(updateProduct(*db_, edit, prices.get()));

    // mayDeleteProduct and deleteProduct give the same refusal, and the refused delete removes
    // nothing.
    QCOMPARE(mayDeleteProduct(*db_, sold).message(), ProductSold);
    QCOMPARE(deleteProduct(*db_, sold).message(), ProductSold);
    QCOMPARE(products(), 2);

    QVERIFY(mayDeleteProduct(*db_, bought));
    QVERIFY(deleteProduct(*db_, bought));
    QCOMPARE(products(), 1);
    // Deleting bought removes its pictures and recorded prices but keeps its purchase line in
    // inout. Deleting it a second time reports ProductGone.
    QCOMPARE(testdb::count(*db_, QStringLiteral("inout"), QStringLiteral("cpbh = :no"), {{"no", bought}}), 1);
    QCOMPARE(testdb::count(*db_, QStringLiteral("chanpinpic")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("SpJianGe")), 0);
    QCOMPARE(deleteProduct(*db_, bought).message(), ProductGone);
}

void ProductsTest::moveProductToAnyCategory()
{
    const QString no = create(input(QStringLiteral("甲"), pens_));
    // moveProduct accepts any existing category, even one with children where mayCreateIn refuses
    // new products, but it refuses a key that does not exist.
    QVERIFY(moveProduct(*db_, no, office_)); // a category with children
    QCOMPARE(db_->scalar(QStringLiteral("SELECT pbianhao FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toString(),
             office_);
    QCOMPARE(moveProduct(*db_, no, QStringLiteral("T999999")).message(), CategoryGone);
    // The leaf that received it can still get a child, after which no new
    // products go there.
    QVERIFY(moveProduct(*db_, no, paper_));
    // leaf() adds a child under paper_, which already holds the moved product, and paper_ then no
    // longer counts as a leaf.
    leaf(QStringLiteral("复印纸"), paper_);
    QCOMPARE(mayCreateIn(*db_, true, paper_).message(), NotALeafCategory);
}

void ProductsTest::recordedPricesFollowTheEdits()
{
    auto prices = newPriceRows();
    prices->append({{"price", 1}});
    prices->append({{"price", 2}});
    prices->append({{"price", 3}});
    const QString no = createProduct(*db_, input(QStringLiteral("甲"), pens_), prices.get()).number;
    QVERIFY(!no.isEmpty());

    // loadPrices fills a fresh row set with the three stored prices, in the order they were
    // appended.
    auto again = newPriceRows();
    loadPrices(*db_, *again, no);
    QCOMPARE(again->count(), 3);
    // Change the first price to 1.5, drop the second and add 4 with notes. The save replaces the
    // stored prices, giving 15000, 30000 and 40000 units in that order.
    again->setValue(0, QStringLiteral("price"), QStringLiteral("1.5"));
    again->remove(1);
    again->append({{"price", 4}, {"Notes", QStringLiteral("新")}});
    QVERIFY(updateProduct(*db_, readProduct(*db_, no).value(), again.get()));
    QList<qint64> units;
    for (const RecordedPrice& p : recordedPrices(*db_, no))
        units << p.price.units();
    QCOMPARE(units, (QList<qint64>{15000, 30000, 40000}));

    // A refused save leaves the stored prices as they were.
    again->append({});
    // The empty appended row has no price, so the save is refused with EmptyPrice and focus on the
    // price rows.
    const ProductSaved s = updateProduct(*db_, readProduct(*db_, no).value(), again.get());
    QCOMPARE(s.outcome.message(), EmptyPrice);
    QCOMPARE(s.field, ProductField::Prices);
    QCOMPARE(recordedPrices(*db_, no).size(), 3);
}

void ProductsTest::addCategoryUnderRootAndNode()
{
    // A category created without a parent gets a NULL ParentID, not an empty one. Keys count up as
    // T followed by six digits, and office_ is the first.
    QVERIFY(db_->scalar(QStringLiteral("SELECT ParentID FROM sptype WHERE CataID = :k"), {{"k", office_}}).isNull());
    QCOMPARE(db_->scalar(QStringLiteral("SELECT ParentID FROM sptype WHERE CataID = :k"), {{"k", pens_}}).toString(),
             office_);
    QCOMPARE(office_, QStringLiteral("T000001"));
    // A name of spaces only is refused, and so is a parent key that does not exist
    // (CategoryMissing).
    QCOMPARE(addCategory(*db_, {}, QStringLiteral("  ")).message(), EmptyCategoryName);
    QCOMPARE(addCategory(*db_, QStringLiteral("T999999"), QStringLiteral("孤儿")).message(), CategoryMissing);
    // Stored as typed.
    const QString key = addCategory(*db_, pens_, QStringLiteral(" 钢笔 ")).value();
    QCOMPARE(db_->scalar(QStringLiteral("SELECT CataName FROM sptype WHERE CataID = :k"), {{"k", key}}).toString(),
             QStringLiteral(" 钢笔 "));
    // Three categories come from init, plus the new one.
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), 4);
}

void ProductsTest::deleteCategoryRefusalsInOrder()
{
    // 甲 stays in pens_ and 乙 is moved into office_, which also has pens_ below it, so at first
    // office_ meets both refusal conditions.
    create(input(QStringLiteral("甲"), pens_));
    const QString no = create(input(QStringLiteral("乙"), pens_));
    QVERIFY(moveProduct(*db_, no, office_));
    // Products are looked at before child categories.
    QCOMPARE(deleteCategory(*db_, office_).message(), CategoryHasProducts);
    QVERIFY(deleteProduct(*db_, no));
    QCOMPARE(deleteCategory(*db_, office_).message(), CategoryHasChildren);
    QCOMPARE(deleteCategory(*db_, pens_).message(), CategoryHasProducts);
    // paper_ has no products and no children, so it is deleted. Asking again finds it missing, and
    // office_ and pens_ remain.
    QVERIFY(deleteCategory(*db_, paper_));
    QCOMPARE(deleteCategory(*db_, paper_).message(), CategoryMissing);
    QCOMPARE(testdb::count(*db_, QStringLiteral("sptype")), 2);
}

void ProductsTest::renameTrims()
{
    // Unlike addCategory, which stores a name as typed, rename trims. A missing key is refused
    // with CategoryMissing.
    QVERIFY(renameCategory(*db_, pens_, QStringLiteral("  书写工具 ")));
    QCOMPARE(db_->scalar(QStringLiteral("SELECT CataName FROM sptype WHERE CataID = :k"), {{"k", pens_}}).toString(),
             QStringLiteral("书写工具"));
    QCOMPARE(renameCategory(*db_, QStringLiteral("T999999"), QStringLiteral("x")).message(), CategoryMissing);
}

void ProductsTest::bareFileNames_data()
{
    // Names with spaces or leading dots inside are accepted. The empty name, .. itself, anything
    // with a forward or back slash, and a drive prefix are not. The check works on the text alone
    // and touches no file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bare");
    QTest::newRow("plain") << "铅笔.jpg" << true;
    QTest::newRow("spaces inside") << "a b.bmp" << true;
    QTest::newRow("dots inside") << "..a.jpg" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("parent") << ".." << false;
    QTest::newRow("unix folder") << "../secret.jpg" << false;
    QTest::newRow("absolute") << "/etc/passwd" << false;
    QTest::newRow("windows folder") << "..\\..\\boot.ini" << false;
    QTest::newRow("drive") << "C:a.jpg" << false;
}

void ProductsTest::bareFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, bare);
    QCOMPARE(isBareFileName(name), bare);
}

void ProductsTest::storedNamesNeverLeaveThePictureFolder()
{
    // shop is the data folder, and the picture folder under it gets a subfolder with a file, a
    // regular ok.jpg, and link.jpg pointing at secret.jpg outside the picture folder. QFile::link
    // makes a symbolic link on Unix and a shortcut on Windows.
    const QString dataDir = dir_->filePath(QStringLiteral("shop"));
    QVERIFY(QDir().mkpath(pictureFolder(dataDir) + QStringLiteral("/sub")));
    auto write = [](const QString& path) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("img");
    };
    write(QDir(dataDir).filePath(QStringLiteral("secret.jpg")));
    write(pictureFolder(dataDir) + QStringLiteral("/sub/inner.jpg"));
    write(pictureFolder(dataDir) + QStringLiteral("/ok.jpg"));
    QVERIFY(QFile::link(QDir(dataDir).filePath(QStringLiteral("secret.jpg")),
                        pictureFolder(dataDir) + QStringLiteral("/link.jpg")));

    // For an accepted name the result is exactly the picture folder, a slash and the name.
    QCOMPARE(pictureFile(dataDir, QStringLiteral("ok.jpg")), pictureFolder(dataDir) + QStringLiteral("/ok.jpg"));
    // Each of these yields an empty path: parent references in either slash style, an absolute
    // path, a name inside a subfolder, a link, a file that does not exist, and a folder.
    for (const QString& stored : {QStringLiteral("../secret.jpg"), QStringLiteral("..\\secret.jpg"),
                                  QDir(dataDir).filePath(QStringLiteral("secret.jpg")), QStringLiteral("sub/inner.jpg"),
                                  QStringLiteral("link.jpg"), QStringLiteral("missing.jpg"), QStringLiteral("sub")})
        QVERIFY2(pictureFile(dataDir, stored).isEmpty(), qPrintable(stored));
    // Such a name is not stored either.
    QCOMPARE(addPicture(*db_, QStringLiteral("CP000001"), QStringLiteral("../secret.jpg")).message(), PictureNameMissing);
    // No product exists in this slot, so the refusal comes from the name check, and nothing
    // reaches chanpinpic.
    QCOMPARE(testdb::count(*db_, QStringLiteral("chanpinpic")), 0);
}

void ProductsTest::copyReplacesAndNeverEmptiesItself()
{
    // shop is not created in this slot, so the first copy must make the picture folder itself.
    // outside holds the source files.
    const QString dataDir = dir_->filePath(QStringLiteral("shop"));
    const QString outside = dir_->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(outside));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    write(outside + QStringLiteral("/pen.jpg"), "first");
    // The copy returns the bare name under which the file is now stored in the picture folder.
    QCOMPARE(copyIntoPictureFolder(dataDir, outside + QStringLiteral("/pen.jpg")).value(), QStringLiteral("pen.jpg"));
    QCOMPARE(read(pictureFile(dataDir, QStringLiteral("pen.jpg"))), QByteArray("first"));

    // Another product's picture of the same name replaces the file.
    write(outside + QStringLiteral("/pen.jpg"), "second");
    QVERIFY(copyIntoPictureFolder(dataDir, outside + QStringLiteral("/pen.jpg")));
    QCOMPARE(read(pictureFile(dataDir, QStringLiteral("pen.jpg"))), QByteArray("second"));

    // Choosing the folder's own file keeps it whole.
    QCOMPARE(copyIntoPictureFolder(dataDir, pictureFolder(dataDir) + QStringLiteral("/pen.jpg")).value(),
             QStringLiteral("pen.jpg"));
    QCOMPARE(read(pictureFile(dataDir, QStringLiteral("pen.jpg"))), QByteArray("second"));

    // An empty path, a missing file and a folder are each refused with PictureCopyFailed.
    QCOMPARE(copyIntoPictureFolder(dataDir, QString()).message(), PictureCopyFailed);
    QCOMPARE(copyIntoPictureFolder(dataDir, outside + QStringLiteral("/none.jpg")).message(), PictureCopyFailed);
    QCOMPARE(copyIntoPictureFolder(dataDir, outside).message(), PictureCopyFailed);
}

void ProductsTest::samePictureTwiceGivesTwoRows()
{
    const QString no = create(input(QStringLiteral("甲"), pens_));
    // The name is trimmed before storing, and the same name may be added twice. Each addition gets
    // its own row id, and removePicture deletes only the row with that id.
    QVERIFY(addPicture(*db_, no, QStringLiteral(" pen.jpg ")));
    QVERIFY(addPicture(*db_, no, QStringLiteral("pen.jpg")));
    const QList<PictureRow> rows = productPictures(*db_, no);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].pic, QStringLiteral("pen.jpg"));
    QVERIFY(rows[0].id != rows[1].id);
    removePicture(*db_, rows[0].id);
    QCOMPARE(productPictures(*db_, no).size(), 1);
}

CHENGYAN_DB_TEST_MAIN(ProductsTest)
#include "test_products.moc"
