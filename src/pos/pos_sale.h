#pragma once

#include "data/money.h"
#include "data/outcome.h"

#include <QList>
#include <QString>
#include <optional>

class Database;

// The counter sale being rung up: lines held in memory until checkout.
// Discounts are whole ten-thousandths of the price (2000 = 20 % off, shown
// as 80折) so every amount is computed exactly.
namespace pos {

constexpr int DiscountScale = 10000;

struct PosLine {
    QString productNo;   // 编号
    QString barcode;     // 条形码
    QString name;        // 商品名称
    QString model;       // 型号
    QString guige;       // 规格
    QString unit;        // 计量单位
    Money price;         // 单价, the list price
    int quantity = 0;    // 数量, negative in return mode
    Money amount;        // 小计金额
    Money avgPrice;      // AvgPrice when the line was made
    int discount = 0;    // Discount in ten-thousandths
    int commission = 0;  // PosDiscount in ten-thousandths
    Money discountedPrice; // 折后单价
    QString pinyin;
};

// quantity × price × (1 − discount), to a ten-thousandth, a half to even.
Money lineAmount(Money price, int quantity, int discount);
// The same, nullopt when it leaves the amount bound (data/amount_bounds.h).
std::optional<Money> checkedLineAmount(Money price, int quantity, int discount);
// price × (1 − discount) to whole fen, a half to even.
Money discountedPriceRounded(Money price, int discount);
// price × (1 − discount) to a ten-thousandth, a half to even.
Money discountedPriceExact(Money price, int discount);
// "80折", "85.5折", or "无折扣".
QString discountText(int discount);
// A stored fraction (0.2) as ten-thousandths, rounded.
int fractionToDiscount(double fraction);
// Ten-thousandths as the plain decimal the receipt prints ("0.2", "0").
QString discountPlain(int discount);

inline const QString NotFoundMessage = QStringLiteral("没有找到相应的货品!");
inline const QString ReturnQuantityMessage = QStringLiteral("退货模式时数量必须是负数!");

// A product as the POS sells it, found by its barcode (trimmed); the first
// row the database returns when several share it.
std::optional<PosLine> productByBarcode(Database& db, const QString& barcode);

struct ProductHit {
    QString barcode, name, pinyin, model, guige;
};

// Products whose barcode, name, pinyin initials, model or 规格
// contain the text (letters in any case), at most limit of them. Nothing
// matching gives an empty list, never every product.
QList<ProductHit> searchProducts(Database& db, const QString& text, int limit = 200);

class PosDraft {
public:
    const QList<PosLine>& lines() const { return lines_; }
    bool isEmpty() const { return lines_.isEmpty(); }
    int size() const { return int(lines_.size()); }
    bool returnMode() const { return returnMode_; }
    bool practiceMode() const { return practiceMode_; }

    // Mode changes empty the sale.
    void setModes(bool returnMode, bool practiceMode);
    QString modeText() const;

    // Raises (return mode: lowers) the quantity of the line with the same
    // barcode, or appends the product; returns the index of the line.
    int add(const PosLine& product);
    Outcome setQuantity(int row, int quantity);
    void setPrice(int row, Money price);
    // p percent paid, 2..99.
    void discountLine(int row, int percentPaid);
    void discountAll(int percentPaid);
    void removeLine(int row);
    void clear() { lines_.clear(); }

    int totalQuantity() const;
    Money total() const;

private:
    static void reprice(PosLine& l);
    QList<PosLine> lines_;
    bool returnMode_ = false;
    bool practiceMode_ = false;
};

} // namespace pos
