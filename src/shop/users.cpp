/*
 * Authenticates logins and manages login passwords. The administrator is found by users.mingc.
 * Staff are found by joining users.bianhao to zyinfo.编号 and matching zyinfo.姓名. Every password
 * that is written goes through passwords::hash, and a plain-text password that matches at login is
 * rewritten as its hash. logIn fills the DataModule's login context; the other functions work on
 * the Database directly and leave the context untouched.
 */
#include "shop/users.h"

#include "shop/passwords.h"
#include "data/data_module.h"

namespace users {

namespace {

Outcome checkCategory(const QString& category)
{
    // Categories holds the manager and clerk category names. Anything else, including an empty
    // string, is refused before any write.
    if (!Categories.contains(category))
        return Outcome::failure(QStringLiteral("类别只能是“管理人员”或“普通职员”"));
    return Outcome::success();
}

// Replaces an old plain-text password by its hash after it matched.
void upgradeStored(Database& db, const QString& column, const QString& key, const QString& stored, const QString& typed)
{
    if (passwords::isHashed(stored))
        return;
    // The column name is placed into the SQL text, and both callers pass "bianhao". The pw = :old
    // condition turns the update into a no-op if the stored value changed after it was read.
    db.exec(QStringLiteral("UPDATE users SET pw = :pw WHERE %1 = :key AND pw = :old").arg(column),
            {{"pw", passwords::hash(typed)}, {"key", key}, {"old", stored}});
}

} // namespace

QStringList loginNames(Database& db)
{
    QStringList names;
    // DISTINCT lists a name once even when several staff members share it, although logIn still
    // tells them apart by password.
    QSqlQuery q = db.query(QStringLiteral("SELECT DISTINCT zyinfo.姓名 FROM users, zyinfo "
                                          "WHERE zyinfo.编号 = users.bianhao ORDER BY zyinfo.姓名"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

Outcome logIn(DataModule& dm, const QString& typedName, const QString& typedPassword)
{
    Database& db = dm.db();
    // Name and password are trimmed before the comparison, as the change functions trim a password
    // before hashing it. Leading or trailing spaces therefore never take part in matching.
    const QString name = typedName.trimmed();
    const QString password = typedPassword.trimmed();
    // The administrator is looked up through users.mingc alone, never through zyinfo. That is why
    // no rights are loaded and UserNo keeps its earlier value.
    if (name == LoginContext::AdministratorName) {
        QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, mingc, pw FROM users WHERE mingc = :m ORDER BY bianhao"),
                               {{"m", name}});
        // Several rows may carry the name. They are tried in bianhao order, and the first row
        // whose password matches wins.
        while (q.next()) {
            const QString stored = q.value(2).toString();
            if (!passwords::matches(stored, password))
                continue;
            const QString no = q.value(0).toString();
            const QString userName = q.value(1).toString();
            // The result set is released before upgradeStored writes through the same database.
            q.finish();
            upgradeStored(db, QStringLiteral("bianhao"), no, stored, password);
            dm.login().UserName = userName;
            // The category is set to the administrator's name itself, not to one of the staff
            // categories.
            dm.login().UserCategory = LoginContext::AdministratorName;
            return Outcome::success();
        }
        return Outcome::failure(WrongPasswordMessage);
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT zyinfo.ID, zyinfo.编号, zyinfo.姓名, users.leibie, users.pw "
                                          "FROM users, zyinfo WHERE zyinfo.姓名 = :name AND users.bianhao = zyinfo.编号 "
                                          "ORDER BY zyinfo.ID"),
                           {{"name", name}});
    // Staff who share a name are tried in zyinfo.ID order. The first whose stored password matches
    // logs in, so namesakes are told apart only by their passwords.
    while (q.next()) {
        const QString stored = q.value(4).toString();
        if (!passwords::matches(stored, password))
            continue;
        const int id = q.value(0).toInt();
        const QString no = q.value(1).toString();
        const QString staffName = q.value(2).toString();
        const QString category = q.value(3).toString();
        q.finish();
        upgradeStored(db, QStringLiteral("bianhao"), no, stored, password);
        dm.login().UserName = staffName;
        dm.login().UserCategory = category;
        dm.login().UserNo = no;
        // Rights are keyed by zyinfo.ID, not by the staff number.
        dm.LoadUserRights(id);
        return Outcome::success();
    }
    return Outcome::failure(WrongPasswordMessage);
}

// The query must return four columns: ID, number, name and category.
static QList<StaffLogin> staffList(Database& db, const QString& sql)
{
    QList<StaffLogin> list;
    QSqlQuery q = db.query(sql);
    while (q.next())
        list << StaffLogin{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()};
    return list;
}

QList<StaffLogin> staffWithoutLogin(Database& db)
{
    // The category column is a literal empty string, because these staff members have no users
    // row.
    return staffList(db, QStringLiteral("SELECT zyinfo.ID, zyinfo.编号, zyinfo.姓名, '' FROM zyinfo "
                                        "WHERE NOT EXISTS (SELECT 1 FROM users WHERE zyinfo.编号 = users.bianhao) "
                                        "ORDER BY zyinfo.编号"));
}

QList<StaffLogin> staffWithLogin(Database& db)
{
    // The inner join leaves out staff without a users row and administrator rows whose bianhao
    // matches no staff number.
    return staffList(db, QStringLiteral("SELECT zyinfo.ID, zyinfo.编号, zyinfo.姓名, users.leibie FROM zyinfo, users "
                                        "WHERE zyinfo.编号 = users.bianhao ORDER BY zyinfo.编号"));
}

Outcome changeOwnPassword(DataModule& dm, const QString& category, const QString& password)
{
    Database& db = dm.db();
    const LoginContext& who = dm.login();
    // This compares UserName, which logIn sets from users.mingc when the administrator logs in.
    if (who.UserName == LoginContext::AdministratorName) {
        // The administrator's category is fixed.
        db.exec(QStringLiteral("UPDATE users SET pw = :pw WHERE mingc = :m"),
                {{"pw", passwords::hash(password.trimmed())}, {"m", LoginContext::AdministratorName}});
        return Outcome::success();
    }
    // Staff may change their own category together with their password. The category is checked
    // before anything is written.
    if (const Outcome ok = checkCategory(category.trimmed()); !ok)
        return ok;
    // Without a staff number there is no users row to name, so the update is not run.
    if (who.UserNo.isEmpty())
        return Outcome::failure(QStringLiteral("没有登录的职员"));
    db.exec(QStringLiteral("UPDATE users SET pw = :pw, leibie = :cat WHERE bianhao = :no"),
            {{"pw", passwords::hash(password.trimmed())}, {"cat", category.trimmed()}, {"no", who.UserNo}});
    return Outcome::success();
}

Outcome assignPassword(Database& db, const QString& staffNo, const QString& category, const QString& password)
{
    if (staffNo.isEmpty())
        return Outcome::failure(QStringLiteral("请先选择职员"));
    if (const Outcome ok = checkCategory(category.trimmed()); !ok)
        return ok;
    Transaction tx(db);
    // Both checks and the insert share one transaction. A refusal commits it as well, because
    // nothing has been written yet.
    if (!db.exists(QStringLiteral("SELECT 1 FROM zyinfo WHERE 编号 = :no"), {{"no", staffNo}}))
        return (tx.commit(), Outcome::failure(QStringLiteral("没有找到这个职员")));
    if (db.exists(QStringLiteral("SELECT 1 FROM users WHERE bianhao = :no"), {{"no", staffNo}}))
        return (tx.commit(), Outcome::failure(QStringLiteral("这个职员已经有密码了")));
    // mingc is left empty for staff, since only the administrator row is looked up by it.
    db.exec(QStringLiteral("INSERT INTO users (bianhao, mingc, leibie, pw) VALUES (:no, '', :cat, :pw)"),
            {{"no", staffNo}, {"cat", category.trimmed()}, {"pw", passwords::hash(password.trimmed())}});
    tx.commit();
    return Outcome::success();
}

Outcome changeStaffPassword(Database& db, const QString& staffNo, const QString& category, const QString& password)
{
    if (staffNo.isEmpty())
        return Outcome::failure(QStringLiteral("请先选择职员"));
    if (const Outcome ok = checkCategory(category.trimmed()); !ok)
        return ok;
    // exec returns the number of affected rows. Zero means the staff member has no users row, and
    // nothing is created here.
    const int n = db.exec(QStringLiteral("UPDATE users SET leibie = :cat, pw = :pw WHERE bianhao = :no"),
                          {{"cat", category.trimmed()}, {"pw", passwords::hash(password.trimmed())}, {"no", staffNo}});
    if (n == 0)
        return Outcome::failure(QStringLiteral("这个职员还没有密码"));
    return Outcome::success();
}

Outcome setPasswordByName(Database& db, const QString& typedName, const QString& password)
{
    const QString name = typedName.trimmed();
    int n = 0;
    if (name == LoginContext::AdministratorName) {
        n = db.exec(QStringLiteral("UPDATE users SET pw = :pw WHERE mingc = :m"),
                    {{"pw", passwords::hash(password)}, {"m", name}});
    } else {
        // This counts logins among the staff members with this name. With two or more, the update
        // below would change all of them, so it is refused. With none, the update changes nothing
        // and n reports that.
        const int logins = db.scalar(QStringLiteral("SELECT COUNT(*) FROM users, zyinfo "
                                                    "WHERE users.bianhao = zyinfo.编号 AND zyinfo.姓名 = :name"),
                                     {{"name", name}})
                               .toInt();
        if (logins > 1)
            return Outcome::failure(QStringLiteral("有%1个名为“%2”的职员，无法确定是哪一个").arg(logins).arg(name));
        n = db.exec(QStringLiteral("UPDATE users SET pw = :pw WHERE bianhao IN "
                                   "(SELECT 编号 FROM zyinfo WHERE 姓名 = :name)"),
                    {{"pw", passwords::hash(password)}, {"name", name}});
    }
    // For the administrator, n counts every row with that mingc, and all of them receive the new
    // hash.
    if (n == 0)
        return Outcome::failure(QStringLiteral("没有名为“%1”的登录用户").arg(name));
    return Outcome::success();
}

} // namespace users
