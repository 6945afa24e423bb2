#pragma once

#include "kit/list_window.h"
#include "kit/report.h"

struct AppContext;

// The stock alerts: the stock products at or above their upper level
// ("上限库存预警") or at or below their lower level ("下限库存预警"). Opened
// only on request; the list is read once.
namespace purchasing {

class StockAlertWindow : public kit::ListWindow {
    Q_OBJECT
public:
    enum class Level { Upper, Lower };

    StockAlertWindow(AppContext& ctx, Level level, QWidget* parent = nullptr);
    ~StockAlertWindow() override;

    Level level() const { return level_; }
    void print();
    kit::Report report();

private:
    AppContext& ctx_;
    Level level_;
};

} // namespace purchasing
