#pragma once

#include "data/database.h"
#include "data/money.h"
#include "data/outcome.h"
#include "data/stock_kinds.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class DataModule;

// Stock-taking while the shop stays open.
//
// Starting records, per product in scope, the book stock of that moment.
// Each counted quantity is its own short transaction that adds to the
// product's count (so several windows or tills counting one product add up)
// and, under the lock of the product's stock row, stores the book stock of
// that moment. The expected quantity is that stored book stock: every sale,
// purchase or deletion of the product committed before the count entry is
// in it, every one committed after is not, with no comparison of times. The
// difference is counted − expected; posting adds it to the stock and writes
// one movement row (盘盈 / 盘亏) per product in inout under the document's
// number.
namespace stocktake {

inline const QString GainKind = stockkinds::Gain;
inline const QString LossKind = stockkinds::Loss;
inline const QString StockProduct = QStringLiteral("计库存产品");
inline const QString OpenStatus = QStringLiteral("盘点中");
inline const QString PostedStatus = QStringLiteral("已过账");
inline const QString Prefix = QStringLiteral("PD");

// Rights, as in the permission tree.
inline const QString CountRight = QStringLiteral("库存盘点");
inline const QString PostRight = QStringLiteral("盘点过账");

enum class Scope { All, Category, Scanned };
QString scopeText(Scope scope); // 全部库存产品, 类别, 扫描的产品

inline const QString NoCategoryMessage = QStringLiteral("请选择要盘点的产品类别！");
inline const QString UnknownDocumentMessage = QStringLiteral("没有找到该盘点单。");
inline const QString AlreadyPostedMessage = QStringLiteral("该盘点单已经过账，不能再修改。");
inline const QString NotStockProductMessage =
    QStringLiteral("对不起，没有该条形码的产品或者该产品是“不计库存产品”，请重新输入。");
inline const QString OutOfScopeMessage = QStringLiteral("该产品不在本次盘点的范围内，是否加入盘点？");
inline const QString QuantityMessage = QStringLiteral("请输入正确的盘点数量（不能小于 0）！");
inline const QString NothingCountedMessage = QStringLiteral("还没有盘点任何产品，不能过账。");
QString fractionalDifferenceMessage(const QString& productNo);

struct StartRequest {
    Scope scope = Scope::All;
    QString category;   // Scope::Category: this category and those below it
    QString remark;
};

// Draws the number (PD + yymmdd + six digits) and records the book stock of
// every stock product in scope, in one transaction. Returns the number.
Result<QString> start(DataModule& dm, const StartRequest& request);

struct Product {
    QString number, name, barcode, model, guige;
    bool inScope = false;   // has a line on the stock-take
};
// A stock product by barcode or product number, and whether it is on the
// stock-take already; the refusal text when there is none.
Result<Product> find(Database& db, const QString& documentNo, const QString& code);

struct Counted {
    double counted = 0;    // the product's count after this entry
    double expected = 0;   // its book stock read with this entry
    double own = 0;        // the counter's own part of the count
};
// Adds delta to the product's count (a scan adds 1) and, with a counter, to
// that counter's own part. A product not on the stock-take is refused with
// OutOfScopeMessage unless addToScope. A count below 0 is refused. One
// transaction.
Result<Counted> count(Database& db, const QString& documentNo, const QString& productNo, double delta,
                      bool addToScope = false, const QString& counter = {});
// A count typed in: the counter's own part of the product's count becomes
// quantity, so the total changes by the difference and what other counters
// entered for the product stays added. The product must be on the
// stock-take. One transaction, like a scan.
Result<Counted> setCount(Database& db, const QString& documentNo, const QString& productNo, const QString& counter,
                         double quantity);
// Who counts: the login on this computer ("张三@till2"). Windows of one
// login on one computer are one counter.
QString counterName(const QString& user);
// Parses a typed quantity: a finite number ≥ 0 within the quantity bound.
std::optional<double> parseQuantity(const QString& text);
// Every product in scope not yet counted gets the count 0 ("the owner says
// the shelf is empty"), each with its book stock of now. Returns how many.
Result<int> countRestAsZero(Database& db, const QString& documentNo);

struct Line {
    QString productNo, name, barcode, model, guige;
    double start = 0;                 // book stock at the start
    std::optional<double> counted;    // none: not counted
    double expected = 0;              // book stock when counted
    Money cost;                       // average cost (stored one once posted)
    double difference() const { return counted ? *counted - expected : 0; }
    Money value() const { return cost.times(difference()); }
};

struct Document {
    QString number;
    QDate date;
    Scope scope = Scope::All;
    QString category;
    QString status;
    QDate postedOn;
    QString remark;
    bool posted() const { return status == PostedStatus; }
};
Result<Document> document(Database& db, const QString& documentNo);
// "全部库存产品", "扫描的产品" or "类别：" with the category's name.
QString scopeDescription(Database& db, const Document& document);
// Lines in product order.
QList<Line> lines(Database& db, const QString& documentNo);

struct Totals {
    int products = 0, counted = 0;
    double gain = 0, loss = 0;      // quantities, loss as a positive number
    Money gainValue, lossValue;     // lossValue positive
};
Totals totals(const QList<Line>& lines);

// The difference sheet and the list of stock-takes, for list windows.
struct ListQuery {
    QString sql;
    Params params;
};
// The sheet's 本人盘点 is the given counter's own part.
ListQuery differenceSheet(const QString& documentNo, const QString& counter = {});
ListQuery documentList();

// One transaction: the document locked, each counted product's stock
// changed by its difference in product order with one movement row each
// (none for a difference of 0), the document closed. A difference may be a
// part of a piece, as a sale may; it is booked to a millionth. An older
// PostgreSQL database that still keeps whole movement quantities refuses
// such a difference until it is upgraded. Returns how many movement rows
// were written.
Result<int> post(DataModule& dm, const QString& documentNo);

// Deletes a stock-take; a posted one first has exactly its movement rows
// taken back from the stock, read from the stored rows. One transaction.
Outcome remove(Database& db, const QString& documentNo);

} // namespace stocktake
