/*
 * Prepares the database at start-up. prepareDatabase builds the tables and the permission tables.
 * ensureRecords adds the default records in one transaction and reports what it added.
 * loadCompanyName copies the company name into the login context. ensureRecords calls
 * loadCompanyName itself after its commit, so a caller needs it separately only after the company
 * details change.
 */
#include "shop/first_start.h"

#include "shop/company.h"
#include "data/data_module.h"
#include "data/schema.h"

namespace firststart {

Outcome prepareDatabase(DataModule& dm)
{
    try {
        // A schema failure arrives as DbError and becomes a refusal carrying the engine's message.
        // The permission-table step returns its own Outcome unchanged.
        schema::ensure(dm.db());
    } catch (const DbError& e) {
        return Outcome::failure(QStringLiteral("无法建立数据库表：%1").arg(e.message()));
    }
    return dm.EnsurePermissionTables();
}

void loadCompanyName(DataModule& dm)
{
    const auto info = company::read(dm.db());
    dm.login().CompanyName = info ? info->name : QString();
}

Report ensureRecords(DataModule& dm)
{
    Database& db = dm.db();
    Report report;
    Transaction tx(db);
    if (dm.ClearZeroAccounts() > 0)
        report.added << QStringLiteral("清除了余额为零的客户帐户");

    // This is checked before EnsureDefaultCustomer runs, so the report names the walk-in customer
    // only when this start created it.
    const bool hadCustomer = db.exists(QStringLiteral("SELECT 1 FROM khinfo WHERE 客户名称 = :mc"), {{"mc", QStringLiteral("普通客户")}});
    dm.EnsureDefaultCustomer();
    if (!hadCustomer)
        report.added << QStringLiteral("客户“普通客户”（%1）").arg(dm.login().DefaultCustomerNo);

    if (!db.exists(QStringLiteral("SELECT 1 FROM users WHERE mingc = :m"), {{"m", AdministratorUser}})) {
        // The administrator's number is drawn with an empty third argument, where the transfer
        // item gets "SZ".
        const QString no = dm.NewBillNo(QStringLiteral("bianhao"), QStringLiteral("users"), QString());
        db.exec(QStringLiteral("INSERT INTO users (bianhao, mingc, pw, leibie) VALUES (:no, :m, '', '')"),
                {{"no", no}, {"m", AdministratorUser}});
        report.added << QStringLiteral("用户“系统管理员”（%1）").arg(no);
    }
    if (!db.exists(QStringLiteral("SELECT 1 FROM item WHERE itemname = :n"), {{"n", TransferItem}})) {
        const QString no = dm.NewBillNo(QStringLiteral("bianhao"), QStringLiteral("item"), QStringLiteral("SZ"));
        db.exec(QStringLiteral("INSERT INTO item (bianhao, itemname) VALUES (:no, :n)"), {{"no", no}, {"n", TransferItem}});
        report.added << QStringLiteral("收支项目“公司帐号之间划转”（%1）").arg(no);
    }
    tx.commit();
    // The company name is loaded after the commit, so the login context sees the userunit table as
    // committed.
    loadCompanyName(dm);
    // This is true only when userunit has no row at all. A row with an empty name still makes read
    // return a value, so it does not count as missing.
    report.companyMissing = dm.login().CompanyName.isEmpty() && !company::read(db).has_value();
    return report;
}

} // namespace firststart
