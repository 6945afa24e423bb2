#pragma once

#include "purchasing/purchasing.h"

#include <QString>

#include <functional>
#include <optional>

struct AppContext;
class QWidget;

// How the purchasing windows open each other without knowing one another:
// the list and details windows register their openers when the program
// starts, and the stock window and the summaries call them.
namespace purchasing {

using LineListOpener = std::function<void(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete)>;
using ProductLinesOpener = std::function<void(AppContext& ctx, QWidget* parent, const QString& kind,
                                              const QString& productNo, std::optional<DateRange> range)>;

void setLineListOpener(LineListOpener opener);
void setProductLinesOpener(ProductLinesOpener opener);

// The purchase or return list (kind "进货" / "退货"), modally; without
// allowDelete its "删除单据" is hidden. Says "此功能尚未完成" while no list
// is registered.
void openLineList(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete);
// One product's purchase or return lines, all of them or those in range.
void openProductLines(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                      std::optional<DateRange> range);

// A window that shows stock (the stock window) listens while it is open;
// a list deletion tells it to read its list again. Setting an empty
// function stops listening.
void setStockChangedListener(std::function<void()> listener);
void notifyStockChanged();

} // namespace purchasing
