#pragma once

#include "data/money.h"

#include <QString>
#include <QVariantMap>

class Database;

// The customer money ledger (khjiaofei_m) and what each of its rows does to
// the customer's account (zhuangwu). This is the one definition that saving,
// deleting, payments, refunds and returns all use, so that an account always
// equals the sum of its ledger rows' effects.
//
// The account is kept netted: at most one of jieyujine (credit balance) and
// quankuanjine (debt) is above zero, and a row whose two amounts are zero is
// removed. Its "net" is jieyujine - quankuanjine.
namespace ledger {

enum class Kind {
    CashSettlement,     // "单据号…第一次交费::全款/优惠结算方式": money paid at the counter
    CreditSettlement,   // "单据号…第一次交费::欠款结算方式": the unpaid rest becomes debt
    BalanceSettlement,  // "单据号…第一次交费,…;;冲减结余金额": taken off the credit balance
    Payment,            // "销售外打款…"
    Refund,             // "从该客户帐户退现金…"
    CustomerReturn,     // "客户退货"
    Other,              // anything else: no account effect
};

inline const QString PaymentPrefix = QStringLiteral("销售外打款");
inline const QString RefundPrefix = QStringLiteral("从该客户帐户退现金");
inline const QString ReturnSummary = QStringLiteral("客户退货");
inline const QString CustomerKind = QStringLiteral("客户");

// The kind of a ledger row, told by its summary text.
Kind classify(const QString& zhaiyao);

// classify() as an SQL expression over a summary column, for lists that
// pick ledger rows by kind in the statement itself; it yields int(Kind).
// Its patterns go in as the parameters kindParams() returns.
QString kindSql(const QString& zhaiyaoColumn);
QVariantMap kindParams();

// Kinds whose amount is money that changed hands (settlements paid at the
// counter, payments in, refunds out). A settlement taken off the credit
// balance and a return credited to it moved none.
bool movesMoney(Kind kind);
// A condition on a summary column: the row's kind moves money. Takes
// kindParams().
QString movesMoneySql(const QString& zhaiyaoColumn);

// The summary of a document's settlement row begins with this; deletion
// matches it anchored, for the document's own customer only.
QString settlementSummaryPrefix(const QString& documentNo);

// The change of the account's net (balance - debt) that a ledger row causes.
// amount is the row's shijijine as stored (negative for refunds and returns);
// documentDue is the amount due of the settled document (lines plus labour
// fee), used by credit settlements only.
Money accountEffect(Kind kind, Money amount, Money documentDue = Money());

// Moves the customer's account by delta in one insert-or-add statement (the
// account row is unique per customer and kind), nets it and removes it when
// it reaches zero.
// Runs inside the caller's transaction (or one of its own).
void moveAccount(Database& db, const QString& customerNo, Money delta);

// Balance minus debt; zero when the customer has no account row.
Money accountNet(Database& db, const QString& customerNo);

struct Account {
    Money balance;  // jieyujine
    Money debt;     // quankuanjine
};
// The stored row, (0, 0) when there is none. With lock, the row stays locked
// until the caller's transaction ends (on engines that lock rows).
Account readAccount(Database& db, const QString& customerNo, bool lock = false);

// Takes amount (above zero) off the customer's credit, but only when the
// account's net (balance - debt), read under the row's lock inside the
// caller's transaction, covers it; otherwise changes nothing and returns
// false. Two tills paying out of one balance therefore never take more
// than it holds.
bool debitCredit(Database& db, const QString& customerNo, Money amount);

} // namespace ledger
