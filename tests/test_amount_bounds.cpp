// The shop's bounds on amounts and quantities at every service that takes
// them, on both engines: inside and at the bound accepted, beyond it refused
// with the bound's message and nothing written; a price stored before the
// bound existed is refused at saving instead of wrapping a line amount.
#include "accounts/customer_funds.h"
#include "data/amount_bounds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "funds/funds.h"
#include "kit/row_set.h"
#include "masterdata/product_categories.h"
#include "masterdata/product_prices.h"
#include "masterdata/products.h"
#include "pos/pos_checkout.h"
#include "purchasing/purchasing.h"
#include "sales/customer_return.h"
#include "sales/sales_document.h"
#include "support/test_db.h"

#include <QtTest>
#include <functional>
#include <limits>

namespace {

// Every service call books on this day, and init also fixes DataModule's clock to it.
const QDate Day(2026, 12, 13);
// Numbers of the rows init inserts: one customer, one staff member and two products.
const QString Customer = QStringLiteral("KH000001");
const QString Staff = QStringLiteral("ZY000001");
const QString Product = QStringLiteral("CP000001");
const QString Other = QStringLiteral("CP000002");
// Product's barcode, by which the counter cases look it up.
const QString Barcode = QStringLiteral("6901234567890");

// The value beyond the bound that a barcode typed into a price field gives.
const QString BarcodeAsPrice = QStringLiteral("6901234567890");

// One value for each way an amount or quantity reaches a service. run maps each to its call with
// the fixed other values noted beside it. entries_data pairs each with texts at and beyond the
// bound.
enum class Entry {
    ProductPrice,       // reference price of a new product
    RecordedPrice,      // one of a product's recorded prices
    PurchasePrice,      // a purchase line's price, quantity 1
    PurchaseQuantity,   // a purchase line's quantity, price 1
    PurchaseAtMaxPrice, // quantity of a line priced at the bound
    SupplierReturnPrice,
    SupplierReturnQuantity,
    SalesPrice,
    SalesQuantity,
    SalesAtMaxPrice,    // quantity of a sales line priced at the bound
    SalesSecondLine,    // price of a second line after one of 60,000,000
    LabourFee,          // settling a repair with this fee and one line of 1
    CustomerReturnPrice,
    CustomerReturnQuantity,
    Payment,
    Refund,             // from a balance of 100,000,000
    Booking,
    Transfer,
    PosReceived,        // amount received for a sale of 1
    PosQuantity,        // quantity of a counter line priced 1 (negative: return mode)
    PosAtMaxPrice,      // quantity of a counter line priced at the bound
};

} // namespace

// Registers Entry so that it can be a QTest data column.
Q_DECLARE_METATYPE(Entry)

class AmountBoundsTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void checkedArithmetic_data();
    void checkedArithmetic();
    void plainOperatorsStopAtTheEnds();

    void entries_data();
    void entries();

    void storedHugePriceIsRefusedAtSaving();
    void storedHugeCostIsRefusedAtPurchase();

private:
    // Feeds text into the service that entry names and returns its Outcome. It returns a failure
    // of its own when a check the test needs along the way does not hold.
    Outcome run(Entry entry, const QString& text);
    sales::Draft draft(sales::Mode mode);
    // Row counts, stock, costs and balances: what a refusal must leave alone.
    QString snapshot();
    void addProduct(const QString& no, const QString& code, Money price, double stock = 10);

    // Rebuilt for every test function and data row by init. The category, item and account numbers
    // are those returned by the services that created them.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
    std::unique_ptr<DataModule> dm_;
    QString category_, account_, bank_, item_;
};

// Builds the same start for each test function and data row. That is a prepared database and an
// administrator login. It adds one customer and one staff member, and two stock products priced 1
// yuan with a stock of 10. It also adds a category, the transfer item, an income item and two
// accounts.
void AmountBoundsTest::init()
{
    db_ = testdb::prepared(dir_);
    dm_ = std::make_unique<DataModule>(*db_);
    // A fixed clock, so any service that asks for today's date gets Day.
    dm_->setClock([] { return Day; });
    dm_->login().UserName = QStringLiteral("系统管理员");
    dm_->login().UserCategory = QStringLiteral("系统管理员");
    db_->exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, :name)"),
              {{"no", Customer}, {"name", QStringLiteral("张三")}});
    db_->exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"),
              {{"no", Staff}, {"name", QStringLiteral("王五")}});
    addProduct(Product, Barcode, Money::fromYuan(1));
    addProduct(Other, QStringLiteral("6900000000002"), Money::fromYuan(1));
    category_ = *masterdata::addCategory(*db_, QString(), QStringLiteral("文具"));
    db_->exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES ('SZ000001', :name)"),
              {{"name", funds::TransferItemName}});
    item_ = *funds::addItem(*dm_, {{}, QStringLiteral("房租收入"), QStringLiteral("fzsr"), funds::IncomeKind});
    account_ = *funds::addAccount(*dm_, QStringLiteral("现金"));
    bank_ = *funds::addAccount(*dm_, QStringLiteral("银行"));
}

void AmountBoundsTest::cleanup()
{
    // The DataModule was built on *db_, so it is released first.
    dm_.reset();
    db_.reset();
}

void AmountBoundsTest::addProduct(const QString& no, const QString& code, Money price, double stock)
{
    // Reference price and purchase price both take price, while average cost is always 1 yuan.
    db_->exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, tiaoxingma, cankaoshoujia, jinjia, AvgPrice, kucun, "
                             "cptype) VALUES (:no, :name, :code, :price, :price, :cost, :stock, :kind)"),
              {{"no", no},
               {"name", QStringLiteral("货品") + no},
               {"code", code},
               {"price", price.toVariant()},
               {"cost", Money::fromYuan(1).toVariant()},
               {"stock", stock},
               {"kind", purchasing::StockProduct}});
}

// A new draft of the given mode with the test customer and staff filled in, as the window has it
// before lines are added.
sales::Draft AmountBoundsTest::draft(sales::Mode mode)
{
    sales::Draft d = sales::newDraft(*dm_, mode);
    d.customerNo = Customer;
    d.customerName = QStringLiteral("张三");
    d.staffNo = Staff;
    d.staffName = QStringLiteral("王五");
    return d;
}

QString AmountBoundsTest::snapshot()
{
    QStringList parts;
    // Row counts of the tables a refused entry could write to; any insert changes a count.
    for (const char* table : {"spinfo", "SpJianGe", "inout", "xf", "khjiaofei_m", "tuixianjin", "zhuangwu", "gongshizijin"})
        parts << QStringLiteral("%1=%2").arg(QLatin1String(table)).arg(testdb::count(*db_, QLatin1String(table)));
    // Stock, average cost and reference price per product, ordered by number so two snapshots
    // compare as plain text.
    QSqlQuery q = db_->query(QStringLiteral("SELECT bianhao, kucun, AvgPrice, cankaoshoujia FROM spinfo ORDER BY bianhao"));
    while (q.next())
        parts << QStringLiteral("%1:%2:%3:%4")
                     .arg(q.value(0).toString())
                     .arg(q.value(1).toDouble())
                     .arg(Money::fromVariant(q.value(2)).toPlainString(), Money::fromVariant(q.value(3)).toPlainString());
    // The customer's balance and debt are compared too, since payments and refunds change them.
    const ledger::Account a = ledger::readAccount(*db_, Customer);
    parts << a.balance.toPlainString() << a.debt.toPlainString();
    // One string, so a failed QCOMPARE prints both states side by side.
    return parts.join(QLatin1Char(' '));
}

// ---------------------------------------------------------------- Money

void AmountBoundsTest::checkedArithmetic_data()
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    QTest::addColumn<QString>("op");
    QTest::addColumn<qint64>("a");
    QTest::addColumn<qint64>("b");       // units, or for times the quantity × 1000
    QTest::addColumn<bool>("fits");
    QTest::addColumn<qint64>("result");

    // For example, 15000 plus -2500 is 12500 units.
    QTest::newRow("add") << "+" << qint64(15000) << qint64(-2500) << true << qint64(12500);
    QTest::newRow("add to the top") << "+" << max - 1 << qint64(1) << true << max;
    QTest::newRow("add past the top") << "+" << max << qint64(1) << false << qint64(0);
    QTest::newRow("add past the bottom") << "+" << min << qint64(-1) << false << qint64(0);
    QTest::newRow("subtract past the top") << "-" << max << qint64(-1) << false << qint64(0);
    QTest::newRow("subtract past the bottom") << "-" << min + 5 << qint64(6) << false << qint64(0);
    QTest::newRow("subtract to the bottom") << "-" << min + 5 << qint64(5) << true << min;
    // 3 units times 0.5 is 1.5, rounded half away from zero to 2. The next row's -3 gives -2.
    QTest::newRow("times rounds half away") << "*" << qint64(3) << qint64(500) << true << qint64(2);
    QTest::newRow("times negative") << "*" << qint64(-3) << qint64(500) << true << qint64(-2);
    // A barcode typed as a price times a few thousand: well past qint64.
    QTest::newRow("times past the top") << "*" << qint64(6901234567890) * Money::Scale << qint64(3'000'000) << false
                                        << qint64(0);
    QTest::newRow("times past the bottom") << "*" << qint64(6901234567890) * Money::Scale << qint64(-3'000'000)
                                           << false << qint64(0);
}

void AmountBoundsTest::checkedArithmetic()
{
    QFETCH(QString, op);
    QFETCH(qint64, a);
    QFETCH(qint64, b);
    QFETCH(bool, fits);
    QFETCH(qint64, result);
    const Money x = Money::fromUnits(a);
    std::optional<Money> r;
    // For times, b / 1000 is the quantity, so 500 stands for 0.5 and 3,000,000 for 3000.
    if (op == QLatin1String("+"))
        r = Money::checkedAdd(x, Money::fromUnits(b));
    else if (op == QLatin1String("-"))
        r = Money::checkedSub(x, Money::fromUnits(b));
    else
        r = x.checkedTimes(double(b) / 1000);
    // The checked forms return no value when the result leaves qint64. The result is compared only
    // for rows that fit.
    QCOMPARE(r.has_value(), fits);
    if (fits)
        QCOMPARE(r->units(), result);
}

void AmountBoundsTest::plainOperatorsStopAtTheEnds()
{
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    // In each case below the plain operators saturate: a result that would leave qint64 stays at
    // the end it would pass.
    const Money top = Money::fromUnits(max);
    const Money bottom = Money::fromUnits(min);
    QCOMPARE((top + Money::fromUnits(1)).units(), max);
    QCOMPARE((bottom - Money::fromUnits(1)).units(), min);
    QCOMPARE((top - bottom).units(), max);
    QCOMPARE((-bottom).units(), max);
    QCOMPARE(bottom.abs().units(), max);
    Money sum = top;
    sum += top;
    QCOMPARE(sum.units(), max);
    // max / 1000 yuan already passes max once it is scaled to units, and stops there.
    QCOMPARE(Money::fromYuan(max / 1000).units(), max);
    QCOMPARE(Money::fromUnits(1).times(std::numeric_limits<double>::infinity()).units(), max);
    QCOMPARE(Money::fromUnits(-1).times(1e300).units(), min);
    QCOMPARE(Money::fromUnits(1).times(std::nan("")).units(), qint64(0));
    // checkedTimes refuses NaN outright, while times above gives 0.
    QVERIFY(!Money::fromUnits(1).checkedTimes(std::nan("")));
    // Reading and showing the very ends does not trap.
    QCOMPARE(Money::fromVariant(QVariant(1e30)).units(), max);
    // The plain string has four decimals, so one unit is a ten-thousandth of a yuan. format and
    // toFixed2 show two.
    QCOMPARE(bottom.toPlainString(), QStringLiteral("-922337203685477.5808"));
    QCOMPARE(top.format(), QStringLiteral("￥922,337,203,685,477.58"));
    QCOMPARE(bottom.toFixed2(), QStringLiteral("-922337203685477.58"));
}

// ---------------------------------------------------------------- entries

Outcome AmountBoundsTest::run(Entry entry, const QString& text)
{
    const QString one = QStringLiteral("1");
    // The bound in yuan as text, used as the line price in the at-bound sales case.
    const QString max = QString::number(bounds::MaxAmountYuan);
    switch (entry) {
    // The text goes in as the new product's reference price, which createProduct parses and
    // bounds.
    case Entry::ProductPrice: {
        masterdata::ProductInput in;
        in.name = QStringLiteral("铅笔");
        in.category = category_;
        in.referencePrice = text;
        return masterdata::createProduct(*db_, in, nullptr).outcome;
    }
    // The same product, but the text goes in as a recorded price row. entries_data shows that a
    // negative price beyond the bound gets the plain amount message here.
    case Entry::RecordedPrice: {
        masterdata::ProductInput in;
        in.name = QStringLiteral("铅笔");
        in.category = category_;
        auto prices = masterdata::newPriceRows();
        prices->append({{"price", text}});
        return masterdata::createProduct(*db_, in, prices.get()).outcome;
    }
    case Entry::PurchasePrice:
    case Entry::PurchaseQuantity:
    case Entry::PurchaseAtMaxPrice: {
        // For the two quantity cases, text is then read as an integer quantity and the price set
        // to 1 yuan or to the bound. At the bound, 2 makes a line of twice the bound.
        purchasing::PurchaseLine l{Product, 1, *Money::parse(text), {}};
        if (entry != Entry::PurchasePrice) {
            l.quantity = text.toInt();
            l.price = entry == Entry::PurchaseQuantity ? Money::fromYuan(1) : bounds::MaxAmount;
        }
        return purchasing::savePurchase(*dm_, Day, {l}).outcome();
    }
    case Entry::SupplierReturnPrice:
        // confirmReturn takes quantity then price as text; each case fixes the other at 1.
        return purchasing::confirmReturn(*dm_, Product, Day, one, text).outcome();
    case Entry::SupplierReturnQuantity:
        return purchasing::confirmReturn(*dm_, Product, Day, text, one).outcome();
    case Entry::SalesPrice:
    case Entry::SalesQuantity:
    case Entry::SalesAtMaxPrice:
    case Entry::SalesSecondLine:
    case Entry::LabourFee: {
        // A labour fee needs a repair draft; every other case uses a sale.
        sales::Draft d = draft(entry == Entry::LabourFee ? sales::Mode::Repair : sales::Mode::Sale);
        Outcome added = Outcome::success();
        switch (entry) {
        case Entry::SalesPrice:
            added = sales::addLine(*db_, d, Product, text, one);
            break;
        case Entry::SalesQuantity:
            added = sales::addLine(*db_, d, Product, one, text);
            break;
        case Entry::SalesAtMaxPrice:
            // Priced at the bound, so any quantity above 1 passes it: 1 is accepted and 1.0001
            // refused.
            added = sales::addLine(*db_, d, Product, max, text);
            break;
        case Entry::SalesSecondLine:
            // 60,000,000 plus a second line of 40,000,000 reaches the bound exactly, and
            // 40,000,000.0001 passes it. The refused second line must not stay on the draft.
            if (!sales::addLine(*db_, d, Product, QStringLiteral("60000000"), one))
                return Outcome::failure(QStringLiteral("first line refused"));
            added = sales::addLine(*db_, d, Other, text, one);
            if (!added && d.lines.size() != 1)
                return Outcome::failure(QStringLiteral("the refused line stayed on the draft"));
            break;
        default: {
            added = sales::addLine(*db_, d, Product, one, one);
            // The window reads the fee through parseLabourFee; a stale draft
            // may still carry any number, which settlement checks again.
            const Result<int> fee = sales::parseLabourFee(text);
            // A fee the parser refuses is forced onto the draft anyway. Settlement must refuse it
            // with the very same message, and the parser's refusal becomes the case's outcome.
            if (!fee) {
                d.labourFee = text.toInt();
                const auto settled = sales::settle(*dm_, d, {});
                if (settled.ok() || settled.message() != fee.message())
                    return Outcome::failure(QStringLiteral("settlement took a fee the window refuses"));
                return fee.outcome();
            }
            // An accepted fee settles together with the single line of 1. The rows expect
            // 99,999,999 to fit and 100,000,000 to be refused.
            d.labourFee = *fee;
        }
        }
        // A refused line ends the case with addLine's own message before settlement is tried.
        if (!added)
            return added;
        const Outcome settled = sales::settle(*dm_, d, {}).outcome();
        // The line dialog refuses what settlement would: the user learns it
        // while typing the line.
        if (!settled && entry != Entry::LabourFee)
            return Outcome::failure(QStringLiteral("refused only at settlement: ") + settled.message());
        return settled;
    }
    case Entry::CustomerReturnPrice:
    case Entry::CustomerReturnQuantity: {
        // Both texts start at 1. The case then replaces the price or the quantity with text.
        sales::CustomerReturn r{Customer, QStringLiteral("张三"), Staff, QStringLiteral("王五"), Product, Day, one, one};
        (entry == Entry::CustomerReturnPrice ? r.priceText : r.quantityText) = text;
        return sales::saveCustomerReturn(*dm_, r).outcome();
    }
    case Entry::Payment:
        // Payment and refund take the amount as text. entries pays in the full bound before a
        // refund, so a refund at the bound has a balance to draw on.
        return accounts::pay(*dm_, {Customer, Day, text, QString(), Staff}).outcome();
    case Entry::Refund:
        return accounts::refund(*dm_, {Customer, Day, text, QString(), Staff}).outcome();
    case Entry::Booking:
        // An income booking to the cash account under the rent item; transfer below moves money
        // from cash to bank.
        return funds::book(*dm_, {funds::Direction::Income, Day, account_, item_, Staff, text, QString()}).outcome();
    case Entry::Transfer:
        return funds::transfer(*dm_, {Day, account_, bank_, Staff, text, QString()}).outcome();
    case Entry::PosReceived:
    case Entry::PosQuantity:
    case Entry::PosAtMaxPrice: {
        // Looked up by barcode as the counter does. Price 1 yuan and stock 10 come from init.
        std::optional<pos::PosLine> l = pos::productByBarcode(*db_, Barcode);
        if (!l)
            return Outcome::failure(QStringLiteral("no product"));
        pos::CheckoutRequest r;
        // Return mode applies only to a negative counter quantity, so the quantity rows cover both
        // directions.
        r.returnMode = entry == Entry::PosQuantity && text.startsWith(QLatin1Char('-'));
        if (entry != Entry::PosReceived) {
            if (entry == Entry::PosAtMaxPrice)
                l->price = l->discountedPrice = bounds::MaxAmount;
            l->quantity = text.toInt();
            // Recomputed after price or quantity change, as the counter does. At the bound,
            // quantity 2 makes a line past it.
            l->amount = pos::lineAmount(l->price, l->quantity, l->discount);
        }
        r.lines = {*l};
        r.receivedText = entry == Entry::PosReceived ? text : QStringLiteral("0");
        // A sale is paid exactly its amount. A return is given 0, and the received case keeps its
        // text against a sale of 1.
        if (entry != Entry::PosReceived && !r.returnMode)
            r.receivedText = l->amount.toPlainString();
        r.customerNo = Customer;
        // A till group is opened for Day before the checkout.
        r.group = pos::openTill(*db_, Day);
        r.at = QDateTime(Day, QTime(10, 0));
        return pos::checkout(*db_, r).outcome();
    }
    }
    // Reached only when the switch has no case for entry.
    return Outcome::failure(QStringLiteral("unknown entry"));
}

void AmountBoundsTest::entries_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal"); // empty: accepted

    const QString amount = bounds::AmountOutOfRangeMessage;
    const QString quantity = bounds::QuantityOutOfRangeMessage;
    const QString referenceBeyond = bounds::amountOutOfRangeFor(QStringLiteral("参考销售价格"));
    // The empty string marks a row as accepted.
    const QString ok;
    // A price below zero is refused before its size is looked at.
    const QString referenceNegative = QStringLiteral("参考销售价格不能小于0");
    struct Row {
        Entry entry;
        const char* name;
        QString text;
        QString refusal;
    };
    // The at rows put amounts at 100,000,000 and quantities at 1,000,000 in either direction. The
    // beyond rows show that a fourth decimal is enough to pass the amount bound.
    const QList<Row> rows = {
        // Prices of a product: negative amounts are allowed there.
        {Entry::ProductPrice, "product price inside", "99999999.99", ok},
        {Entry::ProductPrice, "product price at", "100000000", ok},
        {Entry::ProductPrice, "product price beyond", "100000000.0001", referenceBeyond},
        {Entry::ProductPrice, "product price barcode", BarcodeAsPrice, referenceBeyond},
        {Entry::ProductPrice, "product price negative at", "-100000000", referenceNegative},
        {Entry::ProductPrice, "product price negative beyond", "-100000000.01", referenceNegative},
        {Entry::RecordedPrice, "recorded price at", "100000000", ok},
        {Entry::RecordedPrice, "recorded price barcode", BarcodeAsPrice, amount},
        {Entry::RecordedPrice, "recorded price negative beyond", "-100000001", amount},

        {Entry::PurchasePrice, "purchase price at", "100000000", ok},
        {Entry::PurchasePrice, "purchase price beyond", "100000000.0001", amount},
        {Entry::PurchasePrice, "purchase price negative beyond", "-100000000.0001", amount},
        {Entry::PurchaseQuantity, "purchase quantity at", "1000000", ok},
        {Entry::PurchaseQuantity, "purchase quantity beyond", "1000001", quantity},
        {Entry::PurchaseQuantity, "purchase quantity negative at", "-1000000", ok},
        {Entry::PurchaseQuantity, "purchase quantity negative beyond", "-1000001", quantity},
        {Entry::PurchaseAtMaxPrice, "purchase line amount at", "1", ok},
        {Entry::PurchaseAtMaxPrice, "purchase line amount beyond", "2", amount},
        {Entry::SupplierReturnPrice, "supplier return price at", "100000000", ok},
        {Entry::SupplierReturnPrice, "supplier return price beyond", BarcodeAsPrice, amount},
        {Entry::SupplierReturnQuantity, "supplier return quantity at", "1000000", ok},
        {Entry::SupplierReturnQuantity, "supplier return quantity beyond", "1000001", quantity},

        {Entry::SalesPrice, "sales price inside", "99999999.9999", ok},
        {Entry::SalesPrice, "sales price at", "100000000", ok},
        {Entry::SalesPrice, "sales price beyond", "100000000.0001", amount},
        {Entry::SalesPrice, "sales price barcode", BarcodeAsPrice, amount},
        {Entry::SalesQuantity, "sales quantity at", "1000000", ok},
        {Entry::SalesQuantity, "sales quantity beyond", "1000000.5", quantity},
        {Entry::SalesAtMaxPrice, "sales line amount at", "1", ok},
        {Entry::SalesAtMaxPrice, "sales line amount beyond", "1.0001", amount},
        {Entry::SalesSecondLine, "sales total at", "40000000", ok},
        {Entry::SalesSecondLine, "sales total beyond", "40000000.0001", amount},
        {Entry::LabourFee, "labour fee below the total bound", "99999999", ok},
        {Entry::LabourFee, "labour fee and line beyond", "100000000", amount},
        {Entry::LabourFee, "labour fee beyond", "100000001", amount},

        {Entry::CustomerReturnPrice, "customer return price at", "100000000", ok},
        {Entry::CustomerReturnPrice, "customer return price beyond", BarcodeAsPrice, amount},
        {Entry::CustomerReturnQuantity, "customer return quantity at", "1000000", ok},
        {Entry::CustomerReturnQuantity, "customer return quantity beyond", "1000001", quantity},

        {Entry::Payment, "payment at", "100000000", ok},
        {Entry::Payment, "payment beyond", "100000000.0001", amount},
        {Entry::Refund, "refund at", "100000000", ok},
        {Entry::Refund, "refund beyond", "100000000.01", amount},
        {Entry::Booking, "booking at", "100000000", ok},
        {Entry::Booking, "booking beyond", "999999999999", amount},
        {Entry::Transfer, "transfer at", "100000000", ok},
        {Entry::Transfer, "transfer beyond", "100000000.01", amount},

        {Entry::PosReceived, "counter received at", "100000000", ok},
        {Entry::PosReceived, "counter received beyond", "100000000.01", amount},
        {Entry::PosQuantity, "counter quantity at", "1000000", ok},
        {Entry::PosQuantity, "counter quantity beyond", "1000001", quantity},
        {Entry::PosQuantity, "counter return quantity at", "-1000000", ok},
        {Entry::PosQuantity, "counter return quantity beyond", "-1000001", quantity},
        {Entry::PosAtMaxPrice, "counter line amount at", "1", ok},
        {Entry::PosAtMaxPrice, "counter line amount beyond", "2", amount},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.entry << r.text << r.refusal;
}

// Runs one row. Accepted input must succeed and change the snapshot, while refused input must give
// exactly the expected message and change nothing.
void AmountBoundsTest::entries()
{
    QFETCH(Entry, entry);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // A refund needs a balance, so the full bound is paid in before the snapshot. Only the refund
    // itself is then compared.
    if (entry == Entry::Refund)
        QVERIFY(accounts::pay(*dm_, {Customer, Day, QString::number(bounds::MaxAmountYuan), QString(), Staff}).ok());
    const QString before = snapshot();
    const Outcome o = run(entry, text);
    if (refusal.isEmpty()) {
        QVERIFY2(o.ok(), qPrintable(o.message()));
        // An accepted entry must also change something, which shows that it reached the database.
        QVERIFY(snapshot() != before);
    } else {
        QCOMPARE(o.message(), refusal);
        // Counts, stock, costs and the customer's account must be exactly as before the refusal.
        QCOMPARE(snapshot(), before);
    }
}

// ---------------------------------------------------------------- stored

// A product saved before the bound existed with a barcode as its price:
// shown without trouble, never sold at a wrapped amount.
void AmountBoundsTest::storedHugePriceIsRefusedAtSaving()
{
    // The barcode text parsed as money, far past the bound but still a value Money holds.
    const Money huge = *Money::parse(BarcodeAsPrice);
    // Written straight into the table, so no service bound sees it.
    db_->exec(QStringLiteral("UPDATE spinfo SET cankaoshoujia = :p WHERE bianhao = :no"),
              {{"p", huge.toVariant()}, {"no", Product}});
    // The product window and the line dialog read it as it is.
    const auto shown = masterdata::readProduct(*db_, Product);
    QVERIFY(shown.ok());
    // Read back as the same text, so showing the stored price neither refuses nor alters it.
    QCOMPARE(shown->referencePrice, BarcodeAsPrice);

    // Counter: 3000 of them is far past qint64 once multiplied.
    pos::PosDraft till;
    till.add(*pos::productByBarcode(*db_, Barcode));
    // The draft accepts 3000; only checkout refuses.
    QVERIFY(till.setQuantity(0, 3000).ok());
    // The amount due is still produced from the saturated line amount.
    QVERIFY(!pos::amountDueText(till.lines()).isEmpty());
    QVERIFY(!till.lines()[0].amount.isNegative()); // stops at the end, does not wrap
    pos::CheckoutRequest r;
    r.lines = till.lines();
    r.receivedText = QStringLiteral("100");
    r.customerNo = Customer;
    r.group = pos::openTill(*db_, Day);
    r.at = QDateTime(Day, QTime(10, 0));
    // Taken after openTill, so the comparison covers only what checkout might write.
    const QString afterTill = snapshot();
    const auto sold = pos::checkout(*db_, r);
    QVERIFY(!sold.ok());
    QCOMPARE(sold.message(), bounds::AmountOutOfRangeMessage);
    QCOMPARE(snapshot(), afterTill);
    // No sale row was written either.
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    // Even one of them is refused: the price itself is out of range.
    till.setQuantity(0, 1);
    // Even a quantity of 1 is refused, because the price alone is out of range.
    r.lines = till.lines();
    QCOMPARE(pos::checkout(*db_, r).message(), bounds::AmountOutOfRangeMessage);

    // Sales document: the dialog offers the stored price; adding it is
    // refused, and a draft that carries it anyway does not settle.
    sales::Draft d = draft(sales::Mode::Sale);
    const auto product = sales::lineProduct(*db_, d, Product);
    QVERIFY(product.ok());
    // The line dialog is offered the huge stored price as it is.
    QCOMPARE(product->referencePrice, huge);
    // This overload takes an already looked-up product with price and quantity as text. The
    // refusal leaves the draft without lines.
    QCOMPARE(sales::addLine(d, *product, product->referencePrice.toPlainString(), QStringLiteral("3000")).message(),
             bounds::AmountOutOfRangeMessage);
    QVERIFY(d.lines.isEmpty());
    // Forced onto the draft as a stale draft could carry it, so that settlement's own check is
    // reached.
    d.lines.append({Product, huge, 3000, Money::fromYuan(1)});
    const auto settled = sales::settle(*dm_, d, {});
    QVERIFY(!settled.ok());
    QCOMPARE(settled.message(), bounds::AmountOutOfRangeMessage);
    // Still the state from before the counter attempts, so neither path wrote anything.
    QCOMPARE(snapshot(), afterTill);
    QCOMPARE(testdb::count(*db_, QStringLiteral("xf")), 0);
    QCOMPARE(testdb::count(*db_, QStringLiteral("khjiaofei_m")), 0);
}

// A purchase whose moving average would leave the bound (a large return
// against a small stock at an old huge cost) is refused whole.
void AmountBoundsTest::storedHugeCostIsRefusedAtPurchase()
{
    // The average cost is set at the bound with 1,000,000 in stock.
    db_->exec(QStringLiteral("UPDATE spinfo SET AvgPrice = :p, kucun = 1000000 WHERE bianhao = :no"),
              {{"p", bounds::MaxAmount.toVariant()}, {"no", Product}});
    const QString before = snapshot();
    // The first line alone is harmless. The second takes back 999,999 at price 0 and leaves one
    // unit carrying the whole stock value. A value-over-stock average would then be a million
    // times the bound, so the whole purchase, first line included, must be refused.
    const auto saved = purchasing::savePurchase(
        *dm_, Day, {{Other, 5, Money::fromYuan(2), {}}, {Product, -999999, Money(), {}}});
    QVERIFY(!saved.ok());
    // Compared with contains, so text around the bound's message does not fail the check.
    QVERIFY2(saved.message().contains(bounds::AmountOutOfRangeMessage), qPrintable(saved.message()));
    QCOMPARE(snapshot(), before);
}

// The main from test_db.h checks the chosen engine first and uses the class name for this binary's
// PostgreSQL database.
CHENGYAN_DB_TEST_MAIN(AmountBoundsTest)
#include "test_amount_bounds.moc"
