/*
 * Drives a simulated shop through the real purchasing, sales, customer funds, POS, funds and
 * stock-take calls, then checks the books. seed builds a fresh database with fixed products,
 * customers, staff, categories, accounts and items. load rebuilds the Shop lists and sets the
 * clock, login and till, and it must run on every connection before steps. A Step is a Kind plus
 * random words. run turns a step into one call of the code under test and records the intent and
 * the result in an Applied. logLine, verifyLog, checkInvariants, snapshot and shrink then check,
 * compare or reduce what the steps left.
 */
#include "shop_sim.h"

#include "accounts/customer_funds.h"
#include "shop/first_start.h"
#include "data/data_module.h"
#include "data/database.h"
#include "data/dialect.h"
#include "funds/funds.h"
#include "pos/pos_sale.h"
#include "purchasing/purchasing.h"
#include "sales/customer_return.h"
#include "sales/sales_deletion.h"
#include "sales/sales_document.h"
#include "stocktake/stocktake.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlRecord>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>

namespace shopsim {

namespace {

const QString StaffNo = QStringLiteral("ZY000001");
const QString StaffName = QStringLiteral("王五");
const QString PosRemark = QStringLiteral("pos结算");
// seed writes and load lists products and customers from these same counts. load's lists therefore
// only name rows that exist if both run with the same values.
constexpr int ProductCount = 6;
constexpr int CustomerCount = 4;

// Index 0 gives CP000001, barcode 69000001 and customer KH900001. Index i always maps to the same
// product in seed, load and every step.
QString productNo(int i) { return QStringLiteral("CP%1").arg(i + 1, 6, 10, QChar('0')); }
QString barcodeOf(int i) { return QStringLiteral("69%1").arg(i + 1, 6, 10, QChar('0')); }
QString customerNo(int i) { return QStringLiteral("KH9%1").arg(i + 1, 5, 10, QChar('0')); }

// A price text with cents, from 0.01 to 99.99 yuan.
QString priceText(quint32 r) { return Money::fromUnits(qint64(1 + r % 9999) * 100).toPlainString(); }
// An amount of money a customer or the company moves: 0.01 to 300 yuan.
QString amountText(quint32 r) { return Money::fromUnits(qint64(1 + r % 30000) * 100).toPlainString(); }

// r is taken modulo the list size, so the list must not be empty. With six products, r = 13 picks
// index 1.
template <typename T>
const T& pick(const QList<T>& list, quint32 r)
{
    return list.at(int(r % quint32(list.size())));
}

// What a deletion aims at: one of the candidates, or now and then a number
// that was never handed out (which must be refused).
struct Target {
    QString number;
    QString second;
    bool bogus = false;
};
// Column 0 of each result row becomes the number, and column 1 becomes second if the query has
// one. When nothing matches, or when bogusRoll is a multiple of 25 (one roll in 25), the fixed
// never-issued number comes back marked bogus instead.
Target chooseTarget(Database& db, const QString& sql, const Params& params, quint32 r, quint32 bogusRoll,
                    const QString& bogusNumber)
{
    QList<Target> found;
    QSqlQuery q = db.query(sql, params);
    while (q.next())
        found << Target{q.value(0).toString(), q.record().count() > 1 ? q.value(1).toString() : QString(), false};
    if (found.isEmpty() || bogusRoll % 25 == 0)
        return Target{bogusNumber, {}, true};
    return pick(found, r);
}

// Builds a sales or repair draft from the step's words and settles it. Each word drives one
// choice, and Applied records what the step asked for so later checks can compare.
Applied runSale(DataModule& dm, const Shop& shop, const Step& s, const QDate& day, bool repair)
{
    Applied a;
    const auto& r = s.r;
    sales::Draft d;
    d.mode = repair ? sales::Mode::Repair : sales::Mode::Sale;
    // The range has one more slot than there are customers. With four customers, r[0] % 5 == 4
    // selects the walk-in customer.
    const int who = int(r[0] % quint32(shop.customers.size() + 1));
    d.customerNo = who < shop.customers.size() ? shop.customers.at(who) : shop.walkIn;
    d.customerName = QStringLiteral("客户") + d.customerNo;
    d.staffNo = shop.staffNo;
    d.staffName = shop.staffName;
    d.date = day;
    // A sale gets 0 to 3 lines and a repair 0 to 2, so an empty draft is possible. That case is
    // marked bad below unless there is a labour fee.
    const int lines = int(r[1] % (repair ? 3 : 4));
    for (int i = 0; i < lines; ++i) {
        const quint32 x = r[2 + i];
        // One word in seven asks for half a unit, otherwise 1 to 5 units. Other bits of the same
        // word choose the product (from bit 8) and the price (from bit 12).
        const QString qty = x % 7 == 0 ? QStringLiteral("0.5") : QString::number(1 + (x >> 3) % 5);
        // A product already on the draft is refused by the draft; that is no save.
        sales::addLine(dm.db(), d, pick(shop.products, x >> 8), priceText(x >> 12), qty);
    }
    if (repair) {
        d.labourFee = int(r[5] % 60);
        d.repairItem = QStringLiteral("换笔芯");
    }
    // Lines are read back from the draft after every addLine, so a refused duplicate product does
    // not appear in the expected lines.
    for (const sales::DraftLine& l : d.lines)
        a.lines << Line{l.productNo, l.quantity, l.price, l.amount()};
    a.customer = d.customerNo;
    a.labourFee = d.labourFee;
    // The cast assumes Settle and Pay list their values in the same order as sales::Settlement and
    // sales::Method, which are cast from them at settle time.
    a.settle = Settle(r[6] % 3);
    a.pay = Pay(r[7] % 3);
    const Money due = sales::amountDue(d);
    // One step in 20 sends an odd received text. One in 40 sends words, and the other odd case
    // sends one yuan more than is due. Either case is expected to be refused only when the
    // settlement is not full.
    if (r[8] % 20 == 0) {
        a.receivedText = r[8] % 40 == 0 ? QStringLiteral("一百") : (due + Money::fromYuan(1)).toPlainString();
        a.badInput = a.settle != Settle::Full;
    } else {
        // Otherwise 0% to 100% of the amount due, truncated toward zero. With 25 yuan due and r[9]
        // % 101 == 40, the received text is 10 yuan.
        a.receivedText = Money::fromUnits(due.units() * qint64(r[9] % 101) / 100).toPlainString();
    }
    if (d.lines.isEmpty() && d.labourFee == 0)
        a.badInput = true;
    sales::SettleRequest req;
    req.settlement = sales::Settlement(int(a.settle));
    req.method = sales::Method(int(a.pay));
    req.receivedText = a.receivedText;
    const Result<sales::Settled> res = sales::settle(dm, d, req);
    a.ok = res.ok();
    // Both the document number and the settlement voucher are kept. logLine reports the document
    // number, since it tests number first.
    if (res) {
        a.number = res->documentNo;
        a.target = res->voucherNo;
    } else {
        a.message = res.message();
    }
    return a;
}

// Builds a POS draft with one to three scanned lines and checks out. ret negates each quantity,
// and practice is passed on unchanged. The customer is always the walk-in one, at ten o'clock on
// the given day.
Applied runPos(DataModule& dm, const Shop& shop, const Step& s, const QDate& day, bool ret, bool practice)
{
    Applied a;
    const auto& r = s.r;
    pos::PosDraft pd;
    pd.setModes(ret, practice);
    const int lines = 1 + int(r[0] % 3);
    for (int i = 0; i < lines; ++i) {
        const quint32 x = r[1 + i];
        const std::optional<pos::PosLine> p = pos::productByBarcode(dm.db(), pick(shop.barcodes, x));
        // A barcode that finds no product adds no line. The expected lines below are read from the
        // draft, so they stay in step.
        if (!p)
            continue;
        const int row = pd.add(*p);
        const int q = 1 + int((x >> 8) % 4);
        pd.setQuantity(row, ret ? -q : q);
        // About one line in four gets discountLine with a value from 50 to 99, taken from bits 14
        // and up.
        if ((x >> 12) % 4 == 0)
            pd.discountLine(row, 50 + int((x >> 14) % 50));
    }
    pos::CheckoutRequest req;
    req.lines = pd.lines();
    req.returnMode = ret;
    req.practiceMode = practice;
    req.staffNo = shop.staffNo;
    req.customerNo = shop.walkIn;
    req.group = shop.group;
    req.at = QDateTime(day, QTime(10, 0));
    // One checkout in 20 sends "-1" as the amount received. Otherwise it sends exactly the draft's
    // amount due.
    if (r[5] % 20 == 0) {
        req.receivedText = QStringLiteral("-1");
        a.badInput = true;
    } else {
        req.receivedText = pos::amountDueText(pd.lines());
    }
    for (const pos::PosLine& l : pd.lines())
        a.lines << Line{l.productNo, double(l.quantity), l.discountedPrice, l.amount};
    a.customer = shop.walkIn;
    a.receivedText = req.receivedText;
    const Result<pos::CheckoutResult> res = pos::checkout(dm.db(), req);
    a.ok = res.ok();
    if (res)
        a.number = res->number;
    else
        a.message = res.message();
    return a;
}

// Dispatches one step by kind. Kinds that save go through fromResult, which keeps the new number.
// Kinds that delete go through fromOutcome and leave number empty, which is how logLine tells
// saves from deletions. Every branch sets badInput when the step deliberately sends something that
// must be refused.
Applied runStep(DataModule& dm, const Shop& shop, const Step& s, const QDate& day)
{
    Database& db = dm.db();
    const auto& r = s.r;
    Applied a;
    auto fromResult = [&a](const Result<QString>& res) {
        a.ok = res.ok();
        if (res)
            a.number = res.value();
        else
            a.message = res.message();
    };
    auto fromOutcome = [&a](const Outcome& o) {
        a.ok = o.ok();
        a.message = o.message();
    };
    switch (s.kind) {
    case Kind::Purchase: {
        QList<purchasing::PurchaseLine> lines;
        // One to three lines. Word 1+i chooses the product and, from bit 8, a quantity of 1 to 20.
        // Word 4+i chooses the price, so r[1] to r[6] are used at most.
        const int n = 1 + int(r[0] % 3);
        for (int i = 0; i < n; ++i) {
            purchasing::PurchaseLine l;
            l.productNo = pick(shop.products, r[1 + i]);
            l.quantity = 1 + int((r[1 + i] >> 8) % 20);
            // The price text comes from Money itself and is dereferenced without a check, so this
            // relies on parse accepting what toPlainString wrote.
            l.price = *Money::parse(priceText(r[4 + i]));
            lines << l;
        }
        // One purchase in 20 zeroes the first line's quantity, and that purchase must be refused.
        if (r[7] % 20 == 0) {
            lines[0].quantity = 0;
            a.badInput = true;
        }
        for (const auto& l : lines)
            a.lines << Line{l.productNo, double(l.quantity), l.price, l.price.times(l.quantity)};
        fromResult(purchasing::savePurchase(dm, day, lines));
        break;
    }
    case Kind::PurchaseReturn: {
        const QString product = pick(shop.products, r[0]);
        int q = 1 + int(r[1] % 10);
        QString qty = QString::number(q);
        QString price = priceText(r[2]);
        // One return in 15 gets a bad quantity text, and another one in 15 a bad price. The
        // expected line still records q, but a refused step is never logged.
        if (r[3] % 15 == 0) {
            static const QStringList badQty{QStringLiteral("0"), QStringLiteral("-2"), QStringLiteral("1.5"), QStringLiteral("x")};
            qty = pick(badQty, r[4]);
            a.badInput = true;
        } else if (r[3] % 15 == 1) {
            price = r[4] % 2 ? QStringLiteral("-1") : QStringLiteral("价");
            a.badInput = true;
        }
        a.lines << Line{product, double(q), Money(), Money()};
        fromResult(purchasing::confirmReturn(dm, product, day, qty, price));
        break;
    }
    case Kind::DeletePurchaseLine: {
        // Candidates are distinct number and product pairs of purchase rows. A bogus target uses
        // the first product, so the call still gets a real product.
        const Target t = chooseTarget(db, QStringLiteral("SELECT DISTINCT liushuihao, cpbh FROM inout WHERE leibei = :k "
                                                         "ORDER BY liushuihao, cpbh"),
                                      {{"k", purchasing::PurchaseKind}}, r[0], r[1], QStringLiteral("GSJH991231999999"));
        a.target = t.number;
        a.targetProduct = t.bogus ? shop.products.first() : t.second;
        a.badInput = t.bogus;
        fromOutcome(purchasing::deletePurchaseLine(db, a.target, a.targetProduct));
        break;
    }
    case Kind::DeletePurchaseReturn: {
        const Target t = chooseTarget(db, QStringLiteral("SELECT DISTINCT liushuihao FROM inout WHERE leibei = :k ORDER BY liushuihao"),
                                      {{"k", purchasing::ReturnKind}}, r[0], r[1], QStringLiteral("GSTH991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(purchasing::deleteReturn(db, a.target));
        break;
    }
    case Kind::Sale:
    case Kind::Repair:
        return runSale(dm, shop, s, day, s.kind == Kind::Repair);
    case Kind::CustomerReturn: {
        sales::CustomerReturn in;
        const int who = int(r[0] % quint32(shop.customers.size() + 1));
        in.customerNo = who < shop.customers.size() ? shop.customers.at(who) : shop.walkIn;
        in.customerName = QStringLiteral("客户") + in.customerNo;
        in.staffNo = shop.staffNo;
        in.staffName = shop.staffName;
        in.productNo = pick(shop.products, r[1]);
        in.date = day;
        const int q = 1 + int(r[2] % 4);
        in.quantityText = QString::number(q);
        in.priceText = priceText(r[3]);
        if (r[4] % 15 == 0) {
            in.quantityText = r[5] % 2 ? QStringLiteral("0") : QStringLiteral("-1");
            a.badInput = true;
        } else if (r[4] % 15 == 1) {
            in.priceText = QStringLiteral("0");
            a.badInput = true;
        }
        const Money price = Money::parse(in.priceText).value_or(Money());
        a.customer = in.customerNo;
        a.lines << Line{in.productNo, double(-q), price, price.times(q)};
        a.amount = price.times(q);
        fromResult(sales::saveCustomerReturn(dm, in));
        break;
    }
    case Kind::DeleteSale: {
        // Sales documents are the xf numbers starting with SF, and customer returns the ones
        // starting with KHTH (below).
        const Target t = chooseTarget(db, QStringLiteral("SELECT DISTINCT luishuihao FROM xf WHERE SUBSTR(luishuihao, 1, 2) = :p "
                                                         "ORDER BY luishuihao"),
                                      {{"p", QStringLiteral("SF")}}, r[0], r[1], QStringLiteral("SF991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(sales::deleteSalesDocument(db, a.target));
        break;
    }
    case Kind::DeleteCustomerReturn: {
        const Target t = chooseTarget(db, QStringLiteral("SELECT DISTINCT luishuihao FROM xf WHERE SUBSTR(luishuihao, 1, 4) = :p "
                                                         "ORDER BY luishuihao"),
                                      {{"p", QStringLiteral("KHTH")}}, r[0], r[1], QStringLiteral("KHTH991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(sales::deleteCustomerReturn(db, a.target));
        break;
    }
    case Kind::Payment:
    case Kind::Refund: {
        accounts::MoneyEntry e;
        // Only the seeded customers are picked here, never the walk-in one.
        e.customerNo = pick(shop.customers, r[0]);
        e.date = day;
        e.amountText = amountText(r[1]);
        e.summary = QStringLiteral("随机");
        e.staffNo = shop.staffNo;
        // One entry in 15 gets an amount text from the bad list, which includes an empty string.
        // a.amount falls back to zero Money when the text does not parse.
        if (r[2] % 15 == 0) {
            static const QStringList bad{QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("三元"), QString()};
            e.amountText = pick(bad, r[3]);
            a.badInput = true;
        }
        a.customer = e.customerNo;
        a.amount = Money::parse(e.amountText).value_or(Money());
        fromResult(s.kind == Kind::Payment ? accounts::pay(dm, e) : accounts::refund(dm, e));
        break;
    }
    case Kind::DeletePayment: {
        // Now and then a row of another kind, which must be refused here.
        const bool other = r[2] % 8 == 0;
        const QString sql = other ? QStringLiteral("SELECT pingzhenghao, kehubianhao FROM khjiaofei_m WHERE "
                                                   "SUBSTR(zhaiyao, 1, 5) <> :p ORDER BY pingzhenghao")
                                  : QStringLiteral("SELECT pingzhenghao, kehubianhao FROM khjiaofei_m WHERE "
                                                   "SUBSTR(zhaiyao, 1, 5) = :p ORDER BY pingzhenghao");
        const Target t = chooseTarget(db, sql, {{"p", QStringLiteral("销售外打款")}}, r[0], r[1], QStringLiteral("PZ991231999999"));
        a.target = t.number;
        a.customer = t.bogus ? shop.customers.first() : t.second;
        a.badInput = t.bogus || other;
        fromOutcome(accounts::deletePayment(db, a.target, a.customer));
        break;
    }
    case Kind::DeleteRefund: {
        const Target t = chooseTarget(db, QStringLiteral("SELECT pingzhenghao FROM tuixianjin ORDER BY pingzhenghao"), {}, r[0],
                                      r[1], QStringLiteral("TK991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(accounts::deleteRefund(db, a.target));
        break;
    }
    case Kind::PosSale:
        return runPos(dm, shop, s, day, false, false);
    case Kind::PosReturn:
        return runPos(dm, shop, s, day, true, false);
    case Kind::PracticeSale:
        return runPos(dm, shop, s, day, false, true);
    case Kind::Booking: {
        funds::Booking b;
        // Odd words book income and even words book expense. The item is picked from load's list,
        // which leaves out the transfer item.
        b.direction = r[0] % 2 ? funds::Direction::Income : funds::Direction::Expense;
        b.date = day;
        b.accountNo = pick(shop.accounts, r[1]);
        b.itemNo = pick(shop.items, r[2]);
        b.staffNo = shop.staffNo;
        b.amountText = amountText(r[3]);
        if (r[4] % 15 == 0) {
            static const QStringList bad{QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("x")};
            b.amountText = pick(bad, r[5]);
            a.badInput = true;
        }
        a.income = b.direction == funds::Direction::Income;
        a.account = b.accountNo;
        a.amount = Money::parse(b.amountText).value_or(Money());
        fromResult(funds::book(dm, b));
        break;
    }
    case Kind::Transfer: {
        funds::Transfer t;
        t.date = day;
        t.fromAccountNo = pick(shop.accounts, r[0]);
        t.toAccountNo = pick(shop.accounts, r[1]);
        t.staffNo = shop.staffNo;
        t.amountText = amountText(r[2]);
        // From and to are picked independently, so about one transfer in three accounts names the
        // same account twice, and that one must be refused.
        a.badInput = t.fromAccountNo == t.toAccountNo;
        a.account = t.fromAccountNo;
        a.account2 = t.toAccountNo;
        a.amount = Money::parse(t.amountText).value_or(Money());
        fromResult(funds::transfer(dm, t));
        break;
    }
    case Kind::DeleteBooking: {
        // DeleteBooking draws from every booking number, transfers included. creatorOf makes
        // Transfer the kind that comes before it.
        const Target t = chooseTarget(db, QStringLiteral("SELECT DISTINCT bianhao FROM gongshizijin ORDER BY bianhao"), {}, r[0],
                                      r[1], QStringLiteral("sz991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(funds::deleteBooking(db, a.target));
        break;
    }
    case Kind::StartStocktake: {
        stocktake::StartRequest req;
        // The scope word is cast straight to stocktake::Scope. For Category and All the products
        // expected in scope are recorded; the remaining value records no lines.
        const int scope = int(r[0] % 3);
        req.scope = stocktake::Scope(scope);
        if (req.scope == stocktake::Scope::Category) {
            // LB01's expected products include LB02's, following load's categoryProducts. One
            // start in 20 asks for LB99, which seed never creates.
            req.category = r[1] % 2 ? QStringLiteral("LB01") : QStringLiteral("LB02");
            if (r[2] % 20 == 0) {
                req.category = QStringLiteral("LB99");
                a.badInput = true;
            }
            for (const QString& p : shop.categoryProducts.value(req.category))
                a.lines << Line{p, 0, Money(), Money()};
        } else if (req.scope == stocktake::Scope::All) {
            for (const QString& p : shop.products)
                a.lines << Line{p, 0, Money(), Money()};
        }
        fromResult(stocktake::start(dm, req));
        break;
    }
    case Kind::CountStocktake: {
        // Mostly open ones; now and then a posted one, which must be refused.
        const bool any = r[0] % 8 == 0;
        const Target t = chooseTarget(db, any ? QStringLiteral("SELECT pdbh FROM pandian ORDER BY pdbh")
                                              : QStringLiteral("SELECT pdbh FROM pandian WHERE zhuangtai = :s ORDER BY pdbh"),
                                      {{"s", stocktake::OpenStatus}}, r[1], r[2], QStringLiteral("PD991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        const QString product = pick(shop.products, r[3]);
        double delta = 1; // a scan
        // The default is a scan of +1. Cases 6 and 7 are a typed count of 0 to 5 that replaces one
        // counter's part. Case 8 is a correction of -1 to -3. Case 9 counts half a unit.
        switch (r[4] % 10) {
        case 6:
        case 7: // a count typed by one of two counters: it replaces that counter's part
            delta = r[5] % 6;
            a.counter = r[5] % 4 < 2 ? QStringLiteral("甲@till1") : QStringLiteral("乙@till2");
            break;
        case 8: delta = -double(1 + (r[5] % 3)); break;  // a correction, maybe below 0
        case 9: delta = 0.5; break;
        default: break;
        }
        // addToScope is only used for scans and corrections, half the time. A typed count goes
        // through setCount, which takes no such flag.
        a.addToScope = a.counter.isEmpty() && r[6] % 2 == 0;
        a.lines << Line{product, delta, Money(), Money()};
        const Result<stocktake::Counted> res = a.counter.isEmpty()
                                                   ? stocktake::count(db, a.target, product, delta, a.addToScope)
                                                   : stocktake::setCount(db, a.target, product, a.counter, delta);
        // No number is recorded for a count, and logLine drops counts anyway.
        a.ok = res.ok();
        a.message = res.message();
        break;
    }
    case Kind::PostStocktake: {
        // Posting only ever chooses an open stock-take or the bogus number.
        const Target t = chooseTarget(db, QStringLiteral("SELECT pdbh FROM pandian WHERE zhuangtai = :s ORDER BY pdbh"),
                                      {{"s", stocktake::OpenStatus}}, r[0], r[1], QStringLiteral("PD991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        const Result<int> res = stocktake::post(dm, a.target);
        a.ok = res.ok();
        a.message = res.message();
        break;
    }
    case Kind::DeleteStocktake: {
        const Target t = chooseTarget(db, QStringLiteral("SELECT pdbh FROM pandian ORDER BY pdbh"), {}, r[0], r[1],
                                      QStringLiteral("PD991231999999"));
        a.target = t.number;
        a.badInput = t.bogus;
        fromOutcome(stocktake::remove(db, a.target));
        break;
    }
    // Count is only the kind total. A step of this kind calls nothing and returns the default
    // Applied.
    case Kind::Count:
        break;
    }
    return a;
}

// Every row the query returns becomes one message: what, then the row's cells joined by commas.
// Each check below therefore selects only offending rows, and an empty result means the rule held.
QStringList problems(Database& db, const QString& what, const QString& sql, const Params& params = {})
{
    QStringList out;
    QSqlQuery q = db.query(sql, params);
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << q.value(i).toString();
        out << what + QStringLiteral(": ") + cells.join(QStringLiteral(", "));
    }
    return out;
}

} // namespace

// The array is indexed by the Kind value, so its order must follow Kind's declaration. parseStep
// matches these spellings, and storeOf and verifyLog read them back from the log.
QString kindName(Kind k)
{
    static const char* names[] = {"Purchase",   "PurchaseReturn",       "DeletePurchaseLine", "DeletePurchaseReturn",
                                  "Sale",       "Repair",               "CustomerReturn",     "DeleteSale",
                                  "DeleteCustomerReturn", "Payment",    "DeletePayment",      "Refund",
                                  "DeleteRefund", "PosSale",            "PosReturn",          "PracticeSale",
                                  "Booking",    "Transfer",             "DeleteBooking",      "StartStocktake",
                                  "CountStocktake", "PostStocktake",    "DeleteStocktake"};
    return QString::fromLatin1(names[int(k)]);
}

// Fills every word of s.r whatever the kind uses. Each step therefore takes the same number of
// draws from rng, and a seed replays the same sequence.
Step randomStep(std::mt19937& rng, Kind kind)
{
    Step s;
    s.kind = kind;
    for (auto& x : s.r)
        x = quint32(rng());
    return s;
}

Step randomStep(std::mt19937& rng)
{
    // Saves more often than deletions so that there is something to delete.
    static const int weights[] = {6, 3, 3, 2, 8, 4, 3, 3, 2, 4, 2, 4, 2, 5, 3, 2, 4, 3, 2, 2, 6, 2, 1};
    static_assert(std::size(weights) == std::size_t(Kind::Count));
    std::discrete_distribution<int> d(std::begin(weights), std::end(weights));
    return randomStep(rng, Kind(d(rng)));
}

// Kind name followed by every word, space separated. parseStep reads this exact form back.
QString stepText(const Step& s)
{
    QStringList parts{kindName(s.kind)};
    for (quint32 x : s.r)
        parts << QString::number(x);
    return parts.join(QLatin1Char(' '));
}

// Needs exactly eleven tokens: a known kind name and ten words. A word that is not a number
// becomes 0 through toUInt, and the step is kept rather than refused.
std::optional<Step> parseStep(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 11)
        return std::nullopt;
    Step s;
    bool known = false;
    for (int k = 0; k < int(Kind::Count); ++k)
        if (kindName(Kind(k)) == parts[0]) {
            s.kind = Kind(k);
            known = true;
        }
    if (!known)
        return std::nullopt;
    for (int i = 0; i < 10; ++i)
        s.r[i] = parts[i + 1].toUInt();
    return s;
}

// Builds the starting shop on an empty database through the program's own start-up preparation and
// throws DbError when that is refused. Products, customers, staff and categories go in under one
// transaction. The accounts and items are then added through the funds calls, after the commit. It
// ends with load.
Shop seed(DataModule& dm, const QDate& day)
{
    Database& db = dm.db();
    if (const Outcome o = firststart::prepareDatabase(dm); !o)
        throw DbError(o.message());
    firststart::ensureRecords(dm);
    {
        Transaction tx(db);
        // Each product starts at StartStock with an average and purchase cost of 4 yuan and a
        // reference price of 10 + i yuan. The stock total checked by checkInvariants starts from
        // this same StartStock.
        for (int i = 0; i < ProductCount; ++i)
            db.exec(QStringLiteral("INSERT INTO spinfo (bianhao, mingcheng, kucun, AvgPrice, jinjia, cankaoshoujia, cptype, tiaoxingma) "
                                   "VALUES (:no, :name, :stock, :cost, :cost, :price, :kind, :code)"),
                    {{"no", productNo(i)},
                     {"name", QStringLiteral("产品%1").arg(i + 1)},
                     {"stock", StartStock},
                     {"cost", Money::fromYuan(4).toVariant()},
                     {"price", Money::fromYuan(10 + i).toVariant()},
                     {"kind", sales::StockProduct},
                     {"code", barcodeOf(i)}});
        for (int i = 0; i < CustomerCount; ++i)
            db.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称) VALUES (:no, :name)"),
                    {{"no", customerNo(i)}, {"name", QStringLiteral("客户%1").arg(i + 1)}});
        db.exec(QStringLiteral("INSERT INTO zyinfo (编号, 姓名) VALUES (:no, :name)"), {{"no", StaffNo}, {"name", StaffName}});
        // LB01 is top-level, with an empty-string parent, and LB02 sits under it.
        db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('LB01', '', '笔')"));
        db.exec(QStringLiteral("INSERT INTO sptype (CataID, ParentID, CataName) VALUES ('LB02', 'LB01', '钢笔')"));
        // Products 0 and 1 go to LB01 and products 2 and 3 to LB02. Products 4 and 5 get no
        // category.
        for (int i = 0; i < 4; ++i)
            db.exec(QStringLiteral("UPDATE spinfo SET pbianhao = :c WHERE bianhao = :no"),
                    {{"c", i < 2 ? QStringLiteral("LB01") : QStringLiteral("LB02")}, {"no", productNo(i)}});
        tx.commit();
    }
    for (const QString& name : {QStringLiteral("现金"), QStringLiteral("银行"), QStringLiteral("微信")})
        if (!funds::addAccount(dm, name))
            throw DbError(QStringLiteral("cannot add the account ") + name);
    if (!funds::addItem(dm, {{}, QStringLiteral("门店收入"), QStringLiteral("MDSR"), funds::IncomeKind}))
        throw DbError(QStringLiteral("cannot add an item"));
    if (!funds::addItem(dm, {{}, QStringLiteral("房租"), QStringLiteral("FZ"), funds::ExpenseKind}))
        throw DbError(QStringLiteral("cannot add an item"));
    return load(dm, day);
}

// Sets the database's clock to the given day, logs in as administrator and makes sure the default
// customer exists. It then rebuilds the Shop lists. It runs after every open of a seeded database,
// and the lists it builds assume seed's fixed numbering.
Shop load(DataModule& dm, const QDate& day)
{
    Database& db = dm.db();
    dm.setClock([day] { return day; });
    dm.login().UserName = LoginContext::AdministratorName;
    dm.login().UserCategory = LoginContext::AdministratorName;
    dm.EnsureDefaultCustomer();
    Shop shop;
    for (int i = 0; i < ProductCount; ++i) {
        shop.products << productNo(i);
        shop.barcodes << barcodeOf(i);
    }
    for (int i = 0; i < CustomerCount; ++i)
        shop.customers << customerNo(i);
    // LB01 covers products 0 to 3, including LB02's two, matching seed's category tree.
    shop.categoryProducts[QStringLiteral("LB01")] = shop.products.mid(0, 4);
    shop.categoryProducts[QStringLiteral("LB02")] = shop.products.mid(2, 2);
    shop.walkIn = dm.login().DefaultCustomerNo;
    shop.staffNo = StaffNo;
    shop.staffName = StaffName;
    QSqlQuery a = db.query(QStringLiteral("SELECT bianhao FROM zhanghao ORDER BY bianhao"));
    while (a.next())
        shop.accounts << a.value(0).toString();
    // The transfer item is left out, so bookings never pick it.
    QSqlQuery it = db.query(QStringLiteral("SELECT bianhao FROM item WHERE itemname <> :t ORDER BY bianhao"),
                            {{"t", funds::TransferItemName}});
    while (it.next())
        shop.items << it.value(0).toString();
    // The till group is opened once here and reused by every POS step on this Shop.
    shop.group = pos::openTill(db, day);
    return shop;
}

// Any DbError or std::exception is turned into an Applied with threw set and the message kept.
// Other exception types are not caught. The kind is set on every path, so logLine can rely on it.
Applied run(DataModule& dm, const Shop& shop, const Step& step, const QDate& day)
{
    try {
        Applied a = runStep(dm, shop, step, day);
        a.kind = step.kind;
        return a;
    } catch (const DbError& e) {
        Applied a;
        a.kind = step.kind;
        a.threw = true;
        a.message = e.message();
        return a;
    } catch (const std::exception& e) {
        Applied a;
        a.kind = step.kind;
        a.threw = true;
        a.message = QString::fromLocal8Bit(e.what());
        return a;
    }
}

QStringList checkInvariants(Database& db, const Shop& shop)
{
    QStringList out;
    const QString ret = purchasing::ReturnKind;

    // Stock: the starting stock plus every movement.
    out << problems(db, QStringLiteral("stock differs from its movements"),
                    QStringLiteral("SELECT s.bianhao, s.kucun, "
                                   "(SELECT COALESCE(SUM(%1), 0) FROM inout i WHERE i.cpbh = s.bianhao) AS bought, "
                                   "(SELECT COALESCE(SUM(x.xiaoshoushuliang), 0) FROM xf x WHERE x.chanpinbianhao = s.bianhao) AS sold "
                                   "FROM spinfo s WHERE ABS(s.kucun - (:start + "
                                   "(SELECT COALESCE(SUM(%1), 0) FROM inout i WHERE i.cpbh = s.bianhao) - "
                                   "(SELECT COALESCE(SUM(x.xiaoshoushuliang), 0) FROM xf x WHERE x.chanpinbianhao = s.bianhao))) > 0.000001")
                        .arg(stockkinds::signedQuantity(QStringLiteral("i"))),
                    {{"kin_p", stockkinds::Purchase}, {"kin_g", stockkinds::Gain}, {"start", StartStock}});

    // Stock-takes: movement rows only of posted ones, exactly their whole
    // differences; lines only of a stock-take, counts never below 0.
    const Params take{{"g", stockkinds::Gain}, {"l", stockkinds::Loss}, {"posted", stocktake::PostedStatus}};
    // Gain and Loss movement rows must carry the number of a posted stock-take.
    out << problems(db, QStringLiteral("stock-take movement without a posted stock-take"),
                    QStringLiteral("SELECT liushuihao, cpbh FROM inout WHERE leibei IN (:g, :l) AND NOT EXISTS "
                                   "(SELECT 1 FROM pandian p WHERE p.pdbh = inout.liushuihao AND p.zhuangtai = :posted)"),
                    take);
    // For each line of a posted stock-take, shupan minus zhangmian (missing counted as 0) must
    // equal Gain minus Loss for that product, with at most one movement row. Counted 8 against 10
    // on the books needs exactly one Loss row of 2.
    out << problems(db, QStringLiteral("posted difference not booked as one movement"),
                    QStringLiteral("SELECT m.pdbh, m.cpbh, m.shupan, m.zhangmian FROM pandian_mx m, pandian p WHERE p.pdbh = m.pdbh "
                                   "AND p.zhuangtai = :posted AND (ABS(COALESCE(m.shupan - m.zhangmian, 0) - COALESCE((SELECT "
                                   "SUM(CASE WHEN i.leibei = :g THEN i.shuliang ELSE 0 - i.shuliang END) FROM inout i WHERE "
                                   "i.liushuihao = m.pdbh AND i.cpbh = m.cpbh AND i.leibei IN (:g, :l)), 0)) > 0.000001 OR "
                                   "(SELECT COUNT(*) FROM inout i WHERE i.liushuihao = m.pdbh AND i.cpbh = m.cpbh) > 1)"),
                    take);
    out << problems(db, QStringLiteral("stock-take line without its stock-take, or counted below 0"),
                    QStringLiteral("SELECT pdbh, cpbh FROM pandian_mx m WHERE m.shupan < 0 OR NOT EXISTS "
                                   "(SELECT 1 FROM pandian p WHERE p.pdbh = m.pdbh)"));

    // Customer accounts: netted, no empty row, one row each, never below zero.
    out << problems(db, QStringLiteral("account not netted, empty or negative"),
                    QStringLiteral("SELECT unitbianhao, jieyujine, quankuanjine FROM zhuangwu WHERE "
                                   "(jieyujine > 0 AND quankuanjine > 0) OR (jieyujine = 0 AND quankuanjine = 0) "
                                   "OR jieyujine < 0 OR quankuanjine < 0"));
    out << problems(db, QStringLiteral("two account rows"),
                    QStringLiteral("SELECT unitbianhao, COUNT(*) FROM zhuangwu GROUP BY unitbianhao HAVING COUNT(*) > 1"));
    out << problems(db, QStringLiteral("account of no customer"),
                    QStringLiteral("SELECT unitbianhao FROM zhuangwu WHERE NOT EXISTS (SELECT 1 FROM khinfo WHERE 编号 = unitbianhao)"));

    // Each account equals what its ledger rows did to it, worked out here
    // from the rows and their documents.
    QHash<QString, Money> expected;
    {
        // Rows are read into a list and the query is finished before the per-document queries
        // below run on the same database.
        QSqlQuery q = db.query(QStringLiteral("SELECT kehubianhao, zhaiyao, shijijine FROM khjiaofei_m"));
        struct Row {
            QString customer, summary;
            Money amount;
        };
        QList<Row> rows;
        while (q.next())
            rows << Row{q.value(0).toString(), q.value(1).toString(), Money::fromVariant(q.value(2))};
        q.finish();
        for (const Row& row : rows) {
            Money& net = expected[row.customer];
            // The document number sits between the three-character prefix and the first-payment
            // marker. A summary of prefix, then SF plus 12 digits, then the marker yields those 14
            // characters.
            if (row.summary.startsWith(QStringLiteral("单据号"))) {
                const int end = row.summary.indexOf(QStringLiteral("第一次交费"));
                const QString doc = row.summary.mid(3, end - 3);
                // For a credit settlement, the amount due is the document's line total plus its
                // labour fee in whole yuan, and the unpaid part lowers the net. 30 yuan due with
                // 10 paid gives -20.
                if (row.summary.contains(QStringLiteral("欠款结算方式"))) {
                    QSqlQuery d = db.query(QStringLiteral("SELECT SUM(xiaojijine), MAX(weixiufei) FROM xf WHERE luishuihao = :no"),
                                           {{"no", doc}});
                    d.next();
                    const Money due = Money::fromVariant(d.value(0)) + Money::fromYuan(d.value(1).toLongLong());
                    net -= due - row.amount;
                } else if (row.summary.contains(QStringLiteral("冲减结余金额"))) {
                    net -= row.amount;
                }
            } else if (row.summary.startsWith(QStringLiteral("销售外打款"))) {
                net += row.amount;
            } else if (row.summary.startsWith(QStringLiteral("从该客户帐户退现金"))) {
                net += row.amount;
            } else if (row.summary == QStringLiteral("客户退货")) {
                net -= row.amount;
            }
        }
        QHash<QString, Money> stored;
        QSqlQuery z = db.query(QStringLiteral("SELECT unitbianhao, jieyujine, quankuanjine FROM zhuangwu"));
        // Stored net per customer is jieyujine minus quankuanjine. A customer present on only one
        // side is compared against zero Money.
        while (z.next())
            stored[z.value(0).toString()] += Money::fromVariant(z.value(1)) - Money::fromVariant(z.value(2));
        QStringList keys = expected.keys() + stored.keys();
        keys.removeDuplicates();
        for (const QString& k : keys)
            if (expected.value(k) != stored.value(k))
                out << QStringLiteral("account %1 is %2, its ledger rows make %3")
                           .arg(k, stored.value(k).toPlainString(), expected.value(k).toPlainString());
    }

    // Numbers: one document, voucher or booking each.
    out << problems(db, QStringLiteral("voucher used twice"),
                    QStringLiteral("SELECT pingzhenghao FROM khjiaofei_m GROUP BY pingzhenghao HAVING COUNT(*) > 1"));
    out << problems(db, QStringLiteral("refund voucher used twice"),
                    QStringLiteral("SELECT pingzhenghao FROM tuixianjin GROUP BY pingzhenghao HAVING COUNT(*) > 1"));
    // Rows sharing a document number must agree on customer, date and remark.
    out << problems(db, QStringLiteral("document number of two documents"),
                    QStringLiteral("SELECT luishuihao FROM xf GROUP BY luishuihao HAVING COUNT(DISTINCT kehubianhao) > 1 "
                                   "OR COUNT(DISTINCT riqi) > 1 OR COUNT(DISTINCT beizhu) > 1"));
    // A product may appear only once per document. Rows without a product count as the one empty
    // product.
    out << problems(db, QStringLiteral("document number of two documents"),
                    QStringLiteral("SELECT luishuihao FROM xf GROUP BY luishuihao HAVING COUNT(*) <> COUNT(DISTINCT "
                                   "COALESCE(chanpinbianhao, ''))"));
    // Outside stock-take kinds, a movement number may carry only one kind.
    out << problems(db, QStringLiteral("purchase number of two kinds"),
                    QStringLiteral("SELECT liushuihao FROM inout WHERE leibei NOT IN (:g, :l) GROUP BY liushuihao "
                                   "HAVING COUNT(DISTINCT leibei) > 1"),
                    {{"g", stockkinds::Gain}, {"l", stockkinds::Loss}});
    // A purchase return number may appear on only one row.
    out << problems(db, QStringLiteral("return number of two returns"),
                    QStringLiteral("SELECT liushuihao FROM inout WHERE leibei = :r GROUP BY liushuihao HAVING COUNT(*) > 1"),
                    {{"r", ret}});
    // A booking number has one row, or exactly two that sum to zero and name the transfer item.
    // The transfer item is compared against the smallest item number with that name.
    out << problems(db, QStringLiteral("booking number of two bookings"),
                    QStringLiteral("SELECT g.bianhao, COUNT(*), SUM(g.jine) FROM gongshizijin g GROUP BY g.bianhao HAVING "
                                   "COUNT(*) > 2 OR (COUNT(*) = 2 AND (SUM(g.jine) <> 0 OR MIN(g.itemnamebianhao) <> "
                                   "(SELECT MIN(bianhao) FROM item WHERE itemname = :t)))"),
                    {{"t", funds::TransferItemName}});
    // Rows of the transfer item must come in pairs, so a transfer saved by half breaks this.
    out << problems(db, QStringLiteral("half a transfer"),
                    QStringLiteral("SELECT bianhao FROM gongshizijin WHERE itemnamebianhao IN (SELECT bianhao FROM item WHERE "
                                   "itemname = :t) GROUP BY bianhao HAVING COUNT(*) <> 2"),
                    {{"t", funds::TransferItemName}});

    // Nothing without its document, and each document with its ledger row.
    out << problems(db, QStringLiteral("settlement row without its document"),
                    QStringLiteral("SELECT pingzhenghao, zhaiyao FROM khjiaofei_m k WHERE SUBSTR(zhaiyao, 1, 3) = :p AND NOT EXISTS "
                                   "(SELECT 1 FROM xf WHERE xf.kehubianhao = k.kehubianhao AND "
                                   "SUBSTR(k.zhaiyao, 4, LENGTH(xf.luishuihao)) = xf.luishuihao)"),
                    {{"p", QStringLiteral("单据号")}});
    // Every SF document except POS ones needs exactly one ledger row of its customer that starts
    // with prefix, number and marker. The length 3 + 14 + 5 = 22 assumes 14-character document
    // numbers.
    out << problems(db, QStringLiteral("settled document without one settlement row"),
                    QStringLiteral("SELECT DISTINCT x.luishuihao FROM xf x WHERE SUBSTR(x.luishuihao, 1, 2) = :sf AND "
                                   "(x.beizhu IS NULL OR x.beizhu <> :pos) AND (SELECT COUNT(*) FROM khjiaofei_m k WHERE "
                                   "k.kehubianhao = x.kehubianhao AND SUBSTR(k.zhaiyao, 1, :len) = :pre || x.luishuihao || :post) <> 1"),
                    {{"sf", QStringLiteral("SF")}, {"pos", PosRemark}, {"len", 3 + 14 + 5},
                     {"pre", QStringLiteral("单据号")}, {"post", QStringLiteral("第一次交费")}});
    // Customer-return ledger rows use the return's document number as their voucher. The next
    // check requires the reverse direction too.
    out << problems(db, QStringLiteral("return row without its return"),
                    QStringLiteral("SELECT pingzhenghao FROM khjiaofei_m k WHERE zhaiyao = :r AND NOT EXISTS "
                                   "(SELECT 1 FROM xf WHERE xf.luishuihao = k.pingzhenghao)"),
                    {{"r", QStringLiteral("客户退货")}});
    out << problems(db, QStringLiteral("customer return without its ledger row"),
                    QStringLiteral("SELECT DISTINCT luishuihao FROM xf x WHERE SUBSTR(luishuihao, 1, 4) = :p AND NOT EXISTS "
                                   "(SELECT 1 FROM khjiaofei_m k WHERE k.pingzhenghao = x.luishuihao AND k.zhaiyao = :r)"),
                    {{"p", QStringLiteral("KHTH")}, {"r", QStringLiteral("客户退货")}});
    // A refund and its ledger row share voucher and customer, and the ledger amount is the refund
    // amount negated.
    out << problems(db, QStringLiteral("refund without its ledger row"),
                    QStringLiteral("SELECT pingzhenghao FROM tuixianjin t WHERE NOT EXISTS (SELECT 1 FROM khjiaofei_m k WHERE "
                                   "k.pingzhenghao = t.pingzhenghao AND k.kehubianhao = t.kehubianhao AND k.shijijine = 0 - t.shijijine)"));
    out << problems(db, QStringLiteral("refund ledger row without its refund"),
                    QStringLiteral("SELECT pingzhenghao FROM khjiaofei_m k WHERE SUBSTR(zhaiyao, 1, 9) = :p AND NOT EXISTS "
                                   "(SELECT 1 FROM tuixianjin t WHERE t.pingzhenghao = k.pingzhenghao)"),
                    {{"p", QStringLiteral("从该客户帐户退现金")}});
    // A line with an empty or null product is allowed. Any other product number, and every
    // movement's product, must exist in spinfo.
    out << problems(db, QStringLiteral("line of no product"),
                    QStringLiteral("SELECT luishuihao FROM xf WHERE chanpinbianhao IS NOT NULL AND chanpinbianhao <> '' AND NOT EXISTS "
                                   "(SELECT 1 FROM spinfo WHERE bianhao = xf.chanpinbianhao) UNION ALL "
                                   "SELECT liushuihao FROM inout WHERE NOT EXISTS (SELECT 1 FROM spinfo WHERE bianhao = inout.cpbh)"));
    out << problems(db, QStringLiteral("booking of no account"),
                    QStringLiteral("SELECT bianhao FROM gongshizijin WHERE NOT EXISTS (SELECT 1 FROM zhanghao z WHERE "
                                   "z.bianhao = gongshizijin.zhanghaobianhao)"));

    // Signs that cannot be otherwise.
    out << problems(db, QStringLiteral("wrong sign"),
                    QStringLiteral("SELECT pingzhenghao, shijijine FROM tuixianjin WHERE shijijine <= 0 UNION ALL "
                                   "SELECT pingzhenghao, shijijine FROM khjiaofei_m WHERE (SUBSTR(zhaiyao, 1, 5) = :pay AND shijijine <= 0) "
                                   "OR (SUBSTR(zhaiyao, 1, 9) = :refund AND shijijine >= 0) OR (zhaiyao = :ret AND shijijine >= 0) "
                                   "OR (SUBSTR(zhaiyao, 1, 3) = :doc AND shijijine < 0) UNION ALL "
                                   "SELECT liushuihao, shuliang FROM inout WHERE leibei IN (:out, :g, :l) AND shuliang <= 0 UNION ALL "
                                   "SELECT luishuihao, xiaoshoushuliang FROM xf WHERE SUBSTR(luishuihao, 1, 4) = :khth AND "
                                   "xiaoshoushuliang >= 0 UNION ALL "
                                   "SELECT bianhao, jine FROM gongshizijin WHERE (leibie = :inc AND jine <= 0) OR (leibie = :exp AND jine >= 0)"),
                    {{"pay", QStringLiteral("销售外打款")}, {"refund", QStringLiteral("从该客户帐户退现金")},
                     {"ret", QStringLiteral("客户退货")}, {"doc", QStringLiteral("单据号")}, {"out", ret},
                     {"khth", QStringLiteral("KHTH")}, {"inc", funds::IncomeKind}, {"exp", funds::ExpenseKind},
                     {"g", stockkinds::Gain}, {"l", stockkinds::Loss}});
    Q_UNUSED(shop);
    return out;
}

// Produces at most one log line per step. Refused, thrown and count steps give none. A post gives
// "post Kind number", a save gives "new Kind number", and a deletion gives "del Kind number
// product". trimmed removes the space left when there is no product.
QString logLine(const Applied& a)
{
    if (!a.ok || a.threw || a.kind == Kind::CountStocktake)
        return {};
    if (a.kind == Kind::PostStocktake)
        return QStringLiteral("post %1 %2").arg(kindName(a.kind), a.target);
    if (!a.number.isEmpty())
        return QStringLiteral("new %1 %2").arg(kindName(a.kind), a.number);
    if (!a.target.isEmpty())
        return QStringLiteral("del %1 %2 %3").arg(kindName(a.kind), a.target, a.targetProduct).trimmed();
    return {};
}

// Names the kind run before k so that k has something to act on. Refund follows Payment, and
// DeleteBooking follows Transfer rather than Booking. Kinds without a predecessor give nullopt.
std::optional<Kind> creatorOf(Kind k)
{
    switch (k) {
    case Kind::DeletePurchaseLine: return Kind::Purchase;
    case Kind::DeletePurchaseReturn: return Kind::PurchaseReturn;
    case Kind::DeleteSale: return Kind::Sale;
    case Kind::DeleteCustomerReturn: return Kind::CustomerReturn;
    case Kind::DeletePayment: return Kind::Payment;
    case Kind::DeleteRefund: return Kind::Refund;
    case Kind::Refund: return Kind::Payment;
    case Kind::DeleteBooking: return Kind::Transfer;
    case Kind::CountStocktake: return Kind::StartStocktake;
    case Kind::PostStocktake: return Kind::CountStocktake;
    case Kind::DeleteStocktake: return Kind::PostStocktake;
    default: return std::nullopt;
    }
}

// Follows creatorOf back to a kind with none and returns the chain earliest first. DeleteStocktake
// gives StartStocktake, CountStocktake, PostStocktake.
QList<Kind> makersOf(Kind k)
{
    QList<Kind> out;
    for (std::optional<Kind> c = creatorOf(k); c; c = creatorOf(*c))
        out.prepend(*c);
    return out;
}

namespace {

// Where a number of this kind is stored.
QString storeOf(const QString& kind)
{
    // Picks the table by kind name as logged. Kinds not matched here, such as sales, repairs,
    // customer returns and POS sales, are looked up in xf.
    if (kind == QLatin1String("Purchase") || kind == QLatin1String("PurchaseReturn") || kind == QLatin1String("DeletePurchaseLine")
        || kind == QLatin1String("DeletePurchaseReturn"))
        return QStringLiteral("SELECT COUNT(*) FROM inout WHERE liushuihao = :no");
    if (kind == QLatin1String("Payment") || kind == QLatin1String("DeletePayment"))
        return QStringLiteral("SELECT COUNT(*) FROM khjiaofei_m WHERE pingzhenghao = :no");
    if (kind == QLatin1String("Refund") || kind == QLatin1String("DeleteRefund"))
        return QStringLiteral("SELECT COUNT(*) FROM tuixianjin WHERE pingzhenghao = :no");
    if (kind == QLatin1String("Booking") || kind == QLatin1String("Transfer") || kind == QLatin1String("DeleteBooking"))
        return QStringLiteral("SELECT COUNT(*) FROM gongshizijin WHERE bianhao = :no");
    if (kind.endsWith(QLatin1String("Stocktake")))
        return QStringLiteral("SELECT COUNT(*) FROM pandian WHERE pdbh = :no");
    return QStringLiteral("SELECT COUNT(*) FROM xf WHERE luishuihao = :no");
}

} // namespace

// Replays the log against the database. Every number logged as new must still have rows unless it
// was logged deleted. A posted stock-take must not remain in another state, and every logged
// deletion must be gone. unlogged forgives that many missing numbers, for a deletion that finished
// but was never logged.
QStringList verifyLog(Database& db, const QStringList& lines, int unlogged)
{
    QStringList out;
    QHash<QString, QString> created; // number → kind
    QSet<QString> deleted;           // whole numbers gone
    QSet<QString> deletedLines;      // purchase number + product
    QList<QStringList> deletions;
    QStringList posted;
    for (const QString& l : lines) {
        // Lines with fewer than three fields are skipped, and any first word other than post or
        // new is read as a deletion.
        const QStringList f = l.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 3)
            continue;
        if (f[0] == QLatin1String("post")) {
            posted << f[2];
        } else if (f[0] == QLatin1String("new")) {
            if (created.contains(f[2]))
                out << QStringLiteral("number reported twice: ") + f[2];
            created.insert(f[2], f[1]);
        } else {
            // A purchase line deletion is keyed by number and product, so the rest of that
            // purchase is still expected to exist.
            if (f[1] == QLatin1String("DeletePurchaseLine") && f.size() > 3)
                deletedLines.insert(f[2] + QLatin1Char(' ') + f[3]);
            else
                deleted.insert(f[2]);
            deletions << f;
        }
    }
    for (auto it = created.constBegin(); it != created.constEnd(); ++it) {
        if (deleted.contains(it.key()))
            continue;
        const int n = db.scalar(storeOf(it.value()), {{"no", it.key()}}).toInt();
        // A purchase whose every line was deleted line by line is gone too.
        const bool purchaseEmptied = it.value() == QLatin1String("Purchase") && n == 0
                                     && std::any_of(deletedLines.begin(), deletedLines.end(),
                                                    [&](const QString& k) { return k.startsWith(it.key() + QLatin1Char(' ')); });
        // The post-decrement forgives the first unlogged misses. With unlogged = 1 the first
        // missing number passes and the second is reported. Which one passes follows QHash order,
        // which is unspecified.
        if (n == 0 && !purchaseEmptied && unlogged-- <= 0)
            out << QStringLiteral("reported saved but missing: %1 %2").arg(it.value(), it.key());
    }
    // A posted stock-take that is gone was deleted (checked above as a number).
    for (const QString& no : posted)
        if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM pandian WHERE pdbh = :no AND zhuangtai <> :s"),
                      {{"no", no}, {"s", stocktake::PostedStatus}})
                .toInt()
            != 0)
            out << QStringLiteral("reported posted but still open: ") + no;
    // Line deletions check only their number and product pair. Other deletions check the whole
    // number in its kind's table.
    for (const QStringList& f : deletions) {
        if (f[1] == QLatin1String("DeletePurchaseLine") && f.size() > 3) {
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM inout WHERE liushuihao = :no AND cpbh = :p"), {{"no", f[2]}, {"p", f[3]}})
                    .toInt()
                != 0)
                out << QStringLiteral("reported deleted but present: ") + f.join(QLatin1Char(' '));
        } else if (db.scalar(storeOf(f[1]), {{"no", f[2]}}).toInt() != 0) {
            out << QStringLiteral("reported deleted but present: ") + f.join(QLatin1Char(' '));
        }
    }
    return out;
}

ConnectionSettings settingsOf(const QString& target)
{
    if (target.startsWith(QLatin1String("pg:"))) {
        const QStringList f = target.split(QLatin1Char(':'));
        ConnectionSettings s;
        s.engine = ConnectionSettings::Engine::Postgres;
        s.host = QStringLiteral("127.0.0.1");
        s.port = f.value(1).toInt();
        s.user = QStringLiteral("postgres");
        s.databaseName = f.value(2);
        return s;
    }
    return ConnectionSettings::sqlite(target.mid(target.indexOf(QLatin1Char(':')) + 1));
}

// Throws DbError with the open failure's message. Otherwise the caller owns the open database.
std::unique_ptr<Database> openDatabase(const QString& target)
{
    auto db = std::make_unique<Database>(settingsOf(target));
    if (const Outcome o = db->open(); !o)
        throw DbError(o.message());
    return db;
}

// PostgreSQL: connects to the postgres database, creates the target database when it is absent,
// then drops and recreates the public schema so no tables remain. SQLite: removes the file and its
// -wal, -shm and -journal side files, makes the folder and opens a new file.
std::unique_ptr<Database> emptyDatabase(const QString& target)
{
    const ConnectionSettings s = settingsOf(target);
    if (s.engine == ConnectionSettings::Engine::Postgres) {
        ConnectionSettings admin = s;
        admin.databaseName = QStringLiteral("postgres");
        Database server(admin);
        if (const Outcome o = server.open(); !o)
            throw DbError(o.message());
        if (!server.exists(QStringLiteral("SELECT 1 FROM pg_database WHERE datname = :n"), {{"n", s.databaseName}})) {
            // The name is ours (a fixed harness name), not outside input.
            server.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(s.databaseName));
        }
        auto db = openDatabase(target);
        db->exec(QStringLiteral("DROP SCHEMA public CASCADE"));
        db->exec(QStringLiteral("CREATE SCHEMA public"));
        return db;
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(s.sqliteFile + suffix);
    QDir().mkpath(QFileInfo(s.sqliteFile).absolutePath());
    return openDatabase(target);
}

// Reduces the indices 0 to n-1 to a smaller list for which fails still returns true. It tries
// dropping one chunk at a time and keeps the first removal that still fails. It then lowers the
// chunk count by one (not below 2), and doubles it when no chunk could go. budget limits the calls
// of fails, and the empty list is never tried.
QList<int> shrink(int n, const std::function<bool(const QList<int>&)>& fails, int budget)
{
    QList<int> current;
    for (int i = 0; i < n; ++i)
        current << i;
    int chunks = 2;
    while (current.size() >= 2 && budget > 0) {
        // Ceiling division: eight indices in 2 chunks gives chunks of 4, so the first pass tries
        // dropping 0 to 3, then 4 to 7.
        const int size = int((current.size() + chunks - 1) / chunks);
        bool reduced = false;
        for (int start = 0; start < current.size() && budget > 0; start += size) {
            // The list without this chunk.
            QList<int> rest = current.mid(0, start) + current.mid(start + size);
            --budget;
            if (!rest.isEmpty() && fails(rest)) {
                current = rest;
                chunks = std::max(chunks - 1, 2);
                reduced = true;
                break;
            }
        }
        if (!reduced) {
            // With one index per chunk and nothing removable, no single index can be dropped, so
            // the search stops.
            if (chunks >= current.size())
                break;
            chunks = std::min(int(current.size()), chunks * 2);
        }
    }
    return current;
}

// Dumps the listed tables as text, one line per row with cells joined by '|'. Each table's rows
// are sorted, so two databases with the same rows give equal strings whatever order the engine
// returns them in.
QString snapshot(Database& db)
{
    static const QStringList tables{QStringLiteral("spinfo"),      QStringLiteral("inout"),       QStringLiteral("xf"),
                                    QStringLiteral("zhuangwu"),    QStringLiteral("khjiaofei_m"), QStringLiteral("tuixianjin"),
                                    QStringLiteral("gongshizijin"), QStringLiteral("numbering_state"),
                                    QStringLiteral("pandian"),     QStringLiteral("pandian_mx")};
    QString out;
    for (const QString& t : tables) {
        QStringList rows;
        QSqlQuery q = db.query(QStringLiteral("SELECT * FROM %1").arg(t));
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        rows.sort();
        out += t + QLatin1Char('\n') + rows.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    return out;
}

} // namespace shopsim
