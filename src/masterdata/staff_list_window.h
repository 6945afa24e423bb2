#pragma once

#include "workbench/open_documents.h"
#include "masterdata/register_list.h"
#include "masterdata/staff.h"

// The staff list (zhiyuan_frm, "职员"). While a document that records a
// handling employee is open, a double-click or "选定" hands the row to it.
class StaffListWindow : public masterdata::RegisterList {
    Q_OBJECT
public:
    explicit StaffListWindow(AppContext& ctx, QWidget* parent = nullptr);

    // The look a document gives the list before showing it as its picker.
    void setPickerLook(const documents::PickerLook& look);

    staff::Member memberAt(int row);
    // "选定": hands the acting row to the open document.
    void choose();
    QAction* chooseAction() const { return choose_; }

protected:
    void openNew() override;
    void openEdit(int row) override;
    void activateRow(int row) override;
    Outcome mayRemove(const QString& number) override;
    Outcome remove(const QString& number) override;

private:
    QAction* choose_ = nullptr;
};

inline const QString StaffPickerTitle = QStringLiteral("选择职员");
inline const QString PickerStatusText = QStringLiteral("双击鼠标左键或者单击鼠标右键点[选定]进行选择");

// The command "职员资料".
void showStaffList(AppContext& ctx, QWidget* parent);
// The list as a document's picker; registered with documents at start.
void openStaffPicker(AppContext& ctx, QWidget* parent, const documents::PickerLook& look);
