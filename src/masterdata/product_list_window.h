#pragma once

#include "masterdata/texts.h"

#include "workbench/open_documents.h"
#include "kit/list_window.h"
#include "kit/report.h"

#include <QString>

struct AppContext;
class QLineEdit;

namespace masterdata {

class CategoryPane;

// The statement the product list reads; the column names are those the
// edit window and the pickers use.
inline const QString ProductListSql = QStringLiteral(
    "select bianhao as 编号,pbianhao,mingcheng as 产品名称,pinyin as 名称拼音简码,tiaoxingma as 条形码,xinghao as 型号,"
    "guige as 规格,miaoshu as 描述,jiliangdanwei as 计量单位,jinjia as 进价,cankaoshoujia as 参考销售价格,beizhu as 备注,"
    "cptype as 产品种类, PosDiscount,bottom2,top2, Discount  from spinfo ");

inline const QString PickerTitle = QStringLiteral("选择产品");
inline const QString PickerStatus = QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择");

// "产品" (chanpin_frm): the products with their category tree, the barcode
// search and the full-text search. With a document window open it is the
// picker that hands the chosen product to the document.
class ProductListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit ProductListWindow(AppContext& ctx, QWidget* parent = nullptr);

    // How a document window shows the list as its picker.
    void setPickerLook(const documents::PickerLook& look);

    CategoryPane* categories() const { return pane_; }
    QLineEdit* barcodeBox() const { return barcode_; }

    void addProduct();
    void editProduct();
    void deleteProduct();
    void print();
    // 打印标签: the selected products, or all of the list, or the current one.
    void printLabels();
    // 生成店内码: shop codes for the selected products, or for the list or
    // the current product, each only when it has no barcode yet.
    void generateShopCodes();
    // Double-click or 选定.
    void choose();
    void showSalesPrices();
    void showPurchasePrices();
    void changeCategory();
    // Enter in "条形码：".
    void searchBarcode();

    // The row the commands act on; -1 for an empty list.
    int currentRow() const;
    documents::ProductChoice choiceAt(int row) const;
    // What 打印 hands to the report printer.
    kit::Report report() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openEditWindow(const QString& number);
    QList<int> selectedRows() const;
    void fetchWholeList();
    void showCategory(const QString& key);
    QString numberAt(int row) const;

    AppContext& ctx_;
    CategoryPane* pane_;
    QLineEdit* barcode_ = nullptr; // polish events reach eventFilter before the constructor sets it
};

// Gives the products that have no barcode their shop codes and says which
// codes were given, or why none; true when a code was written.
bool giveShopCodes(Database& db, const QStringList& numbers, QWidget* parent);

// "产品资料" of the main window: the list opened maximized.
void openProductList(AppContext& ctx, QWidget* parent);
// The list as the picker of an open document window.
void openProductPicker(AppContext& ctx, QWidget* parent, const documents::PickerLook& look);

// "查看历史价格" (lishijiage_frm): earlier prices of a product, read with the
// statement its opener gives.
class PriceHistoryWindow : public kit::ListWindow {
    Q_OBJECT
public:
    PriceHistoryWindow(Database& db, const QString& title, const QString& sql, const Params& params,
                       QWidget* parent = nullptr);
};

} // namespace masterdata
