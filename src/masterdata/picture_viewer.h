#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;

namespace masterdata {

// "原图查看": the picture at its natural size in a borderless window centred
// on the screen; a click on the picture closes it.
class PictureViewer : public QDialog {
    Q_OBJECT
public:
    PictureViewer(const QPixmap& picture, QWidget* parent = nullptr);
    QLabel* picture() const { return picture_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* picture_;
};

} // namespace masterdata
