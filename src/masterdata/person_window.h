#pragma once

#include "data/outcome.h"
#include "masterdata/entry_form.h"

#include <functional>

class DataModule;
class QLineEdit;
class QPlainTextEdit;

namespace masterdata {

// What the customer and the staff windows share: the number (proposed for a
// new record, fixed for an existing one), the name whose initials are written
// as it is typed, the contact fields, and saving as a new or changed record.
class PersonWindow : public EntryWindow {
    Q_OBJECT
public:
    bool isNew() const { return isNew_; }

signals:
    // A record was stored; lists showing it read again.
    void saved(const QString& number);

protected:
    struct Contact {
        QString number, name, initials, phone, mobile, other, memo;
    };

    PersonWindow(DataModule& dm, bool isNew, QWidget* parent);
    // Number, name and initials, in this order.
    void addNameFields(const QString& nameCaption, const QString& nameObject, const QString& initialsCaption);
    // Phone, mobile, other contact and memo; the name takes the focus.
    void addContactFields();
    // The next number as a proposal: the saved one is drawn when saving.
    void proposeNumber(const std::function<QString()>& propose);
    void showContact(const Contact& c);
    Contact contact() const;

    void save() final;
    virtual Outcome update() = 0;
    virtual Result<QString> create() = 0;

    DataModule& dm_;

private:
    bool isNew_;
    QLineEdit* number_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* initials_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QLineEdit* other_ = nullptr;
    QPlainTextEdit* memo_ = nullptr;
};

} // namespace masterdata
