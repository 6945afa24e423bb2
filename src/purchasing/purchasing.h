#pragma once

#include "data/money.h"
#include "data/outcome.h"
#include "data/database.h"
#include "data/stock_kinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class DataModule;

// Buying in and sending back: the purchase document, the purchase return,
// deleting lines from the lists, and the statements behind the lists,
// summaries, stock view, alerts and shelf-life report.
namespace purchasing {

inline const QString PurchaseKind = stockkinds::Purchase;
inline const QString ReturnKind = stockkinds::Return;
inline const QString StockProduct = QStringLiteral("计库存产品");

// A statement for a list window, with its bound values.
struct ListQuery {
    QString sql;
    Params params;
};

struct DateRange {
    QDate from;
    QDate to;
};

// ---- purchase document ----

struct PurchaseLine {
    QString productNo;
    int quantity = 0;
    Money price;
    QDate expiry; // optional expiry date of the goods (保质期至)
};

inline const QString ZeroQuantityMessage = QStringLiteral("数量 必须大于或小于 0 !");

// Quantities, prices, line amounts and the document total within the
// shop's bounds (data/amount_bounds.h); the refusal text when not.
Outcome checkPurchaseBounds(const QList<PurchaseLine>& lines);

// The number the purchase window shows; saving draws its own.
QString proposePurchaseNumber(DataModule& dm);

// Writes the document in one transaction: its number, one line per product,
// each product's average cost (before its stock change) and its stock.
// Returns the saved number; a document without lines saves nothing and
// returns an empty number. Refusals and engine errors leave nothing behind.
Result<QString> savePurchase(DataModule& dm, const QDate& documentDate, const QList<PurchaseLine>& lines);

// ---- purchase return ----

struct StockProductInfo {
    QString number;
    QString name, model, guige, description, barcode;
    double stock = 0;
    QString text() const; // name, model, guige, description on separate lines
};

inline const QString NoStockProductForBarcode =
    QStringLiteral("对不起，没有该条形码的产品或者该产品是“不计库存产品”，请重新输入。");
inline const QString ChooseProductMessage = QStringLiteral("请选择要进货的产品！");
inline const QString ReturnQuantityMessage = QStringLiteral("请输入退货的数量！");
inline const QString ReturnPriceMessage = QStringLiteral("请输入正确的退货价！");
inline const QString ReturnDoneMessage = QStringLiteral("本次退货成功！");

// A stock product by its barcode (trimmed); refusal text when none.
Result<StockProductInfo> stockProductByBarcode(Database& db, const QString& barcode);
Result<StockProductInfo> stockProductByNumber(Database& db, const QString& productNo);
// A product of either kind by its number (the purchase document's barcode
// adds both kinds); refusal text when there is none.
Result<StockProductInfo> productByNumber(Database& db, const QString& productNo);

// The number the return window shows; booking draws its own.
QString proposeReturnNumber(DataModule& dm);

// Books a return of one product: a whole quantity above 0 at a valid price,
// their product within the amount bound.
// One transaction: the return line and the stock lowered by the quantity.
// Returns the document number.
Result<QString> confirmReturn(DataModule& dm, const QString& productNo, const QDate& date, const QString& quantityText,
                              const QString& priceText);

// ---- lists ----

// Purchase or return lines, optionally in a date range (both ends included).
ListQuery lineList(const QString& kind, const std::optional<DateRange>& range);
// One product's lines of a kind (details windows).
ListQuery productLines(const QString& kind, const QString& productNo, const std::optional<DateRange>& range);

// "本产品为" + number, name, model, guige, description and barcode, joined by
// commas: the lists' status line for the clicked row.
QString productStatusText(const StockProductInfo& product);

inline const QString LineGoneMessage = QStringLiteral("这条明细已经不存在，库存没有改变。");

// Deletes one product's line of a purchase document and takes its quantity
// off the stock; one transaction. A line that is gone changes nothing.
Outcome deletePurchaseLine(Database& db, const QString& documentNo, const QString& productNo);
// Deletes a return document and gives its quantity back to the stock.
Outcome deleteReturn(Database& db, const QString& documentNo);

// ---- summaries ----

enum class SummaryKind { Purchases, Returns, Net };
// Per product: 编号, 产品名称, 条形码, 型号, 规格, 描述, pBianhao and the
// quantity columns (进货数量 / 退货数量 / 实际进货数量, 进货数量, 退货数量).
// top10 keeps every product tied with the tenth.
ListQuery summary(SummaryKind kind, const std::optional<DateRange>& range, bool top10);

// ---- stock view and alerts ----

// Stock products with 库存数量, 库存金额 (0 for a negative stock), 进价 (the
// average cost) and the product columns; nonZero leaves out stock 0.
ListQuery stockList(bool nonZero);
ListQuery upperAlerts();
ListQuery lowerAlerts();

// ---- shelf life ----

// Purchase lines whose goods expire in the range (both ends included).
ListQuery expiringLines(const DateRange& range);
// The product's purchase and stock-take gain (+), return and stock-take
// loss (−) lines on or after a date.
ListQuery movementsSince(const QString& productNo, const QDate& since);

} // namespace purchasing
