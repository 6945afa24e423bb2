#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace masterdata {

// The frame of the record windows (customer, staff): an optional title
// panel, rows of caption, field and hint with each caption as its field's
// buddy, an optional status line and the buttons "保存" and "放弃". Enter in
// a field moves to the next one; "放弃" closes without writing.
class EntryWindow : public QDialog {
    Q_OBJECT
public:
    explicit EntryWindow(QWidget* parent = nullptr);

protected:
    void setTitlePanel(const QString& text);
    void setStatusText(const QString& text);
    QLineEdit* addLine(const QString& caption, const QString& objectName, const QString& hint = {});
    QComboBox* addCombo(const QString& caption, const QString& objectName, const QStringList& items);
    QPlainTextEdit* addMemo(const QString& caption, const QString& objectName, const QString& hint = {});
    // Called by "保存"; shows its own messages.
    virtual void save() = 0;
    // Shows the refusal of a service or the engine's error; true when done.
    template <typename Fn>
    bool attempt(Fn fn);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRow(const QString& caption, QWidget* field, const QString& hint);
    void showRefusal(const QString& text);
    void showEngineError(const QString& text);

    QLabel* titlePanel_;
    QGridLayout* grid_;
    QLabel* status_;
    QPushButton* save_;
    QPushButton* cancel_;
    int rows_ = 0;
};

} // namespace masterdata

#include "data/db_error.h"

template <typename Fn>
bool masterdata::EntryWindow::attempt(Fn fn)
{
    try {
        const auto outcome = fn();
        if (!outcome) {
            showRefusal(outcome.message());
            return false;
        }
        return true;
    } catch (const DbError& e) {
        showEngineError(e.message());
        return false;
    }
}
