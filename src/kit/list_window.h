#pragma once

#include "kit/list_model.h"

#include <QDate>
#include <QDialog>
#include <functional>

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

// The frame of every list window, top to bottom: title panel, tool bar,
// optional date panel "从：" … "到" with "查询" and "全部", optional search box,
// the grid, a status line. A list is a few lines of its own:
//
//     CustomerList::CustomerList(Database& db, QWidget* parent)
//         : kit::ListWindow(db, {{"编号", "编号"}, {"客户名称", "客户名称"},
//                                {"备注", "备注", kit::ColumnSpec::Kind::Text, 2, false}}, parent)
//     {
//         setObjectName("kehu_frm");
//         setWindowTitle("客户");
//         setTitle("客户资料管理");
//         addTool("  新增  ", [this] { addCustomer(); });
//         addCloseTool();
//         addSearchBox();
//         setStatusText("提示：按回车键执行全文检索。");
//         model().setFooter("编号", kit::FooterKind::Count);
//         model().setFooter("客户名称", kit::FooterKind::Label, "合计：");
//         model().setQuery("select 编号,客户名称,备注 from khinfo where 客户名称 <> :walkIn",
//                          {{"walkIn", "普通客户"}});
//         connect(&grid(), &kit::Grid::rowActivated, this, [this](int row) { edit(row); });
//     }
//
// Engine refusals are shown by the grid as error boxes; nothing here throws.
namespace kit {

class Grid;

class ListWindow : public QDialog {
    Q_OBJECT
public:
    ListWindow(Database& db, QList<ColumnSpec> columns, QWidget* parent = nullptr);
    ~ListWindow() override;

    // The title panel's text; also the caption unless a caption of its own
    // was set.
    void setTitle(const QString& title);
    QString title() const;

    ListModel& model() { return *model_; }
    Grid& grid() { return *grid_; }
    QToolBar& toolBar() { return *toolBar_; }

    // A tool bar button that runs onClick; returns its action (for a hint,
    // hiding or disabling).
    QAction* addTool(const QString& text, std::function<void()> onClick);
    // "退出": closes the window. Unless the list has a tool of its own for
    // it (setExportTool(false) before), "导出…" comes just before it.
    QAction* addCloseTool(const QString& text = QStringLiteral("退出"));
    // The grid's "导出…" on the tool bar; returns it.
    QAction* addExportTool();
    void setExportTool(bool on) { exportTool_ = on; }

    // The date panel, both dates today (setDates to change). With a date
    // column, "查询" keeps the rows from the first to the second day, both
    // included, and the all-button shows every row again; rangeQueried() and
    // allQueried() follow either way, so a list whose statement itself
    // changes with the range passes no column and answers them instead.
    void addDatePanel(const QString& dateField = {}, const QString& allText = QStringLiteral("全部"));
    // A further button on the date panel ("删除单据", "打印"...).
    QPushButton* addPanelButton(const QString& text, std::function<void()> onClick);
    QDate fromDate() const;
    QDate toDate() const;
    void setDates(const QDate& from, const QDate& to);
    // What "查询" and the all-button do, for a list that opens on a range.
    void query();
    void showAll();

    // The search box; Enter filters the list by the typed text (the search
    // of the list model) and goes no further.
    QLineEdit* addSearchBox(const QString& caption = QStringLiteral("全文检索："));
    QLineEdit* searchBox() const { return search_; }

    // Lists open maximised (a picker keeps its smaller window).
    void openMaximised();

    void setStatusText(const QString& text);
    QString statusText() const;

signals:
    void rangeQueried(const QDate& from, const QDate& to);
    void allQueried();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void orderTabs();

    ListModel* model_;
    Grid* grid_;
    QLabel* titlePanel_;
    QToolBar* toolBar_;
    QWidget* datePanel_;
    QHBoxLayout* dateLayout_;
    QWidget* searchBar_;
    QLabel* status_;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QList<QPushButton*> panelButtons_;
    QLineEdit* search_ = nullptr;
    QString dateField_;
    bool shownOnce_ = false;
    bool exportTool_ = true;
    QAction* exportToolAction_ = nullptr;
};

} // namespace kit
