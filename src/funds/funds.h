#pragma once

#include "data/database.h"
#include "data/money.h"
#include "data/outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class DataModule;

// The shop's own money: income/expense items (item), money accounts
// (zhanghao) and the ledger gongshizijin, where income is positive and an
// expense negative, so every balance is a plain sum. A transfer between two
// accounts is two rows of one number under the built-in transfer item.
namespace funds {

inline const QString TransferItemName = QStringLiteral("公司帐号之间划转");
inline const QString IncomeKind = QStringLiteral("收入");
inline const QString ExpenseKind = QStringLiteral("支出");

// ---- refusals ----
inline const QString ItemNameRequired = QStringLiteral("收入支出项目名称不能为空");
inline const QString ItemNameRequiredOnEdit = QStringLiteral("收支项目名称不能为空");
inline const QString ItemPinyinRequired = QStringLiteral("名称拼音简码不能为空");
inline const QString ItemCategoryRequired = QStringLiteral("类别不能为空");
inline const QString DuplicateItem = QStringLiteral("此\"收入支出项目\"已经输入，请检查！");
inline const QString TransferItemUndeletable = QStringLiteral("公司帐号之间划转不能删除！");
inline const QString TransferItemFixed = QStringLiteral("公司帐号之间划转是系统的收支项目，不能修改！");
inline const QString ItemHasBookings = QStringLiteral("此\"收支项目名称\"已经发生过操作，不能删除！");
inline const QString AccountNameRequired = QStringLiteral("收入支出帐号名称不能为空");
inline const QString AccountNameRequiredOnEdit = QStringLiteral("收支帐号名称不能为空");
inline const QString DuplicateAccount = QStringLiteral("此\"收入支出帐号\"已经输入，请检查！");
inline const QString AccountHasBookings = QStringLiteral("此\"收支帐号名称\"已经发生过操作，不能删除！");
inline const QString ItemGone = QStringLiteral("这个收支项目已经不存在，可能已经被删除。");
inline const QString AccountGone = QStringLiteral("这个收支帐号已经不存在，可能已经被删除。");

inline const QString ChooseAccount = QStringLiteral("请选择收入或者支出的帐号！");
inline const QString ChooseStaff = QStringLiteral("请选择经办职员！");
inline const QString ChooseItem = QStringLiteral("请收入或支出项目！");
inline const QString StaffGone = QStringLiteral("这个经办职员已经不存在，请重新选择！");
inline const QString BadAmount = QStringLiteral("请输入正确的金额！");
inline const QString AmountNotPositive = QStringLiteral("金额必须大于0！");

inline const QString ChooseFromAccount = QStringLiteral("请选择转出帐号！");
inline const QString ChooseToAccount = QStringLiteral("请选择转入帐号！");
inline const QString SameAccount = QStringLiteral("转出帐号和转入帐号不能是同一个帐号！");
inline const QString TransferItemMissing =
    QStringLiteral("没有找到收支项目“公司帐号之间划转”，不能划转。请重新启动程序以建立它。");
inline const QString ReceivingPrefix = QStringLiteral("收款帐号：");
inline const QString PayingPrefix = QStringLiteral("付款帐号：");

inline const QString BookingGone = QStringLiteral("这条收支明细已经不存在。");

// ---- items and accounts ----

struct Item {
    QString number;   // bianhao, "SZ" + six digits
    QString name;     // itemname
    QString pinyin;   // py
    QString category; // leibie: 收入, 支出 or a category typed by hand
};

// The next number a new item or account would get (shown by the dialogs).
QString proposeItemNumber(DataModule& dm);
QString proposeAccountNumber(DataModule& dm);

// Checks the texts (trimmed), refuses a name already used (letter case
// ignored) and stores the item under a number drawn in the same
// transaction; returns that number.
Result<QString> addItem(DataModule& dm, const Item& item);
// Rewrites name, pinyin and category of item.number. The item's own name
// does not count as a duplicate. The transfer item is fixed.
Outcome editItem(Database& db, const Item& item);
// The refusal a delete would meet, asked before the confirmation.
Outcome mayRemoveItem(Database& db, const QString& number);
// Checks again and deletes.
Outcome removeItem(Database& db, const QString& number);

Result<QString> addAccount(DataModule& dm, const QString& name);
Outcome editAccount(Database& db, const QString& number, const QString& name);
Outcome mayRemoveAccount(Database& db, const QString& number);
Outcome removeAccount(Database& db, const QString& number);

// The distinct categories of the items, sorted (null ones left out).
QStringList itemCategories(Database& db);

// ---- bookings ----

enum class Direction { Income, Expense };

struct Booking {
    Direction direction = Direction::Income;
    QDate date;
    QString accountNo;  // zhanghao.bianhao
    QString itemNo;     // item.bianhao
    QString staffNo;    // zyinfo.编号
    QString amountText; // as typed, always without sign
    QString summary;
};

// Reads a typed amount: a plain number above zero, within the amount bound.
Result<Money> readAmount(const QString& text);

// Books one row: income positive, expense negative, leibie 收入/支出. The
// "sz" number (of the working day) is drawn in the saving transaction;
// returns it.
Result<QString> book(DataModule& dm, const Booking& booking);

struct Transfer {
    QDate date;
    QString fromAccountNo; // paying account
    QString toAccountNo;   // receiving account
    QString staffNo;
    QString amountText;
    QString summary;
};

// Two rows of one number under the transfer item, in one transaction: the
// paying account's expense "收款帐号：" + receiving name + summary, and the
// receiving account's income "付款帐号：" + paying name + summary.
Result<QString> transfer(DataModule& dm, const Transfer& t);

// Deletes every row of the booking number (both rows of a transfer) in one
// transaction.
Outcome deleteBooking(Database& db, const QString& number);

// ---- balances and totals ----

struct DateRange {
    QDate from;
    QDate to;
};

struct ListQuery {
    QString sql;
    Params params;
};

struct Total {
    QString number; // account or item number
    QString name;
    Money amount;
};

// Accounts with bookings: bianhao, 收支帐号名称, 剩余金额 (the sum of every
// signed row, transfers included).
ListQuery balanceList();
QList<Total> balances(Database& db);

// Totals per item: bianhao, 收支项目名称, 发生总金额. Without a direction
// the transfer item is left out (its rows cancel out there); with one it
// shows with that side of the transfers.
ListQuery fundsByItemList(const std::optional<QString>& direction, const std::optional<DateRange>& range);
QList<Total> fundsByItem(Database& db, const std::optional<QString>& direction, const std::optional<DateRange>& range);

// ---- details ----

enum class DetailsMode { Account, Item, Income, Expense };

// Single bookings: 收支编号, 收支项目名称, 发生日期, 发生金额, 经办职员,
// 收支帐号名称, 摘要, 类别. key is the account or item number of those modes.
// A booking whose staff member was deleted is still listed.
ListQuery detailsList(DetailsMode mode, const QString& key, const std::optional<DateRange>& range);

} // namespace funds
