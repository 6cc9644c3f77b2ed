/*
 * Shows one picture at a time, a metafile or an image, on a white area. Each setter empties the
 * other kind, so at most one of the two members is set; pictureSize and paintEvent rely on this.
 * Every change calls updateGeometry, so that layouts ask for the size hints again, and update,
 * which schedules the repaint.
 */
#include "platform/qt/picture_view.h"

#include <QPainter>

namespace platform::qt {

PictureView::PictureView(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
}

void PictureView::setPicture(const EmfPicture& picture) {
    image_ = QImage();
    picture_ = picture;
    updateGeometry();
    update();
}

void PictureView::setImage(const QImage& image) {
    picture_ = EmfPicture();
    image_ = image;
    updateGeometry();
    update();
}

void PictureView::clear() {
    picture_ = EmfPicture();
    image_ = QImage();
    updateGeometry();
    update();
}

void PictureView::setScaled(bool scaled) {
    scaled_ = scaled;
    updateGeometry();
    update();
}

QSize PictureView::pictureSize() const { return picture_.isNull() ? image_.size() : picture_.size(); }

QSize PictureView::sizeHint() const {
    const QSize own = pictureSize();
    // An empty area still asks for some room in its layout.
    return own.isEmpty() ? QSize(200, 150) : own;
}

// Scaled, the picture follows the area, so the area may shrink almost to nothing.
QSize PictureView::minimumSizeHint() const { return scaled_ ? QSize(16, 16) : pictureSize(); }

void PictureView::paintEvent(QPaintEvent*) {
    if (isEmpty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRectF target(QPointF(0, 0), QSizeF(pictureSize()));
    if (scaled_ && !pictureSize().isEmpty()) {
        // The tighter side decides: a picture of 400 by 200 in an area of 300 by 300 is drawn 300
        // by 150, from the top-left corner.
        QSizeF fitted = QSizeF(pictureSize()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        target = QRectF(QPointF(0, 0), fitted);
    }
    if (!picture_.isNull()) picture_.paint(painter, target);
    else painter.drawImage(target, image_);
}

}  // namespace platform::qt
