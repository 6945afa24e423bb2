/*
 * Keeps the shop's income and expense items, its money accounts and the gongshizijin ledger, and
 * builds the list queries that read them back. Each write validates its input first, then opens a
 * Transaction, rechecks inside it that the rows it refers to still exist, draws its number and
 * inserts; returning before commit() leaves that transaction uncommitted. book and transfer both
 * write through BookingInsert, so a transfer is two ordinary ledger rows sharing one number. The
 * ListQuery builders return SQL plus parameters and can be run by the caller or summed here
 * through readTotals, which relies on their column order.
 */
#include "funds/funds.h"

#include "data/app_log.h"
#include "data/amount_bounds.h"
#include "data/data_module.h"

namespace funds {

namespace {

// Prefixes handed to DataModule when a number is proposed or drawn for an item, an account or a
// ledger booking.
const QString ItemPrefix = QStringLiteral("SZ");
const QString AccountPrefix = QStringLiteral("ZH");
const QString BookingPrefix = QStringLiteral("sz");

// Compares names case-insensitively through LOWER on both sides, so "Cash" and "cash" collide.
// table is spliced in with arg, while the name and number stay bound parameters. An empty
// exceptNumber checks every row (add); otherwise that number's own row is skipped, so saving an
// item unchanged is not refused as a duplicate of itself.
bool nameTaken(Database& db, const QString& table, const QString& name, const QString& exceptNumber = {})
{
    if (exceptNumber.isEmpty())
        return db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE LOWER(itemname) = LOWER(:name) LIMIT 1").arg(table),
                         {{"name", name}});
    return db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE LOWER(itemname) = LOWER(:name) AND bianhao <> :self LIMIT 1")
                         .arg(table),
                     {{"name", name}, {"self", exceptNumber}});
}

// Also serves as the existence check for items and accounts: an invalid QVariant from scalar is
// taken to mean no such row, and nullopt is returned.
std::optional<QString> nameOf(Database& db, const QString& table, const QString& number)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT itemname FROM %1 WHERE bianhao = :no").arg(table), {{"no", number}});
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

// column picks which foreign key of the ledger to test, itemnamebianhao or zhanghaobianhao; it is
// spliced into the SQL, and only those two literals are passed in this file.
bool hasBookings(Database& db, const QString& column, const QString& number)
{
    return db.exists(QStringLiteral("SELECT 1 FROM gongshizijin WHERE %1 = :no LIMIT 1").arg(column), {{"no", number}});
}

bool staffExists(Database& db, const QString& staffNo)
{
    return db.exists(QStringLiteral("SELECT 1 FROM zyinfo WHERE 编号 = :no"), {{"no", staffNo}});
}

// Goes with rangeCondition: that one names :begindate and :enddate, this one supplies them. With
// no range both add nothing, so the query stays undated.
Params rangeParams(Params p, const std::optional<DateRange>& range)
{
    if (range) {
        p.insert(QStringLiteral("begindate"), Dialect::date(range->from));
        p.insert(QStringLiteral("enddate"), Dialect::date(range->to));
    }
    return p;
}

QString rangeCondition(const std::optional<DateRange>& range)
{
    // BETWEEN includes both ends, so a range from one date to the same date selects that single
    // day. The leading AND assumes the SQL it is appended to already has a WHERE clause.
    return range ? QStringLiteral(" AND gongshizijin.riqi BETWEEN :begindate AND :enddate") : QString();
}

// Wraps the built query in a subselect only to sort it by bianhao. Column 0 is read as the number
// and column 1 as the name, which is the order every list query here uses; the amount is read by
// its alias, such as 剩余金额.
QList<Total> readTotals(Database& db, const ListQuery& q, const QString& amountColumn)
{
    QList<Total> out;
    QSqlQuery r = db.query(QStringLiteral("SELECT * FROM (%1) t ORDER BY bianhao").arg(q.sql), q.params);
    const int name = 1;
    while (r.next())
        out << Total{r.value(0).toString(), r.value(name).toString(), Money::fromVariant(r.value(amountColumn))};
    return out;
}

// Shared by book and by both rows of transfer, so all ledger rows fill the same eight columns.
const QString BookingInsert = QStringLiteral(
    "INSERT INTO gongshizijin (bianhao, itemnamebianhao, riqi, jine, jingbanrenbianhao, zhaiyao, leibie, zhanghaobianhao) "
    "VALUES (:bianhao, :item, :riqi, :jine, :staff, :zhaiyao, :leibie, :account)");

} // namespace

// ---- items and accounts ----

QString proposeItemNumber(DataModule& dm)
{
    // Only a proposal shown in the dialog; the stored number is drawn again by NewBillNo when the
    // item is saved.
    return dm.ProposeBillNo(QStringLiteral("bianhao"), QStringLiteral("item"), ItemPrefix);
}

QString proposeAccountNumber(DataModule& dm)
{
    return dm.ProposeBillNo(QStringLiteral("bianhao"), QStringLiteral("zhanghao"), AccountPrefix);
}

namespace {

// nameRequired is a parameter because add and edit refuse an empty name with different messages.
// Each text is checked after trimming, so a name of only spaces counts as empty.
Outcome checkItemTexts(const Item& item, const QString& nameRequired)
{
    if (item.name.trimmed().isEmpty())
        return Outcome::failure(nameRequired);
    if (item.pinyin.trimmed().isEmpty())
        return Outcome::failure(ItemPinyinRequired);
    if (item.category.trimmed().isEmpty())
        return Outcome::failure(ItemCategoryRequired);
    return Outcome::success();
}

} // namespace

// The text checks run before any transaction is opened, so a refusal there touches no database
// state.
Result<QString> addItem(DataModule& dm, const Item& item)
{
    if (const Outcome texts = checkItemTexts(item, ItemNameRequired); !texts)
        return Result<QString>::failure(texts.message());
    Database& db = dm.db();
    Transaction tx(db);
    // Drawing first makes a second till adding an item wait here, so the
    // name check sees its row.
    const QString number = dm.NewBillNo(QStringLiteral("bianhao"), QStringLiteral("item"), ItemPrefix);
    // An early return here happens before commit, so the drawn number is not committed with an
    // item.
    if (nameTaken(db, QStringLiteral("item"), item.name.trimmed()))
        return Result<QString>::failure(DuplicateItem);
    db.exec(QStringLiteral("INSERT INTO item (bianhao, itemname, py, leibie) VALUES (:bh, :name, :py, :leibie)"),
            {{"bh", number}, {"name", item.name.trimmed()}, {"py", item.pinyin.trimmed()}, {"leibie", item.category.trimmed()}});
    tx.commit();
    return number;
}

Outcome editItem(Database& db, const Item& item)
{
    if (const Outcome texts = checkItemTexts(item, ItemNameRequiredOnEdit); !texts)
        return texts;
    Transaction tx(db);
    // Checks the stored name rather than the new one, so the transfer item cannot be renamed away.
    // Renaming another item to TransferItemName is refused further down by nameTaken while the
    // transfer item exists.
    const auto current = nameOf(db, QStringLiteral("item"), item.number);
    if (!current)
        return Outcome::failure(ItemGone);
    // Transfers find their item by this name.
    if (*current == TransferItemName)
        return Outcome::failure(TransferItemFixed);
    if (nameTaken(db, QStringLiteral("item"), item.name.trimmed(), item.number))
        return Outcome::failure(DuplicateItem);
    db.exec(QStringLiteral("UPDATE item SET itemname = :name, py = :py, leibie = :leibie WHERE bianhao = :bh"),
            {{"bh", item.number}, {"name", item.name.trimmed()}, {"py", item.pinyin.trimmed()}, {"leibie", item.category.trimmed()}});
    tx.commit();
    return Outcome::success();
}

// The checks go in this order: missing, built-in transfer item, then in use. Every check is a
// read, so the list window can ask this before its confirmation question.
Outcome mayRemoveItem(Database& db, const QString& number)
{
    const auto name = nameOf(db, QStringLiteral("item"), number);
    if (!name)
        return Outcome::failure(ItemGone);
    if (*name == TransferItemName)
        return Outcome::failure(TransferItemUndeletable);
    if (hasBookings(db, QStringLiteral("itemnamebianhao"), number))
        return Outcome::failure(ItemHasBookings);
    return Outcome::success();
}

Outcome removeItem(Database& db, const QString& number)
{
    // The checks run again inside the transaction because bookings may have been added between the
    // question and the delete.
    Transaction tx(db);
    if (const Outcome may = mayRemoveItem(db, number); !may)
        return may;
    db.exec(QStringLiteral("DELETE FROM item WHERE bianhao = :bh"), {{"bh", number}});
    tx.commit();
    return Outcome::success();
}

// Follows the same order as addItem: trim and check the name, draw the number inside the
// transaction, test for a duplicate, then insert.
Result<QString> addAccount(DataModule& dm, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Result<QString>::failure(AccountNameRequired);
    Database& db = dm.db();
    Transaction tx(db);
    const QString number = dm.NewBillNo(QStringLiteral("bianhao"), QStringLiteral("zhanghao"), AccountPrefix);
    if (nameTaken(db, QStringLiteral("zhanghao"), n))
        return Result<QString>::failure(DuplicateAccount);
    db.exec(QStringLiteral("INSERT INTO zhanghao (bianhao, itemname) VALUES (:bh, :name)"), {{"bh", number}, {"name", n}});
    tx.commit();
    return number;
}

Outcome editAccount(Database& db, const QString& number, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return Outcome::failure(AccountNameRequiredOnEdit);
    Transaction tx(db);
    // Only existence matters here, so the name returned by nameOf is not used.
    if (!nameOf(db, QStringLiteral("zhanghao"), number))
        return Outcome::failure(AccountGone);
    if (nameTaken(db, QStringLiteral("zhanghao"), n, number))
        return Outcome::failure(DuplicateAccount);
    db.exec(QStringLiteral("UPDATE zhanghao SET itemname = :name WHERE bianhao = :bh"), {{"bh", number}, {"name", n}});
    tx.commit();
    return Outcome::success();
}

// Unlike items, no account is built in, so an account is refused only when it is missing or has
// bookings.
Outcome mayRemoveAccount(Database& db, const QString& number)
{
    if (!nameOf(db, QStringLiteral("zhanghao"), number))
        return Outcome::failure(AccountGone);
    if (hasBookings(db, QStringLiteral("zhanghaobianhao"), number))
        return Outcome::failure(AccountHasBookings);
    return Outcome::success();
}

Outcome removeAccount(Database& db, const QString& number)
{
    Transaction tx(db);
    if (const Outcome may = mayRemoveAccount(db, number); !may)
        return may;
    db.exec(QStringLiteral("DELETE FROM zhanghao WHERE bianhao = :bh"), {{"bh", number}});
    tx.commit();
    return Outcome::success();
}

QStringList itemCategories(Database& db)
{
    QStringList out;
    // Leaves out both NULL and empty categories, so the tree never gets a blank node. DISTINCT
    // gives each category once.
    QSqlQuery q = db.query(QStringLiteral("SELECT DISTINCT leibie FROM item WHERE leibie IS NOT NULL AND leibie <> '' "
                                          "ORDER BY leibie"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// ---- bookings ----

Result<Money> readAmount(const QString& text)
{
    // There are three refusals in turn: text that does not parse, a value that is zero or below,
    // and a value outside the configured bound. For example, "0" gives AmountNotPositive.
    const auto amount = Money::parse(text);
    if (!amount)
        return Result<Money>::failure(BadAmount);
    if (amount->isNegative() || amount->isZero())
        return Result<Money>::failure(AmountNotPositive);
    if (!bounds::amountInRange(*amount))
        return Result<Money>::failure(bounds::AmountOutOfRangeMessage);
    return *amount;
}

Result<QString> book(DataModule& dm, const Booking& b)
{
    // The checks run in this order: account, staff, item, amount. All of them run before the
    // transaction, so the first missing choice is the one reported.
    if (b.accountNo.trimmed().isEmpty())
        return Result<QString>::failure(ChooseAccount);
    if (b.staffNo.trimmed().isEmpty())
        return Result<QString>::failure(ChooseStaff);
    if (b.itemNo.trimmed().isEmpty())
        return Result<QString>::failure(ChooseItem);
    const Result<Money> amount = readAmount(b.amountText);
    if (!amount)
        return Result<QString>::failure(amount.message());
    const bool income = b.direction == Direction::Income;
    Database& db = dm.db();
    try {
        Transaction tx(db);
        // The existence checks are repeated inside the transaction because the chosen account,
        // item or staff member may have been deleted since it was picked in the dialog.
        if (!nameOf(db, QStringLiteral("zhanghao"), b.accountNo.trimmed()))
            return Result<QString>::failure(AccountGone);
        if (!nameOf(db, QStringLiteral("item"), b.itemNo.trimmed()))
            return Result<QString>::failure(ItemGone);
        if (!staffExists(db, b.staffNo.trimmed()))
            return Result<QString>::failure(StaffGone);
        // The number is drawn only after every check has passed.
        const QString number = dm.NewDateBillNo(QStringLiteral("bianhao"), QStringLiteral("gongshizijin"), BookingPrefix);
        // The sign carries the direction: an expense typed as 100.00 is stored as -100.00 with
        // leibie 支出, so a balance is a plain SUM of jine.
        db.exec(BookingInsert, {{"bianhao", number},
                                {"item", b.itemNo.trimmed()},
                                {"riqi", Dialect::date(b.date)},
                                {"jine", (income ? *amount : -*amount).toVariant()},
                                {"staff", b.staffNo.trimmed()},
                                {"zhaiyao", b.summary.trimmed()},
                                {"leibie", income ? IncomeKind : ExpenseKind},
                                {"account", b.accountNo.trimmed()}});
        // The log entry is handed to applog::onCommit inside the same transaction, before commit.
        applog::onCommit(db, QStringLiteral("保存%1 %2（帐户 %3）").arg(income ? IncomeKind : ExpenseKind, number, b.accountNo.trimmed()));
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

Result<QString> transfer(DataModule& dm, const Transfer& t)
{
    const QString from = t.fromAccountNo.trimmed();
    const QString to = t.toAccountNo.trimmed();
    const QString staffNo = t.staffNo.trimmed();
    // The checks run in this order: paying account, staff, receiving account, then same account.
    // "A" to "A" is refused before the amount is read.
    if (from.isEmpty())
        return Result<QString>::failure(ChooseFromAccount);
    if (staffNo.isEmpty())
        return Result<QString>::failure(ChooseStaff);
    if (to.isEmpty())
        return Result<QString>::failure(ChooseToAccount);
    if (from == to)
        return Result<QString>::failure(SameAccount);
    const Result<Money> amount = readAmount(t.amountText);
    if (!amount)
        return Result<QString>::failure(amount.message());
    Database& db = dm.db();
    try {
        Transaction tx(db);
        // Finds the transfer item by its fixed name. If several items share that name, ORDER BY
        // bianhao makes the lowest number the one used, as long as scalar returns the first row.
        const QVariant item = db.scalar(QStringLiteral("SELECT bianhao FROM item WHERE itemname = :name ORDER BY bianhao"),
                                        {{"name", TransferItemName}});
        if (!item.isValid() || item.toString().isEmpty())
            return Result<QString>::failure(TransferItemMissing);
        const auto fromName = nameOf(db, QStringLiteral("zhanghao"), from);
        const auto toName = nameOf(db, QStringLiteral("zhanghao"), to);
        if (!fromName || !toName)
            return Result<QString>::failure(AccountGone);
        if (!staffExists(db, staffNo))
            return Result<QString>::failure(StaffGone);
        const QString number = dm.NewDateBillNo(QStringLiteral("bianhao"), QStringLiteral("gongshizijin"), BookingPrefix);
        const QString summary = t.summary.trimmed();
        // The first four parameters are shared by both rows. Only amount, summary, kind and
        // account are overwritten between the two inserts, so both rows carry the same number and
        // date.
        Params row{{"bianhao", number}, {"item", item.toString()}, {"riqi", Dialect::date(t.date)}, {"staff", staffNo}};
        // Example: 500.00 from A to B gives a row of -500.00 on A marked 支出 with summary "收款帐号：" +
        // B's name, then a row of +500.00 on B marked 收入 with "付款帐号：" + A's name. Together they
        // sum to 0.00.
        row[QStringLiteral("jine")] = (-*amount).toVariant();
        row[QStringLiteral("zhaiyao")] = ReceivingPrefix + *toName + summary;
        row[QStringLiteral("leibie")] = ExpenseKind;
        row[QStringLiteral("account")] = from;
        db.exec(BookingInsert, row);
        row[QStringLiteral("jine")] = amount->toVariant();
        row[QStringLiteral("zhaiyao")] = PayingPrefix + *fromName + summary;
        row[QStringLiteral("leibie")] = IncomeKind;
        row[QStringLiteral("account")] = to;
        db.exec(BookingInsert, row);
        applog::onCommit(db, QStringLiteral("保存转帐 %1（%2 → %3）").arg(number, from, to));
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

Outcome deleteBooking(Database& db, const QString& number)
{
    try {
        Transaction tx(db);
        // Deletes by number, so both rows of a transfer go together.
        const int rows = db.exec(QStringLiteral("DELETE FROM gongshizijin WHERE bianhao = :no"), {{"no", number}});
        // Nothing is logged when no row matched. The transaction is still committed, and the
        // caller gets BookingGone.
        if (rows > 0)
            applog::onCommit(db, QStringLiteral("删除收支 %1").arg(number));
        tx.commit();
        return rows > 0 ? Outcome::success() : Outcome::failure(BookingGone);
    } catch (const DbError& e) {
        return Outcome::failure(QStringLiteral("发生错误: ") + e.message());
    }
}

// ---- balances and totals ----

ListQuery balanceList()
{
    // An inner join, so an account without any booking has no row here and no balance listed.
    return {QStringLiteral("SELECT zhanghao.bianhao, zhanghao.itemname AS 收支帐号名称, SUM(gongshizijin.jine) AS 剩余金额 "
                           "FROM gongshizijin, zhanghao WHERE zhanghao.bianhao = gongshizijin.zhanghaobianhao "
                           "GROUP BY zhanghao.bianhao, zhanghao.itemname"),
            {}};
}

QList<Total> balances(Database& db)
{
    return readTotals(db, balanceList(), QStringLiteral("剩余金额"));
}

ListQuery fundsByItemList(const std::optional<QString>& direction, const std::optional<DateRange>& range)
{
    // Totals do not depend on the staff member: a booking whose handler was
    // deleted since still counts.
    QString sql = QStringLiteral("SELECT item.bianhao, item.itemname AS 收支项目名称, SUM(gongshizijin.jine) AS 发生总金额 "
                                 "FROM gongshizijin, item WHERE item.bianhao = gongshizijin.itemnamebianhao");
    Params params;
    // There are three cases. With a direction, only rows of that leibie are summed, which includes
    // that side of the transfers. With neither a direction nor a range, the transfer item is
    // excluded. With a range but no direction, every item is listed, and the transfer item shows
    // 0.00.
    if (direction) {
        sql += QStringLiteral(" AND gongshizijin.leibie = :leibie");
        params.insert(QStringLiteral("leibie"), *direction);
    } else if (!range) {
        // The undated root list hides transfers; a dated query shows their two
        // rows, which cancel out to 0.00.
        sql += QStringLiteral(" AND item.itemname <> :transfer");
        params.insert(QStringLiteral("transfer"), TransferItemName);
    }
    sql += rangeCondition(range) + QStringLiteral(" GROUP BY item.bianhao, item.itemname");
    return {sql, rangeParams(params, range)};
}

QList<Total> fundsByItem(Database& db, const std::optional<QString>& direction, const std::optional<DateRange>& range)
{
    return readTotals(db, fundsByItemList(direction, range), QStringLiteral("发生总金额"));
}

// ---- details ----

ListQuery detailsList(DetailsMode mode, const QString& key, const std::optional<DateRange>& range)
{
    // item and zhanghao are inner-joined, so a row whose item or account row is missing is not
    // listed. zyinfo is left-joined, so a booking by a deleted staff member still shows, with an
    // empty 经办职员.
    QString sql = QStringLiteral(
        "SELECT gongshizijin.bianhao AS 收支编号, item.itemname AS 收支项目名称, gongshizijin.riqi AS 发生日期, "
        "gongshizijin.jine AS 发生金额, zyinfo.姓名 AS 经办职员, gongshizijin.zhaiyao AS 摘要, "
        "gongshizijin.leibie AS 类别, zhanghao.itemname AS 收支帐号名称 "
        "FROM gongshizijin "
        "JOIN item ON item.bianhao = gongshizijin.itemnamebianhao "
        "JOIN zhanghao ON zhanghao.bianhao = gongshizijin.zhanghaobianhao "
        "LEFT JOIN zyinfo ON zyinfo.编号 = gongshizijin.jingbanrenbianhao ");
    Params params;
    // Every mode adds a WHERE, which lets rangeCondition's leading AND follow it. key is bound
    // only in the Account and Item modes; Income and Expense filter on leibie instead.
    switch (mode) {
    case DetailsMode::Account:
        sql += QStringLiteral("WHERE gongshizijin.zhanghaobianhao = :key");
        params.insert(QStringLiteral("key"), key);
        break;
    case DetailsMode::Item:
        sql += QStringLiteral("WHERE gongshizijin.itemnamebianhao = :key");
        params.insert(QStringLiteral("key"), key);
        break;
    case DetailsMode::Income:
    case DetailsMode::Expense:
        sql += QStringLiteral("WHERE gongshizijin.leibie = :leibie");
        params.insert(QStringLiteral("leibie"), mode == DetailsMode::Income ? IncomeKind : ExpenseKind);
        break;
    }
    sql += rangeCondition(range);
    return {sql, rangeParams(params, range)};
}

} // namespace funds
