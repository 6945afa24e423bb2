/*
 * Rules and storage for the khinfo customer register. Create, update and remove trim or check
 * their input and run the check and the write in one Transaction, calling commit only after
 * success so a refusal writes nothing. removalRefusal is shared by mayRemove, asked before the
 * confirmation, and remove, which asks again inside its transaction, so both give the same
 * refusal.
 */
#include "masterdata/customers.h"

#include "data/customer_accounts.h"
#include "data/data_module.h"
#include "data/database.h"
#include "data/numbering.h"
#include "masterdata/registers.h"

namespace customers {

namespace {

// Table, number column, name column and the "KH" prefix used when numbers are proposed or drawn.
const registers::Register Customers{QStringLiteral("khinfo"), QStringLiteral("编号"), QStringLiteral("客户名称"),
                                   QStringLiteral("KH")};

bool isWalkInName(const QString& name)
{
    return name == accounts::WalkInCustomerName;
}

std::optional<QString> storedName(Database& db, const QString& number)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT 客户名称 FROM khinfo WHERE 编号 = :bh"), {{"bh", number}});
    // An invalid value means no row with that number exists.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

Params fieldParams(const Customer& c)
{
    return {{"bh", c.number},      {"khmc", c.name},           {"py", c.initials}, {"lxdh", c.phone},
            {"sjhm", c.mobile}, {"qtlxfs", c.otherContact}, {"bz", c.memo}};
}

// The checks run in a fixed order: a missing customer, then the walk-in customer, then any sales
// line.
Outcome removalRefusal(Database& db, const QString& number)
{
    const std::optional<QString> name = storedName(db, number);
    if (!name)
        return Outcome::failure(NotFound);
    // The stored name is trimmed first, so a walk-in row stored with spaces around its name is
    // still protected.
    if (isWalkInName(name->trimmed()))
        return Outcome::failure(WalkInNotDeleted);
    // Sales, repair and return lines all keep the customer's number.
    if (db.exists(QStringLiteral("SELECT 1 FROM xf WHERE kehubianhao = :khbh LIMIT 1"), {{"khbh", number}}))
        return Outcome::failure(HasSales);
    return Outcome::success();
}

} // namespace

Customer Customer::trimmed() const
{
    return {number.trimmed(), name.trimmed(),         initials.trimmed(), phone.trimmed(),
            mobile.trimmed(), otherContact.trimmed(), memo.trimmed()};
}

QString proposeNumber(DataModule& dm)
{
    dm.EnsureDefaultCustomer();
    // Only shows the number; create draws the real one when saving.
    return dm.ProposeBillNo(Customers.numberColumn, Customers.table, Customers.prefix);
}

Result<QString> create(DataModule& dm, const Customer& input)
{
    Customer c = input.trimmed();
    if (c.name.isEmpty())
        return Result<QString>::failure(NameRequired);
    Database& db = dm.db();
    Transaction tx(db);
    // The walk-in customer is made sure of inside the same transaction, before the new number is
    // drawn.
    accounts::ensureDefaultCustomer(db);
    // insertNamed draws the number and refuses a clashing name with DuplicateName; on a refusal
    // commit is skipped.
    const Result<QString> number = registers::insertNamed(
        dm, Customers, c.name,
        QStringLiteral("INSERT INTO khinfo (编号,客户名称,客户名称拼音间码,联系电话,手机号码,其他联系方式,备注) "
                       "VALUES (:bh,:khmc,:py,:lxdh,:sjhm,:qtlxfs,:bz)"),
        fieldParams(c), DuplicateName);
    if (number)
        tx.commit();
    return number;
}

Outcome update(Database& db, const Customer& input)
{
    const Customer c = input.trimmed();
    if (c.name.isEmpty())
        return Outcome::failure(NameRequired);
    Transaction tx(db);
    const std::optional<QString> before = storedName(db, c.number);
    if (!before)
        return Outcome::failure(NotFound);
    // The walk-in customer must keep its name, and no other customer may take it; the second
    // refusal reuses DuplicateName.
    const bool wasWalkIn = isWalkInName(before->trimmed());
    if (wasWalkIn && !isWalkInName(c.name))
        return Outcome::failure(WalkInNotRenamed);
    if (!wasWalkIn && isWalkInName(c.name))
        return Outcome::failure(DuplicateName);
    db.exec(QStringLiteral("UPDATE khinfo SET 客户名称=:khmc,客户名称拼音间码=:py,联系电话=:lxdh,手机号码=:sjhm,"
                           "其他联系方式=:qtlxfs,备注=:bz WHERE 编号=:bh"),
            fieldParams(c));
    tx.commit();
    return Outcome::success();
}

Outcome mayRemove(Database& db, const QString& number)
{
    return removalRefusal(db, number);
}

Outcome remove(Database& db, const QString& number)
{
    Transaction tx(db);
    // Checked again inside the transaction, so a sale recorded after mayRemove still blocks the
    // delete.
    if (const Outcome refused = removalRefusal(db, number); !refused)
        return refused;
    db.exec(QStringLiteral("DELETE FROM khinfo WHERE 编号=:bh"), {{"bh", number}});
    tx.commit();
    return Outcome::success();
}

std::optional<Customer> find(Database& db, const QString& number)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号,客户名称,客户名称拼音间码,联系电话,手机号码,其他联系方式,备注 "
                                          "FROM khinfo WHERE 编号 = :bh"),
                           {{"bh", number}});
    // No row gives nullopt; column order matches the SELECT list.
    if (!q.next())
        return std::nullopt;
    return Customer{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
}

} // namespace customers
