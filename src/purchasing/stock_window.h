#pragma once

#include "kit/list_window.h"
#include "kit/report.h"

struct AppContext;

namespace kit {
class CategoryTreeView;
}

// The stock window "库存管理": the stock products by category with their
// quantity, average cost and value; from here a purchase, a return and the
// purchase and return lines of a product are opened.
namespace purchasing {

inline const QString NoRightMessage = QStringLiteral("您的权限不够，不能操作此项！");
inline const QString OnlyStockPurchase = QStringLiteral("请注意，只有“计库存产品”才可以进货。");
inline const QString OnlyStockReturn = QStringLiteral("请注意，只有“计库存产品”才可以退货。");

class StockWindow : public kit::ListWindow {
    Q_OBJECT
public:
    // withDocuments: the "  进货  " and "退货" buttons ("实际库存" has none).
    StockWindow(AppContext& ctx, bool withDocuments, QWidget* parent = nullptr);
    ~StockWindow() override;

    kit::CategoryTreeView& tree() { return *tree_; }
    QAction* purchaseAction() const { return purchase_; }
    QAction* returnAction() const { return return_; }

    void purchase();       // "  进货  "
    void purchaseReturn(); // "退货": the current product is returned
    void print();
    // 打印标签 for the selected products.
    void printLabels();
    kit::Report report();
    void reload();          // 刷新: the statement of the moment again
    void removeZeroStock(); // 去除零库存商品
    // 查看进货明细 / 查看退货明细 of the current product.
    void showProductLines(const QString& kind);
    // 所有进货明细 / 所有退货明细.
    void showAllLines(const QString& kind);

    // The product of the current row (the first row when none is current);
    // empty for an empty list.
    QString currentProductNo();

private:
    bool mayWrite(const QString& right, const QString& emptyText);
    void selectProduct(const QString& productNo);

    AppContext& ctx_;
    kit::CategoryTreeView* tree_;
    QAction* purchase_;
    QAction* return_;
};

} // namespace purchasing
