#pragma once

#include "masterdata/texts.h"

#include "data/outcome.h"

#include <QList>
#include <QString>

class Database;

namespace kit {
class RowSet;
}

// Product records: creating, changing, moving and deleting rows of spinfo
// with their recorded prices (SpJianGe) and pictures (chanpinpic). The
// windows hand over the texts of their fields; every rule lives here.
namespace masterdata {

inline const QString StockKind = QStringLiteral("计库存产品");
inline const QString NonStockKind = QStringLiteral("不计库存产品");

// Levels of a stock product whose fields were left empty.
inline const QString DefaultTopLevel = QStringLiteral("1000000");
inline const QString DefaultBottomLevel = QStringLiteral("0");

inline const QString NoCategorySelected = QStringLiteral("请点选一下您要新增产品所属的分类，谢谢！");
inline const QString RootCategorySelected =
    QStringLiteral("对不起，只能在某一个类别里面新增具体的产品，如果还没有产品类别，请选添加产品的分类！");
inline const QString NotALeafCategory = QStringLiteral("对不起，只能在最后一个类别里面新增具体的产品！");
inline const QString CategoryGone = QStringLiteral("该分类已经不存在，请重新选择分类！");
inline const QString EmptyProductName = QStringLiteral("产品名称不能为空");
inline const QString DiscountAboveOne = QStringLiteral("折扣不能大于 1");
inline const QString BarcodeTakenOnCreate = QStringLiteral("条形码（自定义编码）已经使用,请改用其它编码!");
inline const QString BarcodeTakenOnEdit = QStringLiteral("条形码（自定义编码）已经使用, 请使用其它编码!");
inline const QString ProductSold = QStringLiteral("此产品已经发生过消费业务，不能删除！");
inline const QString ProductGone = QStringLiteral("此产品已经不存在，可能已被删除！");
inline const QString EmptyPrice = QStringLiteral("价格不能为空");
inline const QString CreatedMessage = QStringLiteral("新增成功！");
inline const QString UpdatedMessage = QStringLiteral("修改成功！");

// The fields of the new and edit windows, as typed.
struct ProductInput {
    QString number;          // the product's number (edit); ignored when creating
    QString category;        // pbianhao of a new product
    QString name;            // mingcheng
    QString pinyin;
    QString barcode;         // tiaoxingma
    QString kind = StockKind; // cptype
    QString top;             // top2, upper alert level
    QString bottom;          // bottom2, lower alert level
    QString model;           // xinghao
    QString guige;           // 规格
    QString description;     // miaoshu
    QString unit;            // jiliangdanwei
    QString purchasePrice = QStringLiteral("0");  // jinjia (hidden field)
    QString referencePrice = QStringLiteral("0"); // cankaoshoujia
    QString discount = QStringLiteral("0");       // Discount: off the price at the counter
    QString commission = QStringLiteral("0");     // PosDiscount
    QString memo;            // beizhu
};

// Which field a refusal is about, so that the window can go there.
enum class ProductField {
    None, Name, Barcode, Top, Bottom, PurchasePrice, ReferencePrice, Discount, Commission, Prices,
};

struct ProductSaved {
    Outcome outcome = Outcome::success();
    ProductField field = ProductField::None;
    QString number; // the saved product's number

    explicit operator bool() const { return outcome.ok(); }
};

// A picture chosen in the new-product window before the product exists:
// the bare file name already copied into the picture folder.
struct PendingPicture {
    QString pic;
};

// Empty levels become 1000000 and 0; the windows show the result.
void fillDefaultLevels(ProductInput& input);

// Where 新增 may put a product: a category must be chosen (anyNode false
// means nothing is selected in the tree), not the root node (null key), it
// must still exist, and it must have no child categories.
Outcome mayCreateIn(Database& db, bool anyNode, const QString& categoryKey);

// The next product number, for display only; the saved one is drawn when the
// row is written.
QString proposeProductNumber(Database& db);

// Checks and writes a new product, its recorded prices and the pictures chosen
// before saving, all in one transaction. The number is drawn there and never
// handed out again. prices and pictures may be null.
ProductSaved createProduct(Database& db, ProductInput input, kit::RowSet* prices,
                           const QList<PendingPicture>& pictures = {});

// Checks and rewrites the product's fields (not its category, kind, stock or
// cost) and writes the changes of its recorded prices, in one transaction.
ProductSaved updateProduct(Database& db, ProductInput input, kit::RowSet* prices);

// The product's fields as the edit window shows them: prices as plain
// numbers, the alert levels empty for a non-stock product.
Result<ProductInput> readProduct(Database& db, const QString& number);

// Whether the product may be deleted: refused once it is on any sales line.
// Purchase-side lines do not count.
Outcome mayDeleteProduct(Database& db, const QString& number);
// Deletes the product with its picture rows and recorded prices (the picture
// files stay); checks again inside the transaction.
Outcome deleteProduct(Database& db, const QString& number);

// 更改类别: files the product under another category, any category, also
// one with child categories.
Outcome moveProduct(Database& db, const QString& number, const QString& categoryKey);

} // namespace masterdata
