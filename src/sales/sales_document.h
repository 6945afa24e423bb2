#pragma once

// Sales and repair documents: the draft held in memory while the document
// window is open, the checks on what is typed into it, and settlement, which
// writes the whole document, its ledger row and its account movement in one
// transaction. Nothing of a draft reaches the database before settle().
//
// Also used by the sales lists (deleting a settled document): storedAmountDue().

#include "data/database.h"
#include "data/money.h"
#include "data/outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class DataModule;

namespace sales {

enum class Mode { Sale, Repair };

inline const QString SaleModeText = QStringLiteral("销售");
inline const QString RepairModeText = QStringLiteral("维修");
inline const QString StockProduct = QStringLiteral("计库存产品");

// ---- refusals (exact texts shown by the windows) ----
inline const QString DuplicateLineMessage = QStringLiteral("此消费名目本次已经存在，请检查！");
inline const QString NoLineToRemoveMessage = QStringLiteral("没有商品可供删除！");
inline const QString NoCustomerMessage = QStringLiteral("客户名称不能为空！");
inline const QString NoStaffMessage = QStringLiteral("经办职员不能为空！");
inline const QString QuantityMessage = QStringLiteral("数量必须是大于0的数字，请重新输入！");
inline const QString PriceMessage = QStringLiteral("单价必须是不小于0的数字，请重新输入！");
inline const QString LabourFeeMessage = QStringLiteral("维修工时费必须是不小于0的整数（元），请重新输入！");
inline const QString EmptySaleMessage = QStringLiteral("单据中没有商品或服务项目，不能结算！");
inline const QString EmptyRepairMessage = QStringLiteral("维修单据既没有配件也没有工时费，不能结算！");
inline const QString AmountMessage = QStringLiteral("请输入正确的金额！");
inline const QString AmountRangeMessage = QStringLiteral("实收金额必须在0和应收金额之间！");
inline const QString BalanceTooSmallMessage =
    QStringLiteral("本次实收金额大于该客户的结余金额，不能冲减结余金额！");
inline const QString ProductGoneMessage = QStringLiteral("没有找到产品“%1”");

// ---- the draft ----

struct DraftLine {
    QString productNo;
    Money price;          // xiaoshoudanjia
    double quantity = 0;  // xiaoshoushuliang, finite and above 0
    Money avgPrice;       // the product's average cost when the line was added
    // xiaojijine: price × quantity, rounded half away from zero to 1/10000.
    Money amount() const { return price.times(quantity); }
};

struct Draft {
    Mode mode = Mode::Sale;
    QString proposedNo;   // shown only; the saved number is drawn by settle()
    QString customerNo, customerName;
    QString staffNo, staffName;
    QDate date;
    QString remark;
    int labourFee = 0;    // whole yuan, repair only
    QString repairItem;
    QString repairRemark;
    QList<DraftLine> lines;

    bool holds(const QString& productNo) const;
    // Quantity of the product that the draft already holds.
    double heldQuantity(const QString& productNo) const;
};

// A new draft as the window opens: walk-in customer, the logged-in staff
// member (none for the administrator), the working day, a proposed number.
Draft newDraft(DataModule& dm, Mode mode);

// Goods total: sum of the line amounts.
Money goodsTotal(const Draft& draft);
// Amount due: goods total plus the labour fee of a repair.
Money amountDue(const Draft& draft);

// Quantity: a finite number above 0. Price: a finite number not below 0.
// Both within the shop's bounds (data/amount_bounds.h).
Result<double> parseQuantity(const QString& text);
Result<Money> parsePrice(const QString& text);
// Labour fee: empty is 0; otherwise a whole number of yuan, not below 0.
Result<int> parseLabourFee(const QString& text);

// ---- the line dialog ----

struct LineProduct {
    QString number;
    QString name, model, guige, description;
    Money referencePrice;   // cankaoshoujia
    Money avgPrice;         // AvgPrice now
    bool stockCounted = false;
    double storedStock = 0; // spinfo.kucun
    double shownStock = 0;  // stored stock less what the draft holds
    // "库存数量：" + shown stock, or "库存为0" for a product not kept in stock.
    QString stockText() const;
    // Name, model, guige, description on separate lines.
    QString text() const;
};
Result<LineProduct> lineProduct(Database& db, const Draft& draft, const QString& productNo);

struct OtherPrice {
    Money price;
    QString notes;
    QString caption() const; // "￥1,234.50   notes"
};
QList<OtherPrice> otherPrices(Database& db, const QString& productNo);

// Prices at which the customer bought the product on settled documents:
// columns 日期, 成交价格.
struct ListQuery {
    QString sql;
    Params params;
};
ListQuery customerPriceHistory(const QString& customerNo, const QString& productNo);

// Adds a line to the draft; refuses a product already on it, a product that
// does not exist, and a price or quantity out of bounds. Writes nothing.
Outcome addLine(Database& db, Draft& draft, const QString& productNo, const QString& priceText,
                const QString& quantityText);
// The same with the product's facts already read for the line dialog.
Outcome addLine(Draft& draft, const LineProduct& product, const QString& priceText, const QString& quantityText);
// Takes the product's line off the draft ("没有商品可供删除！" when none).
Outcome removeLine(Draft& draft, const QString& productNo);

// The customer and staff checks of "确定" (and of settlement).
Outcome checkHead(const Draft& draft);
// checkHead, then: a sale needs a line, a repair a line or a labour fee.
Outcome checkReady(const Draft& draft);

// The repair items used so far, for the repair item's drop-down.
QStringList repairItems(Database& db);

// ---- settlement ----

enum class Settlement { Full, Discount, Credit };   // 全款结算 / 优惠结算 / 欠款结算
enum class Method { Direct, Cash, Balance };        // no balance / 现金结算 / 冲减结余金额

// xf.beizhu and khjiaofei_m.zhaiyao of a settlement (N document number,
// R trimmed remark, A amount received as plain text). Credit ignores the method.
QString settlementRemark(Settlement s, Method m, const QString& received, const QString& remark);
QString settlementSummary(Settlement s, Method m, const QString& documentNo);
// The remark written on every row of a repair document.
QString repairRemark(const QString& remark);

struct SettleRequest {
    Settlement settlement = Settlement::Full;
    Method method = Method::Direct;
    // Typed amount for 优惠结算 and 欠款结算; ignored for 全款结算 (the amount due).
    QString receivedText;
};

struct Settled {
    QString documentNo;
    QString voucherNo;
    Money due;
    Money received;   // LastReceivedAmount
};

// The amount that the request receives, checked against the amount due.
Result<Money> receivedAmount(const Draft& draft, const SettleRequest& request);

// What the settlement dialog shows when it opens: the customer's account,
// netted as stored (nothing is written).
struct AccountView {
    Money balance;    // 结余金额 shown
    Money debt;       // 欠款金额 shown
    bool hasBalance() const { return balance > Money(); }
};
AccountView accountView(Database& db, const QString& customerNo);

// Writes the document in one transaction: draws the SF number and the PZ
// voucher, inserts the lines (or a repair's labour-only row) with the head
// fields, lowers each product's stock, writes the ledger row and moves the
// account by the ledger row's effect. Any refusal or engine error writes
// nothing and leaves the draft as it was.
Result<Settled> settle(DataModule& dm, const Draft& draft, const SettleRequest& request);

// Amount due of a settled document from its stored rows: the line amounts
// plus the labour fee once per document.
Money storedAmountDue(Database& db, const QString& documentNo);

} // namespace sales
