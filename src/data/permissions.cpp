/*
 * Keeps the permission tree in the Promise table and each user's grants in UserPromis, and answers
 * whether the logged-in user may run a named command. ensurePermissionTables builds both tables
 * with the whole tree in one transaction, or tops up an existing Promise through addMissingItems.
 * loadUserRights reads one user's grants into a RightsList, which keeps names sorted
 * case-insensitively so add and isEnabled can both binary-search; checkRight passes an
 * administrator before consulting that list.
 */
#include "data/permissions.h"

#include "data/database.h"
#include "data/schema.h"

#include <QSet>
#include <algorithm>

namespace permissions {

const std::vector<TreeRow>& tree()
{
    // Built on first call; ids are fixed, parent 0 marks a group, and every item's parentId is a
    // group listed earlier. A few names appear under two groups, which RightsList merges into one
    // entry.
    static const std::vector<TreeRow> rows = {
        {1, 0, "基本数据"},         {5, 1, "公司收支帐号设置"}, {6, 1, "公司收支项目设置"},
        {7, 1, "客户资料"},         {8, 1, "产品资料"},         {9, 1, "职员资料"},
        {10, 0, "日常收支"},        {11, 10, "支出明细"},       {12, 10, "收入明细"},
        {13, 10, "公司支出"},       {14, 10, "公司帐号管理"},   {15, 10, "公司收支管理"},
        {16, 10, "公司收入"},       {17, 0, "经理查看"},        {18, 17, "公司日常收支"},
        {19, 17, "客户资金管理"},   {20, 17, "实际进货统计"},   {21, 17, "下限库存预警"},
        {22, 17, "毛利统计"},       {23, 17, "上限库存预警"},   {24, 17, "职员经办统计"},
        {25, 17, "营业汇总"},       {26, 17, "产品实际销售统计"}, {27, 0, "统计查询"},
        {28, 27, "客户退货明细"},   {29, 27, "客户退货汇总[排行]"}, {30, 27, "产品销售汇总[排行]"},
        {31, 27, "职员经办汇总[排行]"}, {32, 27, "客户销售汇总[排行]"}, {33, 27, "客户销售明细"},
        {34, 27, "营业汇总"},       {35, 27, "产品实际销售"},   {36, 27, "职员经办统计"},
        {37, 27, "客户实际销售"},   {38, 0, "采购进货"},        {39, 38, "退货明细"},
        {40, 38, "退货汇总[排行]"}, {41, 38, "实际进货"},       {42, 38, "进货汇总[排行]"},
        {43, 38, "进货明细"},       {44, 38, "公司退货单据"},   {45, 38, "公司退货列表"},
        {46, 38, "公司进货列表"},   {47, 38, "公司进货单据"},   {48, 38, "库存管理"},
        {49, 0, "销售管理"},        {50, 49, "客户资金管理"},   {51, 49, "客户资金往来"},
        {52, 49, "实际销售"},       {53, 49, "客户退货单据"},   {54, 49, "客户退货列表"},
        {55, 49, "客户销售列表"},   {56, 49, "客户销售单据"},   {57, 49, "维修单据"},
        {58, 49, "维修列表"},       {59, 0, "系统设置"},        {60, 59, "修改公司名称"},
        {61, 59, "分配职员权限密码"}, {62, 59, "备份恢复"},     {63, 59, "清空数据"},
        {64, 59, "升级数据库"},     {65, 49, "pos销售"},        {66, 49, "开票"},
        {67, 38, "库存盘点"},       {68, 38, "盘点过账"},       {69, 1, "打印标签"},
    };
    return rows;
}

namespace {

// Items added to the tree after a database was made (the stock-take and label rights)
// go in with their fixed numbers under their group, when the group is there
// (a table of someone else's making is left alone); nobody holds them until
// granted.
Outcome addMissingItems(Database& db)
{
    try {
        QSet<int> have;
        // The ids already present are gathered once, so each tree row is tested without its own
        // query.
        QSqlQuery q = db.query(QStringLiteral("SELECT ID FROM Promise"));
        while (q.next())
            have.insert(q.value(0).toInt());
        // The read's result set is released before the inserts on the same connection.
        q.finish();
        QList<TreeRow> missing;
        // Groups are never added here, and an item is skipped when its group row is absent; e.g.
        // item 69 goes in only when row 1 exists.
        for (const TreeRow& row : tree())
            if (!have.contains(row.id) && row.parentId != 0 && have.contains(row.parentId))
                missing << row;
        if (missing.isEmpty())
            return Outcome::success();
        Transaction tx(db);
        for (const TreeRow& row : missing)
            db.exec(QStringLiteral("INSERT INTO Promise (ID, ParentID, PromiseName) VALUES (:id, :parent, :name)"),
                    {{"id", row.id}, {"parent", row.parentId}, {"name", QString::fromUtf8(row.name)}});
        // The inserts wrote explicit values into the ID counter column, so the dialect's
        // statements for that counter run afterwards.
        for (const QString& sql : db.dialect().syncCounter(QStringLiteral("Promise"), QStringLiteral("ID")))
            db.query(sql);
        tx.commit();
        return Outcome::success();
    } catch (const DbError&) {
        return Outcome::failure(TablesFailedMessage);
    }
}

} // namespace

Outcome ensurePermissionTables(Database& db)
{
    try {
        const QStringList present = db.userTableNames();
        // Names are matched in upper case. An existing Promise only receives its missing items,
        // and UserPromis is left untouched.
        if (present.contains(QStringLiteral("PROMISE")))
            return addMissingItems(db);
        Transaction tx(db);
        for (const QString& sql : schema::createStatements(schema::promiseTable(), db.dialect()))
            db.exec(sql);
        // An existing UserPromis keeps its rows; only a missing one is created.
        if (!present.contains(QStringLiteral("USERPROMIS")))
            for (const QString& sql : schema::createStatements(schema::userPromisTable(), db.dialect()))
                db.exec(sql);
        // The full tree goes in with the same fixed ids that addMissingItems relies on later.
        for (const TreeRow& row : tree())
            db.exec(QStringLiteral("INSERT INTO Promise (ID, ParentID, PromiseName) VALUES (:id, :parent, :name)"),
                    {{"id", row.id}, {"parent", row.parentId}, {"name", QString::fromUtf8(row.name)}});
        for (const QString& sql : db.dialect().syncCounter(QStringLiteral("Promise"), QStringLiteral("ID")))
            db.query(sql);
        tx.commit();
        return Outcome::success();
    } catch (const DbError&) {
        return Outcome::failure(TablesFailedMessage);
    }
}

void RightsList::add(const QString& name, bool enabled)
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, [](const Entry& e, const QString& n) {
        return e.name.compare(n, Qt::CaseInsensitive) < 0;
    });
    // A repeat of a name in any letter case keeps the first spelling and is enabled if either
    // occurrence is. For example, ("Abc", false) followed by ("abc", true) leaves one entry,
    // "Abc", enabled.
    if (it != entries_.end() && it->name.compare(name, Qt::CaseInsensitive) == 0) {
        it->enabled = it->enabled || enabled;
        return;
    }
    // Inserting at the found position keeps entries_ sorted, which the search in isEnabled
    // requires.
    entries_.insert(it, Entry{name, enabled});
}

bool RightsList::isEnabled(const QString& name) const
{
    auto it = std::lower_bound(entries_.begin(), entries_.end(), name, [](const Entry& e, const QString& n) {
        return e.name.compare(n, Qt::CaseInsensitive) < 0;
    });
    // A name never added counts as not granted.
    return it != entries_.end() && it->name.compare(name, Qt::CaseInsensitive) == 0 && it->enabled;
}

RightsList loadUserRights(Database& db, int userId)
{
    RightsList list;
    // Only items with a UserPromis row for this user come back; any other item stays absent and so
    // refused. The ORDER BY does not affect the list, since add sorts by name.
    QSqlQuery q = db.query(QStringLiteral("SELECT P.PromiseName, U.Enabled FROM Promise P "
                                          "INNER JOIN UserPromis U ON P.ID = U.PromiseID "
                                          "WHERE U.UserID = :uid ORDER BY P.ParentID, P.ID"),
                           {{"uid", userId}});
    while (q.next())
        list.add(q.value(0).toString(), q.value(1).toInt() != 0);
    return list;
}

bool checkRight(const LoginContext& login, const RightsList& rights, const QString& name)
{
    // An administrator is let through without a look at the list.
    return login.isAdministrator() || rights.isEnabled(name);
}

QString refusalText(const QString& name)
{
    return QStringLiteral("您没有权限执行 \"%1\" 功能!").arg(name);
}

} // namespace permissions
