#include "data/customer_ledger.h"

#include "data/database.h"

namespace ledger {

Kind classify(const QString& zhaiyao)
{
    const QString s = zhaiyao.trimmed();
    if (s.startsWith(QStringLiteral("单据号"))) {
        if (s.contains(QStringLiteral(";;")))
            return Kind::BalanceSettlement;
        if (s.contains(QStringLiteral("::欠款结算方式")))
            return Kind::CreditSettlement;
        if (s.contains(QStringLiteral("::")))
            return Kind::CashSettlement;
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

QString settlementSummaryPrefix(const QString& documentNo)
{
    return QStringLiteral("单据号") + documentNo + QStringLiteral("第一次交费");
}

Money accountEffect(Kind kind, Money amount, Money documentDue)
{
    switch (kind) {
    case Kind::CashSettlement:
        return Money();
    case Kind::CreditSettlement:
        return -(documentDue - amount);
    case Kind::BalanceSettlement:
        return -amount;
    case Kind::Payment:
        return amount;
    case Kind::Refund:
        return amount;           // stored negative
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
    const Params p{{"no", customerNo}, {"d", delta.toVariant()}, {"kind", CustomerKind}};
    // Relative: two tills moving one account never overwrite each other.
    const int n = db.exec(QStringLiteral("UPDATE zhuangwu SET jieyujine = jieyujine + :d, leibie = :kind "
                                         "WHERE unitbianhao = :no"),
                          p);
    if (n == 0 && !delta.isZero()) {
        db.exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) "
                               "VALUES (:no, :b, :q, :kind)"),
                {{"no", customerNo},
                 {"b", (delta.isNegative() ? Money() : delta).toVariant()},
                 {"q", (delta.isNegative() ? -delta : Money()).toVariant()},
                 {"kind", CustomerKind}});
    }
    // Net in one statement: both expressions read the row as it was.
    db.exec(QStringLiteral("UPDATE zhuangwu SET "
                           "jieyujine = CASE WHEN jieyujine - quankuanjine > 0 THEN jieyujine - quankuanjine ELSE 0 END, "
                           "quankuanjine = CASE WHEN jieyujine - quankuanjine < 0 THEN quankuanjine - jieyujine ELSE 0 END "
                           "WHERE unitbianhao = :no"),
            {{"no", customerNo}});
    db.exec(QStringLiteral("DELETE FROM zhuangwu WHERE unitbianhao = :no AND jieyujine = 0 AND quankuanjine = 0"),
            {{"no", customerNo}});
    tx.commit();
}

bool debitCredit(Database& db, const QString& customerNo, Money amount)
{
    Transaction tx(db);
    // On SQLite the write transaction already serialises the tills; on
    // PostgreSQL the row lock does, and a row that another till emptied and
    // removed meanwhile reads as (0, 0).
    const Account a = readAccount(db, customerNo, true);
    if (amount <= Money() || a.balance - a.debt < amount) {
        tx.commit();
        return false;
    }
    moveAccount(db, customerNo, -amount);
    tx.commit();
    return true;
}

} // namespace ledger
