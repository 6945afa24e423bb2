/*
 * Reads one day's sales by product or by counter-sale group, turns them into receipt-printer
 * bytes, and checks what is typed in the number dialog. salesTotals feeds salesSummaryReceipt; the
 * header and totals lines are GBK bytes, while the column rows come from the HistoryFormat the
 * caller names.
 */
#include "pos/pos_query.h"

#include "data/database.h"
#include "data/dialect.h"
#include "pos/receipt.h"

#include <cmath>

namespace pos {

QList<SalesTotal> salesTotals(Database& db, SalesBy by, const QDate& day)
{
    // Both queries are inner joins on xf, so a sale line whose product or group row is gone is
    // left out. Product totals sort by name; group totals sort by each name's lowest ID, keeping
    // the table's order.
    const QString sql =
        by == SalesBy::Product
            ? QStringLiteral("SELECT s.mingcheng, SUM(x.xiaoshoushuliang), SUM(x.xiaojijine), "
                             "SUM(x.xiaojijine * x.posDiscount) FROM xf x, spinfo s "
                             "WHERE x.chanpinbianhao = s.bianhao AND x.riqi = :d GROUP BY s.mingcheng ORDER BY s.mingcheng")
            : QStringLiteral("SELECT s.Name, SUM(x.xiaoshoushuliang), SUM(x.xiaojijine), "
                             "SUM(x.xiaojijine * x.posDiscount) FROM xf x, PosCustomer s "
                             "WHERE x.posGroupID = s.ID AND x.riqi = :d GROUP BY s.Name ORDER BY MIN(s.ID)");
    QSqlQuery q = db.query(sql, {{"d", Dialect::date(day)}});
    QList<SalesTotal> rows;
    while (q.next()) {
        SalesTotal t;
        t.name = q.value(0).toString();
        t.quantity = q.value(1).toDouble();
        t.amount = Money::fromVariant(q.value(2));
        // SUM over nothing but NULLs is NULL, which counts as no commission.
        const double c = q.value(3).isNull() ? 0.0 : q.value(3).toDouble();
        // The summed double is rounded to the nearest whole unit, halves away from zero, and taken
        // as Money units.
        t.commission = Money::fromUnits(std::llround(c));
        rows.append(t);
    }
    return rows;
}

QString noHistoryPrinterMessage(const QString& printer)
{
    return QStringLiteral("无法打开打印机: \"%1\", 请检查打印机是否联机正常!").arg(printer);
}

Result<QByteArray> salesSummaryReceipt(const QString& format, const QDate& day, const QList<SalesTotal>& rows,
                                       const QDateTime& printedAt)
{
    // A bad format fails with the parser's message before any byte is produced.
    const Result<HistoryFormat> f = HistoryFormat::parse(format);
    if (!f)
        return Result<QByteArray>::failure(f.message());
    QByteArray out;
    auto line = [&](const QByteArray& b) { out += b + '\n'; };
    line(toGbk(QStringLiteral("        销售汇总  ")));
    line(" ");
    line(toGbk(QStringLiteral("查询日期:") + day.toString(Qt::ISODate)));
    line(f->apply({QStringLiteral("项目"), QStringLiteral("数量"), QStringLiteral("金额"), QStringLiteral("提成")}));
    line(QByteArray(21, '='));
    double quantity = 0;
    Money amount, commission;
    for (const SalesTotal& r : rows) {
        // QString::number prints a whole quantity without decimals, e.g. "3".
        line(f->apply({r.name, QString::number(r.quantity), r.amount.toFixed2(), r.commission.toFixed2()}));
        quantity += r.quantity;
        amount += r.amount;
        commission += r.commission;
    }
    line(QByteArray(21, '-'));
    line(toGbk(QStringLiteral("合计: ") + QString::number(quantity) + QStringLiteral("   ") + amount.toFixed2() +
               QStringLiteral("   ") + commission.toFixed2()));
    line(toGbk(QStringLiteral("打印时间:") + printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    for (int i = 0; i < 3; ++i)
        line(" ");
    return out;
}

bool numberAccepted(NumberMode mode, const QString& text)
{
    // Blank or non-numeric text fails toInt, so ok stays false. Quantity and percentage must be
    // whole numbers. A price may be negative, since only its absolute value is bounded.
    const QString t = text.trimmed();
    bool ok = false;
    switch (mode) {
    case NumberMode::Quantity: {
        const int v = t.toInt(&ok);
        return ok && v != 0 && v >= -MaxDialogQuantity && v <= MaxDialogQuantity;
    }
    case NumberMode::Percentage: {
        const int v = t.toInt(&ok);
        return ok && v >= 2 && v <= 99;
    }
    case NumberMode::Price: {
        const std::optional<Money> m = Money::parse(t);
        return m && !m->isZero() && m->abs() <= Money::fromYuan(MaxDialogPriceYuan);
    }
    }
    return false;
}

} // namespace pos
