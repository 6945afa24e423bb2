/*
 * Runs a stock-take. start opens a pandian document and copies the current stock of the products
 * in scope into pandian_mx lines, with shupan left NULL for "not counted". count and setCount
 * record counted quantities, kept per counter in pandian_js. post books the differences into
 * spinfo.kucun and into inout gain and loss rows, then marks the document posted. remove reverses
 * any posting and deletes the document. Each of these locks the document row first, so they run
 * one after another for the same document. lines, totals, differenceSheet and documentList only
 * read.
 */
#include "stocktake/stocktake.h"

#include "data/amount_bounds.h"
#include "data/data_module.h"
#include "data/dialect.h"
#include "data/numbering.h"
#include "kit/category_tree.h"

#include <QSysInfo>

#include <algorithm>
#include <cmath>

namespace stocktake {

namespace {

// This prefix starts every message built from a DbError.
const QString Failed = QStringLiteral("发生错误: ");

// The stored key of a scope and the text shown for it.
struct ScopeName {
    Scope scope;
    const char16_t* key;
    const char16_t* text;
};
// nameOf falls back to the first entry, so an unknown scope value is treated as All.
constexpr ScopeName ScopeNames[] = {{Scope::All, u"全部", u"全部库存产品"},
                                    {Scope::Category, u"类别", u"类别"},
                                    {Scope::Scanned, u"扫描", u"扫描的产品"}};

const ScopeName& nameOf(Scope s)
{
    for (const ScopeName& n : ScopeNames)
        if (n.scope == s)
            return n;
    return ScopeNames[0];
}

QString scopeKey(Scope s) { return QString::fromUtf16(nameOf(s).key); }

// The stored key must match exactly; any other text read from the database becomes All.
Scope scopeOf(const QString& key)
{
    for (const ScopeName& n : ScopeNames)
        if (key == QString::fromUtf16(n.key))
            return n.scope;
    return Scope::All;
}

const QString CategoryLabel = QStringLiteral("类别：");

// The scope as shown, in SQL: the texts are constants of this file.
QString scopeSql(const QString& key, const QString& categoryName)
{
    // key and categoryName are SQL expressions, not values, and only this table's constant texts
    // are quoted. With key p.fanwei the result is "CASE p.fanwei WHEN <key> THEN <text> … ELSE
    // p.fanwei END". The category branch appends the category name expression to the label with
    // ||.
    QString sql = QStringLiteral("CASE %1").arg(key);
    for (const ScopeName& n : ScopeNames)
        sql += n.scope == Scope::Category
                   ? QStringLiteral(" WHEN '%1' THEN '%2' || %3").arg(QString::fromUtf16(n.key), CategoryLabel, categoryName)
                   : QStringLiteral(" WHEN '%1' THEN '%2'").arg(QString::fromUtf16(n.key), QString::fromUtf16(n.text));
    // An unknown key is shown as it is stored.
    return sql + QStringLiteral(" ELSE %1 END").arg(key);
}

// The document's status, locked until the transaction ends, so that a
// count entry, a posting and a deletion of one stock-take never overlap.
std::optional<QString> lockedStatus(Database& db, const QString& documentNo)
{
    // forUpdate appends the engine's row-lock clause. The lock lasts until the caller's
    // transaction ends, so every caller must already hold a Transaction.
    QSqlQuery q = db.query(QStringLiteral("SELECT zhuangtai FROM pandian WHERE pdbh = :no") + db.dialect().forUpdate(),
                           {{"no", documentNo}});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

// Counts are whole or parts of a piece, as sales are. A difference is
// booked to a millionth of a piece: what the double columns add below that
// is their rounding noise, not stock.
// Locks the document and says why it cannot take counts or be posted:
// unknown, or posted already; nothing when it is open.
std::optional<QString> refusalOfOpen(Database& db, const QString& documentNo)
{
    const std::optional<QString> status = lockedStatus(db, documentNo);
    if (!status)
        return UnknownDocumentMessage;
    // Any status other than OpenStatus is reported as posted.
    if (*status != OpenStatus)
        return AlreadyPostedMessage;
    return std::nullopt;
}

// The difference is rounded to six decimals, so 2.0000000003 books as 2 and 0.5 stays 0.5.
double booked(double difference) { return std::round(difference * 1e6) / 1e6; }
bool isWhole(double x) { return x == std::round(x); }

// A PostgreSQL database of an older layout keeps whole numbers in
// inout.shuliang until it is upgraded (it would round a part of a piece);
// SQLite keeps what it is given whatever the declared type.
bool movementsHoldParts(Database& db)
{
    // Only PostgreSQL is checked. Every other engine is taken to keep fractional quantities.
    if (db.engine() != Database::Engine::Postgres)
        return true;
    // The column type is read from the catalog for the current schema. Any type other than double
    // precision, such as integer, means a fraction of a piece would be lost.
    return db.scalar(QStringLiteral("SELECT data_type FROM information_schema.columns WHERE table_schema = current_schema() "
                                    "AND table_name = 'inout' AND column_name = 'shuliang'"))
               .toString()
           == QLatin1String("double precision");
}

} // namespace

QString scopeText(Scope scope) { return QString::fromUtf16(nameOf(scope).text); }

QString fractionalDifferenceMessage(const QString& productNo)
{
    return QStringLiteral("产品“%1”的盘点差异不是整数，请先在“文件 › 升级数据库”中升级数据库，再过账。").arg(productNo);
}

Result<QString> start(DataModule& dm, const StartRequest& request)
{
    Database& db = dm.db();
    QStringList categories;
    // Category scope is resolved into the category and the keys below it before the transaction
    // opens. An empty key list is refused in the same way as a blank category.
    if (request.scope == Scope::Category) {
        if (request.category.trimmed().isEmpty())
            return Result<QString>::failure(NoCategoryMessage);
        const Result<QList<kit::TreeRow>> rows = kit::readTreeRows(db);
        if (!rows)
            return Result<QString>::failure(rows.message());
        categories = kit::CategoryTree(*rows).keysBelow(request.category);
        if (categories.isEmpty())
            return Result<QString>::failure(NoCategoryMessage);
    }
    try {
        Transaction tx(db);
        const QDate day = dm.today();
        // The number is drawn inside the same transaction as the insert that uses it, so a failure
        // leaves neither behind.
        const QString number = numbering::draw(db, numbering::daily(QStringLiteral("pdbh"), QStringLiteral("pandian"), Prefix, day));
        db.exec(QStringLiteral("INSERT INTO pandian (pdbh, riqi, fanwei, CataID, zhuangtai, caozuoyuan, beizhu) "
                               "VALUES (:no, :day, :scope, :cat, :status, :user, :remark)"),
                {{"no", number}, {"day", Dialect::date(day)}, {"scope", scopeKey(request.scope)},
                 {"cat", request.scope == Scope::Category ? request.category : QString()}, {"status", OpenStatus},
                 {"user", dm.login().UserName}, {"remark", request.remark}});
        // One statement reads the stock of every product of a category at
        // one moment (the engine's statement snapshot).
        const QString insert = QStringLiteral("INSERT INTO pandian_mx (pdbh, cpbh, qichu, zhangmian) "
                                              "SELECT :no, bianhao, kucun, kucun FROM spinfo WHERE cptype = :kind");
        // All scope takes one statement, and category scope takes one statement per key. Scanned
        // scope inserts no lines: they appear as products are counted with addToScope.
        if (request.scope == Scope::All)
            db.exec(insert, {{"no", number}, {"kind", StockProduct}});
        for (const QString& c : categories)
            db.exec(insert + QStringLiteral(" AND pbianhao = :cat"), {{"no", number}, {"kind", StockProduct}, {"cat", c}});
        tx.commit();
        return number;
    } catch (const DbError& e) {
        return Result<QString>::failure(Failed + e.message());
    }
}

Result<Product> find(Database& db, const QString& documentNo, const QString& code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        return Result<Product>::failure(NotStockProductMessage);
    try {
        // The barcode first, then the product number (labels without one).
        QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, mingcheng, tiaoxingma, xinghao, guige FROM spinfo "
                                              "WHERE tiaoxingma = :c AND cptype = :kind ORDER BY bianhao LIMIT 1"),
                               {{"c", c}, {"kind", StockProduct}});
        // When no stock product has the code as its barcode, the code is tried as a product
        // number.
        if (!q.next()) {
            q = db.query(QStringLiteral("SELECT bianhao, mingcheng, tiaoxingma, xinghao, guige FROM spinfo "
                                        "WHERE bianhao = :c AND cptype = :kind"),
                         {{"c", c}, {"kind", StockProduct}});
            if (!q.next())
                return Result<Product>::failure(NotStockProductMessage);
        }
        Product p{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                  q.value(4).toString()};
        // The result set is released before the next query on the same database.
        q.finish();
        // inScope says whether the product already has a line on this document. Adding one is left
        // to count with addToScope.
        p.inScope = db.exists(QStringLiteral("SELECT 1 FROM pandian_mx WHERE pdbh = :d AND cpbh = :p"),
                              {{"d", documentNo}, {"p", p.number}});
        return p;
    } catch (const DbError& e) {
        return Result<Product>::failure(Failed + e.message());
    }
}

std::optional<double> parseQuantity(const QString& text)
{
    bool ok = false;
    const double q = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(q) || q < 0 || !bounds::quantityInRange(q))
        return std::nullopt;
    return q;
}

namespace {

enum class Entry { Add, Set };

// One count entry: adds to the product's count, or sets the counter's own
// part of it (the total changes by the same step). One transaction.
Result<Counted> enter(Database& db, const QString& documentNo, const QString& productNo, double value, Entry how,
                      bool addToScope, const QString& counter)
{
    // An Add step may be negative, to take back an earlier count; a Set value may not.
    if (!std::isfinite(value) || !bounds::quantityInRange(value) || (how == Entry::Set && value < 0))
        return Result<Counted>::failure(QuantityMessage);
    try {
        Transaction tx(db);
        if (const std::optional<QString> refused = refusalOfOpen(db, documentNo))
            return (tx.commit(), Result<Counted>::failure(*refused));
        // The product's stock row stays locked to the end: a sale of it
        // saved meanwhile either committed before (and is in this book
        // stock) or waits and comes after this count.
        QSqlQuery s = db.query(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :p AND cptype = :kind")
                                   + db.dialect().forUpdate(),
                               {{"p", productNo}, {"kind", StockProduct}});
        if (!s.next())
            return (tx.commit(), Result<Counted>::failure(NotStockProductMessage));
        // The book stock read here replaces zhangmian on every entry. A line's difference is
        // therefore measured against the stock at its latest entry, not against qichu.
        const double book = s.value(0).toDouble();
        s.finish();
        QSqlQuery l = db.query(QStringLiteral("SELECT shupan FROM pandian_mx WHERE pdbh = :d AND cpbh = :p"),
                               {{"d", documentNo}, {"p", productNo}});
        const bool onDocument = l.next();
        // A product without a line starts from a count of 0.
        const double before = onDocument ? l.value(0).toDouble() : 0;
        l.finish();
        if (!onDocument && !addToScope)
            return (tx.commit(), Result<Counted>::failure(OutOfScopeMessage));
        const Params part{{"d", documentNo}, {"p", productNo}, {"c", counter}};
        const QString ofPart = QStringLiteral(" WHERE pdbh = :d AND cpbh = :p AND jishuren = :c");
        // Without a counter name the counter's own part is taken as 0, and no pandian_js row is
        // written.
        const double own = counter.isEmpty()
                               ? 0
                               : db.scalar(QStringLiteral("SELECT shupan FROM pandian_js") + ofPart, part).toDouble();
        // Set becomes a step. A counter who had 3 and sets 5 gives a delta of 2, and a line total
        // of 10 becomes 12.
        const double delta = how == Entry::Set ? value - own : value;
        const double after = before + delta;
        // The 1e-9 tolerance absorbs floating-point noise. A negative line total or a negative own
        // part is refused, as is a total outside the quantity bounds.
        if (after < -1e-9 || (!counter.isEmpty() && own + delta < -1e-9) || !bounds::quantityInRange(after))
            return (tx.commit(), Result<Counted>::failure(QuantityMessage));
        // A product added to the document gets qichu and zhangmian equal to the current stock,
        // just as start gives its lines.
        if (!onDocument)
            db.exec(QStringLiteral("INSERT INTO pandian_mx (pdbh, cpbh, qichu, shupan, zhangmian) VALUES (:d, :p, :b, :q, :e)"),
                    {{"d", documentNo}, {"p", productNo}, {"b", book}, {"q", delta}, {"e", book}});
        else
            // Relative: two tills adding to one product never lose a count.
            db.exec(QStringLiteral("UPDATE pandian_mx SET shupan = COALESCE(shupan, 0) + :q, zhangmian = :b "
                                   "WHERE pdbh = :d AND cpbh = :p"),
                    {{"q", delta}, {"b", book}, {"d", documentNo}, {"p", productNo}});
        if (!counter.isEmpty()) {
            // The document's lock serialises entries: no other insert races this one.
            Params step = part;
            step.insert(QStringLiteral("q"), delta);
            // exec returns 0 when this counter has no row for the product yet, and only then is a
            // row inserted.
            if (db.exec(QStringLiteral("UPDATE pandian_js SET shupan = shupan + :q") + ofPart, step) == 0)
                db.exec(QStringLiteral("INSERT INTO pandian_js (pdbh, cpbh, jishuren, shupan) VALUES (:d, :p, :c, :q)"), step);
        }
        tx.commit();
        // The same sum the statement stored, under the document's lock.
        return Counted{before + delta, book, own + delta};
    } catch (const DbError& e) {
        return Result<Counted>::failure(Failed + e.message());
    }
}

} // namespace

Result<Counted> count(Database& db, const QString& documentNo, const QString& productNo, double delta, bool addToScope,
                      const QString& counter)
{
    return enter(db, documentNo, productNo, delta, Entry::Add, addToScope, counter);
}

Result<Counted> setCount(Database& db, const QString& documentNo, const QString& productNo, const QString& counter,
                         double quantity)
{
    return enter(db, documentNo, productNo, quantity, Entry::Set, false, counter);
}

QString counterName(const QString& user)
{
    return user + QLatin1Char('@') + QSysInfo::machineHostName();
}

// Gives every line still uncounted a count of 0, refreshes its book stock, and returns how many
// lines it set. This lets a partial count be posted with the untouched products booked as losses.
Result<int> countRestAsZero(Database& db, const QString& documentNo)
{
    try {
        Transaction tx(db);
        if (const std::optional<QString> refused = refusalOfOpen(db, documentNo))
            return (tx.commit(), Result<int>::failure(*refused));
        QStringList products;
        // The product list is gathered, in cpbh order, and the query is finished before the
        // updates run. The stock rows are therefore locked in product order, as post locks them.
        QSqlQuery q = db.query(QStringLiteral("SELECT cpbh FROM pandian_mx WHERE pdbh = :d AND shupan IS NULL ORDER BY cpbh"),
                               {{"d", documentNo}});
        while (q.next())
            products << q.value(0).toString();
        q.finish();
        // Product by product under each stock row's lock, as a count entry.
        for (const QString& p : products) {
            const double book = db.scalar(QStringLiteral("SELECT kucun FROM spinfo WHERE bianhao = :p") + db.dialect().forUpdate(),
                                          {{"p", p}})
                                    .toDouble();
            db.exec(QStringLiteral("UPDATE pandian_mx SET shupan = 0, zhangmian = :b WHERE pdbh = :d AND cpbh = :p"),
                    {{"b", book}, {"d", documentNo}, {"p", p}});
        }
        tx.commit();
        return int(products.size());
    } catch (const DbError& e) {
        return Result<int>::failure(Failed + e.message());
    }
}

Result<Document> document(Database& db, const QString& documentNo)
{
    try {
        QSqlQuery q = db.query(QStringLiteral("SELECT pdbh, riqi, fanwei, CataID, zhuangtai, guozhangriqi, beizhu FROM pandian "
                                              "WHERE pdbh = :no"),
                               {{"no", documentNo}});
        if (!q.next())
            return Result<Document>::failure(UnknownDocumentMessage);
        // The scope key goes through scopeOf, so an unknown stored key reads as All.
        return Document{q.value(0).toString(), Dialect::toDate(q.value(1)), scopeOf(q.value(2).toString()), q.value(3).toString(),
                        q.value(4).toString(), Dialect::toDate(q.value(5)), q.value(6).toString()};
    } catch (const DbError& e) {
        return Result<Document>::failure(Failed + e.message());
    }
}

QString scopeDescription(Database& db, const Document& document)
{
    // Only category scope needs a database read; every other scope has a fixed text.
    if (document.scope != Scope::Category)
        return scopeText(document.scope);
    QString name = document.category;
    try {
        const QVariant v = db.scalar(QStringLiteral("SELECT CataName FROM sptype WHERE CataID = :c"), {{"c", document.category}});
        // When no sptype row is found, or the read fails, the raw category key is shown after the
        // label.
        if (!v.isNull())
            name = v.toString();
    } catch (const DbError&) {
        // The key stands in for a name that cannot be read.
    }
    return CategoryLabel + name;
}

namespace {

// The cost of a line: the price the posting stored with its movement row,
// else the product's average cost now.
const QString LineColumns = QStringLiteral(
    "m.cpbh, s.mingcheng, s.tiaoxingma, s.xinghao, s.guige, m.qichu, m.shupan, m.zhangmian, "
    "COALESCE((SELECT MAX(i.jtjg) FROM inout i WHERE i.liushuihao = m.pdbh AND i.cpbh = m.cpbh "
    "AND i.leibei IN (:gain, :loss)), s.AvgPrice) AS cost");

} // namespace

QList<Line> lines(Database& db, const QString& documentNo)
{
    QList<Line> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM pandian_mx m, spinfo s WHERE m.pdbh = :d AND s.bianhao = m.cpbh "
                                          "ORDER BY m.cpbh")
                               .arg(LineColumns),
                           {{"d", documentNo}, {"gain", GainKind}, {"loss", LossKind}});
    while (q.next()) {
        Line l;
        l.productNo = q.value(0).toString();
        l.name = q.value(1).toString();
        l.barcode = q.value(2).toString();
        l.model = q.value(3).toString();
        l.guige = q.value(4).toString();
        l.start = q.value(5).toDouble();
        // A NULL count leaves counted empty, so an uncounted line stays distinct from a line
        // counted as 0.
        if (!q.value(6).isNull())
            l.counted = q.value(6).toDouble();
        l.expected = q.value(7).toDouble();
        // cost is the price stored by the posting, if the document has been posted, and otherwise
        // the product's current average cost.
        l.cost = Money::fromVariant(q.value(8));
        out << l;
    }
    return out;
}

Totals totals(const QList<Line>& lines)
{
    Totals t;
    for (const Line& l : lines) {
        // products counts every line, while counted counts only lines that have a count. Uncounted
        // lines add nothing to the gain or loss sums.
        ++t.products;
        if (!l.counted)
            continue;
        ++t.counted;
        const double d = l.difference();
        if (d > 0) {
            t.gain += d;
            t.gainValue += l.value();
        } else if (d < 0) {
            // A negative difference and its value are subtracted, so loss and lossValue are
            // positive. A difference of -2 at a value of -10 adds 2 to loss and 10 to lossValue.
            t.loss -= d;
            t.lossValue -= l.value();
        }
    }
    return t;
}

ListQuery differenceSheet(const QString& documentNo, const QString& counter)
{
    // :me selects the viewing counter's own part, which is NULL when they counted nothing. On
    // uncounted lines 实盘数量, 差异数量 and 差异金额 are NULL.
    return {QStringLiteral("SELECT m.cpbh AS 编号, s.mingcheng AS 产品名称, s.tiaoxingma AS 条形码, s.xinghao AS 型号, "
                           "s.guige AS 规格, m.qichu AS 开始库存, m.zhangmian AS 账面数量, "
                           "(SELECT j.shupan FROM pandian_js j WHERE j.pdbh = m.pdbh AND j.cpbh = m.cpbh AND j.jishuren = :me) "
                           "AS 本人盘点, m.shupan AS 实盘数量, m.shupan - m.zhangmian AS 差异数量, "
                           "(m.shupan - m.zhangmian) * COALESCE((SELECT MAX(i.jtjg) FROM inout i WHERE i.liushuihao = m.pdbh "
                           "AND i.cpbh = m.cpbh AND i.leibei IN (:gain, :loss)), s.AvgPrice) AS 差异金额 "
                           "FROM pandian_mx m, spinfo s WHERE m.pdbh = :d AND s.bianhao = m.cpbh"),
            {{"d", documentNo}, {"me", counter}, {"gain", GainKind}, {"loss", LossKind}}};
}

ListQuery documentList()
{
    // Totals per document summed over its lines first, then joined.
    return {QStringLiteral(
                "WITH t AS (SELECT m.pdbh, COUNT(*) AS n, COUNT(m.shupan) AS c, "
                "SUM(CASE WHEN m.shupan > m.zhangmian THEN m.shupan - m.zhangmian ELSE 0 END) AS gain, "
                "SUM(CASE WHEN m.shupan < m.zhangmian THEN m.zhangmian - m.shupan ELSE 0 END) AS loss, "
                "SUM(CASE WHEN m.shupan IS NULL THEN 0 ELSE (m.shupan - m.zhangmian) * s.AvgPrice END) AS v "
                "FROM pandian_mx m, spinfo s WHERE s.bianhao = m.cpbh GROUP BY m.pdbh) "
                "SELECT p.pdbh AS 盘点单号, p.riqi AS 盘点日期, p.zhuangtai AS 状态, %1 AS 范围, "
                "COALESCE(t.n, 0) AS 产品数, COALESCE(t.c, 0) AS 已盘数, COALESCE(t.gain, 0) AS 盘盈数量, "
                "COALESCE(t.loss, 0) AS 盘亏数量, "
                "CASE WHEN p.zhuangtai = :posted THEN (SELECT COALESCE(SUM(CASE WHEN i.leibei = :gain THEN i.shuliang "
                "ELSE 0 - i.shuliang END * i.jtjg), 0) FROM inout i WHERE i.liushuihao = p.pdbh AND i.leibei IN (:gain, :loss)) "
                "ELSE COALESCE(t.v, 0) END AS 差异金额, p.guozhangriqi AS 过账日期, p.caozuoyuan AS 操作员, p.beizhu AS 备注 "
                "FROM pandian p LEFT JOIN t ON t.pdbh = p.pdbh LEFT JOIN sptype c ON c.CataID = p.CataID")
                .arg(scopeSql(QStringLiteral("p.fanwei"), QStringLiteral("COALESCE(c.CataName, p.CataID)"))),
            {{"posted", PostedStatus}, {"gain", GainKind}, {"loss", LossKind}}};
}

Result<int> post(DataModule& dm, const QString& documentNo)
{
    Database& db = dm.db();
    try {
        Transaction tx(db);
        if (const std::optional<QString> refused = refusalOfOpen(db, documentNo))
            return (tx.commit(), Result<int>::failure(*refused));
        struct Diff {
            QString product;
            double quantity;
            QVariant cost;
        };
        QList<Diff> diffs;
        int counted = 0;
        // Only counted lines are read. The average cost read at this point becomes the posting
        // price stored in inout.
        QSqlQuery q = db.query(QStringLiteral("SELECT m.cpbh, m.shupan - m.zhangmian, s.AvgPrice FROM pandian_mx m, spinfo s "
                                              "WHERE m.pdbh = :d AND m.shupan IS NOT NULL AND s.bianhao = m.cpbh ORDER BY m.cpbh"),
                               {{"d", documentNo}});
        QString partOf; // a product whose difference is a part of a piece
        while (q.next()) {
            ++counted;
            const double d = booked(q.value(1).toDouble());
            // Only the first product with a fractional difference, in cpbh order, is named in the
            // refusal.
            if (!isWhole(d) && partOf.isEmpty())
                partOf = q.value(0).toString();
            // A line counted exactly at book stock adds to counted but produces no stock change
            // and no movement row.
            if (d != 0)
                diffs << Diff{q.value(0).toString(), d, Money::fromVariant(q.value(2)).toVariant()};
        }
        q.finish();
        // The fractional check runs before the empty check. Both refusals commit, since nothing
        // has been written yet.
        if (!partOf.isEmpty() && !movementsHoldParts(db))
            return (tx.commit(), Result<int>::failure(fractionalDifferenceMessage(partOf)));
        if (counted == 0)
            return (tx.commit(), Result<int>::failure(NothingCountedMessage));
        const QVariant day = Dialect::date(dm.today());
        // Product order, as every save: tills never wait on each other in a circle.
        for (const Diff& d : diffs) {
            // kucun moves by the signed difference. A count of 8 against an expected 10 gives -2:
            // stock drops by 2, and an inout row with shuliang 2 and the loss kind is written.
            db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun + :q WHERE bianhao = :p"), {{"q", d.quantity}, {"p", d.product}});
            db.exec(QStringLiteral("INSERT INTO inout (liushuihao, cpbh, riqi, shuliang, jtjg, leibei) "
                                   "VALUES (:no, :p, :day, :q, :cost, :kind)"),
                    {{"no", documentNo}, {"p", d.product}, {"day", day}, {"q", std::fabs(d.quantity)},
                     {"cost", d.cost}, {"kind", d.quantity > 0 ? GainKind : LossKind}});
        }
        // The status change is made under the same lock as the stock updates, so a later entry or
        // a second posting is refused.
        db.exec(QStringLiteral("UPDATE pandian SET zhuangtai = :s, guozhangriqi = :day WHERE pdbh = :no"),
                {{"s", PostedStatus}, {"day", day}, {"no", documentNo}});
        tx.commit();
        // The result is the number of products whose stock changed, not the number of counted
        // lines.
        return int(diffs.size());
    } catch (const DbError& e) {
        return Result<int>::failure(Failed + e.message());
    }
}

Outcome remove(Database& db, const QString& documentNo)
{
    try {
        Transaction tx(db);
        // Any status is accepted. An open document has no inout rows, so only its own tables are
        // deleted.
        if (!lockedStatus(db, documentNo))
            return (tx.commit(), Outcome::failure(UnknownDocumentMessage));
        // What posting wrote, from its rows: each one's quantity back.
        QList<QPair<QString, double>> moves;
        QSqlQuery q = db.query(QStringLiteral("SELECT cpbh, shuliang, leibei FROM inout WHERE liushuihao = :no "
                                              "AND leibei IN (:gain, :loss)")
                                   + db.dialect().forUpdate(),
                               {{"no", documentNo}, {"gain", GainKind}, {"loss", LossKind}});
        while (q.next())
            moves << qMakePair(q.value(0).toString(),
                               q.value(2).toString() == GainKind ? q.value(1).toDouble() : -q.value(1).toDouble());
        q.finish();
        // The pairs sort by product number first, so the stock rows are updated in the same
        // product order that post uses.
        std::sort(moves.begin(), moves.end());
        for (const auto& m : moves)
            db.exec(QStringLiteral("UPDATE spinfo SET kucun = kucun - :q WHERE bianhao = :p"), {{"q", m.second}, {"p", m.first}});
        db.exec(QStringLiteral("DELETE FROM inout WHERE liushuihao = :no AND leibei IN (:gain, :loss)"),
                {{"no", documentNo}, {"gain", GainKind}, {"loss", LossKind}});
        // Counter rows and lines are deleted before the document row that they refer to.
        db.exec(QStringLiteral("DELETE FROM pandian_js WHERE pdbh = :no"), {{"no", documentNo}});
        db.exec(QStringLiteral("DELETE FROM pandian_mx WHERE pdbh = :no"), {{"no", documentNo}});
        db.exec(QStringLiteral("DELETE FROM pandian WHERE pdbh = :no"), {{"no", documentNo}});
        tx.commit();
        return Outcome::success();
    } catch (const DbError& e) {
        return Outcome::failure(Failed + e.message());
    }
}

} // namespace stocktake
