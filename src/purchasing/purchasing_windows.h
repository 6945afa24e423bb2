#pragma once

#include "purchasing/purchasing.h"

#include <QString>
#include <functional>
#include <optional>

struct AppContext;
class QWidget;

// How the purchasing windows open one another. The document, return, stock
// and alert windows are opened here; the purchase and return lists and the
// details of one product are windows of their own that register their
// openers when the program starts, so the stock window calls them without
// knowing them.
namespace purchasing {

// The purchase ("进货") or return ("退货") list; allowDelete shows "删除单据".
using LineListOpener = std::function<void(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete)>;
// One product's purchase or return lines, all of them or those of a range.
using ProductLinesOpener = std::function<void(AppContext& ctx, QWidget* parent, const QString& kind,
                                              const QString& productNo, std::optional<DateRange> range)>;

void setLineListOpener(LineListOpener opener);
void setProductLinesOpener(ProductLinesOpener opener);
// Modal; say "此功能尚未完成" while no window is registered.
void openLineList(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete);
void openProductLines(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                      std::optional<DateRange> range);

// The windows of the main window's commands, each modal.
void openPurchaseDocument(AppContext& ctx, QWidget* parent);
void openPurchaseReturn(AppContext& ctx, QWidget* parent);
// "库存管理", or "实际库存" without the buttons that open the documents.
void openStockWindow(AppContext& ctx, QWidget* parent, bool withDocuments);
void openUpperAlerts(AppContext& ctx, QWidget* parent);
// 打印标签 for a saved purchase document: asks for one label per piece
// received or one per line, then opens the label window with its products.
void printDocumentLabels(AppContext& ctx, QWidget* parent, const QString& documentNo);
void openLowerAlerts(AppContext& ctx, QWidget* parent);

} // namespace purchasing
