#pragma once

#include "data/database.h"
#include "data/money.h"
#include "sales/sales_document.h"

#include <QDate>
#include <QString>
#include <optional>

class DataModule;

// The statements behind the sales, repair and return lists, the document
// view, the details and the real-sales windows. Each is one statement with
// bound values: nothing is staged in a shared table, so windows on several
// tills never see each other's rows.
namespace sales {

struct DateRange {
    QDate from;
    QDate to;
};

// One row per sales document (lines with a quantity above 0): 流水号, 日期,
// 编号 (customer), 客户名称, 总数量, 总金额, 本单实收金额, 经办职员, 备注,
// 维修工时费, 维修项目, 维修备注. salesOnly leaves out documents with a
// labour fee (the list's opening load).
ListQuery salesDocuments(const std::optional<DateRange>& range, bool salesOnly);
// One row per repair document (a labour fee above 0), the same columns;
// a repair without parts shows with 总数量 and 总金额 empty.
ListQuery repairDocuments(const std::optional<DateRange>& range);

// One row per return line: 产品编号, 条形码, 型号, 规格, 描述, 编号
// (customer), 流水号, 日期, 客户名称, 产品名称, 退货单价, 退货数量 and
// 退货金额 (both positive), 经办职员, 备注. customerName narrows it to one
// customer of the tree.
ListQuery customerReturns(const std::optional<DateRange>& range, const QString& customerName = {});
// Names of the customers with any sales line (the return list's tree).
QStringList customersWithSales(Database& db);

// The lines of one document: 编号, 条形码, 商品名称, 型号, 规格, 描述, 计量单位,
// 单价, 数量, bdss, 小计金额 (lines with a quantity).
ListQuery documentLines(const QString& documentNo);

// Every sales line (quantity above 0) or every return line: 流水号, 客户名称,
// chanpinbianhao, 产品名称, 日期, 价格, 数量, 本单实收金额 / 总金额, 经办职员.
// customerNo narrows it to one customer.
ListQuery salesDetails(bool returns, const std::optional<DateRange>& range, const QString& customerNo = {});

// Per customer: 编号, 联系电话, 手机号码, 客户名称, 实际销售数量 (sold plus the
// negative returned), 销售数量, 退货数量 (negative). topTen keeps the ten
// largest real quantities, largest first, with every customer tied with the
// tenth.
ListQuery realSales(const std::optional<DateRange>& range, bool topTen);

// "当前资金状况": the period's line value (returns count negative), its
// ledger total, the returned value (positive), and the totals of all
// accounts now.
struct MoneySummary {
    Money due;       // 应收金额
    Money received;  // 实收金额
    Money debt;      // 客户欠款
    Money balance;   // 客户结余
    Money returned;  // 退货金额
};
MoneySummary moneySummary(Database& db, const DateRange& range);

} // namespace sales
