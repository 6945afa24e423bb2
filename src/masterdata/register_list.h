#pragma once

#include "data/outcome.h"
#include "kit/list_window.h"
#include "kit/report.h"

struct AppContext;

// The frame the customer and staff lists share: tool bar "  新增  ",
// "  修改  ", "  删除  ", "打印", "退出", the search box, and the rules of
// an empty list, deleting and printing. Each list adds its columns, its
// statement and its windows.
namespace masterdata {

inline const QString NoDataMessage = QStringLiteral("没有数据");
inline const QString NothingToDeleteMessage = QStringLiteral("没有记录可供删除！");
inline const QString DeletedMessage = QStringLiteral("删除成功！");

class RegisterList : public kit::ListWindow {
    Q_OBJECT
public:
    struct Setup {
        QString nameField;           // 客户名称, 姓名
        QString deleteQuestionTitle; // "询问：要删除此客户吗？"
        QString reportName;          // layout key: kh_list, zy_list
        QString reportTitle;         // 客户资料, 职员资料
        QString companyObject;       // text object of the company name
        QString dateObject;          // text object of the print date
    };

    RegisterList(AppContext& ctx, QList<kit::ColumnSpec> columns, Setup setup, QWidget* parent = nullptr);

    // The row the tools act on: the current one, or the first when none was
    // chosen yet (a freshly opened list stands on its first row); -1 when
    // the list is empty.
    int actingRow();

    // The tools.
    void addRecord();
    void editRecord();
    void deleteRecord();
    void print();
    // What "打印" hands to the preview.
    kit::Report report();

    QAction* editTool() const { return editTool_; }

protected:
    virtual void openNew() = 0;
    virtual void openEdit(int row) = 0;
    // Double-click or Enter on a row.
    virtual void activateRow(int row) { openEdit(row); }
    virtual Outcome mayRemove(const QString& number) = 0;
    virtual Outcome remove(const QString& number) = 0;

    QString text(int row, const QString& field);
    // Reads the list again, staying near the row that was current.
    void reread();

    bool eventFilter(QObject* watched, QEvent* event) override;

    AppContext& ctx_;

private:
    void activate(int row);

    Setup setup_;
    QAction* editTool_ = nullptr;
};

} // namespace masterdata
