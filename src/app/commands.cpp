/*
 * Holds the table of main-window commands, built once on first use, and the functions that look
 * commands up and run them. Each entry pairs an internal name, a caption, a group, a right to
 * check and an opener. runCommand checks the right through checkRightWarn, then calls the opener
 * and shows any DbError as an error message. Small factories bind a mode, kind or report id into
 * openers, so several commands share one window. openCommandByName also serves two customer
 * windows that are not in the table.
 */
#include "app/commands.h"

#include "accounts/customer_money_windows.h"
#include "accounts/statement_window.h"
#include "app/about_box.h"
#include "workbench/app_context.h"
#include "app/login_window.h"
#include "kit/messages.h"
#include "app/notes_window.h"
#include "data/data_module.h"
#include "funds/balance_windows.h"
#include "funds/booking_dialogs.h"
#include "funds/item_windows.h"
#include "masterdata/customer_list_window.h"
#include "masterdata/staff_list_window.h"
#include "masterdata/product_list_window.h"
#include "purchasing/line_list_windows.h"
#include "purchasing/purchasing_windows.h"
#include "purchasing/shelf_life_window.h"
#include "purchasing/summary_windows.h"
#include "pos/pos_window.h"
#include "reports/report_windows.h"
#include "sales/customer_return_window.h"
#include "sales/sales_detail_windows.h"
#include "sales/sales_document_window.h"
#include "sales/sales_list_windows.h"

#include <QDialog>

namespace {

using Opener = std::function<void(AppContext&, QWidget*)>;

// Default opener of the c helper in build.
void notYet(AppContext&, QWidget* parent)
{
    msg::information(parent, NotYetMessage);
}

// Each factory captures its argument by value, so the returned opener stays valid after the
// factory returns.
Opener salesDocument(sales::Mode mode)
{
    return [mode](AppContext& ctx, QWidget* parent) { sales::openSalesDocument(ctx, parent, mode); };
}

Opener salesListIn(sales::Mode mode)
{
    return [mode](AppContext& ctx, QWidget* parent) { sales::openSalesList(ctx, parent, mode); };
}

Opener lineList(const QString& kind, bool allowDelete)
{
    return [kind, allowDelete](AppContext& ctx, QWidget* parent) {
        purchasing::openLineListWindow(ctx, parent, kind, allowDelete);
    };
}

Opener summaryOf(purchasing::SummaryKind kind)
{
    return [kind](AppContext& ctx, QWidget* parent) { purchasing::openSummaryWindow(ctx, parent, kind); };
}

Opener bookingOf(funds::Direction direction)
{
    return [direction](AppContext& ctx, QWidget* parent) { funds::openBooking(ctx, parent, direction); };
}

Opener fundsDetails(funds::DetailsMode mode)
{
    return [mode](AppContext& ctx, QWidget* parent) { funds::openDetails(ctx, parent, mode); };
}

Opener ranking(reports::Id id)
{
    return [id](AppContext& ctx, QWidget* parent) { reports::openRanking(ctx, parent, id); };
}

void openNotes(AppContext& ctx, QWidget* parent)
{
    // The notes window is shown only when loaded() reports success; otherwise nothing opens.
    NotesWindow w(ctx.dataDir, parent);
    if (w.loaded())
        w.exec();
}

void openHelp(AppContext&, QWidget* parent)
{
    HelpWindow w(parent);
    w.exec();
}

void quit(AppContext&, QWidget* parent)
{
    // Closes the top-level window of the widget that ran the command, so that window's own close
    // handling runs. With no parent, nothing happens.
    if (parent)
        parent->window()->close();
}

// Entries follow the home panel order, and groups appear in the order of their first entry, which
// commandGroups relies on. The guard is the right's name. It often equals the caption, but differs
// for the ranking summaries (suffix [排行]) and for pos (pos销售), and an empty guard runs without a
// check. One opener can sit behind several rights: sales::openRealSales serves 实际销售, 客户实际销售 and
// 实际销售统计.
QList<Command> build()
{
    const QString jib = QStringLiteral("基本数据"), xiaos = QStringLiteral("销售管理"), caig = QStringLiteral("采购进货"),
                  tongj = QStringLiteral("统计查询"), ric = QStringLiteral("日常收支"), jingl = QStringLiteral("经理查看"),
                  qit = QStringLiteral("其他");
    // Turns UTF-8 literals into QStrings; an entry given no opener gets notYet.
    auto c = [](const char* name, const char* caption, const QString& group, const char* guard, Opener open = notYet) {
        return Command{QString::fromUtf8(name), QString::fromUtf8(caption), group, QString::fromUtf8(guard), std::move(open)};
    };
    return {
        c("jib_zyzl", "职员资料", jib, "职员资料", showStaffList),
        c("jib_cpzl", "产品资料", jib, "产品资料", masterdata::openProductList),
        c("jib_khzl", "客户资料", jib, "客户资料", showCustomerList),
        c("jib_gsszxmsz", "公司收支项目设置", jib, "公司收支项目设置", funds::openItemList),
        c("jib_gsszzhsz", "公司收支帐号设置", jib, "公司收支帐号设置", funds::openAccountList),
        c("xiaos_khthdj", "客户销售单据", xiaos, "客户销售单据", salesDocument(sales::Mode::Sale)),
        c("xiaos_khxslb", "客户销售列表", xiaos, "客户销售列表", salesListIn(sales::Mode::Sale)),
        c("xiaos_khthlb", "客户退货列表", xiaos, "客户退货列表", sales::openReturnList),
        c("xiaos_khthjj", "客户退货单据", xiaos, "客户退货单据", sales::openCustomerReturn),
        c("xiaos_khzjwl", "客户资金往来", xiaos, "客户资金往来", accounts::openLedger),
        c("xiaos_khzjgl", "客户资金管理", xiaos, "客户资金管理", accounts::openFundStatus),
        c("xiaos_khsjxs", "实际销售", xiaos, "实际销售", sales::openRealSales),
        c("xiaos_wxdj", "维修单据", xiaos, "维修单据", salesDocument(sales::Mode::Repair)),
        c("xiaos_wxlb", "维修列表", xiaos, "维修列表", salesListIn(sales::Mode::Repair)),
        c("caig_gsjhdj", "公司进货单据", caig, "公司进货单据", purchasing::openPurchaseDocument),
        c("caig_gsjhlb", "公司进货列表", caig, "公司进货列表", lineList(purchasing::PurchaseKind, true)),
        c("caig_gsthlb", "公司退货列表", caig, "公司退货列表", lineList(purchasing::ReturnKind, true)),
        c("caig_gsthdj", "公司退货单据", caig, "公司退货单据", purchasing::openPurchaseReturn),
        c("caig_kcgl", "库存管理", caig, "库存管理",
          [](AppContext& ctx, QWidget* parent) { purchasing::openStockWindow(ctx, parent, true); }),
        c("caig_jhmx", "进货明细", caig, "进货明细", lineList(purchasing::PurchaseKind, false)),
        c("caig_jhhz", "进货汇总", caig, "进货汇总[排行]", summaryOf(purchasing::SummaryKind::Purchases)),
        c("caig_sjjh", "实际进货", caig, "实际进货", summaryOf(purchasing::SummaryKind::Net)),
        c("caig_thhz", "退货汇总", caig, "退货汇总[排行]", summaryOf(purchasing::SummaryKind::Returns)),
        c("caig_thmx", "退货明细", caig, "退货明细", lineList(purchasing::ReturnKind, false)),
        c("caig_bzq", "保质期", caig, "保质期", purchasing::openShelfLifeWindow),
        c("tongj_khsjxs", "客户实际销售", tongj, "客户实际销售", sales::openRealSales),
        c("tongj_sjkc", "实际库存", tongj, "实际库存",
          [](AppContext& ctx, QWidget* parent) { purchasing::openStockWindow(ctx, parent, false); }),
        c("tongj_cpsjxs", "产品实际销售", tongj, "产品实际销售", ranking(reports::Id::RealProductSales)),
        c("tongj_yyhz", "营业汇总", tongj, "营业汇总", ranking(reports::Id::BusinessSummary)),
        c("tongj_khxsmx", "客户销售明细", tongj, "客户销售明细", sales::openSalesDetails),
        c("tongj_khxshz", "客户销售汇总", tongj, "客户销售汇总[排行]", ranking(reports::Id::CustomerSales)),
        c("tongj_zyjbhz", "职员经办汇总", tongj, "职员经办汇总[排行]", ranking(reports::Id::StaffSales)),
        c("tongj_cpxshz", "产品销售汇总", tongj, "产品销售汇总[排行]", ranking(reports::Id::ProductSales)),
        c("tongj_khthhz", "客户退货汇总", tongj, "客户退货汇总[排行]", ranking(reports::Id::CustomerReturns)),
        c("tongj_khthmx", "客户退货明细", tongj, "客户退货明细", sales::openReturnDetails),
        c("ric_gssr", "公司收入", ric, "公司收入", bookingOf(funds::Direction::Income)),
        c("ric_gsszgl", "公司收支管理", ric, "公司收支管理", funds::openFundsByItem),
        c("ric_gszhgl", "公司帐号管理", ric, "公司帐号管理", funds::openBalances),
        c("ric_gszc", "公司支出", ric, "公司支出", bookingOf(funds::Direction::Expense)),
        c("ric_srmx", "收入明细", ric, "收入明细", fundsDetails(funds::DetailsMode::Income)),
        c("ric_zcmx", "支出明细", ric, "支出明细", fundsDetails(funds::DetailsMode::Expense)),
        c("jingl_sjxstj", "实际销售统计", jingl, "实际销售统计", sales::openRealSales),
        c("jingl_zyjbtj", "职员经办统计", jingl, "职员经办统计", ranking(reports::Id::StaffSales)),
        c("jingl_sjjhtj", "实际进货统计", jingl, "实际进货统计", summaryOf(purchasing::SummaryKind::Net)),
        c("jingl_sxkcyj", "上限库存预警", jingl, "上限库存预警", purchasing::openUpperAlerts),
        c("jingl_mltj", "毛利统计", jingl, "毛利统计", reports::openProfit),
        c("jingl_xxkcyj", "下限库存预警", jingl, "下限库存预警", purchasing::openLowerAlerts),
        c("jingl_cpsjxstj", "产品实际销售统计", jingl, "产品实际销售统计", ranking(reports::Id::RealProductSales)),
        c("jingl_gsrcsz", "公司日常收支", jingl, "公司日常收支", funds::openFundsByItem),
        c("qit_pos", "pos", qit, "pos销售", pos::openPosWindow),
        c("qit_huanban", "换班", qit, "", [](AppContext& ctx, QWidget* parent) { changeShift(ctx, parent); }),
        c("qit_bianqian", "便签", qit, "", openNotes),
        c("qit_shuoming", "说明", qit, "", openHelp),
        c("qit_tuichu", "退出", qit, "", quit),
    };
}

} // namespace

const QList<Command>& commandTable()
{
    // A function-local static, built on the first call and shared after that, so pointers from
    // findCommand stay valid for the rest of the run.
    static const QList<Command> table = build();
    return table;
}

QStringList commandGroups()
{
    QStringList groups;
    // Groups come out in first-appearance order: 基本数据, 销售管理, 采购进货, 统计查询, 日常收支, 经理查看, 其他.
    for (const Command& c : commandTable())
        if (!groups.contains(c.group))
            groups << c.group;
    return groups;
}

const Command* findCommand(const QString& caption)
{
    // A linear scan where the first match wins. Ignoring case matters only for Latin captions, so
    // "POS" also finds pos.
    for (const Command& c : commandTable())
        if (c.caption.compare(caption, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool runCommand(AppContext& ctx, const Command& command, QWidget* parent)
{
    // Returns false only when the guard refuses. A DbError from the opener is shown and still
    // counts as true, and other exceptions pass through.
    if (!command.guard.isEmpty() && !checkRightWarn(ctx, command.guard, parent))
        return false;
    try {
        command.open(ctx, parent);
    } catch (const DbError& e) {
        msg::error(parent, e.message());
    }
    return true;
}

bool runCaption(AppContext& ctx, const QString& caption, QWidget* parent)
{
    const Command* c = findCommand(caption);
    // False both for an unknown caption and for a refused guard.
    return c && runCommand(ctx, *c, parent);
}

bool openCommandByName(AppContext& ctx, const QString& name, QWidget* parent, const QVariantMap& args)
{
    // Table names are tried first, so a table entry with the same name would take precedence over
    // kh_zjqk and kh_xsmx.
    for (const Command& c : commandTable())
        if (c.name == name)
            return runCommand(ctx, c, parent);
    // A missing argument reads as an empty string and is passed on as such.
    const QString customer = args.value(QStringLiteral("customer")).toString();
    try {
        if (name == QLatin1String("kh_zjqk")) {
            accounts::openStatement(ctx, parent, customer);
            return true;
        }
        if (name == QLatin1String("kh_xsmx")) {
            reports::openCustomerSalesFromList(ctx, parent, customer, args.value(QStringLiteral("name")).toString());
            return true;
        }
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        // A database error is shown and counts as handled, so the caller gets true.
        return true;
    }
    return false;
}

void startPosSale(AppContext& ctx, QWidget* parent)
{
    // The administrator gets PosAdminMessage and never reaches the guard. Everyone else goes
    // through the pos command, including its pos销售 check.
    if (ctx.dm.login().UserName == LoginContext::AdministratorName) {
        msg::information(parent, pos::PosAdminMessage);
        return;
    }
    if (const Command* pos = findCommand(QStringLiteral("pos")))
        runCommand(ctx, *pos, parent);
}

bool changeShift(AppContext& ctx, QWidget* parent)
{
    LoginWindow login(ctx, LoginWindow::Mode::ShiftChange, parent);
    login.exec();
    // Only the Quit ending stops the program, through quitProgram when it is set. The result is
    // false even if quitProgram is unset.
    if (login.ending() == LoginWindow::Ending::Quit) {
        if (ctx.quitProgram)
            ctx.quitProgram();
        return false;
    }
    return true;
}
