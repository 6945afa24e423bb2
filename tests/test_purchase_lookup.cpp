// Looking up the product of a purchase or return line.
#include "purchasing/purchasing.h"
#include "support/test_db.h"

#include <QtTest>

// Every row of byNumber shares one database, because it is filled once in initTestCase and not in
// a per-test init, so no row may change it.
class PurchaseLookupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void byNumber_data();
    void byNumber();

private:
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

void PurchaseLookupTest::initTestCase()
{
    db_ = testdb::prepared(dir_);
    // Two products: a stock product with 12 in stock and a non-stock product with 0. Each gets the
    // barcode "code-" plus its number, so byNumber can rebuild the expected barcode and stock from
    // the number alone.
    for (const auto& [no, kind, stock] : {std::tuple{"CP1", "计库存产品", 12.0}, std::tuple{"CP2", "不计库存产品", 0.0}})
        db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma, kucun, cptype) "
                                 "VALUES (:no, :name, 'X1', 'G1', 'M1', :code, :stock, :kind)"),
                  {{"no", QString::fromUtf8(no)}, {"name", QStringLiteral("品") + QString::fromUtf8(no)},
                   {"code", QStringLiteral("code-") + QString::fromUtf8(no)}, {"stock", stock},
                   {"kind", QString::fromUtf8(kind)}});
}

void PurchaseLookupTest::byNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("anyKind");   // productByNumber, else stockProductByNumber
    QTest::addColumn<QString>("found");  // the text shown, or the refusal
    QTest::newRow("stock product") << "CP1" << true << "品CP1\nX1\nG1\nM1";
    QTest::newRow("non-stock product") << "CP2" << true << "品CP2\nX1\nG1\nM1";
    QTest::newRow("unknown") << "CP3" << true << "没有找到产品“CP3”";
    // The quotes are looked up as part of a plain value. Nothing matches, and the refusal repeats
    // the number exactly as typed.
    QTest::newRow("quote in number") << "CP1' OR '1'='1" << true << "没有找到产品“CP1' OR '1'='1”";
    QTest::newRow("stock only: stock") << "CP1" << false << "品CP1\nX1\nG1\nM1";
    // The stock-only lookup refuses a non-stock product with the choose-product message, not with
    // the not-found text used for unknown numbers.
    QTest::newRow("stock only: non-stock") << "CP2" << false << purchasing::ChooseProductMessage;
}

void PurchaseLookupTest::byNumber()
{
    QFETCH(QString, number);
    QFETCH(bool, anyKind);
    QFETCH(QString, found);
    const auto p = anyKind ? purchasing::productByNumber(*db_, number) : purchasing::stockProductByNumber(*db_, number);
    // A found product is compared through its text, which for CP1 is name, model, spec and
    // description joined by newlines. A refusal is compared through its message.
    QCOMPARE(p.ok() ? p->text() : p.message(), found);
    if (p.ok()) {
        QCOMPARE(p->number, number);
        QCOMPARE(p->barcode, QStringLiteral("code-") + number);
        // The stock comes from the fixture: 12 for CP1, and 0 for the only other product that can
        // be found.
        QCOMPARE(p->stock, number == QLatin1String("CP1") ? 12.0 : 0.0);
    }
}

CHENGYAN_DB_TEST_MAIN(PurchaseLookupTest)
#include "test_purchase_lookup.moc"
