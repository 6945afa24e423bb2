/*
 * Opens the purchasing windows as modal dialogs and holds two replaceable openers, one for the
 * purchase or return line lists and one for a single product's lines. Each opener lives in a
 * function-local static that the set functions overwrite. The open functions call the registered
 * opener when one is set, and otherwise show the not-yet-finished message. Label printing first
 * checks the right, then reads the document's purchase lines, asks whether to print per piece or
 * per line, and passes products and copies to the window named "biaoqian".
 */
#include "purchasing/purchasing_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "data/data_module.h"
#include "purchasing/purchase_document_window.h"
#include "purchasing/purchase_return_window.h"
#include "purchasing/stock_alert_windows.h"
#include "purchasing/stock_window.h"

#include <QDir>
#include <QSqlQuery>

namespace purchasing {

namespace {

const QString NotYet = QStringLiteral("此功能尚未完成");

// A function-local static exists on first use, whatever order the program's statics are built in.
// An empty std::function tests false, which openLineList takes to mean that no window is
// registered.
LineListOpener& lineListOpener()
{
    static LineListOpener opener;
    return opener;
}

ProductLinesOpener& productLinesOpener()
{
    static ProductLinesOpener opener;
    return opener;
}

} // namespace

// Replaces any earlier opener. Passing an empty function makes the open calls fall back to the
// not-yet-finished message.
void setLineListOpener(LineListOpener opener) { lineListOpener() = std::move(opener); }
void setProductLinesOpener(ProductLinesOpener opener) { productLinesOpener() = std::move(opener); }

void openLineList(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete)
{
    if (lineListOpener())
        lineListOpener()(ctx, parent, kind, allowDelete);
    else
        msg::information(parent, NotYet);
}

void openProductLines(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                      std::optional<DateRange> range)
{
    if (productLinesOpener())
        productLinesOpener()(ctx, parent, kind, productNo, range);
    else
        msg::information(parent, NotYet);
}

void openPurchaseDocument(AppContext& ctx, QWidget* parent)
{
    PurchaseDocumentWindow w(ctx, parent);
    w.exec();
}

void printDocumentLabels(AppContext& ctx, QWidget* parent, const QString& documentNo)
{
    // Refused before the question, not after the clerk answered it.
    if (!checkRightWarn(ctx, QStringLiteral("打印标签"), parent))
        return;
    QStringList products;
    QVariantList copies;
    // A database error ends the command with the engine's message before any question is asked.
    try {
        QSqlQuery q = ctx.dm.db().query(QStringLiteral("SELECT cpbh, shuliang FROM inout WHERE liushuihao = :no AND "
                                                       "leibei = :kind ORDER BY ID"),
                                        {{"no", documentNo}, {"kind", PurchaseKind}});
        while (q.next()) {
            products << q.value(0).toString();
            // Negative quantities become zero copies, so a line of -3 asks for no labels instead
            // of a negative count.
            copies << std::max(0, q.value(1).toInt());
        }
    } catch (const DbError& e) {
        msg::error(parent, e.message());
        return;
    }
    // A number with no lines of the purchase kind stops here, whether it belongs to a return or to
    // nothing.
    if (products.isEmpty()) {
        msg::information(parent, QStringLiteral("进货单据 %1 没有明细").arg(documentNo));
        return;
    }
    // One label for each piece received, or one for each line.
    if (!msg::yesNo(parent, QStringLiteral("单据 %1：按进货数量每件打印一张标签吗？\n选“否”每行打印一张。").arg(documentNo),
                    QStringLiteral("打印标签")))
        copies.clear();
    // After "yes", copies[i] is the clamped quantity of products[i], in the lines' ID order. After
    // "no", copies is empty while products still lists every line.
    ctx.open(QStringLiteral("biaoqian"), parent,
             {{QStringLiteral("products"), QVariant(products)}, {QStringLiteral("copies"), QVariant(copies)}});
}

void openPurchaseReturn(AppContext& ctx, QWidget* parent)
{
    PurchaseReturnWindow w(ctx, {}, parent);
    w.exec();
}

void openStockWindow(AppContext& ctx, QWidget* parent, bool withDocuments)
{
    StockWindow w(ctx, withDocuments, parent);
    w.exec();
}

void openUpperAlerts(AppContext& ctx, QWidget* parent)
{
    StockAlertWindow w(ctx, StockAlertWindow::Level::Upper, parent);
    w.exec();
}

void openLowerAlerts(AppContext& ctx, QWidget* parent)
{
    StockAlertWindow w(ctx, StockAlertWindow::Level::Lower, parent);
    w.exec();
}

} // namespace purchasing
