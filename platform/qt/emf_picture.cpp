/*
 * Loads a metafile into a player and replays its records on any QPainter. Reading a file goes
 * through fromBytes, and both painting at own size and toImage end in the paint overload that
 * takes a rectangle. The painter gets its earlier state back after a replay.
 */
#include "platform/qt/emf_picture.h"

#include <vector>

#include "platform/qt/painter_canvas.h"
#include "platform/stream.h"

namespace platform::qt {

EmfPicture EmfPicture::fromFile(const std::filesystem::path& path) {
    const std::vector<std::byte> bytes = readWholeFile(path);
    return fromBytes(bytes, path.string());
}

EmfPicture EmfPicture::fromBytes(std::span<const std::byte> emf, const std::string& source) {
    EmfPicture picture;
    picture.player_ = EmfPlayer::read(emf, source);
    return picture;
}

QSize EmfPicture::size() const {
    const Size size = player_.size();
    return {size.width, size.height};
}

void EmfPicture::paint(QPainter& painter, QPointF topLeft) const { paint(painter, QRectF(topLeft, QSizeF(size()))); }

void EmfPicture::paint(QPainter& painter, const QRectF& target) const {
    const QRect box = target.toRect();
    if (player_.empty() || box.isEmpty()) return;
    // The canvas changes pen, brush and font, and the hint below is set too; the caller's painter
    // must not keep these.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    PainterCanvas canvas(painter);
    // The edges are computed because QRect::right() is left + width - 1: a box at 10 of width 100
    // must end at 110, not 109.
    player_.play(canvas, {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()});
    painter.restore();
}

QImage EmfPicture::toImage(QColor background) const {
    if (isNull() || size().isEmpty()) return {};
    QImage image(size(), QImage::Format_ARGB32);
    // Qt gives a null image when the pixels cannot be allocated, and a painter could not open on
    // it.
    if (image.isNull()) return {};
    // A new QImage holds uninitialised pixels, so the fill must come before painting.
    image.fill(background);
    QPainter painter(&image);
    paint(painter, QPointF(0, 0));
    return image;
}

}  // namespace platform::qt
