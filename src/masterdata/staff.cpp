/*
 * Checks and stores staff members in zyinfo. create trims the input, rejects an empty or reserved
 * name, and leaves the number drawing and the case-insensitive duplicate check to
 * registers::insertNamed. update rewrites the row found by its number. mayRemove and remove share
 * removalRefusal, so the answer given before confirmation and the check repeated inside the delete
 * transaction use the same rules. remove then clears the member's rights, login and row.
 */
#include "masterdata/staff.h"

#include "data/data_module.h"
#include "data/database.h"
#include "data/login_context.h"
#include "masterdata/registers.h"

namespace staff {

namespace {

// Names the table, number column, name column and number prefix once. proposeNumber and create
// both use it, so the proposed number and the drawn number come from the same column and prefix.
const registers::Register Staff{QStringLiteral("zyinfo"), QStringLiteral("编号"), QStringLiteral("姓名"),
                               QStringLiteral("ZY")};

// create passes these parameters as well, and registers::insertNamed sets :bh to the newly drawn
// number before the INSERT runs.
Params fieldParams(const Member& m)
{
    return {{"bh", m.number},   {"xm", m.name},     {"py", m.initials},         {"xb", m.sex}, {"sfzhm", m.idCard},
            {"lxdh", m.phone}, {"sjhm", m.mobile}, {"qtlxfs", m.otherContact}, {"bz", m.memo}};
}

// A missing member is reported before the sales check. Any single xf row naming the member as
// handler is enough to refuse.
Outcome removalRefusal(Database& db, const QString& number)
{
    if (!db.exists(QStringLiteral("SELECT 1 FROM zyinfo WHERE 编号 = :bh"), {{"bh", number}}))
        return Outcome::failure(NotFound);
    if (db.exists(QStringLiteral("SELECT 1 FROM xf WHERE zhiyuanbianhao = :zybh LIMIT 1"), {{"zybh", number}}))
        return Outcome::failure(HandledSales);
    return Outcome::success();
}

} // namespace

Member Member::trimmed() const
{
    return {number.trimmed(), name.trimmed(),   initials.trimmed(),     sex.trimmed(), idCard.trimmed(),
            phone.trimmed(),  mobile.trimmed(), otherContact.trimmed(), memo.trimmed()};
}

QString proposeNumber(DataModule& dm)
{
    return dm.ProposeBillNo(Staff.numberColumn, Staff.table, Staff.prefix);
}

Result<QString> create(DataModule& dm, const Member& input)
{
    // Trimming comes first, so a name of only spaces counts as empty, and the reserved-name
    // comparison sees the trimmed text exactly, letter case included.
    Member m = input.trimmed();
    if (m.name.isEmpty())
        return Result<QString>::failure(NameRequired);
    if (m.name == LoginContext::AdministratorName)
        return Result<QString>::failure(ReservedName);
    // zyinfo.ID comes from a counter that never hands a key out twice, so a
    // new member cannot meet the rights of a deleted one.
    return registers::insertNamed(
        dm, Staff, m.name,
        QStringLiteral("INSERT INTO zyinfo (编号,姓名,姓名拼音间码,性别,身份证号码,联系电话,手机号码,其他联系方式,备注) "
                       "VALUES (:bh,:xm,:py,:xb,:sfzhm,:lxdh,:sjhm,:qtlxfs,:bz)"),
        fieldParams(m), DuplicateName);
}

Outcome update(Database& db, const Member& input)
{
    const Member m = input.trimmed();
    if (m.name.isEmpty())
        return Outcome::failure(NameRequired);
    if (m.name == LoginContext::AdministratorName)
        return Outcome::failure(ReservedName);
    // exec returns the affected row count. Zero means no row has that number, so the method
    // reports NotFound. No duplicate-name check is made here.
    const int n = db.exec(QStringLiteral("UPDATE zyinfo SET 姓名=:xm,姓名拼音间码=:py,性别=:xb,身份证号码=:sfzhm,"
                                         "联系电话=:lxdh,手机号码=:sjhm,其他联系方式=:qtlxfs,备注=:bz WHERE 编号=:bh"),
                          fieldParams(m));
    if (n == 0)
        return Outcome::failure(NotFound);
    return Outcome::success();
}

Outcome mayRemove(Database& db, const QString& number)
{
    return removalRefusal(db, number);
}

Outcome remove(Database& db, const QString& number)
{
    Transaction tx(db);
    // Repeats the check inside the transaction, because sales or a deletion may have happened
    // since mayRemove was asked.
    if (const Outcome refused = removalRefusal(db, number); !refused)
        return refused;
    // The ID must be read while the zyinfo row still exists, because the rights rows are keyed by
    // it.
    const QVariant id = db.scalar(QStringLiteral("SELECT ID FROM zyinfo WHERE 编号 = :bh"), {{"bh", number}});
    // Rights rows exist only when the permission tables do.
    if (db.hasTable(QStringLiteral("UserPromis")))
        db.exec(QStringLiteral("DELETE FROM UserPromis WHERE UserID = :uid"), {{"uid", id}});
    // The administrator's row is never a member's login, whatever its number.
    db.exec(QStringLiteral("DELETE FROM users WHERE bianhao = :bianhao AND (mingc IS NULL OR mingc <> :admin)"),
            {{"bianhao", number}, {"admin", LoginContext::AdministratorName}});
    // The member's own row goes last, after the rows that refer to its ID and number.
    db.exec(QStringLiteral("DELETE FROM zyinfo WHERE 编号 = :bh"), {{"bh", number}});
    tx.commit();
    return Outcome::success();
}

std::optional<Member> find(Database& db, const QString& number)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT 编号,姓名,姓名拼音间码,性别,身份证号码,联系电话,手机号码,其他联系方式,备注 "
                                          "FROM zyinfo WHERE 编号 = :bh"),
                           {{"bh", number}});
    if (!q.next())
        return std::nullopt;
    Member m;
    // The pointer order must match the column order of the SELECT above, nine entries each.
    QString* fields[] = {&m.number, &m.name,   &m.initials,     &m.sex, &m.idCard,
                         &m.phone,  &m.mobile, &m.otherContact, &m.memo};
    for (int i = 0; i < 9; ++i)
        *fields[i] = q.value(i).toString();
    return m;
}

} // namespace staff
