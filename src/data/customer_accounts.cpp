/*
 * Keeps the zhuangwu account rows in order: it nets a customer's credit against debt, drops empty
 * rows, collapses duplicate rows before adding the unique index, and finds or creates the walk-in
 * customer in khinfo. Functions that read before writing open a Transaction, which nests into the
 * caller's when one is open. Their commit() then only ends this level.
 */
#include "data/customer_accounts.h"

#include "data/database.h"
#include "data/customer_ledger.h"
#include "data/numbering.h"
#include "data/schema.h"

#include <vector>

namespace accounts {

void offsetCustomerAccount(Database& db, const QString& customerNo)
{
    Transaction tx(db);
    // The dialect's row-lock clause keeps another till from changing the row between this read and
    // the update below.
    QSqlQuery q = db.query(QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = :no") + db.dialect().forUpdate(),
                           {{"no", customerNo}});
    // Committing, not just returning, matters here. A Transaction that goes out of scope
    // uncommitted rolls back, or, when nested, marks the caller's transaction rollback-only.
    if (!q.next()) {
        tx.commit();
        return;
    }
    const Money credit = Money::fromVariant(q.value(0));
    const Money debt = Money::fromVariant(q.value(1));
    if (credit <= Money() || debt <= Money()) {
        tx.commit();
        return;
    }
    // Example: credit 30 and debt 50 give d = 20, so the row becomes (0, 20). Credit 50 and debt
    // 30 become (20, 0). Equal amounts leave (0, 0) in place for clearZeroAccounts.
    const Money d = (credit - debt).abs();
    const Money newCredit = credit > debt ? d : Money();
    const Money newDebt = credit < debt ? d : Money();
    db.exec(QStringLiteral("UPDATE zhuangwu SET jieyujine = :credit, quankuanjine = :debt, leibie = :kind "
                           "WHERE unitbianhao = :no"),
            {{"credit", newCredit.toVariant()}, {"debt", newDebt.toVariant()}, {"kind", ledger::CustomerKind},
             {"no", customerNo}});
    tx.commit();
}

int clearZeroAccounts(Database& db)
{
    return db.exec(QStringLiteral("DELETE FROM zhuangwu WHERE jieyujine = 0 AND quankuanjine = 0"));
}

bool makeAccountsUnique(Database& db)
{
    const schema::Table* table = schema::find(QStringLiteral("zhuangwu"));
    // Catalog names are upper-cased before comparing, because PostgreSQL stores unquoted names in
    // lower case.
    QSqlQuery names = db.engine() == Database::Engine::Postgres
                          ? db.query(QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
                          : db.query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
    QStringList present;
    while (names.next())
        present << names.value(0).toString().toUpper();
    QStringList missing;
    // Only missing unique indexes of the zhuangwu schema count. A missing non-unique index alone
    // starts no merge.
    for (const schema::Index& i : table->indexes)
        if (i.unique && !present.contains(i.name.toUpper()))
            missing << i.name;
    if (missing.isEmpty())
        return false;

    Transaction tx(db);
    // Every account this system writes is a customer's; a row without a kind
    // is one of them.
    db.exec(QStringLiteral("UPDATE zhuangwu SET leibie = :kind WHERE leibie IS NULL OR leibie = ''"),
            {{"kind", ledger::CustomerKind}});
    struct Merged {
        QString owner;
        QString kind;
        Money net;
    };
    std::vector<Merged> merged;
    QSqlQuery q = db.query(QStringLiteral("SELECT unitbianhao, leibie, SUM(jieyujine), SUM(quankuanjine) FROM zhuangwu "
                                          "GROUP BY unitbianhao, leibie HAVING COUNT(*) > 1"));
    // Groups are collected in full before any delete, so the grouped result is read before its
    // table changes.
    while (q.next())
        merged.push_back({q.value(0).toString(), q.value(1).toString(),
                          Money::fromVariant(q.value(2)) - Money::fromVariant(q.value(3))});
    // Each duplicated group is replaced by one netted row. For example, rows (10, 0) and (0, 25)
    // sum to a net of -15 and become (0, 15); a net of zero leaves no row.
    for (const Merged& m : merged) {
        const Params key{{"no", m.owner}, {"kind", m.kind}};
        db.exec(QStringLiteral("DELETE FROM zhuangwu WHERE unitbianhao = :no AND leibie = :kind"), key);
        if (m.net.isZero())
            continue;
        Params p = key;
        p.insert(QStringLiteral("b"), (m.net.isNegative() ? Money() : m.net).toVariant());
        p.insert(QStringLiteral("q"), (m.net.isNegative() ? -m.net : Money()).toVariant());
        db.exec(QStringLiteral("INSERT INTO zhuangwu (unitbianhao, jieyujine, quankuanjine, leibie) VALUES (:no, :b, :q, :kind)"), p);
    }
    // Only the CREATE statements whose text holds "INDEX <name> ON " for a missing name run, so
    // tables and indexes already present are not created again.
    for (const QString& sql : schema::createStatements(*table, db.dialect()))
        for (const QString& name : missing)
            if (sql.contains(QLatin1String("INDEX ") + name + QLatin1String(" ON ")))
                db.exec(sql);
    tx.commit();
    return true;
}

Customer ensureDefaultCustomer(Database& db)
{
    Transaction tx(db);
    // When several rows carry the walk-in name, the lowest 编号 is chosen.
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号, 客户名称 FROM khinfo WHERE 客户名称 = :mc ORDER BY 编号 LIMIT 1"),
                           {{"mc", WalkInCustomerName}});
    if (q.next()) {
        Customer c{q.value(0).toString(), q.value(1).toString()};
        tx.commit();
        return c;
    }
    // The number is drawn inside this transaction, so the draw and the insert commit or roll back
    // together.
    const QString number = numbering::draw(db, numbering::master(QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH")));
    db.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 客户名称拼音间码, 联系电话, 手机号码, 其他联系方式, 备注) "
                           "VALUES (:no, :mc, :py, '', '', '', '')"),
            {{"no", number}, {"mc", WalkInCustomerName}, {"py", WalkInCustomerInitials}});
    tx.commit();
    return {number, WalkInCustomerName};
}

} // namespace accounts
