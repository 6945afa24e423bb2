#pragma once

#include "data/database.h"
#include "kit/list_model.h"
#include "kit/report.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// The statistics of the shop: the rankings by customer, product, staff and
// returning customer with their drill-downs, real product sales, the
// business summary and the gross profit. Each report is defined once here
// (columns, footers, statement, printed texts); the windows and
// `chengyan-admin report` both load it into a kit::ListModel, so they show,
// print and write the same rows and totals.
namespace reports {

enum class Id {
    CustomerSales,    // 销售汇总
    ProductSales,     // 产品销售汇总
    StaffSales,       // 职员经办汇总
    CustomerReturns,  // 客户退货汇总
    CustomerSalesLines,  // 客户消费明细 (drill-down, key: customer)
    ProductSalesLines,   // 产品销售明细 (drill-down, key: product)
    StaffSalesLines,     // 职员经办销售明细 (drill-down, key: staff)
    CustomerReturnLines, // 客户退货明细 (drill-down, key: customer)
    RealProductSales, // 产品实际销售
    BusinessSummary,  // 营业汇总
    ProfitByCustomer, // 毛利统计, grouped ...
    ProfitByProduct,
    ProfitByCategory,
    ProfitByDay,
    ProfitByMonth,
};

struct DateRange {
    QDate from;
    QDate to; // both days included
};

// How a report is asked for.
struct Options {
    std::optional<DateRange> range; // none: all data
    int top = 0;                    // 0: every row; n: the first n, rows tied with the n-th kept
    QString category;               // a category number: that category and those below it
    QString key;                    // the drill-down's customer, product or staff number
    int year = 0;                   // the monthly gross profit
};

struct FooterSpec {
    QString field;
    kit::FooterKind kind;
    QString label = {};
};

struct Definition {
    Id id = Id::CustomerSales;
    QString name;        // on the command line
    QString caption;     // the window's heading
    QString objectName;  // the window's instance name
    QList<kit::ColumnSpec> columns;
    QList<FooterSpec> footers;
    // Modes and filters the report offers.
    bool allData = true;   // false: always a date range (gross profit)
    bool topN = false;
    bool tree = false;     // category filter over pBianhao
    bool keyed = false;    // a drill-down: needs Options::key
    bool yearly = false;   // needs Options::year
    QString topCaption;    // the top-10 button
    QString rankField;     // what the top ten ranks by, and what its chart draws
    QString chartTitle, chartLabel;
    // Return rows: sky blue, these amounts without sign in red.
    QString returnQuantity;
    QStringList returnAmounts;
    // Negative values of these columns show without sign in red on screen
    // (the window paints them; exports and print keep the sign).
    QStringList negativeRed;
    // Printing: the layout key, the title and the object of the period.
    QString layout, reportTitle, periodObject;
};

const QList<Definition>& definitions();
const Definition& definition(Id id);
// By command-line name; null when there is none.
const Definition* findDefinition(const QString& name);

// The statement of a report with its bound values, and the order its rows
// are shown in (empty field: the list's own order).
struct Query {
    QString sql;
    Params params;
    QString orderField;
    Qt::SortOrder order = Qt::AscendingOrder;
    // The rows before the top ten is taken from them, and the field that
    // ranks them (empty without a top ten).
    QString ranked;
    QString rankField;
};

// A refusal when the options do not suit the report (a drill-down without
// key, a range that is not one, a top count below 1...).
Outcome validate(const Definition& def, const Options& options);
Query query(const Definition& def, const Options& options, const Dialect& dialect);

// A list model with the report's columns, footers and row colours.
void prepareModel(kit::ListModel& model, const Definition& def);
// Loads the report into a model made by prepareModel (or a list window of
// the same columns): statement, order and category filter. Category keys
// come from the product category tree.
Outcome load(kit::ListModel& model, Database& db, const Definition& def, const Options& options);
// The category and every category below it; empty for none.
Result<QVariantList> categoryKeys(Database& db, const QString& category);

// "(全部数据)" or "(从…到…)"; the monthly profit gives its year's first and last day.
QString periodText(const Definition& def, const Options& options);
// What printing hands to the report printer for the rows of the model.
kit::Report report(const Definition& def, const Options& options, const kit::ListModel& model,
                   const QString& companyName, const QDate& today);

// "本产品为" + bianhao, mingcheng, xinghao, guige, miaoshu, tiaoxingma (joined
// without separators but commas) + "单据流水号：" + document + remark: the
// drill-downs' status line for a clicked line; empty when the product is gone.
QString lineStatusText(Database& db, const QString& productNo, const QString& documentNo, const QString& remark);
// bianhao, mingcheng, xinghao, guige, miaoshu joined by ",": the business
// summary's status line.
QString productStatusText(Database& db, const QString& productNo);

} // namespace reports
