/*
 * A printable list of the stock products past their upper or lower alert level. The level is fixed
 * at construction and selects the window's names, titles, columns and statement. The constructor
 * runs the statement once. print builds a report from the level's layout name plus the company,
 * title and date fields, and passes it with the live model to printList.
 */
#include "workbench/list_printing.h"
#include "purchasing/stock_alert_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "kit/report_printer.h"
#include "purchasing/purchasing.h"
#include "purchasing/purchasing_windows.h"

namespace purchasing {

namespace {

using Kind = kit::ColumnSpec::Kind;
using Level = StockAlertWindow::Level;

// The level and gap columns change name with the level, for example 上限预警数量 and 超出数量 for Upper. The
// last three columns are hidden but stay in the model, so report layouts can use them.
QList<kit::ColumnSpec> alertColumns(Level level)
{
    const bool upper = level == Level::Upper;
    const QString levelField = upper ? QStringLiteral("上限预警数量") : QStringLiteral("下限预警数量");
    const QString gapField = upper ? QStringLiteral("超出数量") : QStringLiteral("不足数量");
    return {
        {QStringLiteral("编号"), QStringLiteral("编号")},
        {QStringLiteral("产品名称"), QStringLiteral("产品名称")},
        {QStringLiteral("条形码"), QStringLiteral("条形码")},
        {QStringLiteral("型号"), QStringLiteral("型号")},
        {QStringLiteral("规格"), QStringLiteral("规格")},
        {QStringLiteral("描述"), QStringLiteral("描述")},
        {QStringLiteral("当前库存数量"), QStringLiteral("当前库存数量"), Kind::Number},
        {levelField, levelField, Kind::Integer},
        {gapField, gapField, Kind::Number},
        // For the report layouts, which may print them.
        {QStringLiteral("库存金额"), QStringLiteral("库存金额"), Kind::Money, 2, false},
        {QStringLiteral("计量单位"), QStringLiteral("计量单位"), Kind::Text, 2, false},
        {QStringLiteral("参考销售价格"), QStringLiteral("参考销售价格"), Kind::Money, 2, false},
    };
}

} // namespace

StockAlertWindow::StockAlertWindow(AppContext& ctx, Level level, QWidget* parent)
    : kit::ListWindow(ctx.dm.db(), alertColumns(level), parent)
    , ctx_(ctx)
    , level_(level)
{
    openMaximised();
    const bool upper = level == Level::Upper;
    setObjectName(upper ? QStringLiteral("top_kucun_frm") : QStringLiteral("bottom_kucun_frm"));
    setWindowTitle(upper ? QStringLiteral("查看：  上限库存预警     ") : QStringLiteral("查看：  下限库存预警     "));
    setTitle(upper ? QStringLiteral("上限库存预警 ") : QStringLiteral("下限库存预警  "));
    addTool(QStringLiteral("打印"), [this] { print(); });
    addCloseTool(QStringLiteral("返回"));
    // Rows are keyed by 编号. The footer puts the label 合计： under 编号 and the row count under 产品名称.
    model().setKeyField(QStringLiteral("编号"));
    model().setFooter(QStringLiteral("编号"), kit::FooterKind::Label, QStringLiteral("合计："));
    model().setFooter(QStringLiteral("产品名称"), kit::FooterKind::Count);
    const ListQuery q = upper ? upperAlerts() : lowerAlerts();
    model().setQuery(q.sql, q.params);
}

StockAlertWindow::~StockAlertWindow() = default;

// Each call builds a fresh Report pointing at this window's model, so it prints whatever rows the
// model holds at that moment. The layout name is top_list or bottom_list according to the level.
kit::Report StockAlertWindow::report()
{
    const bool upper = level_ == Level::Upper;
    const QString name = upper ? QStringLiteral("上限库存预警 ") : QStringLiteral("下限库存预警   ");
    return kit::Report{upper ? QStringLiteral("top_list") : QStringLiteral("bottom_list"), name,
                       {{QStringLiteral("Memo16"), ctx_.dm.login().CompanyName},
                        {QStringLiteral("Memo13"), name},
                        {QStringLiteral("Memo17"), kit::printDateText(ctx_.dm.today())}},
                       &model()};
}

void StockAlertWindow::print()
{
    printList(ctx_, this, report());
}

} // namespace purchasing
