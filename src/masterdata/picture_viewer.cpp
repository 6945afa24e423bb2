/*
 * Shows a pixmap at its own size in a fixed, frameless dialog with a hint in a status bar. The
 * label's event filter closes the dialog as accepted on a mouse release over the picture.
 */
#include "masterdata/picture_viewer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace masterdata {

PictureViewer::PictureViewer(const QPixmap& picture, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("look_pic_frm"));
    setWindowTitle(QStringLiteral("原图查看"));
    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setPixmap(picture);
    picture_->setFixedSize(picture.size());
    picture_->installEventFilter(this);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("提示：点击图片关闭。"), status));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(picture_);
    layout->addWidget(status);
    // The 4 is the 2-pixel margin on each side: a 300×200 picture with a 20-pixel status bar gives
    // 304×224.
    setFixedSize(picture.width() + 4, picture.height() + status->sizeHint().height() + 4);
    // Centred on the parent's screen, else the primary one; with no screen the dialog is not
    // moved.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool PictureViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == picture_ && event->type() == QEvent::MouseButtonRelease) {
        accept();
        // Consumed, so the label does not handle the release as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace masterdata
