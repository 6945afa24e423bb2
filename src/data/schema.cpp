/*
 * Describes each table as data, meaning columns with type, width, default and code flag, plus
 * indexes, and turns a description into SQL through a Dialect. tables() builds the main list once.
 * The permission, numbering and identity tables stand apart from it, and find searches both
 * groups. ensure compares these descriptions with the table names the database reports, then
 * creates either the whole layout or only the later tables and the identity, in one transaction.
 * ensureIdentity and renewIdentity maintain the single random id row.
 */
#include "data/schema.h"

#include "data/database.h"

#include <QUuid>

namespace schema {

namespace {

using T = Dialect::ColumnType;

// Width 0 leaves the width undeclared; a text column never carries a default.
Column text(const QString& name, int width = 0) { return {name, T::Text, width, {}}; }
// Number columns are undeclared-width text with the code flag, which columnType receives.
Column code(const QString& name) { return {name, T::Text, 0, {}, true}; }
Column integer(const QString& name, const QString& def = {}) { return {name, T::Integer, 0, def}; }
Column dbl(const QString& name, const QString& def = {}) { return {name, T::Double, 0, def}; }
Column money(const QString& name, const QString& def = {}) { return {name, T::Money, 0, def}; }
// A default of "CURRENT_DATE" is not pasted into the SQL; createStatements replaces it with the
// dialect's own expression.
Column date(const QString& name, const QString& def = {}) { return {name, T::Date, 0, def}; }
Column bit(const QString& name, const QString& def = {}) { return {name, T::Bit, 0, def}; }
// Seed and step go to the dialect; PosSetting's counter("ID", 10, 2) yields 10, 12, 14 and so on.
Column counter(const QString& name, int seed = 1, int step = 1)
{
    Column c{name, T::Counter, 0, {}};
    c.seed = seed;
    c.step = step;
    return c;
}
// The name joins the table and columns, e.g. idx("inout", {"cpbh", "riqi"}) gives
// ix_inout_cpbh_riqi, so two indexes on one table need different column lists.
Index idx(const QString& table, QStringList cols, bool unique = false)
{
    return {QStringLiteral("ix_%1_%2").arg(table, cols.join(QLatin1Char('_'))), std::move(cols), unique};
}

} // namespace

const Table& labelLayoutTable()
{
    // Built on first call and reused; the unique Name index keeps layout names distinct.
    static const Table t{QStringLiteral("LabelLayout"),
                         {counter("ID"), text("Name", 50), dbl("PageWidth"), dbl("PageHeight"), dbl("LabelWidth"),
                          dbl("LabelHeight"), integer("ColumnCount", "1"), integer("RowCount", "1"),
                          dbl("MarginLeft", "0"), dbl("MarginTop", "0"), dbl("GapX", "0"), dbl("GapY", "0"),
                          integer("Dpi", "203"), text("Fields"), text("FontSizes"), integer("IsDefault", "0")},
                         {idx("LabelLayout", {"Name"}, true)}};
    return t;
}

const Table& labelPrintTable()
{
    // Indexed by product and then ID, so one product's printed labels read in ID order.
    static const Table t{QStringLiteral("LabelPrint"),
                         {counter("ID"), code("cpbh"), money("Price", "0"), text("PrintedAt", 19),
                          text("PrintedBy", 50), integer("Copies", "1")},
                         {idx("LabelPrint", {"cpbh", "ID"})}};
    return t;
}

namespace {

// Called only by tables(); the order here is the order of creation in a new database.
std::vector<Table> buildTables()
{
    std::vector<Table> t;
    // bianhao is unique, while tiaoxingma has a plain index, so one barcode may sit on several
    // products.
    t.push_back({QStringLiteral("spinfo"),
                 {code("bianhao"), code("pbianhao"), text("mingcheng"), text("pinyin"), text("xinghao"),
                  text("guige"), text("miaoshu"), text("jiliangdanwei"), money("jinjia", "0"),
                  money("cankaoshoujia", "0"), text("beizhu"), text("tiaoxingma"), dbl("kucun", "0"),
                  text("cptype"), integer("bottom2", "0"), integer("top2", "1000000"), money("AvgPrice", "0"),
                  dbl("Discount", "0"), dbl("PosDiscount", "0")},
                 {idx("spinfo", {"bianhao"}, true), idx("spinfo", {"tiaoxingma"}), idx("spinfo", {"pbianhao"})}});
    t.push_back({QStringLiteral("sptype"),
                 {code("CataID"), code("ParentID"), text("CataName")},
                 {idx("sptype", {"CataID"}, true), idx("sptype", {"ParentID"})}});
    t.push_back({QStringLiteral("chanpinpic"),
                 {counter("编号"), text("bianhao", 50), text("pic", 200)},
                 {idx("chanpinpic", {"bianhao"})}});
    // The price column is spelled out with the same type and default that money() would give.
    t.push_back({QStringLiteral("SpJianGe"),
                 {counter("ID"), text("GoodsID", 50), {QStringLiteral("price"), T::Money, 0, QStringLiteral("0")},
                  text("Notes", 50)},
                 {idx("SpJianGe", {"GoodsID"})}});
    t.push_back({QStringLiteral("khinfo"),
                 {code("编号"), text("客户名称"), text("客户名称拼音间码"), text("联系电话"), text("手机号码"),
                  text("其他联系方式"), text("备注")},
                 {idx("khinfo", {"编号"}, true), idx("khinfo", {"客户名称"})}});
    t.push_back({QStringLiteral("zyinfo"),
                 {counter("ID"), code("编号"), text("姓名"), text("姓名拼音间码"), text("性别"), text("身份证号码"),
                  text("联系电话"), text("手机号码"), text("其他联系方式"), text("备注")},
                 {idx("zyinfo", {"编号"}, true), idx("zyinfo", {"姓名"})}});
    // shuliang holds whole purchases and returns, and a stock-take's
    // difference, which may be a part of a piece as the sales are.
    t.push_back({QStringLiteral("inout"),
                 {counter("ID"), code("liushuihao"), code("cpbh"), date("riqi"), dbl("shuliang"), money("jtjg"),
                  text("leibei"), code("ghsbh"), code("jbrbh"), text("beizhu"), date("OverDueDate")},
                 {idx("inout", {"liushuihao"}), idx("inout", {"cpbh", "riqi"}), idx("inout", {"riqi"}),
                  // Covers the purchase summaries: read in product order without the table.
                  idx("inout", {"cpbh", "leibei", "riqi", "shuliang"})}});
    t.push_back({QStringLiteral("xf"),
                 {code("luishuihao"), date("riqi"), code("kehubianhao"), code("zhiyuanbianhao"),
                  code("chanpinbianhao"), money("xiaoshoudanjia"), dbl("xiaoshoushuliang"), money("xiaojijine"),
                  money("bdss"), text("beizhu"), integer("weixiufei", "0"), text("weixiuxiangmu", 50),
                  text("weixiubeizhu", 50), money("AvgPrice"), integer("posGroupID"), dbl("posDiscount", "0")},
                 {idx("xf", {"luishuihao"}), idx("xf", {"riqi"}), idx("xf", {"kehubianhao", "riqi"}),
                  idx("xf", {"chanpinbianhao"}), idx("xf", {"zhiyuanbianhao"})}});
    t.push_back({QStringLiteral("zhuangwu"),
                 {code("unitbianhao"), money("jieyujine", "0"), money("quankuanjine", "0"), text("leibie")},
                 // One account row per customer: moving an account inserts or adds against this.
                 {idx("zhuangwu", {"unitbianhao", "leibie"}, true)}});
    t.push_back({QStringLiteral("khjiaofei_m"),
                 {code("kehubianhao"), date("riqi"), money("shijijine"), text("zhaiyao"), code("jingbanrenbianhao"),
                  code("pingzhenghao")},
                 {idx("khjiaofei_m", {"kehubianhao", "riqi"}), idx("khjiaofei_m", {"pingzhenghao"}),
                  idx("khjiaofei_m", {"riqi"}), idx("khjiaofei_m", {"jingbanrenbianhao"})}});
    t.push_back({QStringLiteral("tuixianjin"),
                 {code("kehubianhao"), date("riqi"), money("shijijine"), text("zhaiyao"), code("jingbanrenbianhao"),
                  code("pingzhenghao")},
                 {idx("tuixianjin", {"kehubianhao", "riqi"}), idx("tuixianjin", {"pingzhenghao"}),
                  idx("tuixianjin", {"riqi"}), idx("tuixianjin", {"jingbanrenbianhao"})}});
    t.push_back({QStringLiteral("item"),
                 {code("bianhao"), text("itemname"), text("py"), text("leibie")},
                 {idx("item", {"bianhao"}, true), idx("item", {"itemname"})}});
    // bianhao is written out because it combines the code flag with width 50, which code() cannot
    // express.
    t.push_back({QStringLiteral("zhanghao"),
                 {counter("编号"), {QStringLiteral("bianhao"), T::Text, 50, {}, true}, text("itemname", 50)},
                 {idx("zhanghao", {"bianhao"}, true)}});
    // zhanghaobianhao is spelled out for the same reason: code flag plus width 50.
    t.push_back({QStringLiteral("gongshizijin"),
                 {code("bianhao"), code("itemnamebianhao"), date("riqi"), money("jine"), code("jingbanrenbianhao"),
                  text("zhaiyao"), text("leibie"), {QStringLiteral("zhanghaobianhao"), T::Text, 50, {}, true}},
                 {idx("gongshizijin", {"bianhao"}), idx("gongshizijin", {"riqi"}),
                  idx("gongshizijin", {"itemnamebianhao"}), idx("gongshizijin", {"zhanghaobianhao"}),
                  idx("gongshizijin", {"jingbanrenbianhao"})}});
    // Neither users index is unique.
    t.push_back({QStringLiteral("users"),
                 {code("bianhao"), text("mingc"), text("pw"), text("leibie")},
                 {idx("users", {"bianhao"}), idx("users", {"mingc"})}});
    t.push_back({QStringLiteral("userunit"),
                 {counter("ID"), text("UserunitName"), text("Address", 50), text("Phone", 50), text("Contact", 50)},
                 {}});
    t.push_back({QStringLiteral("PosSetting"),
                 {counter("ID", 10, 2), text("CataType", 50), integer("ColIndex"), text("Title", 20),
                  text("Field", 30), integer("Width"), integer("Align")},
                 {idx("PosSetting", {"CataType", "ColIndex"})}});
    // ID is a plain integer, not a counter; createPosGroups assigns MAX(ID) + 1 onward itself, and
    // the index does not enforce uniqueness.
    t.push_back({QStringLiteral("PosCustomer"),
                 {integer("ID"), text("Name", 20), bit("IsUsed", "0"), date("InsDate", "CURRENT_DATE")},
                 {idx("PosCustomer", {"ID"})}});
    t.push_back({QStringLiteral("PosDiscountSetting"),
                 {counter("ID"), money("MinMoney"), money("MaxMoney"), dbl("Discount"), text("Notes", 100)},
                 {}});
    // Stock-takes: the document, and per product the book stock at the
    // start, the counted quantity (NULL until counted) and the book stock
    // read under the product's lock when its count was last entered.
    t.push_back({QStringLiteral("pandian"),
                 {code("pdbh"), date("riqi"), text("fanwei", 20), code("CataID"), text("zhuangtai", 20),
                  text("caozuoyuan", 50), date("guozhangriqi"), text("beizhu")},
                 {idx("pandian", {"pdbh"}, true), idx("pandian", {"riqi"})}});
    t.push_back({QStringLiteral("pandian_mx"),
                 {code("pdbh"), code("cpbh"), dbl("qichu", "0"), dbl("shupan"), dbl("zhangmian", "0")},
                 {idx("pandian_mx", {"pdbh", "cpbh"}, true), idx("pandian_mx", {"cpbh"})}});
    // Each counter's own part of a count (a login on one computer), so that
    // a count typed again replaces that counter's part, also after a crash.
    t.push_back({QStringLiteral("pandian_js"),
                 {code("pdbh"), code("cpbh"), text("jishuren", 100), dbl("shupan", "0")},
                 {idx("pandian_js", {"pdbh", "cpbh", "jishuren"}, true)}});
    // The temp_ tables carry no indexes.
    t.push_back({QStringLiteral("temp_baobiao"),
                 {code("cpbh"), dbl("gssj"), dbl("gsjh"), dbl("gsth"), dbl("khsx"), dbl("khxf"), dbl("khth")},
                 {}});
    t.push_back({QStringLiteral("temp_xf"),
                 {code("cpbh"), code("khbh"), dbl("xf_shijishuliang"), dbl("xf_xiaoliang"), dbl("xf_tuiliang")},
                 {}});
    t.push_back({QStringLiteral("temp_inout"),
                 {code("cpbh"), dbl("inout_shuliang"), dbl("in_shuliang"), dbl("out_shuliang")},
                 {}});
    t.push_back({QStringLiteral("temp_Kh_ShouZhi"),
                 {counter("ID"), date("OpDate"), money("YiFu"), money("ShiShou")},
                 {}});
    // Copies of the standalone label definitions, so a new database creates them along with
    // everything else.
    t.push_back(labelLayoutTable());
    t.push_back(labelPrintTable());
    return t;
}

} // namespace

const std::vector<Table>& tables()
{
    // Built once; later calls return the same vector, so the pointers that find hands out stay
    // valid.
    static const std::vector<Table> all = buildTables();
    return all;
}

const Table& promiseTable()
{
    static const Table t{QStringLiteral("Promise"),
                         {counter("ID"), integer("ParentID", "0"), text("PromiseName", 50), text("Description", 100)},
                         {idx("Promise", {"ParentID"})}};
    return t;
}

const Table& userPromisTable()
{
    static const Table t{QStringLiteral("UserPromis"),
                         {counter("ID"), integer("UserID"), integer("PromiseID"), bit("Enabled")},
                         {idx("UserPromis", {"UserID", "PromiseID"})}};
    return t;
}

const Table& numberingTable()
{
    // series is unique, with one row per number series.
    static const Table t{QStringLiteral("numbering_state"),
                         {{QStringLiteral("series"), T::Text, 0, {}, true}, integer("last_value", "0")},
                         {idx("numbering_state", {"series"}, true)}};
    return t;
}

const Table& identityTable()
{
    // A single 40-wide text column, wide enough for the 36-character id that insertIdentity
    // writes.
    static const Table t{Database::IdentityTable, {text("id", 40)}, {}};
    return t;
}

const Table* find(const QString& name)
{
    // Matched case-insensitively, main list first; find("PROMISE") returns the promise table, and
    // an unknown name returns null.
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    for (const Table* t : {&promiseTable(), &userPromisTable(), &numberingTable(), &identityTable()})
        if (t->name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

QStringList createStatements(const Table& table, const Dialect& dialect)
{
    QStringList cols;
    QStringList extra;
    for (const Column& c : table.columns) {
        QString def;
        if (c.type == T::Counter) {
            // A counter takes counterKey in place of a type and any default, and its
            // counterSupport statements are gathered in extra.
            def = c.name + QLatin1Char(' ') + dialect.counterKey(c.seed, c.step);
            extra += dialect.counterSupport(table.name, c.name, c.seed, c.step);
        } else {
            def = c.name + QLatin1Char(' ') + dialect.columnType(c.name, c.type, c.width, c.code);
            if (c.defaultValue == QLatin1String("CURRENT_DATE"))
                def += QStringLiteral(" DEFAULT ") + dialect.currentDate();
            else if (!c.defaultValue.isEmpty())
                def += QStringLiteral(" DEFAULT ") + c.defaultValue;
        }
        cols << def;
    }
    QStringList out;
    // Column definitions are joined with ", " in declared order.
    out << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
    // Counter support statements come after CREATE TABLE and before any CREATE INDEX.
    out += extra;
    // One statement per index, e.g. CREATE UNIQUE INDEX ix_spinfo_bianhao ON spinfo (bianhao).
    for (const Index& i : table.indexes)
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(i.unique ? QStringLiteral("UNIQUE ") : QString(), i.name, table.name,
                        i.columns.join(QStringLiteral(", ")));
    return out;
}

bool ensure(Database& db)
{
    // The reported names are compared in upper case, hence t.name.toUpper() throughout.
    const QStringList present = db.userTableNames();
    bool anyOfOurs = false;
    // A single main-list table present marks the database as existing.
    for (const Table& t : tables())
        anyOfOurs = anyOfOurs || present.contains(t.name.toUpper());
    // Tables added after the first layout: a database of an older version
    // gains them at start, so their windows work before an upgrade is run.
    std::vector<const Table*> later{&numberingTable(), &labelLayoutTable(), &labelPrintTable()};
    // find always succeeds here, because the stock-take tables belong to tables().
    for (const char* name : {"pandian", "pandian_mx", "pandian_js"})
        later.push_back(find(QString::fromLatin1(name)));
    std::vector<const Table*> missing;
    for (const Table* t : later)
        if (!present.contains(t->name.toUpper()))
            missing.push_back(t);
    // The identity table is checked apart from the later tables, since it is created through
    // ensureIdentity.
    const bool needIdentity = !present.contains(identityTable().name.toUpper());
    // An existing database costs no write lock at start.
    if (anyOfOurs && missing.empty() && !needIdentity)
        return false;
    Transaction tx(db);
    // A new database gets the whole main list, label and stock-take tables included.
    if (!anyOfOurs)
        for (const Table& t : tables())
            for (const QString& sql : createStatements(t, db.dialect()))
                db.exec(sql);
    for (const Table* t : missing)
        if (anyOfOurs || t == &numberingTable())
            for (const QString& sql : createStatements(*t, db.dialect()))
                db.exec(sql);
    if (needIdentity)
        ensureIdentity(db);
    tx.commit();
    // True only when the full layout was created now; adding later tables or the identity returns
    // false.
    return !anyOfOurs;
}

namespace {

void createIdentityTable(Database& db)
{
    // The hasTable check lets renewIdentity run on a database that never had the table.
    if (!db.hasTable(identityTable().name))
        for (const QString& sql : createStatements(identityTable(), db.dialect()))
            db.exec(sql);
}

void insertIdentity(Database& db)
{
    // A new random UUID without braces, 36 characters long.
    db.exec(QStringLiteral("INSERT INTO database_identity (id) VALUES (:id)"),
            {{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}});
}

} // namespace

void ensureIdentity(Database& db)
{
    Transaction tx(db);
    createIdentityTable(db);
    // Two programs meeting an older database at once: the second keeps the
    // id the first gave it.
    if (!db.exists(QStringLiteral("SELECT 1 FROM database_identity")))
        insertIdentity(db);
    tx.commit();
}

void renewIdentity(Database& db)
{
    Transaction tx(db);
    createIdentityTable(db);
    // Delete and then insert, so exactly one row remains, holding a fresh id.
    db.exec(QStringLiteral("DELETE FROM database_identity"));
    insertIdentity(db);
    tx.commit();
}

} // namespace schema
