#pragma once

#include "data/database.h"
#include "data/money.h"
#include "data/outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class DataModule;

// Customer money outside the sales documents: payments into an account
// ("销售外打款"), cash refunds out of it, undoing either, and the statements
// behind the fund status, the ledger, the refund list and the customer
// statement. Every action is one transaction; the account moves only
// through the customer ledger's one definition (data/customer_ledger.h).
namespace accounts {

// ---- texts ----
inline const QString NoStaffMessage = QStringLiteral("经办职员不能为空！");
inline const QString NoCustomerForPaymentMessage = QStringLiteral("请在表格内点选一个客户，再进行[打款]操作。");
inline const QString AmountNotNumberMessage = QStringLiteral("金额不是有效的数字，请重新输入。");
inline const QString PaymentNotPositiveMessage = QStringLiteral("打款金额必须大于0。");
inline const QString RefundNotPositiveMessage = QStringLiteral("退款金额必须大于0。");
inline const QString SummaryTooLongMessage = QStringLiteral("提示：[摘要]栏请不要超过100字。");
inline const QString UnknownCustomerMessage = QStringLiteral("没有找到这个客户，请重新选择。");
inline const QString PaymentDoneMessage = QStringLiteral("本次打款完成。");
inline const QString RefundOverBalanceMessage = QStringLiteral("请注意：退款金额已经超出该客户的结余金额了！");
inline const QString RefundDoneMessage = QStringLiteral("本次退现金操作完成。");
inline const QString NothingToDeleteMessage = QStringLiteral("没有记录可以删除。");
inline const QString RefundRowHereMessage =
    QStringLiteral("“从该客户帐户退现金”明细不能删除，请到“向客户退现金明细”窗体删除。");
inline const QString DocumentRowHereMessage =
    QStringLiteral("随单据第一次交费或客户退货往来资金不能在这里删除，请到“客户消费列表”或“客户退货列表”窗体删除。");
inline const QString DeletedMessage = QStringLiteral("删除完毕。");
inline const QString RefundGoneMessage = QStringLiteral("这笔退现金记录已经不存在，帐户没有改变。");
inline const QString NoRefundBalanceMessage = QStringLiteral("该客户的帐户结余金额小于或等于0，无法向该客户退现金。");
inline const QString NoRefundsToShowMessage = QStringLiteral("无客户可供查看退现金明细。");

constexpr int SummaryMaxLength = 100;

// ---- actions ----

struct MoneyEntry {
    QString customerNo;
    QDate date;
    QString amountText; // as typed
    QString summary;    // as typed; trimmed when stored
    QString staffNo;
};

// The voucher a payment or a refund would draw now: what its dialog shows
// until the save draws its own.
QString proposePaymentVoucher(DataModule& dm);
QString proposeRefundVoucher(DataModule& dm);

// Pays money into the customer's account: a "PZ" voucher drawn inside the
// transaction, the ledger row "销售外打款" + summary, the balance raised
// (the account row created when missing), netted. Returns the voucher.
Result<QString> pay(DataModule& dm, const MoneyEntry& entry);

// Deletes the payment with this voucher of this customer: its ledger row
// goes and the balance goes down by its amount (below zero if the money was
// already used; a missing account row counts as (0, 0), so the customer then
// owes the amount). Settlement, return and refund rows are refused with the
// message naming the window that deletes them.
Outcome deletePayment(Database& db, const QString& voucher, const QString& customerNo);

// Pays out cash from the customer's credit balance: a "TK" voucher, the
// ledger row "从该客户帐户退现金" + summary with the negative amount, the
// tuixianjin row with the positive amount, the balance lowered. The amount
// is checked against the balance inside the transaction. Returns the voucher.
Result<QString> refund(DataModule& dm, const MoneyEntry& entry);

// Undoes the refund with this voucher: both rows go and the amount goes back
// to the refund's own customer (an account row is created when the refund
// had emptied and removed it).
Outcome deleteRefund(Database& db, const QString& voucher);

// ---- statements for the windows ----

struct ListQuery {
    QString sql;
    Params params;
};

struct DateRange {
    QDate from;
    QDate to;
};

// Fund status rows: 编号, 客户名称, 名称拼音间码, 联系电话, 手机号码,
// 结余金额, 欠款金额, where a negative balance shows as debt.
enum class StatusScope { Customers, AllAccounts, ByName };
ListQuery fundStatus(StatusScope scope, const QString& customerName = {});
// One customer's stored amounts as they are (after a refund or its deletion).
ListQuery storedAccount(const QString& customerNo);
// Names of customers that have an account row, for the tree.
QStringList namesWithAccounts(Database& db);

// Ledger rows: 客户编号, 收款凭证号, 客户名称, 名称拼音间码, 交费日期,
// 实际金额, 经办人, 摘要. A customer number or a name narrows it; a range
// keeps the dates from..to, both included.
struct LedgerFilter {
    QString customerNo;
    QString customerName;
    std::optional<DateRange> range;
};
ListQuery ledgerRows(const LedgerFilter& filter);
// Every customer name, for the ledger window's tree.
QStringList allCustomerNames(Database& db);
struct CustomerRef {
    QString number;
    QString name;
};
// The first customer of that name; empty number when there is none.
CustomerRef customerByName(Database& db, const QString& name);

// Refund rows: 退现金凭证号, 客户名称, 发生日期, 退现金金额, 经办职员, 摘要.
// An empty customer number lists every customer's refunds.
ListQuery refundRows(const QString& customerNo, const std::optional<DateRange>& range);

// The customer statement: OpDate, YiFu (to pay: each goods line, each repair
// document's labour fee once), ShiShou (paid: ledger rows of money actually
// received). Only lines with an amount above zero.
ListQuery statement(const QString& customerNo);
// Every customer, in the order of the statement's drop-down.
QList<CustomerRef> statementCustomers(Database& db);

} // namespace accounts
