/*
 * Builds the SQL and bound values behind the sales, repair and return lists, the document lines,
 * the details and the real-sales views, and runs the few aggregate reads directly. The ListQuery
 * functions each return a statement paired with its Params. An optional date range adds a BETWEEN
 * clause through rangeCondition and the matching begindate/enddate values through withRange, so
 * each statement must get both with the same range. LineAmount is spliced into every statement
 * that values a line, so a saved amount wins over price × quantity. customersWithSales and
 * moneySummary query the Database at once, and sumOf turns a single-value result into Money.
 */
#include "sales/sales_lists.h"

#include "data/customer_ledger.h"
#include "data/dialect.h"

namespace sales {

namespace {

// Gives an empty string when there is no range, so callers can always append it; the placeholders
// it names are bound only by withRange called with the same range.
QString rangeCondition(const std::optional<DateRange>& range)
{
    return range ? QStringLiteral(" AND xf.riqi BETWEEN :begindate AND :enddate") : QString();
}

// Takes the params by value and adds the two dates formatted by Dialect::date, so bindings the
// caller already put in (khmc, kh) are kept; with no range p comes back unchanged.
Params withRange(Params p, const std::optional<DateRange>& range)
{
    if (range) {
        p.insert(QStringLiteral("begindate"), Dialect::date(range->from));
        p.insert(QStringLiteral("enddate"), Dialect::date(range->to));
    }
    return p;
}

// What a line was charged, as saved with it. Returns saved before they
// kept their amount fall back to price × quantity.
const QString LineAmount = QStringLiteral("COALESCE(xf.xiaojijine, xf.xiaoshoudanjia * xf.xiaoshoushuliang)");

// One row per document, summed over its rows by number; the head values
// are the same on every row of a settled document. The one GROUP BY reads
// the lines along the number's index, so ordered by number the first
// documents come without reading the rest. A document whose customer or
// staff member was removed from the records still shows.
QString documentStatement(const QString& rowCondition)
{
    // arg fills %1 with the row filter and %2 with LineAmount. The filter is tested per line, so a
    // document's sums cover only the lines that pass it, and MAX picks the one value the head
    // columns share across those lines.
    return QStringLiteral(
               "SELECT xf.luishuihao AS 流水号, MAX(xf.riqi) AS 日期, MAX(xf.kehubianhao) AS 编号, "
               "MAX(khinfo.客户名称) AS 客户名称, SUM(xf.xiaoshoushuliang) AS 总数量, "
               "SUM(%2) AS 总金额, MAX(xf.bdss) AS 本单实收金额, "
               "MAX(zyinfo.姓名) AS 经办职员, MAX(xf.beizhu) AS 备注, MAX(xf.weixiufei) AS 维修工时费, "
               "MAX(xf.weixiuxiangmu) AS 维修项目, MAX(xf.weixiubeizhu) AS 维修备注 "
               "FROM xf LEFT JOIN khinfo ON khinfo.编号 = xf.kehubianhao LEFT JOIN zyinfo ON zyinfo.编号 = xf.zhiyuanbianhao "
               "WHERE %1 GROUP BY xf.luishuihao")
        .arg(rowCondition, LineAmount);
}

// Only the first column of the first row is read; a query that yields no row gives a
// default-constructed Money.
Money sumOf(Database& db, const QString& sql, const Params& params)
{
    QSqlQuery q = db.query(sql, params);
    return q.next() ? Money::fromVariant(q.value(0)) : Money();
}

} // namespace

ListQuery salesDocuments(const std::optional<DateRange>& range, bool salesOnly)
{
    QString condition = QStringLiteral("xf.xiaoshoushuliang > 0");
    // COALESCE counts a missing labour fee as 0, so a document with no fee saved still counts as a
    // plain sale.
    if (salesOnly)
        condition += QStringLiteral(" AND COALESCE(xf.weixiufei, 0) = 0");
    return {documentStatement(condition + rangeCondition(range)), withRange({}, range)};
}

ListQuery repairDocuments(const std::optional<DateRange>& range)
{
    // Unlike salesDocuments there is no quantity test: every line carrying a fee above 0 is
    // grouped, whatever its quantity.
    return {documentStatement(QStringLiteral("xf.weixiufei > 0") + rangeCondition(range)), withRange({}, range)};
}

ListQuery customerReturns(const std::optional<DateRange>& range, const QString& customerName)
{
    // Both the quantity and the amount are negated to show as positive: a return line of quantity
    // -2 at 15 with no saved amount gives 15 × -2 = -30, shown as 退货数量 2 and 退货金额 30.
    QString sql = QStringLiteral(
        "SELECT spinfo.bianhao AS 产品编号, spinfo.tiaoxingma AS 条形码, spinfo.xinghao AS 型号, spinfo.guige AS 规格, "
        "spinfo.miaoshu AS 描述, xf.kehubianhao AS 编号, xf.luishuihao AS 流水号, xf.riqi AS 日期, "
        "khinfo.客户名称 AS 客户名称, spinfo.mingcheng AS 产品名称, xf.xiaoshoudanjia AS 退货单价, "
        "0 - xf.xiaoshoushuliang AS 退货数量, 0 - %1 AS 退货金额, "
        "zyinfo.姓名 AS 经办职员, xf.beizhu AS 备注 "
        "FROM xf LEFT JOIN khinfo ON khinfo.编号 = xf.kehubianhao LEFT JOIN spinfo ON spinfo.bianhao = xf.chanpinbianhao "
        "LEFT JOIN zyinfo ON zyinfo.编号 = xf.zhiyuanbianhao WHERE xf.xiaoshoushuliang < 0").arg(LineAmount);
    Params p;
    // An empty name means no filter. The match is on the name, not the number, so customers
    // sharing a name all show.
    if (!customerName.isEmpty()) {
        sql += QStringLiteral(" AND khinfo.客户名称 = :khmc");
        p.insert(QStringLiteral("khmc"), customerName);
    }
    return {sql + rangeCondition(range), withRange(p, range)};
}

QStringList customersWithSales(Database& db)
{
    // The implicit join keeps only customers with at least one xf row of any quantity; DISTINCT
    // folds their many rows into one name each.
    QSqlQuery q = db.query(QStringLiteral("SELECT DISTINCT khinfo.客户名称 FROM khinfo, xf WHERE khinfo.编号 = xf.kehubianhao "
                                          "ORDER BY khinfo.客户名称"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

ListQuery documentLines(const QString& documentNo)
{
    // Lines with a quantity of 0 are left out, and the inner join with spinfo drops any line whose
    // product is no longer in spinfo.
    return {QStringLiteral("SELECT spinfo.bianhao AS 编号, spinfo.tiaoxingma AS 条形码, spinfo.mingcheng AS 商品名称, "
                           "spinfo.xinghao AS 型号, spinfo.guige AS 规格, spinfo.miaoshu AS 描述, "
                           "spinfo.jiliangdanwei AS 计量单位, xf.xiaoshoudanjia AS 单价, xf.xiaoshoushuliang AS 数量, "
                           "xf.bdss AS bdss, xf.xiaojijine AS 小计金额 FROM spinfo, xf "
                           "WHERE spinfo.bianhao = xf.chanpinbianhao AND xf.luishuihao = :lsh AND xf.xiaoshoushuliang <> 0"),
            {{"lsh", documentNo}}};
}

ListQuery salesDetails(bool returns, const std::optional<DateRange>& range, const QString& customerNo)
{
    // %1 picks the amount column and %2 the sign test. For returns it is LineAmount as 总金额, left
    // negative unlike customerReturns, with "<". For sales it is bdss as 本单实收金额 with ">".
    QString sql = QStringLiteral(
                      "SELECT xf.luishuihao AS 流水号, khinfo.客户名称 AS 客户名称, xf.chanpinbianhao AS chanpinbianhao, "
                      "spinfo.mingcheng AS 产品名称, xf.riqi AS 日期, xf.xiaoshoudanjia AS 价格, xf.xiaoshoushuliang AS 数量, "
                      "%1, zyinfo.姓名 AS 经办职员 "
                      "FROM xf LEFT JOIN khinfo ON khinfo.编号 = xf.kehubianhao "
                      "LEFT JOIN spinfo ON spinfo.bianhao = xf.chanpinbianhao "
                      "LEFT JOIN zyinfo ON zyinfo.编号 = xf.zhiyuanbianhao WHERE xf.xiaoshoushuliang %2 0")
                      .arg(returns ? LineAmount + QStringLiteral(" AS 总金额")
                                   : QStringLiteral("xf.bdss AS 本单实收金额"),
                           returns ? QStringLiteral("<") : QStringLiteral(">"));
    Params p;
    if (!customerNo.isEmpty()) {
        sql += QStringLiteral(" AND xf.kehubianhao = :kh");
        p.insert(QStringLiteral("kh"), customerNo);
    }
    return {sql + rangeCondition(range), withRange(p, range)};
}

ListQuery realSales(const std::optional<DateRange>& range, bool topTen)
{
    // Summed per customer number first, then joined to the customer.
    QString sql = QStringLiteral(
                      "WITH t AS (SELECT xf.kehubianhao AS khbh, SUM(xf.xiaoshoushuliang) AS net, "
                      "SUM(CASE WHEN xf.xiaoshoushuliang > 0 THEN xf.xiaoshoushuliang ELSE 0 END) AS sold, "
                      "SUM(CASE WHEN xf.xiaoshoushuliang < 0 THEN xf.xiaoshoushuliang ELSE 0 END) AS back "
                      "FROM xf WHERE xf.xiaoshoushuliang <> 0%1 GROUP BY xf.kehubianhao) "
                      "SELECT khinfo.编号 AS 编号, khinfo.联系电话 AS 联系电话, khinfo.手机号码 AS 手机号码, "
                      "khinfo.客户名称 AS 客户名称, t.net AS 实际销售数量, t.sold AS 销售数量, t.back AS 退货数量 "
                      "FROM t, khinfo WHERE khinfo.编号 = t.khbh")
                      .arg(rangeCondition(range));
    // The subquery takes the ten largest nets and their minimum, and every customer at or above it
    // stays: if the tenth and eleventh both have 12, eleven rows come back. With fewer than ten
    // customers all are kept. Without topTen the statement has no ORDER BY.
    if (topTen) {
        // Every customer tied with the tenth stays in, as a TOP 10 with ties.
        sql += QStringLiteral(" AND t.net >= (SELECT MIN(x.v) FROM (SELECT t.net AS v FROM t, khinfo "
                              "WHERE khinfo.编号 = t.khbh ORDER BY t.net DESC LIMIT 10) x) "
                              "ORDER BY t.net DESC, khinfo.编号");
    }
    return {sql, withRange({}, range)};
}

MoneySummary moneySummary(Database& db, const DateRange& range)
{
    const Params p = withRange({}, range);
    MoneySummary s;
    // Summed over every line of the period, so return lines reduce the amount due.
    s.due = sumOf(db, QStringLiteral("SELECT SUM(%1) FROM xf WHERE xf.riqi BETWEEN :begindate AND :enddate").arg(LineAmount), p);
    // Money that changed hands, by the ledger's own reading of each row: a
    // settlement off the credit balance was received once, as a payment.
    Params received = ledger::kindParams();
    // The ledger's own bindings and the range values go into the one Params for the statement.
    received.insert(p);
    s.received = sumOf(db, QStringLiteral("SELECT SUM(shijijine) FROM khjiaofei_m WHERE riqi BETWEEN :begindate AND :enddate AND %1")
                               .arg(ledger::movesMoneySql(QStringLiteral("zhaiyao"))),
                       received);
    // A negative balance counts as debt, as every account list shows it.
    s.debt = sumOf(db, QStringLiteral("SELECT SUM(CASE WHEN jieyujine >= 0 THEN quankuanjine "
                                      "ELSE quankuanjine - jieyujine END) FROM zhuangwu"),
                   {});
    // Only positive balances are added; a negative one already counted as debt above.
    s.balance = sumOf(db, QStringLiteral("SELECT SUM(CASE WHEN jieyujine >= 0 THEN jieyujine ELSE 0 END) FROM zhuangwu"), {});
    // Return lines sum negative, so the sign is flipped: lines worth -30 in total give returned
    // 30.
    s.returned = -sumOf(db, QStringLiteral("SELECT SUM(%1) FROM xf "
                                           "WHERE xf.xiaoshoushuliang < 0 AND xf.riqi BETWEEN :begindate AND :enddate")
                                .arg(LineAmount),
                        p);
    return s;
}

} // namespace sales
