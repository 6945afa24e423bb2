/*
 * Turns the texts of the product windows into rows of spinfo, with their recorded prices and
 * pictures. Each save first trims every field, then checks it in a fixed order: name, commission,
 * discount, barcode, prices, pictures, then money and levels. The first failure comes back as a
 * refusal that names the field, so the window can move the cursor there. The writes happen inside
 * one Transaction, which checks the category and barcode again, writes the row, prices and
 * pictures, and commits. The price rows accept their changes only after that commit. Delete and
 * move also repeat their checks inside their own transaction.
 */
#include "masterdata/products.h"

#include "data/amount_bounds.h"
#include "data/database.h"
#include "data/money.h"
#include "data/numbering.h"
#include "data/product_costs.h"
#include "kit/row_set.h"
#include "masterdata/product_categories.h"
#include "masterdata/product_pictures.h"
#include "masterdata/product_prices.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace masterdata {

namespace {

// The proposal and the drawn number both use this one series, so the number a new product gets
// comes from the same sequence the window showed.
numbering::Series productSeries()
{
    return numbering::master(QStringLiteral("bianhao"), QStringLiteral("spinfo"), QStringLiteral("CP"));
}

QString notANumber(const QString& label, const QString& text)
{
    return QStringLiteral("%1不是有效的数字：“%2”").arg(label, text);
}

// Checks run in this order: empty, not a number, negative, out of the allowed amount range. So "
// -5 " trims to "-5", parses, and is refused as below 0.
Result<Money> readMoney(const QString& label, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Result<Money>::failure(QStringLiteral("%1不能为空").arg(label));
    const auto m = Money::parse(t);
    if (!m)
        return Result<Money>::failure(notANumber(label, t));
    if (m->isNegative())
        return Result<Money>::failure(QStringLiteral("%1不能小于0").arg(label));
    if (!bounds::amountInRange(*m))
        return Result<Money>::failure(bounds::amountOutOfRangeFor(label));
    return *m;
}

// An empty rate field holds nothing off: 0.
Result<double> readRate(const QString& label, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0.0;
    bool ok = false;
    // QLocale::c() always reads '.' as the decimal point, whatever the user's locale, so "0,5" is
    // refused as not a number. isfinite also refuses infinite or NaN values.
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return Result<double>::failure(notANumber(label, t));
    if (v < 0)
        return Result<double>::failure(QStringLiteral("%1不能小于0").arg(label));
    return v;
}

// Alert levels are whole quantities in an integer column.
Result<int> readLevel(const QString& label, const QString& text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v) || v < 0 || v != std::floor(v) || v > std::numeric_limits<int>::max())
        return Result<int>::failure(QStringLiteral("%1必须是不小于0的整数").arg(label));
    return int(v);
}

// The refusal leaves number empty; only a successful save fills it in.
ProductSaved refused(const QString& message, ProductField field)
{
    ProductSaved s;
    s.outcome = Outcome::failure(message);
    s.field = field;
    return s;
}

void trimAll(ProductInput& in)
{
    // Kind is trimmed as well, so the later comparison with NonStockKind still matches when the
    // text has spaces around it.
    for (QString* s : {&in.number, &in.category, &in.name, &in.pinyin, &in.barcode, &in.kind, &in.top, &in.bottom,
                       &in.model, &in.guige, &in.description, &in.unit, &in.purchasePrice, &in.referencePrice,
                       &in.discount, &in.commission, &in.memo}) {
        *s = s->trimmed();
        // Empty fields are stored as empty text, never as null.
        if (s->isNull())
            *s = QLatin1String("");
    }
}

// The checks both windows make before anything is converted: the name,
// then the two rates (commission first).
ProductSaved checkNameAndRates(const ProductInput& in, double& commission, double& discount)
{
    // commission and discount are written only when every check passes; on a refusal they keep the
    // caller's 0. For commission "1.5" the refusal points at Commission, and the discount is never
    // read.
    if (in.name.isEmpty())
        return refused(EmptyProductName, ProductField::Name);
    const auto c = readRate(QStringLiteral("商品提成"), in.commission);
    if (!c)
        return refused(c.message(), ProductField::Commission);
    if (*c > 1)
        return refused(DiscountAboveOne, ProductField::Commission);
    const auto d = readRate(QStringLiteral("POS销售打折比例"), in.discount);
    if (!d)
        return refused(d.message(), ProductField::Discount);
    if (*d > 1)
        return refused(DiscountAboveOne, ProductField::Discount);
    commission = *c;
    discount = *d;
    return {};
}

// The typed texts of a product after conversion, ready to bind into the INSERT or UPDATE.
struct Converted {
    Money purchase;
    Money reference;
    int top = 0;
    int bottom = 0;
};

// Levels are read only where they are kept: a non-stock product stores 0
// and 0 whatever its fields hold.
ProductSaved convert(const ProductInput& in, bool nonStock, Converted& out)
{
    const auto purchase = readMoney(QStringLiteral("进价"), in.purchasePrice);
    if (!purchase)
        return refused(purchase.message(), ProductField::PurchasePrice);
    const auto reference = readMoney(QStringLiteral("参考销售价格"), in.referencePrice);
    if (!reference)
        return refused(reference.message(), ProductField::ReferencePrice);
    out.purchase = *purchase;
    out.reference = *reference;
    // Levels of a non-stock product are never parsed, so bad text in those fields cannot block the
    // save.
    if (nonStock) {
        out.top = 0;
        out.bottom = 0;
        return {};
    }
    const auto top = readLevel(QStringLiteral("上限预警库存数量"), in.top);
    if (!top)
        return refused(top.message(), ProductField::Top);
    const auto bottom = readLevel(QStringLiteral("下限预警库存数量"), in.bottom);
    if (!bottom)
        return refused(bottom.message(), ProductField::Bottom);
    out.top = *top;
    out.bottom = *bottom;
    return {};
}

// The product's own row is left out, so an edit that keeps the same barcode passes.
bool barcodeUsedByAnother(Database& db, const QString& code, const QString& number)
{
    return db.exists(QStringLiteral("SELECT 1 FROM spinfo WHERE tiaoxingma = :code AND bianhao <> :no LIMIT 1"),
                     {{"code", code}, {"no", number}});
}

// Only the sales table xf is searched.
bool soldAnywhere(Database& db, const QString& number)
{
    return db.exists(QStringLiteral("SELECT 1 FROM xf WHERE chanpinbianhao = :no LIMIT 1"), {{"no", number}});
}

// Twelve significant digits in the C locale: 0.1 shows as "0.1", not as a long binary fraction,
// and 0 shows as "0".
QString plainRate(double v)
{
    return QLocale::c().toString(v, 'g', 12);
}

} // namespace

// Text that is empty or only spaces is replaced with the default. This also happens for a
// non-stock product, whose levels convert then ignores.
void fillDefaultLevels(ProductInput& input)
{
    if (input.top.trimmed().isEmpty())
        input.top = DefaultTopLevel;
    if (input.bottom.trimmed().isEmpty())
        input.bottom = DefaultBottomLevel;
}

// The checks run in this order, which decides which message appears: nothing selected, root node,
// category deleted, category has children.
Outcome mayCreateIn(Database& db, bool anyNode, const QString& categoryKey)
{
    if (!anyNode)
        return Outcome::failure(NoCategorySelected);
    if (categoryKey.isEmpty())
        return Outcome::failure(RootCategorySelected);
    if (!categoryExists(db, categoryKey))
        return Outcome::failure(CategoryGone);
    if (hasChildCategories(db, categoryKey))
        return Outcome::failure(NotALeafCategory);
    return Outcome::success();
}

// Nothing is reserved here; the saved number is drawn later, when the row is written.
QString proposeProductNumber(Database& db)
{
    return numbering::propose(db, productSeries());
}

ProductSaved createProduct(Database& db, ProductInput in, kit::RowSet* prices, const QList<PendingPicture>& pictures)
{
    trimAll(in);
    double commission = 0, discount = 0;
    if (ProductSaved s = checkNameAndRates(in, commission, discount); !s)
        return s;
    // This early barcode check answers before any transaction is opened; it is repeated after the
    // transaction starts.
    if (!in.barcode.isEmpty() && products::barcodeExists(db, in.barcode))
        return refused(BarcodeTakenOnCreate, ProductField::Barcode);
    // The defaults are filled in before convert, so empty levels reach readLevel as "1000000" and
    // "0" rather than being refused.
    fillDefaultLevels(in);
    if (prices)
        if (const Outcome o = checkPrices(*prices); !o)
            return refused(o.message(), ProductField::Prices);
    // Every pending picture must be a bare file name; a path here refuses the whole save without
    // naming a field.
    for (const PendingPicture& p : pictures)
        if (!isBareFileName(p.pic))
            return refused(PictureNameMissing, ProductField::None);
    const bool nonStock = in.kind == NonStockKind;
    Converted v;
    if (ProductSaved s = convert(in, nonStock, v); !s)
        return s;

    // The checks after this line run inside the transaction, so a category or barcode that changed
    // since the first checks is still caught.
    Transaction tx(db);
    if (!categoryExists(db, in.category))
        return refused(CategoryGone, ProductField::None);
    // Again under the write lock: another till may have taken it meanwhile.
    if (!in.barcode.isEmpty() && products::barcodeExists(db, in.barcode))
        return refused(BarcodeTakenOnCreate, ProductField::Barcode);
    // The number is drawn only after every check has passed. Commission is stored in PosDiscount
    // and discount in Discount, and stock always starts at 0.
    const QString number = numbering::draw(db, productSeries());
    db.exec(QStringLiteral("INSERT INTO spinfo (bianhao, pbianhao, mingcheng, pinyin, xinghao, guige, miaoshu, "
                           "jiliangdanwei, jinjia, cankaoshoujia, beizhu, tiaoxingma, kucun, cptype, bottom2, top2, "
                           "PosDiscount, Discount) VALUES (:bianhao, :pbianhao, :mingcheng, :pinyin, :xinghao, :guige, "
                           ":miaoshu, :jiliangdanwei, :jinjia, :cankaoshoujia, :beizhu, :tiaoxingma, 0, :cptype, "
                           ":bottom2, :top2, :PosDiscount, :Discount)"),
            {{"bianhao", number},
             {"pbianhao", in.category},
             {"mingcheng", in.name},
             {"pinyin", in.pinyin},
             {"xinghao", in.model},
             {"guige", in.guige},
             {"miaoshu", in.description},
             {"jiliangdanwei", in.unit},
             {"jinjia", v.purchase.toVariant()},
             {"cankaoshoujia", v.reference.toVariant()},
             {"beizhu", in.memo},
             {"tiaoxingma", in.barcode},
             {"cptype", in.kind},
             {"bottom2", v.bottom},
             {"top2", v.top},
             {"PosDiscount", commission},
             {"Discount", discount}});
    // The prices and pictures are written under the number that was just drawn.
    if (prices)
        if (const Outcome o = writePrices(db, *prices, number); !o)
            return refused(o.message(), ProductField::Prices);
    for (const PendingPicture& p : pictures)
        if (const Outcome o = addPicture(db, number, p.pic); !o)
            return refused(o.message(), ProductField::None);
    tx.commit();
    // This runs only after the commit, so a refused save leaves the price edits pending and the
    // user can try again.
    if (prices)
        prices->acceptChanges();
    ProductSaved saved;
    saved.number = number;
    return saved;
}

ProductSaved updateProduct(Database& db, ProductInput in, kit::RowSet* prices)
{
    trimAll(in);
    double commission = 0, discount = 0;
    if (ProductSaved s = checkNameAndRates(in, commission, discount); !s)
        return s;
    fillDefaultLevels(in);
    // The barcode is checked here before the transaction starts, and again inside it.
    if (!in.barcode.isEmpty() && barcodeUsedByAnother(db, in.barcode, in.number))
        return refused(BarcodeTakenOnEdit, ProductField::Barcode);
    if (prices)
        if (const Outcome o = checkPrices(*prices); !o)
            return refused(o.message(), ProductField::Prices);

    Transaction tx(db);
    // The kind is fixed once created; the stored one decides about the levels.
    const QVariant kind = db.scalar(QStringLiteral("SELECT cptype FROM spinfo WHERE bianhao = :no"), {{"no", in.number}});
    if (!kind.isValid())
        return refused(ProductGone, ProductField::None);
    Converted v;
    if (ProductSaved s = convert(in, kind.toString() == NonStockKind, v); !s)
        return s;
    if (!in.barcode.isEmpty() && barcodeUsedByAnother(db, in.barcode, in.number))
        return refused(BarcodeTakenOnEdit, ProductField::Barcode);
    // The UPDATE never touches pbianhao, cptype or kucun; only the fields listed here change.
    db.exec(QStringLiteral("UPDATE spinfo SET mingcheng = :spmc, pinyin = :py, xinghao = :xh, guige = :gg, "
                           "miaoshu = :ms, jiliangdanwei = :jldw, jinjia = :jj, cankaoshoujia = :ckxsjg, beizhu = :bz, "
                           "tiaoxingma = :tiaoxingma, bottom2 = :bottom2, top2 = :top2, PosDiscount = :PosDiscount, "
                           "Discount = :Discount WHERE bianhao = :bh"),
            {{"spmc", in.name},
             {"py", in.pinyin},
             {"xh", in.model},
             {"gg", in.guige},
             {"ms", in.description},
             {"jldw", in.unit},
             {"jj", v.purchase.toVariant()},
             {"ckxsjg", v.reference.toVariant()},
             {"bz", in.memo},
             {"tiaoxingma", in.barcode},
             {"bottom2", v.bottom},
             {"top2", v.top},
             {"PosDiscount", commission},
             {"Discount", discount},
             {"bh", in.number}});
    if (prices)
        if (const Outcome o = writePrices(db, *prices, in.number); !o)
            return refused(o.message(), ProductField::Prices);
    tx.commit();
    if (prices)
        prices->acceptChanges();
    ProductSaved saved;
    saved.number = in.number;
    return saved;
}

Result<ProductInput> readProduct(Database& db, const QString& number)
{
    // The q.value indices below depend on this column order.
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, pbianhao, mingcheng, pinyin, tiaoxingma, cptype, top2, "
                                          "bottom2, xinghao, guige, miaoshu, jiliangdanwei, jinjia, cankaoshoujia, "
                                          "Discount, PosDiscount, beizhu FROM spinfo WHERE bianhao = :no"),
                           {{"no", number}});
    if (!q.next())
        return Result<ProductInput>::failure(ProductGone);
    ProductInput p;
    p.number = q.value(0).toString();
    p.category = q.value(1).toString();
    p.name = q.value(2).toString();
    p.pinyin = q.value(3).toString();
    p.barcode = q.value(4).toString();
    p.kind = q.value(5).toString();
    // A non-stock product shows empty levels whatever it stores. A NULL level becomes a null
    // QString.
    if (p.kind != NonStockKind) {
        p.top = q.value(6).isNull() ? QString() : q.value(6).toString();
        p.bottom = q.value(7).isNull() ? QString() : q.value(7).toString();
    } else {
        p.top.clear();
        p.bottom.clear();
    }
    p.model = q.value(8).toString();
    p.guige = q.value(9).toString();
    p.description = q.value(10).toString();
    p.unit = q.value(11).toString();
    p.purchasePrice = Money::fromVariant(q.value(12)).toPlainString();
    p.referencePrice = Money::fromVariant(q.value(13)).toPlainString();
    // Index 14 (Discount) feeds discount and index 15 (PosDiscount) feeds commission, the same
    // pairing the writes use.
    p.discount = plainRate(q.value(14).toDouble());
    p.commission = plainRate(q.value(15).toDouble());
    p.memo = q.value(16).toString();
    return p;
}

// This is only a check ahead of the question; deleteProduct runs it again inside its transaction.
Outcome mayDeleteProduct(Database& db, const QString& number)
{
    return soldAnywhere(db, number) ? Outcome::failure(ProductSold) : Outcome::success();
}

Outcome deleteProduct(Database& db, const QString& number)
{
    Transaction tx(db);
    if (soldAnywhere(db, number))
        return Outcome::failure(ProductSold);
    // exec returns the number of rows it changed; 0 means the product was already gone, and the
    // later deletes are skipped.
    if (db.exec(QStringLiteral("DELETE FROM spinfo WHERE bianhao = :no"), {{"no", number}}) == 0)
        return Outcome::failure(ProductGone);
    removeProductPictures(db, number);
    db.exec(QStringLiteral("DELETE FROM SpJianGe WHERE GoodsID = :no"), {{"no", number}});
    tx.commit();
    return Outcome::success();
}

// Unlike mayCreateIn, there is no leaf check here: any existing category is accepted.
Outcome moveProduct(Database& db, const QString& number, const QString& categoryKey)
{
    Transaction tx(db);
    if (!categoryExists(db, categoryKey))
        return Outcome::failure(CategoryGone);
    if (db.exec(QStringLiteral("UPDATE spinfo SET pbianhao = :cat WHERE bianhao = :no"),
                {{"cat", categoryKey}, {"no", number}}) == 0)
        return Outcome::failure(ProductGone);
    tx.commit();
    return Outcome::success();
}

} // namespace masterdata
