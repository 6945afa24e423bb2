// Saving counter sales on both engines: the rows, stock and groups one
// checkout writes, what a refusal or a failure leaves, the day's totals,
// and printing after the sale is saved.
#include "data/data_module.h"
#include "pos/pos_checkout.h"
#include "pos/pos_invoice.h"
#include "pos/pos_query.h"
#include "pos/receipt_printing.h"
#include "pos/receipt_sink.h"
#include "pos_capture.h"
#include "pos_fixture.h"
#include "support/test_db.h"

#include <QtTest>

using namespace pos;

// Each test runs against a fresh database built in init and dropped in cleanup. Products come from
// addProduct, sales start as a PosDraft, and request turns the draft into the CheckoutRequest that
// checkout saves.
class PosCheckoutTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void saleWritesRowsStockAndGroup();
    void returnRaisesStockAndKeepsBdssPositive();
    void failedSaveLeavesTheDraftAndRetrySellsAtTheRightPrice();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void practiceModeWritesNothing();
    void bigSaleIsOneSaleUnderOneNumber_data();
    void bigSaleIsOneSaleUnderOneNumber();
    void twoTillsNeverShareAGroup();
    void staleGroupsAreFreedByTheLocalDay();
    void dayTotals();
    void offlinePrinterKeepsTheSaleAndReprints();
    void invoiceFormCarriesTheSale();

private:
    void addProduct(const QString& no, const QString& barcode, const QString& price, double discount = 0,
                    double commission = 0);
    double stockOf(const QString& no);
    CheckoutRequest request(const PosDraft& d, const QString& received);

    // The directory lives as long as the test object, so every test's database is prepared inside
    // the same temporary directory.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    // Fixed sale day; every expected sale number, such as SF261213000001, carries it as yymmdd
    // followed by a six-digit count.
    const QDate day_{2026, 12, 13};
};

void PosCheckoutTest::init()
{
    // The prepared database already holds the groups that openTill hands out;
    // saleWritesRowsStockAndGroup counts 101 PosCustomer rows.
    db_ = testdb::prepared(dir_);
}

void PosCheckoutTest::cleanup()
{
    // Closes the database before the next init prepares a new one in the same directory.
    db_.reset();
}

// Every product starts with stock 10 and average cost 2 yuan. The name is 货品 plus the number,
// which the save-failure message quotes. Discount fills Discount and commission fills PosDiscount.
// The price is dereferenced after parsing, so it must be valid money text.
void PosCheckoutTest::addProduct(const QString& no, const QString& barcode, const QString& price, double discount,
                                 double commission)
{
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, cankaoshoujia, kucun, AvgPrice, "
                             "Discount, PosDiscount) VALUES (:no, :name, :code, :price, 10, :avg, :d, :c)"),
              {{"no", no},
               {"name", QStringLiteral("货品") + no},
               {"code", barcode},
               {"price", Money::parse(price)->toVariant()},
               {"avg", Money::fromYuan(2).toVariant()},
               {"d", discount},
               {"c", commission}});
}

double PosCheckoutTest::stockOf(const QString& no)
{
    return db_->scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :no"), {{"no", no}}).toDouble();
}

// openTill runs on every call, so two requests built before either is saved carry the same group
// (see twoTillsNeverShareAGroup). The time is 23:59:58 on day_, and the saved rows must still read
// as day_.
CheckoutRequest PosCheckoutTest::request(const PosDraft& d, const QString& received)
{
    CheckoutRequest r;
    r.lines = d.lines();
    r.returnMode = d.returnMode();
    r.practiceMode = d.practiceMode();
    r.receivedText = received;
    r.staffNo = QStringLiteral("ZY000001");
    r.customerNo = QStringLiteral("KH000001");
    r.group = openTill(*db_, day_);
    r.at = QDateTime(day_, QTime(23, 59, 58));
    return r;
}

// Worked sale: CP1 at 9.99, 3 pieces, 80 percent gives 3 × 7.992 = 23.976. CP2 at 10 with product
// discount 0.2 sells at 8. The amount due is 31.976, and 32 is received.
void PosCheckoutTest::saleWritesRowsStockAndGroup()
{
    addProduct("CP1", "6901", "9.99", 0, 0.05);
    addProduct("CP2", "CD6909", "10", 0.2);
    PosDraft d;
    // The barcode is padded with spaces and still finds the product; an unknown barcode gives an
    // empty result.
    d.add(*productByBarcode(*db_, " 6901 "));
    d.setQuantity(0, 3);
    d.discountLine(0, 80);
    d.add(*productByBarcode(*db_, "CD6909"));
    QVERIFY(!productByBarcode(*db_, "nothing"));

    const CheckoutRequest req = request(d, "32");
    QCOMPARE(req.group.id, 1);
    QCOMPARE(req.group.name, QStringLiteral("第1组"));
    QCOMPARE(testdb::count(*db_, "PosCustomer"), 101);
    const Result<CheckoutResult> r = checkout(*db_, req);
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(r->number, QStringLiteral("SF261213000001"));
    QCOMPARE(r->due.toPlainString(), QStringLiteral("31.976"));

    QSqlQuery q = db_->query(QStringLiteral("SELECT chanpinbianhao, xiaoshoushuliang, xiaoshoudanjia, xiaojijine, bdss, "
                                            "riqi, beizhu, posGroupID, kehubianhao, zhiyuanbianhao, posDiscount, "
                                            "AvgPrice, luishuihao FROM xf ORDER BY chanpinbianhao"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("CP1"));
    QCOMPARE(q.value(1).toDouble(), 3.0);
    // The stored unit price shows 7.99 while the subtotal keeps the unrounded 7.992 per piece.
    QCOMPARE(Money::fromVariant(q.value(2)).toPlainString(), QStringLiteral("7.99"));
    QCOMPARE(Money::fromVariant(q.value(3)).toPlainString(), QStringLiteral("23.976"));
    // bdss holds the amount received, 32, on the first row.
    QCOMPARE(Money::fromVariant(q.value(4)).toPlainString(), QStringLiteral("32"));
    QCOMPARE(Dialect::toDate(q.value(5)), day_);
    QCOMPARE(q.value(6).toString(), QStringLiteral("pos结算"));
    QCOMPARE(q.value(7).toInt(), 1);
    QCOMPARE(q.value(8).toString(), QStringLiteral("KH000001"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("ZY000001"));
    QCOMPARE(q.value(10).toDouble(), 0.05);
    QCOMPARE(Money::fromVariant(q.value(11)).toPlainString(), QStringLiteral("2"));
    QCOMPARE(q.value(12).toString(), r->number);
    QVERIFY(q.next());
    QCOMPARE(Money::fromVariant(q.value(2)).toPlainString(), QStringLiteral("8"));
    QCOMPARE(q.value(12).toString(), r->number);
    QVERIFY(!q.next());

    // Stock falls by the quantities sold: 10 - 3 and 10 - 1.
    QCOMPARE(stockOf("CP1"), 7.0);
    QCOMPARE(stockOf("CP2"), 9.0);
    // Saving marks the till's group as used and stamps it with the sale day.
    QCOMPARE(testdb::count(*db_, "PosCustomer", "IsUsed = 1"), 1);
    QCOMPARE(Dialect::toDate(db_->scalar("SELECT InsDate FROM PosCustomer WHERE ID = 1")), day_);
    // The draft on screen keeps its list price.
    QCOMPARE(d.lines()[0].price.toPlainString(), QStringLiteral("9.99"));
    QCOMPARE(r->lines[0].price.toPlainString(), QStringLiteral("7.99"));
}

// In return mode both lines sell CP1 at 5. The stored quantity is -2 and stock rises from 10 to
// 12. The due text and bdss stay positive at 10.
void PosCheckoutTest::returnRaisesStockAndKeepsBdssPositive()
{
    addProduct("CP1", "6901", "5");
    PosDraft d;
    d.setModes(true, false);
    d.add(*productByBarcode(*db_, "6901"));
    d.add(*productByBarcode(*db_, "6901"));
    CheckoutRequest req = request(d, "10.00");
    const Result<CheckoutResult> r = checkout(*db_, req);
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(amountDueText(req.lines), QStringLiteral("10.00"));
    QCOMPARE(stockOf("CP1"), 12.0);
    QCOMPARE(Money::fromVariant(db_->scalar("SELECT bdss FROM xf")).toPlainString(), QStringLiteral("10"));
    QCOMPARE(db_->scalar("SELECT xiaoshoushuliang FROM xf").toDouble(), -2.0);
}

// Renaming CP2 after it is on screen makes its stock update find no row. Everything before it must
// roll back: no xf rows, CP1 stock unchanged and no group used.
void PosCheckoutTest::failedSaveLeavesTheDraftAndRetrySellsAtTheRightPrice()
{
    addProduct("CP1", "6901", "9.99");
    addProduct("CP2", "6902", "10");
    PosDraft d;
    d.add(*productByBarcode(*db_, "6901"));
    d.add(*productByBarcode(*db_, "6902"));
    d.discountAll(80);
    const QList<PosLine> before = d.lines();
    // The second product disappears while the sale is on screen: its stock
    // update finds nothing and the whole sale must roll back.
    db_->exec("UPDATE spinfo SET bianhao = 'GONE' WHERE bianhao = 'CP2'");
    CheckoutRequest req = request(d, "15.99");
    const Result<CheckoutResult> failed = checkout(*db_, req);
    QVERIFY(!failed.ok());
    QCOMPARE(failed.message(), QStringLiteral("保存失败: 没有找到产品“货品CP2”(CP2)"));
    QCOMPARE(testdb::count(*db_, "xf"), 0);
    QCOMPARE(stockOf("CP1"), 10.0);
    QCOMPARE(testdb::count(*db_, "PosCustomer", "IsUsed = 1"), 0);
    // Checkout must not write discounted prices or amounts back into the draft, or the retry would
    // discount twice.
    QCOMPARE(d.lines().size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        QCOMPARE(d.lines()[i].price, before[i].price);
        QCOMPARE(d.lines()[i].discountedPrice, before[i].discountedPrice);
        QCOMPARE(d.lines()[i].amount, before[i].amount);
        QCOMPARE(d.lines()[i].discount, before[i].discount);
    }

    db_->exec("UPDATE spinfo SET bianhao = 'CP2' WHERE bianhao = 'GONE'");
    const Result<CheckoutResult> retried = checkout(*db_, request(d, "15.99"));
    QVERIFY2(retried.ok(), qPrintable(retried.message()));
    // The failed attempt took no number, so the retry still gets the first one. Its total is 7.992
    // + 8 = 15.992.
    QCOMPARE(retried->number, QStringLiteral("SF261213000001"));
    const Money price = Money::fromVariant(
        db_->scalar("SELECT xiaoshoudanjia FROM xf WHERE chanpinbianhao = 'CP1'"));
    QCOMPARE(price.toPlainString(), QStringLiteral("7.99"));
    QCOMPARE(Money::fromVariant(db_->scalar("SELECT SUM(xiaojijine) FROM xf")).toPlainString(),
             QStringLiteral("15.992"));
}

void PosCheckoutTest::refusalsWriteNothing_data()
{
    QTest::addColumn<bool>("returnMode");
    QTest::addColumn<QList<int>>("quantities");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("message");
    // Each row breaks exactly one rule, so each message names one refusal.
    QTest::newRow("empty sale") << false << QList<int>{} << "0" << EmptySaleMessage;
    QTest::newRow("line of 0") << false << QList<int>{0} << "0" << ZeroQuantityLineMessage;
    // Lines of 2 and -5 total -3, which only return mode allows.
    QTest::newRow("negative total outside return mode") << false << QList<int>{2, -5} << "0" << NegativeSaleMessage;
    // Return mode refuses the line of 2 even though the total, 1, is not what decides it.
    QTest::newRow("positive line in return mode") << true << QList<int>{-1, 2} << "0" << PositiveReturnLineMessage;
    QTest::newRow("received empty") << false << QList<int>{1} << "" << ReceivedInvalidMessage;
    QTest::newRow("received garbled") << false << QList<int>{1} << "1x" << ReceivedInvalidMessage;
    QTest::newRow("received negative") << false << QList<int>{1} << "-1" << ReceivedInvalidMessage;
}

// Lines are built by hand rather than through a draft, so checkout itself must refuse them. Every
// line points at CP1, so checking CP1's stock shows that nothing was written.
void PosCheckoutTest::refusalsWriteNothing()
{
    QFETCH(bool, returnMode);
    QFETCH(QList<int>, quantities);
    QFETCH(QString, received);
    QFETCH(QString, message);
    addProduct("CP1", "6901", "5");
    PosDraft d;
    d.setModes(returnMode, false);
    CheckoutRequest req = request(d, received);
    for (int i = 0; i < quantities.size(); ++i) {
        PosLine l = posfixture::product("CP1", QString::number(i), "x", "5");
        l.quantity = quantities[i];
        l.amount = lineAmount(l.price, l.quantity, 0);
        req.lines.append(l);
    }
    const Result<CheckoutResult> r = checkout(*db_, req);
    QVERIFY(!r.ok());
    QCOMPARE(r.message(), message);
    QCOMPARE(testdb::count(*db_, "xf"), 0);
    QCOMPARE(stockOf("CP1"), 10.0);
    QCOMPARE(testdb::count(*db_, "PosCustomer", "IsUsed = 1"), 0);
}

// A sale longer than one statement takes (lines and stock rows go a few
// hundred at a statement) is still one sale, under one number, all or
// nothing.
void PosCheckoutTest::bigSaleIsOneSaleUnderOneNumber_data()
{
    // Each case also adds one extra line, so xf gets 201, 202 and 451 rows.
    QTest::addColumn<int>("products");
    QTest::newRow("one statement") << 200;
    QTest::newRow("one line more") << 201;
    QTest::newRow("three statements") << 450;
}

void PosCheckoutTest::bigSaleIsOneSaleUnderOneNumber()
{
    QFETCH(int, products);
    {
        // Inserting the products in one transaction keeps the setup to one commit.
        Transaction tx(*db_);
        for (int i = 0; i < products; ++i)
            addProduct(QStringLiteral("CP%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("69%1").arg(i), "1");
        tx.commit();
    }
    PosDraft d;
    for (int i = 0; i < products; ++i)
        d.add(*productByBarcode(*db_, QStringLiteral("69%1").arg(i)));
    // The first product twice more, on lines of its own.
    PosLine again = d.lines().first();
    again.quantity = 2;
    again.amount = lineAmount(again.price, again.quantity, 0);
    CheckoutRequest req = request(d, QString::number(products + 2));
    req.lines.append(again);

    const Result<CheckoutResult> r = checkout(*db_, req);
    QVERIFY2(r.ok(), qPrintable(r.message()));
    QCOMPARE(r->number, QStringLiteral("SF261213000001"));
    QCOMPARE(testdb::count(*db_, "xf", "luishuihao = :n", {{"n", r->number}}), products + 1);
    QCOMPARE(testdb::count(*db_, "xf"), products + 1);
    QCOMPARE(stockOf("CP0000"), 7.0);
    QCOMPARE(stockOf(QStringLiteral("CP%1").arg(products - 1, 4, 10, QLatin1Char('0'))), 9.0);
    QCOMPARE(db_->scalar("SELECT SUM(kucun) FROM spinfo").toDouble(), 10.0 * products - products - 2);

    // One product gone: nothing of the sale stays, however long.
    db_->exec(QStringLiteral("UPDATE spinfo SET bianhao = 'GONE' WHERE bianhao = :no"),
              {{"no", QStringLiteral("CP%1").arg(products - 1, 4, 10, QLatin1Char('0'))}});
    // The retry uses the draft without the extra line and fails on the renamed last product. The
    // row count and CP0000's stock must stay where the first sale left them.
    const Result<CheckoutResult> failed = checkout(*db_, request(d, QString::number(products)));
    QVERIFY(!failed.ok());
    QVERIFY2(failed.message().contains(QStringLiteral("没有找到产品")), qPrintable(failed.message()));
    QCOMPARE(testdb::count(*db_, "xf"), products + 1);
    QCOMPARE(stockOf("CP0000"), 7.0);

    // The next sale takes the next number.
    PosDraft one;
    one.add(*productByBarcode(*db_, QStringLiteral("690")));
    const Result<CheckoutResult> next = checkout(*db_, request(one, "1"));
    QVERIFY2(next.ok(), qPrintable(next.message()));
    // The failed save consumed no number, so this sale is the second.
    QCOMPARE(next->number, QStringLiteral("SF261213000002"));
}

// Practice mode reports success but writes no row, stock, group or numbering state. Its receipt
// shows PracticeNumber.
void PosCheckoutTest::practiceModeWritesNothing()
{
    addProduct("CP1", "6901", "5");
    PosDraft d;
    d.setModes(false, true);
    d.add(*productByBarcode(*db_, "6901"));
    const CheckoutRequest req = request(d, "5");
    const int numbers = testdb::count(*db_, "numbering_state");
    const Result<CheckoutResult> r = checkout(*db_, req);
    QVERIFY(r.ok());
    QVERIFY(r->number.isEmpty());
    QCOMPARE(testdb::count(*db_, "xf"), 0);
    QCOMPARE(stockOf("CP1"), 10.0);
    QCOMPARE(testdb::count(*db_, "PosCustomer", "IsUsed = 1"), 0);
    QCOMPARE(testdb::count(*db_, "numbering_state"), numbers);
    const ReceiptInput in = receiptOf(*r, req, amountDueText(req.lines), posfixture::layout());
    QCOMPARE(in.number, PracticeNumber);
}

// Both requests opened the till before either sale, so both hold group 1. The first save claims it
// and the second is moved to group 2. Passing the claimed group back keeps the first till on group
// 1.
void PosCheckoutTest::twoTillsNeverShareAGroup()
{
    addProduct("CP1", "6901", "5");
    PosDraft d;
    d.add(*productByBarcode(*db_, "6901"));
    CheckoutRequest a = request(d, "5");
    CheckoutRequest b = request(d, "5");
    QCOMPARE(a.group.id, b.group.id);

    const Result<CheckoutResult> ra = checkout(*db_, a);
    QVERIFY(ra.ok());
    QCOMPARE(ra->group.id, 1);
    QVERIFY(ra->group.claimed);
    const Result<CheckoutResult> rb = checkout(*db_, b);
    QVERIFY(rb.ok());
    QCOMPARE(rb->group.id, 2);
    QCOMPARE(rb->group.name, QStringLiteral("第2组"));
    // The first till keeps its group for its next sale.
    a.group = ra->group;
    const Result<CheckoutResult> ra2 = checkout(*db_, a);
    QCOMPARE(ra2->group.id, 1);
    QCOMPARE(testdb::count(*db_, "xf", "posGroupID = 1"), 2);
    QCOMPARE(testdb::count(*db_, "xf", "posGroupID = 2"), 1);
    QCOMPARE(db_->scalar("SELECT COUNT(DISTINCT luishuihao) FROM xf").toInt(), 3);
}

// Groups 1 and 2 were marked used on the day before, and group 3 on day_. Opening the till frees
// the older ones and hands out group 1, leaving only group 3 in use.
void PosCheckoutTest::staleGroupsAreFreedByTheLocalDay()
{
    openTill(*db_, day_);
    db_->exec("UPDATE PosCustomer SET IsUsed = 1, InsDate = :d WHERE ID <= 2", {{"d", Dialect::date(day_.addDays(-1))}});
    db_->exec("UPDATE PosCustomer SET IsUsed = 1, InsDate = :d WHERE ID = 3", {{"d", Dialect::date(day_)}});
    const PosGroup g = openTill(*db_, day_);
    QCOMPARE(g.id, 1);
    QCOMPARE(testdb::count(*db_, "PosCustomer", "IsUsed = 1"), 1);
    // Every group in use: the first one is shared.
    db_->exec("UPDATE PosCustomer SET IsUsed = 1, InsDate = :d", {{"d", Dialect::date(day_)}});
    // When every group is in use today, group 1 is handed out again.
    QCOMPARE(openTill(*db_, day_).id, 1);
}

// CP1 sells at 10 with commission 0.05, giving 0.5. CP2 sells twice at 3, giving a total of 16.
// Nulling CP2's posDiscount must read as zero commission, and the next day has no totals.
void PosCheckoutTest::dayTotals()
{
    addProduct("CP1", "6901", "10", 0, 0.05);
    addProduct("CP2", "6902", "3");
    PosDraft d;
    d.add(*productByBarcode(*db_, "6901"));
    d.add(*productByBarcode(*db_, "6902"));
    d.add(*productByBarcode(*db_, "6902"));
    QVERIFY(checkout(*db_, request(d, "16")).ok());
    db_->exec("UPDATE xf SET posDiscount = NULL WHERE chanpinbianhao = 'CP2'");

    const QList<SalesTotal> byProduct = salesTotals(*db_, SalesBy::Product, day_);
    QCOMPARE(byProduct.size(), 2);
    QCOMPARE(byProduct[0].name, QStringLiteral("货品CP1"));
    QCOMPARE(byProduct[0].amount.toPlainString(), QStringLiteral("10"));
    QCOMPARE(byProduct[0].commission.toPlainString(), QStringLiteral("0.5"));
    QCOMPARE(byProduct[1].quantity, 2.0);
    QCOMPARE(byProduct[1].commission.toPlainString(), QStringLiteral("0"));
    const QList<SalesTotal> byGroup = salesTotals(*db_, SalesBy::Group, day_);
    QCOMPARE(byGroup.size(), 1);
    QCOMPARE(byGroup[0].name, QStringLiteral("第1组"));
    QCOMPARE(byGroup[0].amount.toPlainString(), QStringLiteral("16"));
    QVERIFY(salesTotals(*db_, SalesBy::Group, day_.addDays(1)).isEmpty());
}

// The sale is saved before printing, so a printer that refuses connections leaves the xf row in
// place. The built receipt is kept for a reprint.
void PosCheckoutTest::offlinePrinterKeepsTheSaleAndReprints()
{
    addProduct("CP1", "6901", "3.5");
    PosDraft d;
    d.add(*productByBarcode(*db_, "6901"));
    const CheckoutRequest req = request(d, "3.50");
    const Result<CheckoutResult> sale = checkout(*db_, req);
    QVERIFY(sale.ok());

    PrintSettings settings;
    const QString offline = QStringLiteral("tcp://127.0.0.1:%1").arg(LoopbackPrinter::closedPort());
    settings.printer = offline;
    settings.title1 = QStringLiteral("澄砚文具");
    ReceiptPrinter printer;
    const ReceiptInput in = receiptOf(*sale, req, amountDueText(req.lines), posfixture::layout());
    const Outcome printed = printer.print(settings, in, true);
    QVERIFY(!printed.ok());
    QVERIFY2(printed.message().startsWith(cannotConnectMessage(offline)), qPrintable(printed.message()));
    QCOMPARE(testdb::count(*db_, "xf"), 1);
    QVERIFY(printer.hasLast());

    LoopbackPrinter online;
    settings.printer = QStringLiteral("tcp://127.0.0.1:%1").arg(online.port());
    QVERIFY(printer.reprint(settings).ok());
    const QByteArray got = online.take();
    // The reprint sends the kept bytes unchanged. They equal a fresh build with the title from
    // settings, since the ReceiptInput from receiptOf carries none.
    QCOMPARE(got, printer.last());
    ReceiptInput expected = in;
    expected.title1 = settings.title1;
    QCOMPARE(got, *buildReceipt(expected));
    QVERIFY(got.contains(sale->number.toLatin1()));

    // No printer chosen: the receipt is still kept for a reprint.
    settings.printer.clear();
    QCOMPARE(printer.print(settings, in, true).message(), NoPrinterMessage);
    settings.printPos = false;
    QVERIFY(printer.print(settings, in, true).ok());
}

void PosCheckoutTest::invoiceFormCarriesTheSale()
{
    addProduct("CP1", "6901", "9.99");
    // The userunit row supplies the company name and contact shown on the form.
    db_->exec("INSERT INTO userunit (UserunitName, Address, Phone, Contact) VALUES ('澄砚文具', '长街1号', '123', '王五')");
    PosDraft d;
    d.add(*productByBarcode(*db_, "6901"));
    d.setQuantity(0, 2);
    d.discountLine(0, 80);
    const Result<CheckoutResult> sale = checkout(*db_, request(d, "16"));
    QVERIFY(sale.ok());
    kit::MemoryTable table;
    const kit::Report form = invoiceReport(*db_, *sale, sale->number, QStringLiteral("张三"), table);
    QCOMPARE(form.name, QStringLiteral("PosReport"));
    QMap<QString, QString> texts;
    for (const kit::ReportText& t : form.texts)
        texts.insert(t.object, t.text);
    QCOMPARE(texts.value("SeriesNumber"), sale->number);
    QCOMPARE(texts.value("Payee"), QStringLiteral("张三"));
    QCOMPARE(texts.value("CompanyName"), QStringLiteral("澄砚文具"));
    QCOMPARE(texts.value("Contact"), QStringLiteral("王五"));
    QList<QVariantList> rows;
    form.source->forEachRow([&](const QVariantList& r) {
        rows << r;
        return true;
    });
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][3].value<Money>().toPlainString(), QStringLiteral("7.99")); // sold at
    // The line amount is 2 × 9.99 × 0.8 = 15.984, from the unrounded 7.992, while the sold-at
    // column shows 7.99.
    QCOMPARE(rows[0][5].value<Money>().toPlainString(), QStringLiteral("15.984"));
    // The footer's fifth value reads 2, the same as the line's quantity in this sale.
    QCOMPARE(form.source->footer()[4].toInt(), 2);
}

CHENGYAN_DB_TEST_MAIN(PosCheckoutTest)
#include "test_pos_checkout.moc"
