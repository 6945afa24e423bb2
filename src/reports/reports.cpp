/*
 * Holds every report's definition and turns a definition plus its options into a statement,
 * parameters and a loaded list. definitions() builds the table once; validate() checks options
 * against a definition; query() picks each report's statement and, for a top ten, wraps it in
 * topWithTies while keeping the unranked form. load() validates, queries, sets the sort and
 * category filter, then either binds a drill-down's statement directly or stores a summary's rows
 * in a temporary table of the model's own and reads the list, and any top ten, from there.
 * report(), periodText() and the two status texts feed printing and the status line.
 */
#include "reports/reports.h"

#include "data/dialect.h"
#include "data/stock_kinds.h"
#include "kit/category_tree.h"

#include <QSqlQuery>
#include <atomic>

namespace reports {

using Kind = kit::ColumnSpec::Kind;

namespace {

// The field doubles as the title; visible false hides the column while keeping its value for the
// status line or filters.
kit::ColumnSpec text(const char* field, bool visible = true)
{
    const QString f = QString::fromUtf8(field);
    return {f, f, Kind::Text, 2, visible};
}
// Without a title the column's heading is the field's own name.
kit::ColumnSpec quantity(const char* field, const char* title = nullptr)
{
    return {QString::fromUtf8(field), QString::fromUtf8(title ? title : field), Kind::Number, 2};
}
kit::ColumnSpec money(const char* field, const char* title = nullptr)
{
    return {QString::fromUtf8(field), QString::fromUtf8(title ? title : field), Kind::Money};
}
kit::ColumnSpec date(const char* field)
{
    return {QString::fromUtf8(field), QString::fromUtf8(field), Kind::Date};
}
FooterSpec sum(const char* field)
{
    return {QString::fromUtf8(field), kit::FooterKind::Sum};
}
// Puts the label "合计：" in this column's footer instead of a computed value.
FooterSpec total(const char* field)
{
    return {QString::fromUtf8(field), kit::FooterKind::Label, QStringLiteral("合计：")};
}

// The hidden pBianhao column is the field load() filters on when a category is chosen.
QList<kit::ColumnSpec> productColumns()
{
    return {text("编号"), text("产品名称"), text("条形码"), text("型号"), text("规格"), text("描述"), text("pBianhao", false)};
}

// A customer's or a staff member's lines: the date, the product, the
// quantity, the price and the amount, with the keys the status line reads.
// The two name the date and the quantity each in their own way.
struct PersonLineNames {
    const char* date;
    const char* quantity;
};
// The customer drill-downs (sales and returns) name the date and quantity this way; the staff
// drill-down uses the other pair.
constexpr PersonLineNames CustomerLineNames{"日期", "数量"};
constexpr PersonLineNames StaffLineNames{"销售日期", "销售数量"};

// The date and quantity fields come from the same names personLineSelect aliases, so columns and
// statement stay in step.
QList<kit::ColumnSpec> personLineColumns(PersonLineNames n)
{
    return {date(n.date), text("产品名称"), quantity(n.quantity), money("单价"), money("金额"),
            text("bianhao", false), text("luishuihao", false), text("beizhu", false)};
}

// The aliases are the column fields; the hidden bianhao, luishuihao and beizhu come first
// unaliased, which is how personLineColumns names them.
QString personLineSelect(PersonLineNames n)
{
    return QStringLiteral("spinfo.bianhao, xf.luishuihao, xf.beizhu, xf.riqi AS %1, spinfo.mingcheng AS 产品名称, "
                          "xf.xiaoshoushuliang AS %2, xf.xiaoshoudanjia AS 单价, "
                          "xf.xiaoshoudanjia * xf.xiaoshoushuliang AS 金额")
        .arg(QString::fromUtf8(n.date), QString::fromUtf8(n.quantity));
}

// Sets only the identifying strings; columns, footers and flags stay at the Definition defaults
// for the callers to fill.
Definition make(Id id, const char* name, const char* caption, const char* objectName)
{
    Definition d;
    d.id = id;
    d.name = QString::fromUtf8(name);
    d.caption = QString::fromUtf8(caption);
    d.objectName = QString::fromUtf8(objectName);
    return d;
}

// A drill-down: one key's lines, printed under the caption with the layout
// of its name; the footers total the date column and sum the rest.
Definition drillDown(Id id, const char* name, const char* caption, const char* objectName,
                     QList<kit::ColumnSpec> columns, const char* dateField, const char* quantityField,
                     const char* amountField)
{
    // keyed makes validate() demand a non-blank key and makes load() bind the statement directly,
    // without a stored table.
    Definition d = make(id, name, caption, objectName);
    d.columns = std::move(columns);
    d.footers = {total(dateField), sum(quantityField), sum(amountField)};
    d.keyed = true;
    d.layout = d.name;
    d.reportTitle = d.caption;
    return d;
}

Definition personDrillDown(Id id, const char* name, const char* caption, const char* objectName, PersonLineNames n)
{
    return drillDown(id, name, caption, objectName, personLineColumns(n), n.date, n.quantity, "金额");
}

// The customer and the staff sales summaries: the person's name, the
// hidden number, the quantity and the received amount (receivedPerPerson),
// ranked by the quantity.
Definition personSummary(Id id, const char* name, const char* caption, const char* objectName, const char* nameField)
{
    // No tree here, so validate() rejects a category filter for these rankings.
    Definition d = make(id, name, caption, objectName);
    d.columns = {text(nameField), text("编号", false), quantity("销售数量"), money("单据实际销售金额")};
    d.footers = {total(nameField), sum("销售数量"), sum("单据实际销售金额")};
    d.topN = true;
    d.topCaption = QStringLiteral("销售数量前10名");
    d.rankField = QStringLiteral("销售数量");
    d.chartLabel = QString::fromUtf8(nameField);
    return d;
}

// The product rankings: the product columns (pBianhao for the category
// filter) before the report's own, ranked, with the names on the chart.
Definition productSummary(Id id, const char* name, const char* caption, const char* objectName)
{
    // tree lets validate() accept a category; the report's own columns and footers are appended by
    // the caller.
    Definition d = make(id, name, caption, objectName);
    d.columns = productColumns();
    d.topN = true;
    d.tree = true;
    d.chartLabel = QStringLiteral("产品名称");
    return d;
}

// Run once, by definitions(); the order here is the order findDefinition() and definition()
// search.
QList<Definition> build()
{
    QList<Definition> all;
    auto add = [&all](Definition d) { all << std::move(d); };

    {
        Definition d = personSummary(Id::CustomerSales, "kh_xiaos", "销售汇总", "tj_kh_xiaos_frm", "客户名称");
        d.chartTitle = QStringLiteral("客户消费前10名示意图");
        d.layout = QStringLiteral("tj_kh_xiaos");
        d.reportTitle = QStringLiteral("客户销售汇总");
        d.periodObject = QStringLiteral("Memo14");
        add(d);
    }
    {
        Definition d = productSummary(Id::ProductSales, "chanpin", "产品销售汇总", "tj_chanpin_frm");
        // Appended after the product columns, so the hidden pBianhao stays ahead of the figures.
        d.columns << quantity("销售数量") << money("销售金额");
        d.footers = {total("产品名称"), sum("销售数量"), sum("销售金额")};
        d.topCaption = QStringLiteral("销售数量前10名");
        d.chartTitle = QStringLiteral("产品销售前10名示意图");
        d.rankField = QStringLiteral("销售数量");
        d.layout = QStringLiteral("tj_chanpin");
        d.reportTitle = QStringLiteral("产品销售汇总");
        d.periodObject = QStringLiteral("Memo22");
        add(d);
    }
    {
        Definition d = personSummary(Id::StaffSales, "zhiyuan", "职员经办汇总", "tj_zhiyuan_frm", "职员姓名");
        d.chartTitle = QStringLiteral("职员经办前10名示意图");
        d.layout = QStringLiteral("tj_zhiyuan");
        d.reportTitle = QStringLiteral("职员经办汇总");
        d.periodObject = QStringLiteral("Memo14");
        add(d);
    }
    {
        // Unlike the person summaries, the contact columns are carried hidden beside the name and
        // number.
        Definition d = make(Id::CustomerReturns, "kh_tuihuo", "客户退货汇总", "tj_kh_tuihuo_frm");
        d.columns = {text("客户名称"), text("编号", false), text("联系电话", false), text("手机号码", false),
                     text("其他联系方式", false), quantity("退货数量"), money("退货金额")};
        d.footers = {total("客户名称"), sum("退货数量"), sum("退货金额")};
        d.topN = true;
        d.topCaption = QStringLiteral("退货数量前10名");
        d.chartTitle = QStringLiteral("客户退货前10名示意图");
        d.chartLabel = QStringLiteral("客户名称");
        // The returned quantities are negative: the largest is the customer
        // who returned the fewest units, and the ranking starts there.
        d.rankField = QStringLiteral("退货数量");
        // prepareModel() marks each row whose 退货数量 is below zero as a return row, with these two
        // fields as its amounts.
        d.returnQuantity = QStringLiteral("退货数量");
        d.returnAmounts = {QStringLiteral("退货数量"), QStringLiteral("退货金额")};
        d.layout = QStringLiteral("tj_kh_tuihuo");
        d.reportTitle = QStringLiteral("客户退货汇总");
        d.periodObject = QStringLiteral("Memo14");
        add(d);
    }
    // The drill-downs behind the rankings: the customer's, product's and staff member's sale
    // lines.
    add(personDrillDown(Id::CustomerSalesLines, "kehu_xiaos_m", "客户消费明细", "kehu_xiaos_m_frm", CustomerLineNames));
    add(drillDown(Id::ProductSalesLines, "chanpin_xiaos_m", "产品销售明细", "chanpin_xiaos_m_frm",
                  {date("销售日期"), quantity("销售数量"), money("销售金额"), text("bianhao", false),
                   text("luishuihao", false), text("beizhu", false)},
                  "销售日期", "销售数量", "销售金额"));
    add(personDrillDown(Id::StaffSalesLines, "zhiyuan_xiaos_m", "职员经办销售明细", "zhiyuan_xiaos_m_frm", StaffLineNames));
    {
        Definition d =
            personDrillDown(Id::CustomerReturnLines, "kehu_tuihuo_m", "客户退货明细", "kehu_tuihuo_m_frm", CustomerLineNames);
        // The return lines reuse the customer names, so the quantity field here is 数量, negative on
        // every row this statement yields.
        d.returnQuantity = QStringLiteral("数量");
        d.returnAmounts = {QStringLiteral("数量"), QStringLiteral("金额")};
        add(d);
    }
    {
        Definition d =
            productSummary(Id::RealProductSales, "chanpin_shiji_xiaos", "产品实际销售", "chanpin_shiji_xiaos_frm");
        // Three quantities side by side: the net figure first, then the sold and returned parts.
        d.columns << quantity("实际销售数量", "数量|实际销售数量") << quantity("销售数量", "数量|销售数量")
                  << quantity("退货数量", "数量|退货数量");
        d.footers = {total("产品名称"), sum("实际销售数量"), sum("销售数量"), sum("退货数量")};
        d.topCaption = QStringLiteral("前10名");
        d.chartTitle = QStringLiteral("产品实际销售前10名示意图");
        d.rankField = QStringLiteral("实际销售数量");
        d.layout = QStringLiteral("chanpin_shiji_xiaos");
        d.reportTitle = QStringLiteral("产品实际销售");
        d.periodObject = QStringLiteral("Memo14");
        add(d);
    }
    {
        // The business summary has no chart label or chart title, but still ranks by 客户实际消费 when a
        // top ten is asked for.
        Definition d = make(Id::BusinessSummary, "baobiao", "营业汇总", "baobiao_frm");
        d.columns = {text("产品名称"),
                     quantity("公司实际进货", "公司|公司实际进货"),
                     quantity("公司进货数量", "公司|公司进货数量"),
                     quantity("公司退货数量", "公司|公司退货数量"),
                     quantity("客户实际消费", "客户|客户实际消费"),
                     quantity("客户消费数量", "客户|客户消费数量"),
                     quantity("客户退货数量", "客户|客户退货数量"),
                     quantity("盘点盈亏"),
                     quantity("结余库存"),
                     text("产品编号", false),
                     text("pBianhao", false)};
        // 结余库存 is the only figure column without a footer sum.
        d.footers = {total("产品名称"),  sum("公司实际进货"), sum("公司进货数量"), sum("公司退货数量"),
                     sum("客户实际消费"), sum("客户消费数量"), sum("客户退货数量"), sum("盘点盈亏")};
        d.topN = true;
        d.tree = true;
        d.topCaption = QStringLiteral("客户实际消费前10名");
        d.rankField = QStringLiteral("客户实际消费");
        // The columns whose negative values are painted in red without their sign.
        d.negativeRed = {QStringLiteral("公司退货数量"), QStringLiteral("客户退货数量"), QStringLiteral("盘点盈亏")};
        d.layout = QStringLiteral("baobiao");
        d.reportTitle = QStringLiteral("营业汇总");
        d.periodObject = QStringLiteral("Memo22");
        add(d);
    }
    // The five groupings of 毛利统计 share its caption, object name and layout; only the first
    // column's title and kind differ.
    const struct {
        Id id;
        const char* name;
        const char* title;
        Kind kind;
    } profits[] = {
        {Id::ProfitByCustomer, "maoli_kehu", "客户名称", Kind::Text},
        {Id::ProfitByProduct, "maoli_chanpin", "产品名称", Kind::Text},
        {Id::ProfitByCategory, "maoli_leibie", "产品类别", Kind::Text},
        {Id::ProfitByDay, "maoli_riqi", "日期", Kind::Date},
        {Id::ProfitByMonth, "maoli_yuedu", "月度", Kind::Text},
    };
    for (const auto& p : profits) {
        Definition d = make(p.id, p.name, "毛利统计", "uqtx_frmQuery_MaoLi");
        d.columns = {{QStringLiteral("sName"), QString::fromUtf8(p.title), p.kind},
                     money("销售额"),
                     money("ML", "毛利")};
        // The first column's footer counts the rows instead of labelling them.
        d.footers = {{QStringLiteral("sName"), kit::FooterKind::Count}, sum("销售额"), sum("ML")};
        // Without all-data mode, validate() requires a range, except for the yearly month
        // grouping, which needs a year instead.
        d.allData = false;
        d.yearly = p.id == Id::ProfitByMonth;
        d.layout = QStringLiteral("maoli");
        d.reportTitle = QStringLiteral("毛利统计");
        d.periodObject = QStringLiteral("Memo14");
        add(d);
    }
    return all;
}

// ---- statements ----

const QString SaleLine = QStringLiteral("xf.xiaoshoushuliang > 0");
// A line's sign decides its kind: positive quantities are sales, negative ones returns, and zero
// lines are neither.
const QString ReturnLine = QStringLiteral("xf.xiaoshoushuliang < 0");

// Empty without a range, so every statement can append it unconditionally; the business summary
// passes inout.riqi for its stock movements.
QString within(const Options& o, const QString& column = QStringLiteral("xf.riqi"))
{
    return o.range ? QStringLiteral(" AND %1 BETWEEN :begindate AND :enddate").arg(column) : QString();
}

// Binds the two dates only when within() writes the placeholders, so parameters and statement
// always agree; extra parameters passed in are kept.
Params rangeParams(const Options& o, Params p = {})
{
    if (o.range) {
        p.insert(QStringLiteral("begindate"), Dialect::date(o.range->from));
        p.insert(QStringLiteral("enddate"), Dialect::date(o.range->to));
    }
    return p;
}

// The rows of `sql` whose `field` is at least the n-th largest: a TOP n
// that keeps every row tied with the n-th.
QString topWithTies(const QString& sql, const QString& field, Params& params, int n)
{
    params.insert(QStringLiteral("topn"), n);
    return QStringLiteral("SELECT r.* FROM (%1) r WHERE r.%2 >= (SELECT MIN(x.v) FROM "
                          "(SELECT r2.%2 AS v FROM (%1) r2 WHERE r2.%2 IS NOT NULL ORDER BY r2.%2 DESC LIMIT :topn) x)")
        .arg(sql, field);
}

// Customer and staff: each document's received amount once (one row per
// distinct document and amount), beside the person's quantity over all
// dates whatever the range. Summed per number first and joined to the
// person last; the numbers are unique, so this is the grouping by name and
// number of the ranking.
QString receivedPerPerson(const QString& table, const QString& nameColumn, const QString& nameAlias,
                          const QString& xfKey, const Options& o)
{
    // DISTINCT on document, person and bdss keeps a document's amount once: a document of three
    // lines each carrying 100 adds 100, not 300. The range applies to t only, so someone with no
    // sale in the range has no t row and drops out, while s still totals all dates.
    return QStringLiteral(
               "SELECT p.%2 AS %3, p.编号 AS 编号, t.received AS 单据实际销售金额, s.totalqty AS 销售数量 "
               "FROM (SELECT d.who AS who, SUM(d.bdss) AS received FROM "
               "(SELECT DISTINCT xf.luishuihao, xf.%4 AS who, xf.bdss AS bdss FROM xf WHERE %5%6) d GROUP BY d.who) t, "
               "(SELECT xf.%4 AS who, SUM(xf.xiaoshoushuliang) AS totalqty FROM xf WHERE %5 GROUP BY xf.%4) s, %1 p "
               "WHERE s.who = t.who AND p.编号 = t.who")
        .arg(table, nameColumn, nameAlias, xfKey, SaleLine, within(o));
}

// The aliases are exactly the fields productColumns() names, so the stored table's columns find
// their values.
const QString ProductSelect = QStringLiteral(
    "spinfo.bianhao AS 编号, spinfo.mingcheng AS 产品名称, spinfo.tiaoxingma AS 条形码, spinfo.xinghao AS 型号, "
    "spinfo.guige AS 规格, spinfo.miaoshu AS 描述, spinfo.pbianhao AS pBianhao");

// The key is always bound as :key beside the range; joining spinfo drops any line whose product
// number has no spinfo row.
Query lines(const QString& select, const QString& condition, const QString& keyColumn, const Options& o)
{
    return {QStringLiteral("SELECT %1 FROM xf, spinfo WHERE %2 AND xf.%3 = :key AND spinfo.bianhao = xf.chanpinbianhao%4")
                .arg(select, condition, keyColumn, within(o)),
            rangeParams(o, {{QStringLiteral("key"), o.key}}),
            {}};
}

// Profit per line is (price − AvgPrice) × quantity, with a missing AvgPrice counted as 0: price
// 10, AvgPrice 6, quantity 3 gives 销售额 30 and ML 12. Returns are not filtered out, so their
// negative quantities reduce both sums.
Query profit(Id id, const Options& o, const Dialect& dialect)
{
    const QString sums = QStringLiteral(
        "SUM(x.xiaoshoudanjia * x.xiaoshoushuliang) AS 销售额, "
        "SUM((x.xiaoshoudanjia - COALESCE(x.AvgPrice, 0)) * x.xiaoshoushuliang) AS ML");
    // Always applied: these statements have no all-data form, which validate() backs by requiring
    // a range or a year.
    const QString between = QStringLiteral("x.riqi BETWEEN :begindate AND :enddate");
    QString sql;
    switch (id) {
    case Id::ProfitByCustomer:
        sql = QStringLiteral("SELECT k.客户名称 AS sName, %1 FROM xf x, khinfo k WHERE k.编号 = x.kehubianhao AND %2 "
                             "GROUP BY k.客户名称");
        break;
    case Id::ProfitByProduct:
        sql = QStringLiteral("SELECT s.mingcheng AS sName, %1 FROM xf x, spinfo s WHERE x.chanpinbianhao = s.bianhao AND %2 "
                             "GROUP BY s.mingcheng");
        break;
    case Id::ProfitByCategory:
        sql = QStringLiteral("SELECT st.CataName AS sName, %1 FROM xf x, sptype st, spinfo s "
                             "WHERE x.chanpinbianhao = s.bianhao AND s.pbianhao = st.CataID AND %2 GROUP BY st.CataName");
        break;
    case Id::ProfitByDay:
        sql = QStringLiteral("SELECT x.riqi AS sName, %1 FROM xf x WHERE %2 GROUP BY x.riqi");
        break;
    default: {
        // "3 月": listed in the text order of the labels, as they always were.
        const QString month = QStringLiteral("CAST(%1 AS TEXT) || ' 月'").arg(dialect.monthOf(QStringLiteral("x.riqi")));
        // %1 and %2 are put back as themselves so the later arg(sums, between) fills them; the
        // month expression fills both %3 places in one pass.
        sql = QStringLiteral("SELECT %3 AS sName, %1 FROM xf x WHERE %2 GROUP BY %3").arg(QStringLiteral("%1"), QStringLiteral("%2"), month);
        break;
    }
    }
    // The month grouping ignores any range in o and covers 1 January to 31 December of o.year.
    Options ranged = o;
    if (id == Id::ProfitByMonth)
        ranged.range = DateRange{QDate(o.year, 1, 1), QDate(o.year, 12, 31)};
    return {sql.arg(sums, between), rangeParams(ranged), {}};
}

} // namespace

const QList<Definition>& definitions()
{
    // A function-local static, built on the first call and shared by every later one.
    static const QList<Definition> all = build();
    return all;
}

const Definition& definition(Id id)
{
    // Returns the first definition with this id; build() adds one for each id this file's switches
    // handle.
    for (const Definition& d : definitions())
        if (d.id == id)
            return d;
    Q_UNREACHABLE();
}

const Definition* findDefinition(const QString& name)
{
    // The name is trimmed and compared without case; no match gives nullptr.
    for (const Definition& d : definitions())
        if (d.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &d;
    return nullptr;
}

// Checks run in this order and the first failure is returned: incomplete range, missing range,
// year outside 1–9999, a top count the report cannot rank, a category without a tree, then a blank
// key.
Outcome validate(const Definition& def, const Options& o)
{
    if (o.range && (!o.range->from.isValid() || !o.range->to.isValid()))
        return Outcome::failure(QStringLiteral("请选择开始和结束日期"));
    if (!def.allData && !o.range && !def.yearly)
        return Outcome::failure(QStringLiteral("“%1”需要日期范围").arg(def.name));
    if (def.yearly && (o.year < 1 || o.year > 9999))
        return Outcome::failure(QStringLiteral("“%1”需要年份").arg(def.name));
    if (o.top < 0 || (o.top > 0 && !def.topN))
        return Outcome::failure(QStringLiteral("“%1”没有前几名").arg(def.name));
    if (!o.category.isEmpty() && !def.tree)
        return Outcome::failure(QStringLiteral("“%1”不能按产品类别筛选").arg(def.name));
    if (def.keyed && o.key.trimmed().isEmpty())
        return Outcome::failure(QStringLiteral("“%1”需要编号").arg(def.name));
    return Outcome::success();
}

Query query(const Definition& def, const Options& o, const Dialect& dialect)
{
    // The range binds the same in every statement; the drill-downs and the
    // business summary bind more.
    Query q;
    // Set before the switch; the drill-downs replace the whole Query and the business summary
    // replaces the parameters.
    q.params = rangeParams(o);
    switch (def.id) {
    case Id::CustomerSales:
        // Here the quantities are restricted to the range too, unlike receivedPerPerson, whose
        // quantity covers all dates.
        if (o.top > 0) {
            // Ranked per customer and received amount: a customer shows once
            // for each distinct amount of its documents.
            q.sql = QStringLiteral("SELECT khinfo.客户名称 AS 客户名称, khinfo.编号 AS 编号, t.qty AS 销售数量, "
                                   "t.bdss AS 单据实际销售金额 FROM (SELECT xf.kehubianhao AS who, xf.bdss AS bdss, "
                                   "SUM(xf.xiaoshoushuliang) AS qty FROM xf WHERE %1%2 GROUP BY xf.kehubianhao, xf.bdss) t, "
                                   "khinfo WHERE khinfo.编号 = t.who")
                        .arg(SaleLine, within(o));
        } else {
            q.sql = receivedPerPerson(QStringLiteral("khinfo"), QStringLiteral("客户名称"), QStringLiteral("客户名称"),
                                      QStringLiteral("kehubianhao"), o);
        }
        break;
    // The same statement serves all data and the top ten; the top ten is applied after the switch.
    case Id::StaffSales:
        q.sql = receivedPerPerson(QStringLiteral("zyinfo"), QStringLiteral("姓名"), QStringLiteral("职员姓名"),
                                  QStringLiteral("zhiyuanbianhao"), o);
        break;
    case Id::ProductSales:
        // Summed per product number first, then joined to the product.
        q.sql = QStringLiteral("SELECT %1, t.销售数量 AS 销售数量, t.销售金额 AS 销售金额 FROM "
                               "(SELECT xf.chanpinbianhao AS cpbh, SUM(xf.xiaoshoushuliang) AS 销售数量, "
                               "SUM(xf.xiaoshoudanjia * xf.xiaoshoushuliang) AS 销售金额 FROM xf WHERE %2%3 "
                               "GROUP BY xf.chanpinbianhao) t, spinfo WHERE spinfo.bianhao = t.cpbh")
                    .arg(ProductSelect, SaleLine, within(o));
        break;
    case Id::CustomerReturns:
        // Grouped on every customer column it selects; both sums come out negative since only
        // return lines pass.
        q.sql = QStringLiteral("SELECT khinfo.客户名称 AS 客户名称, khinfo.编号 AS 编号, khinfo.联系电话 AS 联系电话, "
                               "khinfo.手机号码 AS 手机号码, khinfo.其他联系方式 AS 其他联系方式, "
                               "SUM(xf.xiaoshoushuliang) AS 退货数量, SUM(xf.xiaoshoudanjia * xf.xiaoshoushuliang) AS 退货金额 "
                               "FROM xf, khinfo WHERE khinfo.编号 = xf.kehubianhao AND %1%2 "
                               "GROUP BY khinfo.编号, khinfo.客户名称, khinfo.联系电话, khinfo.手机号码, khinfo.其他联系方式")
                    .arg(ReturnLine, within(o));
        break;
    case Id::CustomerSalesLines:
        q = lines(personLineSelect(CustomerLineNames), SaleLine, QStringLiteral("kehubianhao"), o);
        break;
    case Id::ProductSalesLines:
        q = lines(QStringLiteral("spinfo.bianhao, xf.luishuihao, xf.beizhu, xf.riqi AS 销售日期, "
                                 "xf.xiaoshoushuliang AS 销售数量, xf.xiaoshoudanjia * xf.xiaoshoushuliang AS 销售金额"),
                  SaleLine, QStringLiteral("chanpinbianhao"), o);
        break;
    case Id::StaffSalesLines:
        q = lines(personLineSelect(StaffLineNames), SaleLine, QStringLiteral("zhiyuanbianhao"), o);
        break;
    case Id::CustomerReturnLines:
        q = lines(personLineSelect(CustomerLineNames), ReturnLine, QStringLiteral("kehubianhao"), o);
        break;
    case Id::RealProductSales:
        // The net figure is sales plus the negative returns: +10 and −3 on a product give 实际销售数量
        // 7, 销售数量 10 and 退货数量 −3.
        q.sql = QStringLiteral("SELECT %1, t.实际销售数量 AS 实际销售数量, t.销售数量 AS 销售数量, t.退货数量 AS 退货数量 FROM "
                               "(SELECT xf.chanpinbianhao AS cpbh, SUM(xf.xiaoshoushuliang) AS 实际销售数量, "
                               "SUM(CASE WHEN %2 THEN xf.xiaoshoushuliang ELSE 0 END) AS 销售数量, "
                               "SUM(CASE WHEN %3 THEN xf.xiaoshoushuliang ELSE 0 END) AS 退货数量 "
                               "FROM xf WHERE xf.xiaoshoushuliang <> 0%4 GROUP BY xf.chanpinbianhao) t, spinfo "
                               "WHERE spinfo.bianhao = t.cpbh")
                    .arg(ProductSelect, SaleLine, ReturnLine, within(o));
        break;
    case Id::BusinessSummary:
        // p sums stock movements by kind from inout, s sums sales and returns from xf. With 50
        // bought and 5 returned to the supplier, 公司实际进货 is 45 and 公司退货数量 −5; 盘点盈亏 is gains less
        // losses. A product with neither kind of row is left out. 结余库存 is the product's current
        // stock, not limited by the range, and 0 for the no-stock kind.
        q.sql = QStringLiteral(
                    "SELECT spinfo.mingcheng AS 产品名称, spinfo.bianhao AS 产品编号, spinfo.pbianhao AS pBianhao, "
                    "spinfo.xinghao AS 型号, spinfo.guige AS 规格, spinfo.miaoshu AS 描述, spinfo.tiaoxingma AS 条形码, "
                    "COALESCE(p.jh, 0) - COALESCE(p.th, 0) AS 公司实际进货, COALESCE(p.jh, 0) AS 公司进货数量, "
                    "0 - COALESCE(p.th, 0) AS 公司退货数量, COALESCE(s.xs, 0) + COALESCE(s.th, 0) AS 客户实际消费, "
                    "COALESCE(s.xs, 0) AS 客户消费数量, COALESCE(s.th, 0) AS 客户退货数量, COALESCE(p.pd, 0) AS 盘点盈亏, "
                    "CASE WHEN spinfo.cptype = :nostock THEN 0 ELSE spinfo.kucun END AS 结余库存 "
                    "FROM spinfo "
                    "LEFT JOIN (SELECT inout.cpbh AS cpbh, SUM(CASE WHEN inout.leibei = :jh THEN inout.shuliang ELSE 0 END) AS jh, "
                    "SUM(CASE WHEN inout.leibei = :th THEN inout.shuliang ELSE 0 END) AS th, "
                    "SUM(CASE WHEN inout.leibei = :py THEN inout.shuliang WHEN inout.leibei = :pk THEN 0 - inout.shuliang "
                    "ELSE 0 END) AS pd FROM inout "
                    "WHERE inout.leibei IN (:jh, :th, :py, :pk)%1 GROUP BY inout.cpbh) p ON p.cpbh = spinfo.bianhao "
                    "LEFT JOIN (SELECT xf.chanpinbianhao AS cpbh, SUM(CASE WHEN %2 THEN xf.xiaoshoushuliang ELSE 0 END) AS xs, "
                    "SUM(CASE WHEN %3 THEN xf.xiaoshoushuliang ELSE 0 END) AS th FROM xf "
                    "WHERE xf.xiaoshoushuliang <> 0%4 GROUP BY xf.chanpinbianhao) s ON s.cpbh = spinfo.bianhao "
                    "WHERE p.cpbh IS NOT NULL OR s.cpbh IS NOT NULL")
                    .arg(within(o, QStringLiteral("inout.riqi")), SaleLine, ReturnLine, within(o));
        // Replaces the parameters set before the switch, keeping the range and adding the movement
        // kinds the statement compares against.
        q.params = rangeParams(o, {{QStringLiteral("nostock"), QStringLiteral("不计库存产品")},
                                   {QStringLiteral("jh"), QStringLiteral("进货")},
                                   {QStringLiteral("th"), QStringLiteral("退货")},
                                   {QStringLiteral("py"), stockkinds::Gain},
                                   {QStringLiteral("pk"), stockkinds::Loss}});
        break;
    case Id::ProfitByCustomer:
    case Id::ProfitByProduct:
    case Id::ProfitByCategory:
    case Id::ProfitByDay:
    case Id::ProfitByMonth:
        // Returned directly, so a profit grouping is never wrapped in a top ten.
        return profit(def.id, o, dialect);
    }
    // ranked keeps the unwrapped statement so load() can store every row and take the top ten from
    // the stored ones, ordered by the rank field descending.
    if (o.top > 0 && !def.rankField.isEmpty()) {
        q.ranked = q.sql;
        q.rankField = def.rankField;
        q.sql = topWithTies(q.sql, def.rankField, q.params, o.top);
        q.orderField = def.rankField;
        q.order = Qt::DescendingOrder;
    }
    return q;
}

void prepareModel(kit::ListModel& model, const Definition& def)
{
    // One footer per FooterSpec, in the order the definition lists them.
    for (const FooterSpec& f : def.footers)
        model.setFooter(f.field, f.kind, f.label);
    if (!def.returnQuantity.isEmpty()) {
        const QString field = def.returnQuantity;
        // The field is captured by value, so the predicate does not refer to the definition after
        // this call.
        model.setReturnRows([field](const kit::ListRow& row) { return row.value(field).toDouble() < 0; },
                            def.returnAmounts);
    }
}

namespace {
// Maps a column's kind onto the storage type of its temporary-table column; text, and any kind not
// listed, is stored as text.
Dialect::ColumnType columnType(kit::ColumnSpec::Kind kind)
{
    switch (kind) {
    case Kind::Integer: return Dialect::ColumnType::Integer;
    case Kind::Number: return Dialect::ColumnType::Double;
    case Kind::Money: return Dialect::ColumnType::Money;
    case Kind::Date: return Dialect::ColumnType::Date;
    case Kind::Text: break;
    }
    return Dialect::ColumnType::Text;
}
} // namespace

// Accepts a category key or, failing that, a name; a name matches the first shown row carrying it.
// The returned keys are whatever keysBelow() yields for the key found, ready for the pBianhao
// filter.
Result<QVariantList> categoryKeys(Database& db, const QString& category)
{
    const Result<QList<kit::TreeRow>> rows = kit::readTreeRows(db);
    if (!rows)
        return Result<QVariantList>::failure(rows.message());
    const kit::CategoryTree tree(*rows);
    QString key = category.trimmed();
    if (!tree.isShown(key)) {
        // A category may also be named by its name.
        key.clear();
        for (const kit::TreeRow& r : tree.rows())
            if (r.name == category.trimmed() && tree.isShown(r.key)) {
                key = r.key;
                break;
            }
        if (key.isEmpty())
            return Result<QVariantList>::failure(QStringLiteral("没有产品类别“%1”").arg(category.trimmed()));
    }
    QVariantList keys;
    for (const QString& k : tree.keysBelow(key))
        keys << k;
    return keys;
}

Outcome load(kit::ListModel& model, Database& db, const Definition& def, const Options& o)
{
    if (const Outcome valid = validate(def, o); !valid)
        return valid;
    // The dialect is the database's own, used by the month grouping of the profit statements.
    const Query q = query(def, o, db.dialect());
    // The order is set while the list is closed so the rows are read once.
    model.close();
    // Without an order field the list sorts ascending on its first column; otherwise on the rank
    // field, descending.
    const int orderColumn = q.orderField.isEmpty() ? 0 : model.columnOf(q.orderField);
    model.sort(orderColumn, q.orderField.isEmpty() ? Qt::AscendingOrder : q.order);
    if (!o.category.isEmpty()) {
        const Result<QVariantList> keys = categoryKeys(db, o.category);
        if (!keys)
            return keys.outcome();
        // A failing category lookup or filter stops the load before any statement runs.
        if (const Outcome f = model.setValueFilter(QStringLiteral("pBianhao"), *keys); !f)
            return f;
    } else {
        // Clearing matters on reload, when a previous load may have left a filter in place.
        model.clearValueFilter();
    }
    // Drill-downs read their lines straight from the statement, with no stored table.
    if (def.keyed)
        return model.setQuery(q.sql, q.params);
    // A summary's rows are computed once into a table of this connection's
    // own; the list's footers, pages, sorting and category filter then read
    // those rows instead of summing the sales lines again. Another till's
    // connection has its own table.
    QString table = model.property("reportTable").toString();
    // The name is kept on the model, so each reload of the same list reuses its table; the counter
    // is process-wide, so two lists never share a name.
    if (table.isEmpty()) {
        static std::atomic<int> next{0};
        table = QStringLiteral("report_rows_%1").arg(++next);
        model.setProperty("reportTable", table);
        // db is captured by reference, so it must still be alive when the model is destroyed.
        QObject::connect(&model, &QObject::destroyed, [&db, table] {
            try {
                db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
            } catch (const DbError&) {
                // The connection is going too; the table goes with it.
            }
        });
    }
    // One table column per definition column, and the insert selects q.<field> for each, so the
    // statement must yield every column field; extra columns it yields are dropped.
    QStringList columns, fields;
    for (const kit::ColumnSpec& c : def.columns) {
        columns << c.field + QLatin1Char(' ') + db.dialect().columnType(c.field, columnType(c.kind), 0, false);
        fields << QStringLiteral("q.") + c.field;
    }
    try {
        // Dropped and recreated on each load, so a reload starts from empty rows.
        db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
        db.exec(QStringLiteral("CREATE TEMPORARY TABLE %1 (%2)").arg(table, columns.join(QStringLiteral(", "))));
        // The top ten is taken from the stored rows, not summed twice.
        Params params = q.params;
        // The stored statement is the unranked one and has no :topn, so the parameter is removed
        // before binding.
        params.remove(QStringLiteral("topn"));
        db.exec(QStringLiteral("INSERT INTO %1 SELECT %2 FROM (%3) q")
                    .arg(table, fields.join(QStringLiteral(", ")), q.ranked.isEmpty() ? q.sql : q.ranked),
                params);
    } catch (const DbError& e) {
        return Outcome::failure(e.message());
    }
    // From here on, footers, pages, sorting and the category filter work on the stored rows.
    const QString stored = QStringLiteral("SELECT * FROM %1").arg(table);
    if (q.ranked.isEmpty())
        return model.setQuery(stored);
    Params top;
    // The top ten is cut from the stored rows with fresh parameters, binding only :topn.
    return model.setQuery(topWithTies(stored, q.rankField, top, o.top), top);
}

// A yearly report always shows its whole year; otherwise the range, or the all-data text when
// there is none.
QString periodText(const Definition& def, const Options& o)
{
    if (def.yearly)
        return kit::periodText(QDate(o.year, 1, 1), QDate(o.year, 12, 31));
    return o.range ? kit::periodText(o.range->from, o.range->to) : kit::AllDataText;
}

kit::Report report(const Definition& def, const Options& o, const kit::ListModel& model, const QString& companyName,
                   const QDate& today)
{
    // Memo16 always carries the company name and Memo17 the print date; the period goes to the
    // definition's own object, if it has one.
    kit::Report r{def.layout, def.reportTitle, {{QStringLiteral("Memo16"), companyName}}, &model};
    if (!def.periodObject.isEmpty())
        r.texts << kit::ReportText{def.periodObject, periodText(def, o)};
    r.texts << kit::ReportText{QStringLiteral("Memo17"), kit::printDateText(today)};
    return r;
}

// Six product fields joined by commas, then the document number and remark appended with no
// separator; an unknown product gives an empty string.
QString lineStatusText(Database& db, const QString& productNo, const QString& documentNo, const QString& remark)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma FROM spinfo "
                                          "WHERE bianhao = :bianhao"),
                           {{QStringLiteral("bianhao"), productNo}});
    if (!q.next())
        return {};
    QStringList parts;
    for (int i = 0; i < 6; ++i)
        parts << q.value(i).toString();
    return QStringLiteral("本产品为") + parts.join(QLatin1Char(',')) + QStringLiteral("单据流水号：") + documentNo + remark;
}

// Like lineStatusText, but five fields (no barcode) and no document part; an unknown product gives
// an empty string.
QString productStatusText(Database& db, const QString& productNo)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT bianhao, mingcheng, xinghao, guige, miaoshu FROM spinfo WHERE bianhao = :bianhao"),
                           {{QStringLiteral("bianhao"), productNo}});
    if (!q.next())
        return {};
    QStringList parts;
    for (int i = 0; i < 5; ++i)
        parts << q.value(i).toString();
    return parts.join(QLatin1Char(','));
}

} // namespace reports
