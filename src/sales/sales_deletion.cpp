/*
 * Deletes a stored sales/repair document or a customer return inside one database transaction
 * each. The document's xf rows are locked and read, every line's quantity is added back to spinfo
 * stock in product order, and the xf rows are deleted. Then the customer's matching khjiaofei_m
 * ledger rows are found, their combined account effect is reversed with ledger::moveAccount, and
 * they are deleted. mayDelete is the separate permission check to run before either deletion.
 */
#include "sales/sales_deletion.h"

#include "data/app_log.h"
#include "data/customer_ledger.h"
#include "data/data_module.h"
#include "data/permissions.h"
#include "sales/sales_document.h"
#include "sales/texts.h"

#include <QList>
#include <algorithm>

namespace sales {

namespace {

// Only the three stored columns the undo needs: customer, product and signed quantity.
struct StoredLine {
    QString customer;
    QString product;
    double quantity = 0;
};

// The document's rows, locked until the transaction ends so that a second
// till deleting the same document waits and then finds nothing.
QList<StoredLine> readDocument(Database& db, const QString& documentNo)
{
    // The dialect supplies the row-locking clause, so the same query works on each database.
    QSqlQuery q = db.query(QStringLiteral("SELECT kehubianhao, chanpinbianhao, xiaoshoushuliang FROM xf WHERE luishuihao = :no")
                               + db.dialect().forUpdate(),
                           {{"no", documentNo}});
    QList<StoredLine> lines;
    while (q.next()) {
        StoredLine l;
        l.customer = q.value(0).toString();
        l.product = q.value(1).toString();
        l.quantity = q.value(2).toDouble();
        lines << l;
    }
    return lines;
}

// This returns the first non-empty customer number among the lines, or an empty string when none
// has one.
QString customerOf(const QList<StoredLine>& lines)
{
    for (const StoredLine& l : lines)
        if (!l.customer.isEmpty())
            return l.customer;
    return {};
}

// Lines are taken by value so sorting leaves the caller's list untouched. The stable sort keeps
// lines of one product in stored order.
void giveStockBack(Database& db, QList<StoredLine> lines)
{
    // In product order, as every save takes the stock rows.
    std::stable_sort(lines.begin(), lines.end(), [](const StoredLine& a, const StoredLine& b) { return a.product < b.product; });
    // The stored quantity is added back with its sign, so a sold line of 3 adds 3 to stock, while
    // a return line stored as -2 takes 2 away again. Lines without a product or with zero quantity
    // are skipped.
    for (const StoredLine& l : lines)
        if (!l.product.isEmpty() && l.quantity != 0)
            db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun + :q WHERE bianhao = :no"),
                    {{"q", l.quantity}, {"no", l.product}});
}

} // namespace

// A clerk is refused before any right is checked, so a clerk who holds the list's right is still
// refused.
Outcome mayDelete(const DataModule& dm, const QString& listRight)
{
    if (dm.login().isClerk())
        return Outcome::failure(NoRightMessage);
    if (!dm.CheckRight(listRight))
        return Outcome::failure(permissions::refusalText(listRight));
    return Outcome::success();
}

// An empty read means the document is gone. The transaction is committed to release it, and the
// failure says so without changing anything.
Outcome deleteSalesDocument(Database& db, const QString& documentNo)
{
    try {
        Transaction tx(db);
        const QList<StoredLine> lines = readDocument(db, documentNo);
        if (lines.isEmpty()) {
            tx.commit();
            return Outcome::failure(DocumentGoneMessage);
        }
        const QString customer = customerOf(lines);
        // Read before the rows go: the amount due of a credit settlement.
        const Money due = storedAmountDue(db, documentNo);
        // Stock goes back before the xf rows are deleted, while their quantities are still at hand
        // in lines.
        giveStockBack(db, lines);
        db.exec(QStringLiteral("DELETE FROM xf WHERE luishuihao = :no"), {{"no", documentNo}});

        // The settlement row: this customer's, its summary anchored at the start.
        const QString prefix = ledger::settlementSummaryPrefix(documentNo);
        // SUBSTR from position 1 for the prefix's length anchors the match at the summary's start;
        // a 12-character prefix compares exactly the first 12 characters.
        const Params match{{"kh", customer}, {"len", int(prefix.size())}, {"prefix", prefix}};
        const QString where = QStringLiteral(" FROM khjiaofei_m WHERE kehubianhao = :kh AND SUBSTR(zhaiyao, 1, :len) = :prefix");
        QSqlQuery q = db.query(QStringLiteral("SELECT zhaiyao, shijijine") + where, match);
        Money effect;
        bool found = false;
        while (q.next()) {
            found = true;
            // The effect of every matching row is summed, each one classified by its summary and
            // weighed against the document's amount due.
            effect += ledger::accountEffect(ledger::classify(q.value(0).toString()), Money::fromVariant(q.value(1)), due);
        }
        // The result set is finished before the DELETE runs on the same table.
        q.finish();
        if (found) {
            db.exec(QStringLiteral("DELETE") + where, match);
            // The account moves by the negated sum, which undoes what the settlement rows added;
            // with no rows found the account stays as it is.
            ledger::moveAccount(db, customer, -effect);
        }
        applog::onCommit(db, QStringLiteral("删除销售单 %1（客户 %2）").arg(documentNo, customer));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        // Any database error becomes a failure carrying its message, and the commit is never
        // reached.
        return Outcome::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

Outcome deleteCustomerReturn(Database& db, const QString& documentNo)
{
    try {
        Transaction tx(db);
        const QList<StoredLine> lines = readDocument(db, documentNo);
        if (lines.isEmpty()) {
            tx.commit();
            return Outcome::failure(DocumentGoneMessage);
        }
        const QString customer = customerOf(lines);
        giveStockBack(db, lines);
        db.exec(QStringLiteral("DELETE FROM xf WHERE luishuihao = :no"), {{"no", documentNo}});

        // Here the ledger row is matched exactly by customer, by voucher equal to the return's
        // number and by the return summary; no amount due takes part.
        const Params match{{"kh", customer}, {"pz", documentNo}, {"zy", ledger::ReturnSummary}};
        const QString where = QStringLiteral(" FROM khjiaofei_m WHERE kehubianhao = :kh AND pingzhenghao = :pz AND zhaiyao = :zy");
        QSqlQuery q = db.query(QStringLiteral("SELECT shijijine") + where, match);
        Money effect;
        bool found = false;
        while (q.next()) {
            found = true;
            effect += ledger::accountEffect(ledger::Kind::CustomerReturn, Money::fromVariant(q.value(0)));
        }
        q.finish();
        if (found) {
            db.exec(QStringLiteral("DELETE") + where, match);
            ledger::moveAccount(db, customer, -effect);
        }
        applog::onCommit(db, QStringLiteral("删除客户退货单 %1（客户 %2）").arg(documentNo, customer));
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

} // namespace sales
