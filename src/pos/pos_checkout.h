#pragma once

#include "data/money.h"
#include "data/outcome.h"
#include "pos/pos_sale.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class Database;

// Saving a counter sale and the amounts of the checkout dialog.
namespace pos {

// The counter-sale customer group a till works under.
struct PosGroup {
    int id = 0;
    QString name;
    bool claimed = false; // this till has marked it used today
};

// At opening: creates the groups when there are none, frees the groups
// used before today and picks the first free one (else the first one).
PosGroup openTill(Database& db, const QDate& today);

struct CheckoutRequest {
    QList<PosLine> lines;
    bool returnMode = false;
    bool practiceMode = false;
    QString receivedText;   // 实付 / 实退 as typed
    QString staffNo;        // empty for the administrator
    QString customerNo;     // the walk-in customer
    PosGroup group;
    QDateTime at;           // one moment: number, date and receipt time
};

struct CheckoutResult {
    QString number;          // empty in practice mode
    QList<PosLine> lines;    // the completed copy, priced as sold
    Money due;               // |total|
    Money received;
    PosGroup group;          // the group the sale went under
    QDateTime at;
};

inline const QString PracticeNumber = QStringLiteral("练习");
inline const QString EmptySaleMessage = QStringLiteral("没有要结帐的货品!");
inline const QString ReceivedInvalidMessage = QStringLiteral("请输入正确的实付金额!");
inline const QString ZeroQuantityLineMessage = QStringLiteral("数量不能为0!");
inline const QString NegativeSaleMessage = QStringLiteral("合计金额小于0，请用退货模式 [S] 办理退货!");
inline const QString PositiveReturnMessage = QStringLiteral("退货模式时合计金额不能大于0!");
inline const QString PositiveReturnLineMessage = QStringLiteral("退货模式时数量必须是负数!");

// Checks the sale and the amount received, then (outside practice mode)
// writes it in one transaction: the number drawn, one xf row per line with
// the amount received in bdss, stock lowered relatively, the group claimed.
// The request's lines are never changed; a refusal or an engine error
// writes nothing and returns the message.
Result<CheckoutResult> checkout(Database& db, const CheckoutRequest& request);
// The checks and the completed copy of the lines, without writing.
Result<CheckoutResult> prepareCheckout(const CheckoutRequest& request);

// ---- the checkout dialog's amounts ----

// "0.00" text of |Σ 小计金额|.
QString amountDueText(const QList<PosLine>& lines);
// F5: the amount received rounded to whole yuan, a half to even, in the
// shortest form ("24"); nullopt when the text is not an amount.
std::optional<QString> roundOff(const QString& receivedText);
// tendered − received in the shortest form ("76.02", "0.05"); nullopt when
// either is not an amount.
std::optional<QString> change(const QString& tenderedText, const QString& receivedText);
// Shortest text of an amount: "24", "0.05", "-3.5".
QString shortAmount(Money m);

} // namespace pos
