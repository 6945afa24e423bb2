/*
 * Fills a generated shop's customer ledger from its existing customers, staff and sales documents,
 * drawing every random choice from the "khjiaofei_m" stream. Settlement rows for sales documents
 * come first, then payments and cash refunds spread over the settlements' day span. A per-customer
 * map adds up each row's account effect as it is written, and only at the end becomes one zhuangwu
 * row per non-zero account. One Vouchers counter numbers every row, and all writes share one
 * transaction that is committed last.
 */
#include "shop_generator_accounts.h"
#include "shop_generator.h"

#include "data/customer_ledger.h"
#include "data/database.h"

#include <QHash>
#include <QMap>
#include <QSqlQuery>

namespace shopgen {

namespace {

// "PZ" + yymmdd + a six-digit sequence per day and prefix.
class Vouchers {
public:
    // The count is per prefix and day, starting at 1: the first "PZ" voucher of a day yields that
    // day's key followed by 000001, the second 000002.
    QString next(const QString& prefix, const QDate& day)
    {
        const QString key = prefix + day.toString(QStringLiteral("yyMMdd"));
        return key + QStringLiteral("%1").arg(++seq_[key], 6, 10, QLatin1Char('0'));
    }

private:
    QHash<QString, int> seq_;
};

} // namespace

LedgerSummary addCustomerLedger(Database& db, qint64 rows, quint64 seed)
{
    LedgerSummary out;
    Rng rng = streamFor(seed, "khjiaofei_m");
    Transaction tx(db);
    // The walk-in customer is found by name, taking the lowest number if several share it; it is
    // kept out of both the settlements and the payments.
    const QString walkIn = db.scalar(QStringLiteral("SELECT 编号 FROM khinfo WHERE 客户名称 = :mc ORDER BY 编号 LIMIT 1"),
                                     {{"mc", QStringLiteral("普通客户")}})
                               .toString();
    // Every row gets the lowest-numbered staff member as handler.
    const QString staff = db.scalar(QStringLiteral("SELECT 编号 FROM zyinfo ORDER BY 编号 LIMIT 1")).toString();
    QStringList customers;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT 编号 FROM khinfo WHERE 编号 <> :w ORDER BY 编号"), {{"w", walkIn}});
        while (q.next())
            customers << q.value(0).toString();
    }
    // Without other customers the summary stays all zero and nothing is committed.
    if (customers.isEmpty())
        return out;

    const QString insertLedger = QStringLiteral(
        "INSERT INTO khjiaofei_m (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
        "VALUES (:k, :d, :a, :z, :s, :v)");
    const QString insertRefund = QStringLiteral(
        "INSERT INTO tuixianjin (kehubianhao, riqi, shijijine, zhaiyao, jingbanrenbianhao, pingzhenghao) "
        "VALUES (:k, :d, :a, '', :s, :v)");
    Vouchers vouchers;
    QMap<QString, Money> net;
    QDate first, last;

    // Settlements of the customers' own sales documents.
    const qint64 settlements = rows * 9 / 10;
    struct Doc {
        QString no, customer;
        QDate day;
        Money due;
    };
    std::vector<Doc> docs;
    {
        // One row per sales document with a positive quantity, the lowest document numbers first,
        // capped at nine tenths of rows. The day is the earliest, the customer the lowest and the
        // amount due the largest bdss among its lines.
        QSqlQuery q = db.query(QStringLiteral("SELECT luishuihao, MIN(riqi), MIN(kehubianhao), MAX(bdss) FROM xf "
                                              "WHERE kehubianhao <> :w AND xiaoshoushuliang > 0 "
                                              "GROUP BY luishuihao ORDER BY luishuihao LIMIT :n"),
                               {{"w", walkIn}, {"n", settlements}});
        while (q.next())
            docs.push_back({q.value(0).toString(), q.value(2).toString(), Dialect::toDate(q.value(1)),
                            Money::fromVariant(q.value(3))});
    }
    for (const Doc& d : docs) {
        // Of 100 picks, 0–84 settle in full, 85–94 on credit and 95–99 against the account
        // balance.
        const quint64 pick = rng.below(100);
        QString zhaiyao = ledger::settlementSummaryPrefix(d.no);
        Money paid = d.due;
        if (pick < 85) {
            zhaiyao += QStringLiteral("::全款结算方式");
        } else if (pick < 95) {
            zhaiyao += QStringLiteral("::欠款结算方式");
            // On credit, between 0 and 79 percent of the amount due is paid: a due of 1000 units
            // with a draw of 40 gives 400.
            paid = Money::fromUnits(d.due.units() * qint64(rng.below(80)) / 100);
        } else {
            zhaiyao += QStringLiteral(",全款结算方式;;冲减结余金额");
        }
        db.exec(insertLedger, {{"k", d.customer}, {"d", Dialect::date(d.day)}, {"a", paid.toVariant()}, {"z", zhaiyao},
                               {"s", staff}, {"v", vouchers.next(QStringLiteral("PZ"), d.day)}});
        net[d.customer] += ledger::accountEffect(ledger::classify(zhaiyao), paid, d.due);
        first = first.isValid() ? std::min(first, d.day) : d.day;
        last = last.isValid() ? std::max(last, d.day) : d.day;
        ++out.ledgerRows;
    }
    // Without any settlement, payments fall on one fixed day.
    if (!first.isValid())
        first = last = QDate(2025, 1, 1);

    // Payments into accounts and cash refunds out of them.
    const qint64 span = first.daysTo(last) + 1;
    // The loop starts from the rows already written, so fewer matching documents mean more
    // payments and the total is still rows.
    for (qint64 i = out.ledgerRows; i < rows; ++i) {
        const QString customer = customers[qsizetype(rng.below(quint64(customers.size())))];
        const QDate day = first.addDays(qint64(rng.below(quint64(span))));
        // Between 10 and 2000 yuan, in steps of 10.
        const Money amount = Money::fromYuan(rng.between(1, 200) * 10);
        // A refund is drawn three times in ten, and only when the customer's tally is at least the
        // amount; otherwise the row is a payment.
        if (rng.chance(0.7) || net.value(customer) < amount) {
            const QString zhaiyao = ledger::PaymentPrefix + QStringLiteral("预存");
            db.exec(insertLedger, {{"k", customer}, {"d", Dialect::date(day)}, {"a", amount.toVariant()}, {"z", zhaiyao},
                                   {"s", staff}, {"v", vouchers.next(QStringLiteral("PZ"), day)}});
            net[customer] += ledger::accountEffect(ledger::Kind::Payment, amount);
        } else {
            // The ledger row and the refund row share one "TK" voucher, so each refund can be
            // matched to its ledger row.
            const QString v = vouchers.next(QStringLiteral("TK"), day);
            db.exec(insertLedger, {{"k", customer}, {"d", Dialect::date(day)}, {"a", (-amount).toVariant()},
                                   {"z", ledger::RefundPrefix}, {"s", staff}, {"v", v}});
            db.exec(insertRefund, {{"k", customer}, {"d", Dialect::date(day)}, {"a", amount.toVariant()}, {"s", staff}, {"v", v}});
            net[customer] += ledger::accountEffect(ledger::Kind::Refund, -amount);
            ++out.refunds;
        }
        ++out.ledgerRows;
    }

    // Each account as its rows add up, netted; zero accounts have no row.
    for (auto it = net.constBegin(); it != net.constEnd(); ++it) {
        if (it.value().isZero())
            continue;
        // A positive balance goes to jieyujine and a negative one, as its size, to quankuanjine;
        // the other column is zero.
        db.exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:k, :b, :q, :l)"),
                {{"k", it.key()}, {"b", (it.value() > Money() ? it.value() : Money()).toVariant()},
                 {"q", (it.value() < Money() ? -it.value() : Money()).toVariant()}, {"l", ledger::CustomerKind}});
        ++out.accounts;
    }
    tx.commit();
    return out;
}

} // namespace shopgen
