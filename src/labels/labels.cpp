/*
 * Reads what a label shows of each product from spinfo, lists products whose last printed tag
 * price no longer matches, records each printed label in LabelPrint and picks a barcode symbology
 * for a code. Every query selects ProductColumns first, so productFrom can read any of their rows
 * by position, and any extra columns a query needs follow at index 7 and up. The last tag of a
 * product is its LabelPrint row with the highest ID.
 */
#include "labels/labels.h"

#include "data/database.h"
#include "kit/category_tree.h"
#include "masterdata/shop_codes.h"

#include <QSqlQuery>

namespace labels {

namespace {

// This order fixes indexes 0 to 6 for productFrom; index 7 is pbianhao in productsOfCategory and
// the LabelPrint ID in staleProducts.
const QString ProductColumns =
    QStringLiteral("s.bianhao, s.mingcheng, s.guige, s.xinghao, s.jiliangdanwei, s.tiaoxingma, s.cankaoshoujia");

LabelProduct productFrom(const QSqlQuery& q)
{
    LabelProduct p;
    p.number = q.value(0).toString();
    p.name = q.value(1).toString();
    p.guige = q.value(2).toString();
    p.model = q.value(3).toString();
    p.unit = q.value(4).toString();
    // Trimmed because symbologyFor chooses by length, so stored spaces would push a valid code to
    // Code 128.
    p.barcode = q.value(5).toString().trimmed();
    p.price = Money::fromVariant(q.value(6));
    return p;
}

} // namespace

Result<QList<LabelProduct>> productsByNumbers(Database& db, const QStringList& numbers)
{
    QList<LabelProduct> out;
    // One query per number, in the order given; a duplicate number yields the product twice, and
    // the first unknown number fails the whole call.
    for (const QString& raw : numbers) {
        const QString number = raw.trimmed();
        QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM spinfo s WHERE s.bianhao = :no").arg(ProductColumns),
                               {{"no", number}});
        if (!q.next())
            return Result<QList<LabelProduct>>::failure(QStringLiteral("产品编号“%1”不存在").arg(number));
        out << productFrom(q);
    }
    return out;
}

Result<QList<LabelProduct>> productsOfCategory(Database& db, const QString& categoryKey)
{
    const auto rows = kit::readTreeRows(db);
    if (!rows)
        return Result<QList<LabelProduct>>::failure(rows.message());
    const QSet<QString> keys = kit::subtreeKeys(rows.value(), categoryKey.trimmed());
    // An empty set means no category has that key; the message shows the key as typed, not
    // trimmed.
    if (keys.isEmpty())
        return Result<QList<LabelProduct>>::failure(QStringLiteral("产品类别“%1”不存在").arg(categoryKey));
    QList<LabelProduct> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT %1, s.pbianhao FROM spinfo s ORDER BY s.bianhao").arg(ProductColumns));
    while (q.next())
        if (keys.contains(q.value(7).toString()))
            out << productFrom(q);
    return out;
}

QList<StaleProduct> staleProducts(Database& db, bool includeNeverTagged)
{
    QList<StaleProduct> out;
    // A product without LabelPrint rows is listed only when :never is 1; one with rows is listed
    // when its price, null read as 0, differs from the last tag, e.g. price 12.50 against a tag of
    // 12.00.
    QSqlQuery q = db.query(
        QStringLiteral("SELECT %1, p.ID, p.Price, p.PrintedAt FROM spinfo s "
                       "LEFT JOIN LabelPrint p ON p.ID = (SELECT MAX(l.ID) FROM LabelPrint l WHERE l.cpbh = s.bianhao) "
                       "WHERE (p.ID IS NULL AND :never = 1) OR (p.ID IS NOT NULL AND COALESCE(s.cankaoshoujia, 0) <> p.Price) "
                       "ORDER BY s.bianhao")
            .arg(ProductColumns),
        {{"never", includeNeverTagged ? 1 : 0}});
    while (q.next()) {
        StaleProduct s;
        s.product = productFrom(q);
        // When never tagged, tagPrice keeps its default and lastPrinted stays invalid.
        s.everTagged = !q.value(7).isNull();
        if (s.everTagged) {
            s.tagPrice = Money::fromVariant(q.value(8));
            s.lastPrinted = QDateTime::fromString(q.value(9).toString(), Qt::ISODate);
        }
        out << s;
    }
    return out;
}

void recordPrinted(Database& db, const QList<LabelLine>& lines, const QString& user, const QDateTime& when)
{
    Transaction tx(db);
    const QString at = when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    // Lines with zero or fewer copies write no row; the rest share one timestamp in the form
    // ISODate reads back.
    for (const LabelLine& l : lines)
        if (l.copies > 0)
            db.exec(QStringLiteral("INSERT INTO LabelPrint (cpbh, Price, PrintedAt, PrintedBy, Copies) "
                                   "VALUES (:no, :price, :at, :by, :copies)"),
                    {{"no", l.product.number},
                     {"price", l.product.price.toVariant()},
                     {"at", at},
                     {"by", user},
                     {"copies", l.copies}});
    tx.commit();
}

Symbology symbologyFor(const QString& code)
{
    // Length decides only for a valid check digit: a valid 12-digit code gives UPC-A, while any
    // invalid code, or a valid one of another length, gives Code 128.
    if (masterdata::hasValidCheckDigit(code)) {
        switch (code.size()) {
        case 13:
            return Symbology::Ean13;
        case 12:
            return Symbology::UpcA;
        case 8:
            return Symbology::Ean8;
        default:
            break;
        }
    }
    return Symbology::Code128;
}

} // namespace labels
