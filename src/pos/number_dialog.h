#pragma once

#include "pos/pos_query.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace pos {

// The number dialog: a quantity, a percentage or a price. Enter and "确定"
// both close only on a value that passes the mode's check.
class NumberDialog : public QDialog {
    Q_OBJECT
public:
    NumberDialog(NumberMode mode, const QString& value, const QString& prompt, QWidget* parent = nullptr);
    QString text() const;
    QLineEdit* edit() const { return edit_; }

private:
    void tryAccept();
    NumberMode mode_;
    QLineEdit* edit_;
};

std::optional<QString> askNumber(QWidget* parent, NumberMode mode, const QString& value, const QString& prompt);

} // namespace pos
