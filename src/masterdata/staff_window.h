#pragma once

#include "masterdata/entry_form.h"
#include "masterdata/staff.h"

class DataModule;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// The new-staff window (new_zy_frm, "新增职员资料") and the edit-staff
// window (edit_zy_frm, "修改").
class StaffWindow : public masterdata::EntryWindow {
    Q_OBJECT
public:
    // A new member; the next number is shown, the saved one is drawn when
    // saving.
    explicit StaffWindow(DataModule& dm, QWidget* parent = nullptr);
    // An existing member, loaded from the list's row.
    StaffWindow(DataModule& dm, const staff::Member& row, QWidget* parent = nullptr);

    bool isNew() const { return isNew_; }

signals:
    void saved(const QString& number);

protected:
    void save() override;

private:
    void build();
    staff::Member fields() const;

    DataModule& dm_;
    bool isNew_;
    QLineEdit* number_;
    QLineEdit* name_;
    QLineEdit* initials_;
    QComboBox* sex_;
    QLineEdit* idCard_;
    QLineEdit* phone_;
    QLineEdit* mobile_;
    QLineEdit* other_;
    QPlainTextEdit* memo_;
};
