#include "purchasing/purchasing_windows.h"

#include "workbench/app_context.h"
#include "kit/messages.h"
#include "purchasing/purchase_document_window.h"
#include "purchasing/purchase_return_window.h"
#include "purchasing/stock_alert_windows.h"
#include "purchasing/stock_window.h"

#include <QDir>

namespace purchasing {

namespace {

const QString NotYet = QStringLiteral("此功能尚未完成");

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
