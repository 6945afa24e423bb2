#include "data/customer_accounts.h"

#include "data/database.h"
#include "data/numbering.h"

namespace accounts {

void offsetCustomerAccount(Database& db, const QString& customerNo)
{
    Transaction tx(db);
    QSqlQuery q = db.query(QStringLiteral("SELECT jieyujine, quankuanjine FROM zhuangwu WHERE unitbianhao = :no") + db.dialect().forUpdate(),
                           {{"no", customerNo}});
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
    const Money d = (credit - debt).abs();
    const Money newCredit = credit > debt ? d : Money();
    const Money newDebt = credit < debt ? d : Money();
    db.exec(QStringLiteral("UPDATE zhuangwu SET jieyujine = :credit, quankuanjine = :debt, leibie = :kind "
                           "WHERE unitbianhao = :no"),
            {{"credit", newCredit.toVariant()}, {"debt", newDebt.toVariant()}, {"kind", QStringLiteral("客户")},
             {"no", customerNo}});
    tx.commit();
}

int clearZeroAccounts(Database& db)
{
    return db.exec(QStringLiteral("DELETE FROM zhuangwu WHERE jieyujine = 0 AND quankuanjine = 0"));
}

Customer ensureDefaultCustomer(Database& db)
{
    Transaction tx(db);
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号, 客户名称 FROM khinfo WHERE 客户名称 = :mc ORDER BY 编号 LIMIT 1"),
                           {{"mc", WalkInCustomerName}});
    if (q.next()) {
        Customer c{q.value(0).toString(), q.value(1).toString()};
        tx.commit();
        return c;
    }
    const QString number = numbering::draw(db, numbering::master(QStringLiteral("编号"), QStringLiteral("khinfo"), QStringLiteral("KH")));
    db.exec(QStringLiteral("INSERT INTO khinfo (编号, 客户名称, 客户名称拼音间码, 联系电话, 手机号码, 其他联系方式, 备注) "
                           "VALUES (:no, :mc, :py, '', '', '', '')"),
            {{"no", number}, {"mc", WalkInCustomerName}, {"py", WalkInCustomerInitials}});
    tx.commit();
    return {number, WalkInCustomerName};
}

} // namespace accounts
