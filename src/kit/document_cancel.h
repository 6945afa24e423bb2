#pragma once

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QAbstractItemView;
class QDialog;

// "取消" and Esc of a document window: the cell being edited is dropped, not
// checked, and the window closes with nothing written. Without this a click
// on "取消" first moves the focus out of the cell, which posts it; a refused
// value then brings its message back and the window never closes.
//
//     cancel_ = new kit::DocumentCancel(this, grid, cancelButton);
//     // in the window's own checks of posted cells:
//     if (cancel_->discarding()) return;
namespace kit {

class DocumentCancel : public QObject {
    Q_OBJECT
public:
    // grid may be null for a window without lines. The button leaves the
    // focus where it is when clicked (it is still reached with Tab).
    DocumentCancel(QDialog* window, QAbstractItemView* grid, QAbstractButton* cancelButton);
    ~DocumentCancel() override;

    // Drops the edit in progress and closes the window (reject).
    void cancel();
    // True from the moment the window is being cancelled or closed; checks
    // of posted cells stay silent then.
    bool discarding() const { return discarding_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropEdit();

    QDialog* window_;
    QPointer<QAbstractItemView> grid_;
    bool discarding_ = false;
};

} // namespace kit
