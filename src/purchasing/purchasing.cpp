/*
 * Implements the purchasing service over the inout movement table and the spinfo product table:
 * saving purchase documents, booking and deleting returns, deleting purchase lines, reading
 * products, and building the SQL behind the list, summary and alert screens. Each write runs in
 * one Transaction: it checks its input first, writes or deletes inout rows, moves spinfo.kucun,
 * registers a log entry for the commit, and turns a DbError into a failure message. The list
 * builders return SQL text together with its named parameters. rangeParams and rangeCondition keep
 * the optional date placeholders and their values paired.
 */
#include "purchasing/purchasing.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/data_module.h"

#include <algorithm>
#include <cmath>

namespace purchasing {

namespace {

Params rangeParams(Params p, const std::optional<DateRange>& range)
{
    // Without a range no dates are bound, matching rangeCondition, which then adds no condition.
    if (range) {
        p.insert(QStringLiteral("begindate"), Dialect::date(range->from));
        p.insert(QStringLiteral("enddate"), Dialect::date(range->to));
    }
    return p;
}

QString rangeCondition(const std::optional<DateRange>& range, const QString& column = QStringLiteral("inout.riqi"))
{
    // Worked: with a range and the default column the SQL gains " AND inout.riqi BETWEEN
    // :begindate AND :enddate"; without a range it gains nothing.
    return range ? QStringLiteral(" AND %1 BETWEEN :begindate AND :enddate").arg(column) : QString();
}

// Purchase and return numbers: a prefix, the date and a count, in
// inout.liushuihao. The windows propose one; saving draws its own.
const QString PurchaseNumberPrefix = QStringLiteral("GSJH");
const QString ReturnNumberPrefix = QStringLiteral("GSTH");

QString proposeNumber(DataModule& dm, const QString& prefix)
{
    return dm.ProposeDateBillNo(QStringLiteral("liushuihao"), QStringLiteral("inout"), prefix);
}

QString drawNumber(DataModule& dm, const QString& prefix)
{
    return dm.NewDateBillNo(QStringLiteral("liushuihao"), QStringLiteral("inout"), prefix);
}

// A whole number above zero, as typed.
std::optional<int> wholeQuantity(const QString& text)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Worked: " 5 " gives 5; "0", "-2", "2.5" and "" give nullopt, because toInt rejects decimals
    // and the check refuses zero and below.
    const int n = t.toInt(&ok);
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

const QString StockProductColumns = QStringLiteral(
    "bianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma, kucun");

StockProductInfo readProduct(QSqlQuery& q)
{
    // Values are read by position in StockProductColumns order; the brace initialiser relies on
    // StockProductInfo declaring its fields in that same order.
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toDouble()};
}

} // namespace

QString StockProductInfo::text() const
{
    // An empty part still keeps its own line in the joined text.
    return QStringList{name, model, guige, description}.join(QLatin1Char('\n'));
}

Outcome checkPurchaseBounds(const QList<PurchaseLine>& lines)
{
    // The first failing line stops the check. The running total is kept in range too, so lines
    // that pass one by one can still fail together.
    Money total;
    for (const PurchaseLine& l : lines) {
        if (!bounds::quantityInRange(l.quantity))
            return Outcome::failure(bounds::QuantityOutOfRangeMessage);
        if (!bounds::amountInRange(l.price))
            return Outcome::failure(bounds::AmountOutOfRangeMessage);
        const auto amount = bounds::lineAmount(l.price, l.quantity);
        const auto sum = amount ? bounds::add(total, *amount) : std::nullopt;
        if (!sum)
            return Outcome::failure(bounds::AmountOutOfRangeMessage);
        total = *sum;
    }
    return Outcome::success();
}

QString proposePurchaseNumber(DataModule& dm)
{
    return proposeNumber(dm, PurchaseNumberPrefix);
}

Result<QString> savePurchase(DataModule& dm, const QDate& documentDate, const QList<PurchaseLine>& lines)
{
    // The zero check runs before the bounds, so a quantity left empty in the model, sent as 0,
    // gets ZeroQuantityMessage rather than a range message.
    for (const PurchaseLine& l : lines)
        if (l.quantity == 0)
            return Result<QString>::failure(ZeroQuantityMessage);
    if (const Outcome o = checkPurchaseBounds(lines); !o)
        return Result<QString>::failure(o.message());
    // An empty document succeeds with an empty number and takes nothing from the counter.
    if (lines.isEmpty())
        return QString();
    Database& db = dm.db();
    try {
        Transaction tx(db);
        // The number is drawn only after every check above has passed, so refused input never
        // takes one.
        const QString number = drawNumber(dm, PurchaseNumberPrefix);
        for (const PurchaseLine& l : lines) {
            // A product of any kind is accepted here; a missing one throws DbError, which the
            // catch turns into a failure before commit is reached.
            if (!db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE bianhao = :no"), {{"no", l.productNo}}))
                throw DbError(QStringLiteral("没有找到产品“%1”").arg(l.productNo));
            db.exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei, OverDueDate) "
                                   "VALUES (:no, :cpbh, :riqi, :q, :price, :kind, :expiry)"),
                    {{"no", number}, {"cpbh", l.productNo}, {"riqi", Dialect::date(documentDate)}, {"q", l.quantity},
                     {"price", l.price.toVariant()}, {"kind", PurchaseKind}, {"expiry", Dialect::date(l.expiry)}});
        }
        // Products in number order: every save locks stock rows in the same
        // order, so two tills never wait on each other in a circle.
        QList<PurchaseLine> ordered = lines;
        // stable_sort keeps several lines of the same product in document order.
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const PurchaseLine& a, const PurchaseLine& b) { return a.productNo < b.productNo; });
        for (const PurchaseLine& l : ordered) {
            // Runs once per line, so a product on two lines has its average price and stock
            // updated twice.
            dm.UpdateAvgPrice(l.productNo, l.quantity, l.price);
            db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun + :q WHERE bianhao = :no"),
                    {{"q", l.quantity}, {"no", l.productNo}});
        }
        applog::onCommit(db, QStringLiteral("保存进货单 %1（%2 行）").arg(number).arg(lines.size()));
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

Result<StockProductInfo> stockProductByBarcode(Database& db, const QString& barcode)
{
    // The barcode is trimmed; LIMIT 1 takes a single row when several stock products share a
    // barcode.
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM spinfo WHERE tiaoxingma = :code AND cptype = :kind LIMIT 1")
                               .arg(StockProductColumns),
                           {{"code", barcode.trimmed()}, {"kind", StockProduct}});
    if (!q.next())
        return Result<StockProductInfo>::failure(NoStockProductForBarcode);
    return readProduct(q);
}

Result<StockProductInfo> stockProductByNumber(Database& db, const QString& productNo)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM spinfo WHERE bianhao = :no AND cptype = :kind")
                               .arg(StockProductColumns),
                           {{"no", productNo}, {"kind", StockProduct}});
    if (!q.next())
        return Result<StockProductInfo>::failure(ChooseProductMessage);
    return readProduct(q);
}

Result<StockProductInfo> productByNumber(Database& db, const QString& productNo)
{
    // Unlike stockProductByNumber, any product kind matches, and the failure names the number.
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM spinfo WHERE bianhao = :no").arg(StockProductColumns),
                           {{"no", productNo}});
    if (!q.next())
        return Result<StockProductInfo>::failure(QStringLiteral("没有找到产品“%1”").arg(productNo));
    return readProduct(q);
}

QString proposeReturnNumber(DataModule& dm)
{
    return proposeNumber(dm, ReturnNumberPrefix);
}

Result<QString> confirmReturn(DataModule& dm, const QString& productNo, const QDate& date, const QString& quantityText,
                              const QString& priceText)
{
    // Checks run in the order product, quantity, price, maximum quantity, line amount, and the
    // first failure decides the message: quantity "0" with price "-1" gives ReturnQuantityMessage.
    if (productNo.trimmed().isEmpty())
        return Result<QString>::failure(ChooseProductMessage);
    const auto quantity = wholeQuantity(quantityText);
    if (!quantity)
        return Result<QString>::failure(ReturnQuantityMessage);
    const auto price = Money::parse(priceText);
    if (!price || price->isNegative())
        return Result<QString>::failure(ReturnPriceMessage);
    // wholeQuantity already refuses zero and below, so only the upper bound is left.
    if (*quantity > bounds::MaxQuantity)
        return Result<QString>::failure(bounds::QuantityOutOfRangeMessage);
    if (!bounds::lineAmount(*price, *quantity))
        return Result<QString>::failure(bounds::AmountOutOfRangeMessage);
    Database& db = dm.db();
    try {
        Transaction tx(db);
        // The product is checked again inside the transaction; if it is gone, the comma expression
        // commits the still-empty transaction and then returns the failure, so no number is drawn.
        if (!db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE bianhao = :no AND cptype = :kind"),
                       {{"no", productNo}, {"kind", StockProduct}}))
            return (tx.commit(), Result<QString>::failure(ChooseProductMessage));
        const QString number = drawNumber(dm, ReturnNumberPrefix);
        // Return rows carry no expiry date.
        db.exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                               "VALUES (:no, :cpbh, :riqi, :q, :price, :kind)"),
                {{"no", number}, {"cpbh", productNo}, {"riqi", Dialect::date(date)}, {"q", *quantity},
                 {"price", price->toVariant()}, {"kind", ReturnKind}});
        // Stock drops by the returned quantity; stockList values a negative stock at 0.
        db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = :no"), {{"q", *quantity}, {"no", productNo}});
        applog::onCommit(db, QStringLiteral("保存退货单 %1（产品 %2）").arg(number, productNo));
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

ListQuery lineList(const QString& kind, const std::optional<DateRange>& range)
{
    // Worked: for PurchaseKind the columns read 进货日期, 进价 and 进货数量; for any other kind they read
    // 退货日期, 退货价 and 退货数量. %1 fills both the date and the quantity names.
    const bool purchase = kind == PurchaseKind;
    const QString sql =
        QStringLiteral("SELECT spinfo.bianhao, inout.liushuihao AS 流水号, spinfo.mingcheng AS 产品名称, "
                       "spinfo.xinghao AS 型号, spinfo.guige AS 规格, inout.riqi AS %1日期, inout.jtjg AS %2, "
                       "inout.shuliang AS %1数量, inout.jtjg * inout.shuliang AS 总金额 "
                       "FROM inout, spinfo WHERE inout.leibei = :leibei AND spinfo.bianhao = inout.cpbh%3")
            .arg(purchase ? QStringLiteral("进货") : QStringLiteral("退货"),
                 purchase ? QStringLiteral("进价") : QStringLiteral("退货价"), rangeCondition(range));
    return {sql, rangeParams({{"leibei", kind}}, range)};
}

ListQuery productLines(const QString& kind, const QString& productNo, const std::optional<DateRange>& range)
{
    const QString word = kind == PurchaseKind ? QStringLiteral("进货") : QStringLiteral("退货");
    const QString sql =
        QStringLiteral("SELECT spinfo.bianhao AS 编号, spinfo.mingcheng AS 产品名称, spinfo.tiaoxingma AS 条形码, "
                       "spinfo.xinghao AS 型号, spinfo.guige AS 规格, spinfo.miaoshu AS 描述, inout.riqi AS %1日期, "
                       "inout.shuliang AS %1数量 FROM inout, spinfo WHERE inout.leibei = :leibei AND inout.cpbh = :cpbh "
                       "AND spinfo.bianhao = inout.cpbh%2")
            .arg(word, rangeCondition(range));
    // Besides the kind and the optional dates, the product number is bound to cpbh.
    return {sql, rangeParams({{"leibei", kind}, {"cpbh", productNo}}, range)};
}

QString productStatusText(const StockProductInfo& p)
{
    // Worked: the fixed prefix followed by number, name, model, guige, description and barcode,
    // joined by commas.
    return QStringLiteral("本产品为")
           + QStringList{p.number, p.name, p.model, p.guige, p.description, p.barcode}.join(QLatin1Char(','));
}

Outcome deletePurchaseLine(Database& db, const QString& documentNo, const QString& productNo)
{
    try {
        Transaction tx(db);
        // The rows stay locked: a second till deleting the same line waits,
        // then finds nothing and changes no stock.
        QSqlQuery q = db.query(QStringLiteral("SELECT shuliang FROM inout WHERE liushuihao = :no AND cpbh = :cpbh AND leibei = :kind")
                                   + db.dialect().forUpdate(),
                               {{"no", documentNo}, {"cpbh", productNo}, {"kind", PurchaseKind}});
        qlonglong quantity = 0;
        int rows = 0;
        // One document can hold several rows of the same product; all are summed and removed
        // together, so rows of 5 and 3 lower the stock by 8.
        while (q.next()) {
            quantity += q.value(0).toLongLong();
            ++rows;
        }
        // The result set is released before further statements run on the same connection.
        q.finish();
        // When nothing matched, the empty transaction is committed and the line is reported as
        // gone.
        if (rows == 0) {
            tx.commit();
            return Outcome::failure(LineGoneMessage);
        }
        db.exec(QStringLiteral("DELETE FROM inout WHERE liushuihao = :no AND cpbh = :cpbh AND leibei = :kind"),
                {{"no", documentNo}, {"cpbh", productNo}, {"kind", PurchaseKind}});
        // The stock goes down by the summed quantity, taking back what the purchase added.
        db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = :cpbh"), {{"q", quantity}, {"cpbh", productNo}});
        applog::onCommit(db, QStringLiteral("删除进货单 %1 的产品 %2").arg(documentNo, productNo));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

Outcome deleteReturn(Database& db, const QString& documentNo)
{
    try {
        Transaction tx(db);
        QList<QPair<QString, qlonglong>> lines;
        QSqlQuery q = db.query(QStringLiteral("SELECT cpbh, shuliang FROM inout WHERE liushuihao = :no AND leibei = :kind")
                                   + db.dialect().forUpdate(),
                               {{"no", documentNo}, {"kind", ReturnKind}});
        while (q.next())
            lines << qMakePair(q.value(0).toString(), q.value(1).toLongLong());
        q.finish();
        if (lines.isEmpty()) {
            tx.commit();
            return Outcome::failure(LineGoneMessage);
        }
        db.exec(QStringLiteral("DELETE FROM inout WHERE liushuihao = :no AND leibei = :kind"), {{"no", documentNo}, {"kind", ReturnKind}});
        // Pairs sort by product number, then quantity, so stock rows are updated in number order,
        // as savePurchase does.
        std::sort(lines.begin(), lines.end());
        for (const auto& l : lines)
            db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun + :q WHERE bianhao = :cpbh"),
                    {{"q", qlonglong(std::llabs(l.second))}, {"cpbh", l.first}});
        applog::onCommit(db, QStringLiteral("删除退货单 %1").arg(documentNo));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

ListQuery summary(SummaryKind kind, const std::optional<DateRange>& range, bool top10)
{
    QStringList quantities;  // "expression AS name", the first one ranks
    QStringList names;
    // The condition starts as "1 = 1" so that each later condition can be appended with " AND ".
    QString where = QStringLiteral("1 = 1") + rangeCondition(range);
    Params params = rangeParams({}, range);
    switch (kind) {
    case SummaryKind::Purchases:
    case SummaryKind::Returns: {
        const bool purchase = kind == SummaryKind::Purchases;
        names << (purchase ? QStringLiteral("进货数量") : QStringLiteral("退货数量"));
        quantities << QStringLiteral("SUM(inout.shuliang)");
        where += QStringLiteral(" AND inout.leibei = :lb");
        params.insert(QStringLiteral("lb"), purchase ? PurchaseKind : ReturnKind);
        break;
    }
    case SummaryKind::Net:
        // Worked: 10 bought and 3 returned give 7, 10 and 3; the net column comes first and so
        // ranks.
        names << QStringLiteral("实际进货数量") << QStringLiteral("进货数量") << QStringLiteral("退货数量");
        quantities << QStringLiteral("SUM(CASE WHEN inout.leibei = :lbin THEN inout.shuliang ELSE 0 - inout.shuliang END)")
                   << QStringLiteral("SUM(CASE WHEN inout.leibei = :lbin THEN inout.shuliang ELSE 0 END)")
                   << QStringLiteral("SUM(CASE WHEN inout.leibei = :lbout THEN inout.shuliang ELSE 0 END)");
        where += QStringLiteral(" AND inout.leibei IN (:lbin, :lbout)");
        params.insert(QStringLiteral("lbin"), PurchaseKind);
        params.insert(QStringLiteral("lbout"), ReturnKind);
        break;
    }
    // Summed per product number first, over the covering index of inout,
    // and only then joined to the product: grouping the joined rows by the
    // product's text columns sorted every line.
    QStringList sums;
    QStringList outer;
    // names and quantities are paired by index; each sum is computed in t and selected again
    // outside as t.<name>.
    for (qsizetype i = 0; i < names.size(); ++i) {
        sums << QStringLiteral("%1 AS %2").arg(quantities[i], names[i]);
        outer << QStringLiteral("t.%1 AS %1").arg(names[i]);
    }
    // The first name ranks: 进货数量, 退货数量 or 实际进货数量.
    const QString rank = QStringLiteral("t.") + names.first();
    QString sql = QStringLiteral("WITH t AS (SELECT inout.cpbh, %1 FROM inout WHERE %2 GROUP BY inout.cpbh) "
                                 "SELECT spinfo.bianhao AS 编号, spinfo.mingcheng AS 产品名称, spinfo.tiaoxingma AS 条形码, "
                                 "spinfo.xinghao AS 型号, spinfo.guige AS 规格, spinfo.miaoshu AS 描述, "
                                 "spinfo.pbianhao AS pBianhao, %3 FROM t, spinfo WHERE spinfo.bianhao = t.cpbh")
                      .arg(sums.join(QStringLiteral(", ")), where, outer.join(QStringLiteral(", ")));
    // Worked: with ranked values 50, 40, …, a tenth of 12 and an eleventh of 12, the subquery
    // gives 12 and both stay; with fewer than ten products the minimum is the smallest value and
    // all stay. Without top10 no ORDER BY is added.
    if (top10) {
        // Every product tied with the tenth stays in, as a TOP 10 with ties.
        sql += QStringLiteral(" AND %1 >= (SELECT MIN(x.v) FROM (SELECT %1 AS v FROM t, spinfo WHERE spinfo.bianhao = t.cpbh "
                              "ORDER BY %1 DESC LIMIT 10) x) ORDER BY %1 DESC, spinfo.bianhao")
                   .arg(rank);
    }
    return {sql, params};
}

namespace {
const QString ProductColumns = QStringLiteral(
    "mingcheng AS 产品名称, pinyin AS 名称拼音简码, tiaoxingma AS 条形码, xinghao AS 型号, guige AS 规格, "
    "miaoshu AS 描述, jiliangdanwei AS 计量单位");
}

ListQuery stockList(bool nonZero)
{
    // A negative stock contributes 0 to 库存金额; other stock is valued at AvgPrice.
    QString sql = QStringLiteral("SELECT bianhao AS 编号, pbianhao AS pBianhao, kucun AS 库存数量, "
                                 "CASE WHEN kucun < 0 THEN 0 ELSE AvgPrice * kucun END AS 库存金额, %1, "
                                 "AvgPrice AS 进价, cankaoshoujia AS 参考销售价格, beizhu AS 备注, cptype AS 产品种类 "
                                 "FROM spinfo WHERE cptype = :kind")
                      .arg(ProductColumns);
    // "<> 0" keeps negative stock listed as well.
    if (nonZero)
        sql += QStringLiteral(" AND kucun <> 0");
    return {sql, {{"kind", StockProduct}}};
}

ListQuery upperAlerts()
{
    // Worked: top2 100 with kucun 120 gives 超出数量 20; stock exactly at 100 is listed with 0. Stock
    // here is valued at jinjia, not AvgPrice.
    return {QStringLiteral("SELECT bianhao AS 编号, kucun AS 当前库存数量, jinjia * kucun AS 库存金额, %1, jinjia AS 进价, "
                           "cankaoshoujia AS 参考销售价格, beizhu AS 备注, cptype AS 产品种类, top2 AS 上限预警数量, "
                           "(kucun - top2) AS 超出数量 FROM spinfo WHERE cptype = :kind AND kucun >= top2")
                .arg(ProductColumns),
            {{"kind", StockProduct}}};
}

ListQuery lowerAlerts()
{
    // Worked: bottom2 10 with kucun 4 gives 不足数量 6; stock exactly at the limit is listed with 0.
    return {QStringLiteral("SELECT bianhao AS 编号, kucun AS 当前库存数量, jinjia * kucun AS 库存金额, %1, jinjia AS 进价, "
                           "cankaoshoujia AS 参考销售价格, beizhu AS 备注, cptype AS 产品种类, bottom2 AS 下限预警数量, "
                           "(bottom2 - kucun) AS 不足数量 FROM spinfo WHERE cptype = :kind AND kucun <= bottom2")
                .arg(ProductColumns),
            {{"kind", StockProduct}}};
}

ListQuery expiringLines(const DateRange& range)
{
    // The range is required here; only purchase rows, which savePurchase writes with OverDueDate,
    // are searched, with both ends of the range included.
    return {QStringLiteral("SELECT s.mingcheng AS 产品, s.bianhao, s.kucun AS 当前库存, i.shuliang AS 进货数量, "
                           "i.OverDueDate AS 到期时间, i.riqi AS 进货日期 FROM spinfo s, inout i "
                           "WHERE i.cpbh = s.bianhao AND i.leibei = :kind AND i.OverDueDate BETWEEN :begindate AND :enddate"),
            rangeParams({{"kind", PurchaseKind}}, range)};
}

ListQuery movementsSince(const QString& productNo, const QDate& since)
{
    // The Num column is the signed-quantity expression built for the alias i, with kin_p and kin_g
    // bound alongside it; movements on the since date itself are included.
    return {QStringLiteral("SELECT s.mingcheng, %1 AS Num, "
                           "i.riqi, i.OverDueDate FROM spinfo s, inout i WHERE s.bianhao = i.cpbh AND i.cpbh = :cpbh "
                           "AND i.riqi >= :since")
                .arg(stockkinds::signedQuantity(QStringLiteral("i"))),
            {{"kin_p", stockkinds::Purchase}, {"kin_g", stockkinds::Gain}, {"cpbh", productNo}, {"since", Dialect::date(since)}}};
}

} // namespace purchasing
