#pragma once

#include "masterdata/person_window.h"
#include "masterdata/staff.h"

class QComboBox;

// The new-staff window (new_zy_frm, "新增职员资料") and the edit-staff
// window (edit_zy_frm, "修改").
class StaffWindow : public masterdata::PersonWindow {
    Q_OBJECT
public:
    // A new member; the next number is shown, the saved one is drawn when
    // saving.
    explicit StaffWindow(DataModule& dm, QWidget* parent = nullptr);
    // An existing member, loaded from the list's row.
    StaffWindow(DataModule& dm, const staff::Member& row, QWidget* parent = nullptr);

protected:
    Outcome update() override;
    Result<QString> create() override;

private:
    void build();
    staff::Member fields() const;

    QComboBox* sex_;
    QLineEdit* idCard_;
};
