#include "pos/pos_checkout.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/numbering.h"
#include "data/pos_groups.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <map>

namespace pos {

namespace {

const QString SaleRemark = QStringLiteral("pos结算");

PosGroup readGroup(Database& db, const QString& where)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT ID, Name FROM PosCustomer %1 ORDER BY ID LIMIT 1").arg(where));
    PosGroup g;
    if (q.next()) {
        g.id = q.value(0).toInt();
        g.name = q.value(1).toString();
    }
    return g;
}

// Marks the group used today. A group another till claimed first is left
// to it: the next free one is claimed instead; when none is free the sale
// shares the current group.
PosGroup claimGroup(Database& db, PosGroup group, const QDate& today)
{
    const QVariant day = Dialect::date(today);
    if (group.claimed) {
        db.exec(QStringLiteral("UPDATE PosCustomer SET IsUsed = 1, InsDate = :d WHERE ID = :id"),
                {{"d", day}, {"id", group.id}});
        return group;
    }
    QList<int> candidates{group.id};
    QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM PosCustomer WHERE IsUsed = 0 AND ID <> :id ORDER BY ID"),
                           {{"id", group.id}});
    while (q.next())
        candidates.append(q.value(0).toInt());
    for (int id : candidates) {
        if (db.exec(QStringLiteral("UPDATE PosCustomer SET IsUsed = 1, InsDate = :d WHERE ID = :id AND IsUsed = 0"),
                    {{"d", day}, {"id", id}}) == 1) {
            PosGroup g{id, group.name, true};
            if (id != group.id)
                g.name = db.scalar(QStringLiteral("SELECT Name FROM PosCustomer WHERE ID = :id"), {{"id", id}})
                             .toString();
            return g;
        }
    }
    return group;
}

// What a sale takes off the stock, in product order, a few hundred
// products at a statement (within the engines' limits on bound values).
struct StockChange {
    QString in;      // ":p0, :p1, ..."
    QString lower;   // UPDATE spinfo SET kucun = ... (without its WHERE)
    Params lock;     // :p*
    Params change;   // :p*, :c*, :q*
    QStringList products;
};

QList<StockChange> stockChanges(const QList<PosLine>& lines)
{
    std::map<QString, double> sold; // in product order
    for (const PosLine& l : lines)
        sold[l.productNo] += double(l.quantity);
    constexpr int ProductsPerStatement = 200;
    QList<StockChange> changes;
    auto it = sold.cbegin();
    while (it != sold.cend()) {
        StockChange c;
        QStringList keys, cases;
        for (int i = 0; i < ProductsPerStatement && it != sold.cend(); ++i, ++it) {
            const QString n = QString::number(i);
            keys << QStringLiteral(":p") + n;
            cases << QStringLiteral("WHEN :c%1 THEN CAST(:q%1 AS DOUBLE PRECISION)").arg(n);
            c.lock.insert(QStringLiteral("p") + n, it->first);
            c.change.insert(QStringLiteral("p") + n, it->first);
            c.change.insert(QStringLiteral("c") + n, it->first);
            c.change.insert(QStringLiteral("q") + n, it->second);
            c.products << it->first;
        }
        c.in = keys.join(QStringLiteral(", "));
        c.lower = QStringLiteral("UPDATE spinfo SET kucun = kucun - CASE spinfo.bianhao %1 END ").arg(cases.join(QLatin1Char(' ')));
        changes << c;
    }
    return changes;
}

// The rows locked in product order by the same statement that lowers them
// (engines that write inside WITH).
QString lockingLower(const StockChange& c)
{
    return QStringLiteral("WITH locked AS MATERIALIZED (SELECT bianhao FROM spinfo WHERE bianhao IN (%1) "
                          "ORDER BY bianhao FOR UPDATE), lowered AS (")
               .arg(c.in)
           + c.lower + QStringLiteral("FROM locked WHERE spinfo.bianhao = locked.bianhao RETURNING spinfo.bianhao) ");
}

// A product of the sale no longer there: says which, by its name on the
// sale; nothing when all are there.
std::optional<DbError> missingProduct(Database& db, const StockChange& c, const QList<PosLine>& lines)
{
    QSet<QString> wanted(c.products.cbegin(), c.products.cend());
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao FROM spinfo WHERE bianhao IN (%1)").arg(c.in), c.lock);
    while (q.next())
        wanted.remove(q.value(0).toString());
    q.finish();
    if (wanted.isEmpty())
        return std::nullopt;
    const QString missing = *std::min_element(wanted.cbegin(), wanted.cend());
    QString name;
    for (const PosLine& l : lines)
        if (l.productNo == missing)
            name = l.name;
    return DbError(QStringLiteral("没有找到产品“%1”(%2)").arg(name, missing));
}

// Stock rows in product order, as every save takes them, so that two tills
// never wait on each other in a circle. They are locked and changed by one
// statement where the engine can, else by two, not by one statement a
// product: a till selling the same best seller waits that much less.
void lowerStock(Database& db, const QList<StockChange>& changes, const QList<PosLine>& lines)
{
    for (const StockChange& c : changes) {
        if (db.dialect().writesInWith()) {
            const int lowered = db.scalar(lockingLower(c) + QStringLiteral("SELECT COUNT(*) FROM lowered"), c.change).toInt();
            if (lowered != c.products.size())
                if (const std::optional<DbError> e = missingProduct(db, c, lines))
                    throw *e;
        } else {
            if (const std::optional<DbError> e = missingProduct(db, c, lines))
                throw *e;
            db.exec(c.lower + QStringLiteral("WHERE bianhao IN (%1)").arg(c.in), c.change);
        }
    }
}

// The stock statement that goes with the sale's lines and commit in one
// round trip: a product missing stops it (the division by zero), so that
// nothing of the sale is kept.
Statement lowerStockFirmly(const StockChange& c)
{
    Params params = c.change;
    params.insert(QStringLiteral("products"), int(c.products.size()));
    return {lockingLower(c) + QStringLiteral("SELECT 1 / CASE WHEN COUNT(*) = :products THEN 1 ELSE 0 END FROM lowered"),
            params};
}

} // namespace

PosGroup openTill(Database& db, const QDate& today)
{
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM PosCustomer")).toInt() == 0)
        createPosGroups(db);
    db.exec(QStringLiteral("UPDATE PosCustomer SET IsUsed = 0 WHERE InsDate < :d"), {{"d", Dialect::date(today)}});
    PosGroup g = readGroup(db, QStringLiteral("WHERE IsUsed = 0"));
    if (g.id == 0 && g.name.isEmpty())
        g = readGroup(db, QString());
    return g;
}

Result<CheckoutResult> prepareCheckout(const CheckoutRequest& r)
{
    using R = Result<CheckoutResult>;
    if (r.lines.isEmpty())
        return R::failure(EmptySaleMessage);
    Money total;
    for (const PosLine& l : r.lines) {
        if (l.quantity == 0)
            return R::failure(ZeroQuantityLineMessage);
        if (r.returnMode && l.quantity > 0)
            return R::failure(PositiveReturnLineMessage);
        if (!bounds::quantityInRange(l.quantity))
            return R::failure(bounds::QuantityOutOfRangeMessage);
        // A price stored before the bound existed is refused here, not wrapped.
        if (!bounds::amountInRange(l.price) || !bounds::amountInRange(l.discountedPrice))
            return R::failure(bounds::AmountOutOfRangeMessage);
        const std::optional<Money> sum = checkedLineAmount(l.price, l.quantity, l.discount) && bounds::amountInRange(l.amount)
                                             ? bounds::add(total, l.amount)
                                             : std::nullopt;
        if (!sum)
            return R::failure(bounds::AmountOutOfRangeMessage);
        total = *sum;
    }
    if (!r.returnMode && total.isNegative())
        return R::failure(NegativeSaleMessage);
    if (r.returnMode && total > Money())
        return R::failure(PositiveReturnMessage);
    const std::optional<Money> received = Money::parse(r.receivedText.trimmed());
    if (!received || received->isNegative())
        return R::failure(ReceivedInvalidMessage);
    if (!bounds::amountInRange(*received))
        return R::failure(bounds::AmountOutOfRangeMessage);

    CheckoutResult out;
    out.due = total.abs();
    out.received = *received;
    out.group = r.group;
    out.at = r.at;
    // The copy is what is saved and printed; the caller's draft stays as it was.
    out.lines = r.lines;
    for (PosLine& l : out.lines)
        l.price = l.discountedPrice;
    return out;
}

Result<CheckoutResult> checkout(Database& db, const CheckoutRequest& r)
{
    using R = Result<CheckoutResult>;
    Result<CheckoutResult> prepared = prepareCheckout(r);
    if (!prepared || r.practiceMode)
        return prepared;
    CheckoutResult out = prepared.value();

    const QDate day = r.at.date();
    try {
        Transaction tx(db);
        out.group = claimGroup(db, r.group, day);
        // Read before any stock row is locked: it locks nothing.
        const numbering::Ahead series =
            numbering::ahead(db, numbering::daily(QStringLiteral("luishuihao"), QStringLiteral("xf"), QStringLiteral("SF"), day));
        const QList<StockChange> stock = stockChanges(out.lines);
        // The lines go in a few at a statement (a huge sale stays under the
        // engines' limits on bound values). The first of them draws the
        // number, last: its series stays locked until the commit, and
        // everything before it runs beside another till's save.
        constexpr int LinesPerStatement = 200;
        // A sale of one statement each on a server: the stock, the lines
        // with their number, and the commit go in one round trip, so no
        // stock row or number waits on this till between two.
        const bool together = db.dialect().writesInWith() && stock.size() == 1 && out.lines.size() <= LinesPerStatement;
        if (!together)
            lowerStock(db, stock, out.lines);
        const auto endOf = [&](int from) { return std::min<int>(from + LinesPerStatement, int(out.lines.size())); };
        const auto linesSql = [&](int from, const QString& numberSql) {
            QStringList rows;
            for (int i = from; i < endOf(from); ++i)
                rows << QStringLiteral("(:riqi, :grp, :kh, %2, :avg%1, :amount%1, :qty%1, :price%1, :cp%1, :zy, "
                                       ":remark, :commission%1, :bdss)")
                            .arg(QString::number(i - from), numberSql);
            return QStringLiteral("INSERT INTO xf (riqi, posGroupID, kehubianhao, luishuihao, AvgPrice, xiaojijine, "
                                  "xiaoshoushuliang, xiaoshoudanjia, chanpinbianhao, zhiyuanbianhao, beizhu, "
                                  "posDiscount, bdss) VALUES ")
                   + rows.join(QStringLiteral(", "));
        };
        const auto lineValues = [&](int from) {
            Params params{{"riqi", Dialect::date(day)}, {"grp", out.group.id}, {"kh", r.customerNo},
                          {"zy", r.staffNo},            {"remark", SaleRemark}, {"bdss", out.received.toVariant()}};
            for (int i = from; i < endOf(from); ++i) {
                const PosLine& l = out.lines[i];
                const QString n = QString::number(i - from);
                params.insert(QStringLiteral("avg") + n, l.avgPrice.toVariant());
                params.insert(QStringLiteral("amount") + n, l.amount.toVariant());
                params.insert(QStringLiteral("qty") + n, double(l.quantity));
                params.insert(QStringLiteral("price") + n, l.price.toVariant());
                params.insert(QStringLiteral("cp") + n, l.productNo);
                params.insert(QStringLiteral("commission") + n, double(l.commission) / DiscountScale);
            }
            return params;
        };
        const auto firstLines = [&](const QString& numberSql) { return linesSql(0, numberSql); };
        const QString logLine = QStringLiteral("保存收银单 %1（%2 行）");
        if (out.lines.size() <= LinesPerStatement) {
            // The commit goes with the lines (and the stock, together): on a
            // server the series is locked for that one round trip.
            QList<Statement> before;
            if (together)
                before << lowerStockFirmly(stock.constFirst());
            try {
                out.number = numbering::drawIntoAndCommit(db, tx, series, firstLines, lineValues(0), before);
            } catch (const DbError& e) {
                if (together && e.code() == QLatin1String("22012") && e.statement() == before.constFirst().sql)
                    if (const std::optional<DbError> missing = missingProduct(db, stock.constFirst(), out.lines))
                        throw *missing;
                throw;
            }
            applog::info(logLine.arg(out.number).arg(out.lines.size()));
        } else {
            out.number = numbering::drawInto(db, series, firstLines, lineValues(0));
            for (int from = LinesPerStatement; from < out.lines.size(); from += LinesPerStatement) {
                Params params = lineValues(from);
                params.insert(QStringLiteral("no"), out.number);
                db.exec(linesSql(from, QStringLiteral(":no")), params);
            }
            applog::onCommit(db, logLine.arg(out.number).arg(out.lines.size()));
            tx.commit();
        }
    } catch (const DbError& e) {
        return R::failure(QStringLiteral("保存失败: ") + e.message());
    }
    return out;
}

QString amountDueText(const QList<PosLine>& lines)
{
    Money total;
    for (const PosLine& l : lines)
        total += l.amount;
    return total.abs().toFixed2();
}

QString shortAmount(Money m)
{
    return m.toPlainString();
}

std::optional<QString> roundOff(const QString& receivedText)
{
    const std::optional<Money> m = Money::parse(receivedText.trimmed());
    if (!m)
        return std::nullopt;
    const qint64 u = m->units();
    const qint64 a = u < 0 ? -u : u;
    qint64 y = a / Money::Scale;
    const qint64 r = a % Money::Scale;
    if (2 * r > Money::Scale || (2 * r == Money::Scale && (y % 2) != 0))
        ++y;
    return shortAmount(Money::fromYuan(u < 0 ? -y : y));
}

std::optional<QString> change(const QString& tenderedText, const QString& receivedText)
{
    const std::optional<Money> t = Money::parse(tenderedText.trimmed());
    const std::optional<Money> r = Money::parse(receivedText.trimmed());
    if (!t || !r)
        return std::nullopt;
    return shortAmount(*t - *r);
}

} // namespace pos
