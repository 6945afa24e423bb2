/*
 * Reads ledger summary text and applies its effect to the account rows. classify and kindSql give
 * the same answer, one in C++ and one as an SQL CASE whose LIKE patterns come from kindParams. Any
 * statement using kindSql or movesMoneySql must therefore bind kindParams. accountEffect turns a
 * kind and an amount into a change of net, and moveAccount applies it. debitCredit checks the net
 * under a lock before applying a negative change.
 */
#include "data/customer_ledger.h"

#include "data/database.h"

#include <QStringList>

namespace ledger {

Kind classify(const QString& zhaiyao)
{
    const QString s = zhaiyao.trimmed();
    // The most specific test comes first. A summary holding both ";;" and "::" is a balance
    // settlement, and "::欠款结算方式" is tested before the bare "::" it contains.
    if (s.startsWith(QStringLiteral("单据号"))) {
        if (s.contains(QStringLiteral(";;")))
            return Kind::BalanceSettlement;
        if (s.contains(QStringLiteral("::欠款结算方式")))
            return Kind::CreditSettlement;
        if (s.contains(QStringLiteral("::")))
            return Kind::CashSettlement;
        // A document summary with neither marker has no account effect.
        return Kind::Other;
    }
    if (s.startsWith(PaymentPrefix))
        return Kind::Payment;
    if (s.startsWith(RefundPrefix))
        return Kind::Refund;
    if (s == ReturnSummary)
        return Kind::CustomerReturn;
    return Kind::Other;
}

QString kindSql(const QString& z)
{
    // The branches and their order are classify()'s; TRIM stands for trimmed().
    const QString t = QStringLiteral("TRIM(%1)").arg(z);
    // QString::arg replaces every occurrence of the lowest marker, so each %1 becomes the TRIM
    // expression. The column text goes in literally, not as a parameter, and the inner ELSE
    // mirrors classify's Other for document rows.
    return QStringLiteral("(CASE WHEN %1 LIKE :kind_doc THEN "
                          "(CASE WHEN %1 LIKE :kind_taken THEN %2 WHEN %1 LIKE :kind_credit THEN %3 "
                          "WHEN %1 LIKE :kind_paid THEN %4 ELSE %8 END) "
                          "WHEN %1 LIKE :kind_payment THEN %5 WHEN %1 LIKE :kind_refund THEN %6 "
                          "WHEN %1 = :kind_return THEN %7 ELSE %8 END)")
        .arg(t)
        .arg(int(Kind::BalanceSettlement))
        .arg(int(Kind::CreditSettlement))
        .arg(int(Kind::CashSettlement))
        .arg(int(Kind::Payment))
        .arg(int(Kind::Refund))
        .arg(int(Kind::CustomerReturn))
        .arg(int(Kind::Other));
}

QVariantMap kindParams()
{
    // Prefix tests become "text%", contains tests "%text%", and kind_return stays a plain value
    // for the exact = comparison.
    return {{"kind_doc", QStringLiteral("单据号%")},
            {"kind_taken", QStringLiteral("%;;%")},
            {"kind_credit", QStringLiteral("%::欠款结算方式%")},
            {"kind_paid", QStringLiteral("%::%")},
            {"kind_payment", PaymentPrefix + QLatin1Char('%')},
            {"kind_refund", RefundPrefix + QLatin1Char('%')},
            {"kind_return", ReturnSummary}};
}

bool movesMoney(Kind kind)
{
    // Each enumerator returns explicitly; the trailing return only covers a value outside the
    // enum.
    switch (kind) {
    case Kind::CashSettlement:
    case Kind::CreditSettlement:
    case Kind::Payment:
    case Kind::Refund:
        return true;
    case Kind::BalanceSettlement:
    case Kind::CustomerReturn:
    case Kind::Other:
        return false;
    }
    return false;
}

QString movesMoneySql(const QString& z)
{
    QStringList kinds;
    // The list follows movesMoney. With the enum's current order it yields "IN (0, 1, 3, 4)": cash
    // settlement, credit settlement, payment and refund.
    for (Kind k : {Kind::CashSettlement, Kind::CreditSettlement, Kind::BalanceSettlement, Kind::Payment, Kind::Refund,
                   Kind::CustomerReturn, Kind::Other})
        if (movesMoney(k))
            kinds << QString::number(int(k));
    return QStringLiteral("%1 IN (%2)").arg(kindSql(z), kinds.join(QStringLiteral(", ")));
}

QString settlementSummaryPrefix(const QString& documentNo)
{
    // Example: document "X1" gives "单据号X1第一次交费".
    return QStringLiteral("单据号") + documentNo + QStringLiteral("第一次交费");
}

Money accountEffect(Kind kind, Money amount, Money documentDue)
{
    switch (kind) {
    case Kind::CashSettlement:
        return Money();
    case Kind::CreditSettlement:
        // Example: a due of 100 with 30 paid gives -(100 - 30) = -70, so the unpaid rest becomes
        // debt.
        return -(documentDue - amount);
    case Kind::BalanceSettlement:
        return -amount;
    case Kind::Payment:
        return amount;
    case Kind::Refund:
        return amount;           // stored negative
    // Example: a stored -40 raises the net by 40.
    case Kind::CustomerReturn:
        return -amount;          // stored negative, credits the balance
    case Kind::Other:
        return Money();
    }
    return Money();
}

Account readAccount(Database& db, const QString& customerNo, bool lock)
{
    QString sql = QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = :no");
    // The lock clause is added only on request; accountNet reads without it.
    if (lock)
        sql += db.dialect().forUpdate();
    QSqlQuery q = db.query(sql, {{"no", customerNo}});
    Account a;
    while (q.next()) {   // tolerate stray duplicate rows: they add up
        a.balance += Money::fromVariant(q.value(0));
        a.debt += Money::fromVariant(q.value(1));
    }
    return a;
}

Money accountNet(Database& db, const QString& customerNo)
{
    const Account a = readAccount(db, customerNo);
    return a.balance - a.debt;
}

void moveAccount(Database& db, const QString& customerNo, Money delta)
{
    Transaction tx(db);
    // CustomerKind in leibie completes the (unitbianhao, leibie) key that ON CONFLICT targets.
    const Params key{{"no", customerNo}, {"kind", CustomerKind}};
    // One statement inserts the row or adds to it: the unique index makes two
    // tills that both find no row add up instead of writing two rows.
    if (!delta.isZero()) {
        Params p = key;
        // A delta of -25 inserts or adds (0, 25), and +25 adds (25, 0). An existing (10, 0) with
        // -25 becomes (10, 25), which the netting below turns into (0, 15).
        p.insert(QStringLiteral("b"), (delta.isNegative() ? Money() : delta).toVariant());
        p.insert(QStringLiteral("q"), (delta.isNegative() ? -delta : Money()).toVariant());
        db.exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) "
                               "VALUES (:no, :b, :q, :kind) "
                               "ON CONFLICT (unitbianhao, leibie) DO UPDATE SET "
                               "jieyujine = zhuangwu.jieyujine + excluded.jieyujine, "
                               "quankuanjine = zhuangwu.quankuanjine + excluded.quankuanjine"),
                p);
    }
    // Net in one statement: both expressions read the row as it was.
    db.exec(QStringLiteral("UPDATE zhuangwu SET "
                           "jieyujine = CASE WHEN jieyujine - quankuanjine > 0 THEN jieyujine - quankuanjine ELSE 0 END, "
                           "quankuanjine = CASE WHEN jieyujine - quankuanjine < 0 THEN quankuanjine - jieyujine ELSE 0 END "
                           "WHERE unitbianhao = :no AND leibie = :kind"),
            key);
    // A row netted to (0, 0) goes. A zero delta skips the insert but still nets and cleans an
    // existing row.
    db.exec(QStringLiteral("DELETE FROM zhuangwu WHERE unitbianhao = :no AND leibie = :kind AND jieyujine = 0 AND quankuanjine = 0"),
            key);
    tx.commit();
}

bool debitCredit(Database& db, const QString& customerNo, Money amount)
{
    Transaction tx(db);
    // On SQLite the write transaction already serialises the tills; on
    // PostgreSQL the row lock does, and a row that another till emptied and
    // removed meanwhile reads as (0, 0).
    const Account a = readAccount(db, customerNo, true);
    // The net is checked, not the balance: balance 50 with debt 20 covers at most 30. An amount of
    // zero or below is refused. Committing before returning false keeps the caller's transaction
    // from becoming rollback-only.
    if (amount <= Money() || a.balance - a.debt < amount) {
        tx.commit();
        return false;
    }
    // moveAccount nests its Transaction in this one, so the row lock taken by readAccount still
    // holds while it writes.
    moveAccount(db, customerNo, -amount);
    tx.commit();
    return true;
}

} // namespace ledger
