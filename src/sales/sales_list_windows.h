#pragma once

#include "kit/list_window.h"
#include "kit/report.h"
#include "sales/sales_lists.h"

#include <optional>

struct AppContext;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

namespace sales {

// The sales list "销售列表" or, in repair mode, "维修记录列表" (xfgl_frm): one
// row per document; "删除单据" undoes the document.
class SalesListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    SalesListWindow(AppContext& ctx, const QString& mode, QWidget* parent = nullptr);

    bool repairMode() const { return repair_; }
    void queryRange();
    void showWhole();
    void deleteCurrent(); // checks the category and the list's right
    void viewCurrent();   // "打印单据" and double-click
    void print();
    kit::Report report();
    // The opening load: today's sales documents, or every repair document.
    void openingLoad();

private:
    void load();

    AppContext& ctx_;
    bool repair_;
    std::optional<DateRange> range_;
    bool salesOnly_ = false;
};

// The document view "查看客户消费" (xf_mx_frm): one document's head and lines,
// with "打印".
class DocumentView : public kit::ListWindow {
    Q_OBJECT
public:
    struct Head {
        QString number, date, customer, staff, remark;
        int labourFee = 0;
        QString repairItem, repairRemark;
    };
    DocumentView(AppContext& ctx, const Head& head, QWidget* parent = nullptr);

    kit::Report report();
    void print();
    const Head& head() const { return head_; }

private:
    AppContext& ctx_;
    Head head_;
};

// The customer return list "客户退货列表" (kh_tuihuo_m_frm): one row per
// return line, a tree of the customers on the left.
class ReturnListWindow : public kit::ListWindow {
    Q_OBJECT
public:
    explicit ReturnListWindow(AppContext& ctx, QWidget* parent = nullptr);

    void queryRange();
    void showWhole();
    void showCustomer(const QString& name); // empty: everyone
    void deleteCurrent();
    void newReturn();
    void print();
    void printCurrent();
    kit::Report report();
    QTreeWidget* tree() const { return tree_; }
    void reloadTree();

private:
    void load();

    AppContext& ctx_;
    QTreeWidget* tree_;
    std::optional<DateRange> range_;
    QString customerName_;
};

void openSalesList(AppContext& ctx, QWidget* parent, Mode mode);
void openReturnList(AppContext& ctx, QWidget* parent);
// The document view of a saved document, its head read from the database.
void openDocumentView(AppContext& ctx, QWidget* parent, const QString& documentNo);

} // namespace sales
