#include "purchasing/purchasing_windows.h"

#include "app/commands.h"
#include "app/messages.h"

namespace purchasing {

namespace {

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

std::function<void()>& stockListener()
{
    static std::function<void()> listener;
    return listener;
}

} // namespace

void setLineListOpener(LineListOpener opener) { lineListOpener() = std::move(opener); }
void setProductLinesOpener(ProductLinesOpener opener) { productLinesOpener() = std::move(opener); }

void openLineList(AppContext& ctx, QWidget* parent, const QString& kind, bool allowDelete)
{
    if (const LineListOpener& open = lineListOpener())
        open(ctx, parent, kind, allowDelete);
    else
        msg::information(parent, NotYetMessage);
}

void openProductLines(AppContext& ctx, QWidget* parent, const QString& kind, const QString& productNo,
                      std::optional<DateRange> range)
{
    if (const ProductLinesOpener& open = productLinesOpener())
        open(ctx, parent, kind, productNo, range);
    else
        msg::information(parent, NotYetMessage);
}

void setStockChangedListener(std::function<void()> listener) { stockListener() = std::move(listener); }

void notifyStockChanged()
{
    // A copy: the listener may stop listening while it runs.
    if (const std::function<void()> listener = stockListener())
        listener();
}

} // namespace purchasing
