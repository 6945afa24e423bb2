/*
 * Holds the rules of a sales or repair document: building a draft in memory, parsing typed
 * quantities, prices and labour fees, adding and removing lines, and the checks run before
 * settlement. settle() is the only function that writes. It rechecks every line and the totals.
 * Then, in one transaction, it lowers stock, draws the document and voucher numbers, inserts the
 * xf rows and the khjiaofei_m ledger row, and moves the customer account. The remark and summary
 * builders decide the texts stored with those rows. storedAmountDue() reads a saved document's
 * total back from its rows.
 */
#include "sales/sales_document.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "data/numbering.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace sales {

namespace {

// The labour fee is whole yuan, so its ceiling is the amount bound converted to an int.
// parseLabourFee and settle both compare against it.
constexpr int MaxLabourFee = int(bounds::MaxAmountYuan);

// Line amounts, goods total and amount due, each within the amount bound;
// the refusal text when one is not. Nothing wraps on the way.
Result<Money> checkedAmountDue(const Draft& draft)
{
    Money due;
    for (const DraftLine& l : draft.lines) {
        const auto amount = bounds::lineAmount(l.price, l.quantity);
        // A line whose own amount is out of range yields no sum, so both kinds of failure fall to
        // the same refusal.
        const auto sum = amount ? bounds::add(due, *amount) : std::nullopt;
        if (!sum)
            return Result<Money>::failure(bounds::AmountOutOfRangeMessage);
        due = *sum;
    }
    // Only a repair's fee counts, matching amountDue().
    if (draft.mode == Mode::Repair) {
        const auto sum = bounds::add(due, Money::fromYuan(draft.labourFee));
        if (!sum)
            return Result<Money>::failure(bounds::AmountOutOfRangeMessage);
        due = *sum;
    }
    return due;
}

// A line is added only while the whole draft stays within the bound.
Outcome appendLine(Draft& draft, DraftLine line)
{
    // The line goes in first because the check works on the whole draft. On failure removeLast()
    // undoes exactly this append and leaves the draft as it was.
    draft.lines.append(line);
    if (const Result<Money> due = checkedAmountDue(draft); !due) {
        draft.lines.removeLast();
        return due.outcome();
    }
    return Outcome::success();
}

// Daily series for the document number with prefix SF, keyed on the working day from dm.today().
// newDraft only proposes from it; settle draws from it.
numbering::Series documentSeries(DataModule& dm)
{
    return numbering::daily(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"), dm.today());
}

// Same daily scheme for the PZ voucher number of the khjiaofei_m ledger row.
numbering::Series voucherSeries(DataModule& dm)
{
    return numbering::daily(QStringLiteral("pingzhenghao"), QStringLiteral("khjiaofei_m"), QStringLiteral("PZ"),
                            dm.today());
}

// Each settlement kind maps to the word that opens xf.beizhu. The empty return is reached only for
// a value outside the three enumerators.
QString settlementWord(Settlement s)
{
    switch (s) {
    case Settlement::Full:
        return QStringLiteral("全款结算");
    case Settlement::Discount:
        return QStringLiteral("优惠结算");
    case Settlement::Credit:
        return QStringLiteral("欠款结算");
    }
    return {};
}

} // namespace

// Linear scan. Both addLine overloads refuse a product already held, so a draft built through them
// carries each product at most once.
bool Draft::holds(const QString& productNo) const
{
    for (const DraftLine& l : lines)
        if (l.productNo == productNo)
            return true;
    return false;
}

// Sums every matching line rather than stopping at the first one.
double Draft::heldQuantity(const QString& productNo) const
{
    double q = 0;
    for (const DraftLine& l : lines)
        if (l.productNo == productNo)
            q += l.quantity;
    return q;
}

// The administrator gets no staff member, so checkHead refuses the draft until a staff member is
// picked; any other login is preset as the staff. The number is only proposed and may differ from
// the one settle() saves.
Draft newDraft(DataModule& dm, Mode mode)
{
    Draft d;
    d.mode = mode;
    const LoginContext& login = dm.login();
    if (login.UserName != LoginContext::AdministratorName) {
        d.staffNo = login.UserNo;
        d.staffName = login.UserName;
    }
    d.customerNo = login.DefaultCustomerNo;
    d.customerName = login.DefaultCustomerName;
    d.date = dm.today();
    d.proposedNo = numbering::propose(dm.db(), documentSeries(dm));
    return d;
}

// Uses DraftLine::amount(), the rounded price × quantity. The total is therefore the sum of
// rounded line amounts, the same values settle() writes to xiaojijine.
Money goodsTotal(const Draft& draft)
{
    Money total;
    for (const DraftLine& l : draft.lines)
        total += l.amount();
    return total;
}

// Unchecked addition. Drafts built through addLine stay within the bound, because appendLine
// refuses any line that would break it.
Money amountDue(const Draft& draft)
{
    Money due = goodsTotal(draft);
    if (draft.mode == Mode::Repair)
        due += Money::fromYuan(draft.labourFee);
    return due;
}

// Example: " 2.5 " trims to 2.5 and passes. "0", "-1", non-numbers and infinities fail with
// QuantityMessage. A finite value beyond the shop's bound fails with the out-of-range text
// instead.
Result<double> parseQuantity(const QString& text)
{
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(q) || q <= 0)
        return Result<double>::failure(QuantityMessage);
    if (!bounds::quantityInRange(q))
        return Result<double>::failure(bounds::QuantityOutOfRangeMessage);
    return q;
}

Result<Money> parsePrice(const QString& text)
{
    const QString t = text.trimmed();
    // Money::parse also reads grouped text; a price is typed plain.
    if (t.contains(QLatin1Char(',')))
        return Result<Money>::failure(PriceMessage);
    // A negative price is refused with the same text as unreadable input, so the user sees one
    // price message for both.
    const auto m = Money::parse(t);
    if (!m || m->isNegative())
        return Result<Money>::failure(PriceMessage);
    if (!bounds::amountInRange(*m))
        return Result<Money>::failure(bounds::AmountOutOfRangeMessage);
    return *m;
}

// Example: "" gives 0 and "120" gives 120. "12.5" and "-3" fail with LabourFeeMessage, and a value
// above MaxLabourFee fails with the amount bound text. Reading as qlonglong first lets a large
// value reach the bound check instead of failing as unreadable.
Result<int> parseLabourFee(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong fee = t.toLongLong(&ok);
    if (!ok || fee < 0)
        return Result<int>::failure(LabourFeeMessage);
    if (fee > MaxLabourFee)
        return Result<int>::failure(bounds::AmountOutOfRangeMessage);
    return int(fee);
}

// A product not counted in stock shows the fixed zero-stock text whatever kucun holds. Otherwise
// up to 15 significant digits are shown, so fractional quantities are not rounded away.
QString LineProduct::stockText() const
{
    if (!stockCounted)
        return QStringLiteral("库存为0");
    return QStringLiteral("库存数量：") + QString::number(shownStock, 'g', 15);
}

// Joined with carriage returns so each part shows on its own line.
QString LineProduct::text() const
{
    return QStringList{name, model, guige, description}.join(QLatin1Char('\r'));
}

// Reads the product's facts for the line dialog. A missing row becomes the ProductGoneMessage
// refusal rather than an empty product. Example: kucun 10 with 3 already on the draft shows 7.
Result<LineProduct> lineProduct(Database& db, const Draft& draft, const QString& productNo)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, mingcheng, xinghao, guige, miaoshu, cankaoshoujia, cptype, kucun, "
                                          "AvgPrice "
                                          "FROM spinfo WHERE bianhao = :no"),
                           {{"no", productNo}});
    if (!q.next())
        return Result<LineProduct>::failure(ProductGoneMessage.arg(productNo));
    LineProduct p;
    p.number = q.value(0).toString();
    p.name = q.value(1).toString();
    p.model = q.value(2).toString();
    p.guige = q.value(3).toString();
    p.description = q.value(4).toString();
    p.referencePrice = Money::fromVariant(q.value(5));
    // Only the exact StockProduct type text marks a stock-counted product.
    p.stockCounted = q.value(6).toString() == StockProduct;
    p.storedStock = q.value(7).toDouble();
    p.avgPrice = Money::fromVariant(q.value(8));
    p.shownStock = p.storedStock - draft.heldQuantity(productNo);
    return p;
}

QString OtherPrice::caption() const
{
    return QStringLiteral("%1   %2").arg(price.format(), notes);
}

// Alternative prices in insertion order (ORDER BY ID); an unknown product gives an empty list.
QList<OtherPrice> otherPrices(Database& db, const QString& productNo)
{
    QList<OtherPrice> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT price, Notes FROM SpJianGe WHERE GoodsID = :no ORDER BY ID"),
                           {{"no", productNo}});
    while (q.next())
        out.append({Money::fromVariant(q.value(0)), q.value(1).toString()});
    return out;
}

// Only the SQL and its parameters are built here; the caller runs the query, so this touches no
// database.
ListQuery customerPriceHistory(const QString& customerNo, const QString& productNo)
{
    return {QStringLiteral("SELECT riqi AS 日期, xiaoshoudanjia AS 成交价格 FROM xf "
                           "WHERE kehubianhao = :kehubianhao AND chanpinbianhao = :chanpinbianhao ORDER BY riqi"),
            {{"kehubianhao", customerNo}, {"chanpinbianhao", productNo}}};
}

// Checks run in a fixed order: duplicate, quantity, price, then existence, so the cheap checks
// refuse before any query. The average cost read here is kept on the line, while settle() writes
// the cost read at the moment of sale.
Outcome addLine(Database& db, Draft& draft, const QString& productNo, const QString& priceText,
                const QString& quantityText)
{
    if (draft.holds(productNo))
        return Outcome::failure(DuplicateLineMessage);
    const Result<double> quantity = parseQuantity(quantityText);
    if (!quantity)
        return quantity.outcome();
    const Result<Money> price = parsePrice(priceText);
    if (!price)
        return price.outcome();
    const QVariant cost = db.scalar(QStringLiteral("SELECT AvgPrice FROM spinfo WHERE bianhao = :no"), {{"no", productNo}});
    // An invalid result is taken as no such product.
    if (!cost.isValid())
        return Outcome::failure(ProductGoneMessage.arg(productNo));
    return appendLine(draft, {productNo, *price, *quantity, Money::fromVariant(cost)});
}

// Same checks without a query. The cost comes from the LineProduct already read, so it is as old
// as that read.
Outcome addLine(Draft& draft, const LineProduct& product, const QString& priceText, const QString& quantityText)
{
    if (draft.holds(product.number))
        return Outcome::failure(DuplicateLineMessage);
    const Result<double> quantity = parseQuantity(quantityText);
    if (!quantity)
        return quantity.outcome();
    const Result<Money> price = parsePrice(priceText);
    if (!price)
        return price.outcome();
    return appendLine(draft, {product.number, *price, *quantity, product.avgPrice});
}

// Removes only the first matching line, or returns the refusal text when the product is not on the
// draft.
Outcome removeLine(Draft& draft, const QString& productNo)
{
    for (qsizetype i = 0; i < draft.lines.size(); ++i)
        if (draft.lines[i].productNo == productNo) {
            draft.lines.removeAt(i);
            return Outcome::success();
        }
    return Outcome::failure(NoLineToRemoveMessage);
}

Outcome checkHead(const Draft& draft)
{
    // The pickers set number and name together; the rows need the number.
    if (draft.customerNo.trimmed().isEmpty())
        return Outcome::failure(NoCustomerMessage);
    // Staff is checked second, so a draft lacking both reports the customer first.
    if (draft.staffNo.trimmed().isEmpty())
        return Outcome::failure(NoStaffMessage);
    return Outcome::success();
}

// A repair may settle with no lines if it carries a labour fee; settle() then records it on a row
// without a product.
Outcome checkReady(const Draft& draft)
{
    if (const Outcome head = checkHead(draft); !head)
        return head;
    if (draft.mode == Mode::Sale && draft.lines.isEmpty())
        return Outcome::failure(EmptySaleMessage);
    if (draft.mode == Mode::Repair && draft.lines.isEmpty() && draft.labourFee == 0)
        return Outcome::failure(EmptyRepairMessage);
    return Outcome::success();
}

// Distinct, non-empty repair items from every saved xf row, sorted. Each call queries the database
// again.
QStringList repairItems(Database& db)
{
    QStringList out;
    QSqlQuery q = db.query(QStringLiteral("SELECT DISTINCT weixiuxiangmu FROM xf WHERE weixiuxiangmu IS NOT NULL "
                                          "AND weixiuxiangmu <> '' ORDER BY weixiuxiangmu"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Credit or Direct gives just word, "::" and the remark. Example: Discount, Cash, received
// "80.00", remark "x" gives "优惠结算::现金结算  实收：80.00,x". Full with Balance gives "全款结算;;冲减结余金额x". The
// received amount appears only when the settlement is not Full.
QString settlementRemark(Settlement s, Method m, const QString& received, const QString& remark)
{
    const QString word = settlementWord(s);
    const QString r = remark.trimmed();
    if (s == Settlement::Credit || m == Method::Direct)
        return word + QStringLiteral("::") + r;
    const bool full = s == Settlement::Full;
    if (m == Method::Cash)
        return full ? word + QStringLiteral("::现金结算") + r
                    : word + QStringLiteral("::现金结算  实收：") + received + QStringLiteral(",") + r;
    return full ? word + QStringLiteral(";;冲减结余金额") + r
                : word + QStringLiteral(";;冲减结余金额  实收：") + received + QStringLiteral(",") + r;
}

// settle() passes this text to ledger::classify, so its form, including the ";;冲减结余金额" suffix for
// a balance settlement, decides the account movement.
QString settlementSummary(Settlement s, Method m, const QString& documentNo)
{
    const QString head = ledger::settlementSummaryPrefix(documentNo);
    const QString way = s == Settlement::Full       ? QStringLiteral("全款结算方式")
                        : s == Settlement::Discount ? QStringLiteral("优惠结算方式")
                                                    : QStringLiteral("欠款结算方式");
    if (m == Method::Balance && s != Settlement::Credit)
        return head + QStringLiteral(",") + way + QStringLiteral(";;冲减结余金额");
    return head + QStringLiteral("::") + way;
}

// Repair documents store this instead of the settlement remark, so a repair's beizhu carries no
// settlement word.
QString repairRemark(const QString& remark)
{
    return QStringLiteral("维修::") + remark.trimmed();
}

// Full always receives the whole due and ignores the typed text. Otherwise grouped text such as
// "1,000" is refused as unreadable, and a value below 0 or above the due is refused. Example: with
// a due of 100, "120" fails and "0" passes.
Result<Money> receivedAmount(const Draft& draft, const SettleRequest& request)
{
    const Money due = amountDue(draft);
    if (request.settlement == Settlement::Full)
        return due;
    const QString t = request.receivedText.trimmed();
    const auto m = t.contains(QLatin1Char(',')) ? std::nullopt : Money::parse(t);
    if (!m)
        return Result<Money>::failure(AmountMessage);
    if (m->isNegative() || *m > due)
        return Result<Money>::failure(AmountRangeMessage);
    return *m;
}

// Nets balance against debt so only one side shows. Example: balance 100 and debt 30 give balance
// 70, debt 0. Balance 20 and debt 50 give balance 0, debt 30. Equal values show both as zero.
AccountView accountView(Database& db, const QString& customerNo)
{
    const ledger::Account a = ledger::readAccount(db, customerNo);
    const Money net = a.balance - a.debt;
    return net > Money() ? AccountView{net, Money()} : AccountView{Money(), -net};
}

// Rechecks every field, because a Draft can be filled without going through the parsers.
Result<Settled> settle(DataModule& dm, const Draft& draft, const SettleRequest& request)
{
    if (const Outcome ready = checkReady(draft); !ready)
        return Result<Settled>::failure(ready.message());
    if (draft.labourFee < 0)
        return Result<Settled>::failure(LabourFeeMessage);
    if (draft.labourFee > MaxLabourFee)
        return Result<Settled>::failure(bounds::AmountOutOfRangeMessage);
    for (const DraftLine& l : draft.lines) {
        if (!std::isfinite(l.quantity) || l.quantity <= 0)
            return Result<Settled>::failure(QuantityMessage);
        if (!bounds::quantityInRange(l.quantity))
            return Result<Settled>::failure(bounds::QuantityOutOfRangeMessage);
        if (l.price.isNegative())
            return Result<Settled>::failure(PriceMessage);
        if (!bounds::amountInRange(l.price))
            return Result<Settled>::failure(bounds::AmountOutOfRangeMessage);
    }
    const Result<Money> checkedDue = checkedAmountDue(draft);
    if (!checkedDue)
        return Result<Settled>::failure(checkedDue.message());
    const Result<Money> received = receivedAmount(draft, request);
    if (!received)
        return Result<Settled>::failure(received.message());

    const Money due = *checkedDue;
    const bool repair = draft.mode == Mode::Repair;
    // Credit ignores the chosen method, so a credit sale never takes the balance path below.
    const Method method = request.settlement == Settlement::Credit ? Method::Direct : request.method;
    Database& db = dm.db();
    try {
        Transaction tx(db);
        Settled s;
        s.due = due;
        s.received = *received;
        // Stock rows in product order, then the numbers, then the account:
        // every till takes its locks in this order, so none waits on another
        // in a circle. The numbers come as late as their rows allow, since
        // their series stays locked until the commit.
        QList<DraftLine> byProduct = draft.lines;
        // The sort only orders the UPDATEs; the xf rows below are inserted in the draft's own
        // order.
        std::stable_sort(byProduct.begin(), byProduct.end(),
                         [](const DraftLine& a, const DraftLine& b) { return a.productNo < b.productNo; });
        // Returning from inside the try skips tx.commit(), so stock already lowered in this loop
        // is not committed.
        for (const DraftLine& l : byProduct) {
            // No stock row changed: the product was deleted meanwhile.
            if (db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = :no"),
                        {{"q", l.quantity}, {"no", l.productNo}})
                == 0)
                return Result<Settled>::failure(ProductGoneMessage.arg(l.productNo));
        }
        // Both numbers are drawn inside the transaction, so a later refusal or error also skips
        // their commit.
        s.documentNo = numbering::draw(db, documentSeries(dm));
        s.voucherNo = numbering::draw(db, voucherSeries(dm));
        const QString beizhu = repair ? repairRemark(draft.remark)
                                      : settlementRemark(request.settlement, method,
                                                         received->toPlainString(), draft.remark);
        const QString zhaiyao = settlementSummary(request.settlement, method, s.documentNo);
        const QVariant date = Dialect::date(draft.date);
        // Head fields shared by every xf row of the document. A sale stores 0 and empty repair
        // fields.
        Params head{{"lsh", s.documentNo},
                    {"riqi", date},
                    {"khbh", draft.customerNo.trimmed()},
                    {"zybh", draft.staffNo.trimmed()},
                    {"bz", beizhu},
                    {"bdss", received->toVariant()},
                    {"wxf", repair ? draft.labourFee : 0},
                    {"wxxm", repair ? QVariant(draft.repairItem.trimmed()) : QVariant(QString())},
                    {"wxbz", repair ? QVariant(draft.repairRemark.trimmed()) : QVariant(QString())}};
        // cpbh2 carries the same product number under a second name, for the subquery's own
        // placeholder.
        for (const DraftLine& l : draft.lines) {
            Params p = head;
            p.insert(QStringLiteral("cpbh"), l.productNo);
            p.insert(QStringLiteral("cpbh2"), l.productNo);
            p.insert(QStringLiteral("dj"), l.price.toVariant());
            p.insert(QStringLiteral("sl"), l.quantity);
            p.insert(QStringLiteral("xjje"), l.amount().toVariant());
            // The average cost of the moment of sale, taken in the same statement.
            db.exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, chanpinbianhao, "
                                   "xiaoshoudanjia, xiaoshoushuliang, xiaojijine, bdss, beizhu, weixiufei, weixiuxiangmu, "
                                   "weixiubeizhu, AvgPrice) VALUES (:lsh, :riqi, :khbh, :zybh, :cpbh, :dj, :sl, :xjje, "
                                   ":bdss, :bz, :wxf, :wxxm, :wxbz, "
                                   "(SELECT AvgPrice FROM spinfo WHERE bianhao = :cpbh2))"),
                    p);
        }
        // Checked after the inserts but before the commit, so this refusal skips tx.commit() like
        // the others.
        if (method == Method::Balance) {
            // Only the amount taken is compared, with the balance as it is now.
            const ledger::Account a = ledger::readAccount(db, draft.customerNo.trimmed(), true);
            if (*received > a.balance - a.debt)
                return Result<Settled>::failure(BalanceTooSmallMessage);
        }
        if (repair && draft.lines.isEmpty()) {
            // Labour only: one row without a product carries the document.
            db.exec(QStringLiteral("INSERT INTO xf (luishuihao, riqi, kehubianhao, zhiyuanbianhao, bdss, beizhu, weixiufei, "
                                   "weixiuxiangmu, weixiubeizhu) VALUES (:lsh, :riqi, :khbh, :zybh, :bdss, :bz, :wxf, "
                                   ":wxxm, :wxbz)"),
                    head);
        }
        // One ledger row per document, carrying the received amount, the document's date and the
        // voucher number.
        db.exec(QStringLiteral("INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, "
                               "pingzhenghao) VALUES (:khbh, :riqi, :je, :zy, :zybh, :pz)"),
                {{"khbh", draft.customerNo.trimmed()},
                 {"riqi", date},
                 {"je", received->toVariant()},
                 {"zy", zhaiyao},
                 {"zybh", draft.staffNo.trimmed()},
                 {"pz", s.voucherNo}});
        // The ledger row's own effect, as every other reader of the ledger sees it.
        ledger::moveAccount(db, draft.customerNo.trimmed(),
                            ledger::accountEffect(ledger::classify(zhaiyao), *received, due));
        applog::onCommit(db, QStringLiteral("保存%1单 %2（客户 %3，%4 行）")
                           .arg(repair ? RepairModeText : SaleModeText, s.documentNo, draft.customerNo.trimmed())
                           .arg(draft.lines.size()));
        tx.commit();
        return s;
    } catch (const DbError& e) {
        return Result<Settled>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

// SUM adds the line amounts, while MAX takes the labour fee once, since every row of a document
// repeats the same fee. Example: two rows of 20.00 and 35.50, each carrying fee 30, give 85.50.
Money storedAmountDue(Database& db, const QString& documentNo)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT SUM(xiaojijine), MAX(weixiufei) FROM xf WHERE luishuihao = :no"),
                           {{"no", documentNo}});
    if (!q.next())
        return Money();
    return Money::fromVariant(q.value(0)) + Money::fromYuan(q.value(1).toLongLong());
}

} // namespace sales
