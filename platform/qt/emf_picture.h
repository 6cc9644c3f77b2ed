#pragma once
// Showing Enhanced Metafiles (.emf): the file is read by our own player (platform/emf_player.h)
// and its records played through the painter canvas at the picture's size or scaled.
#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "platform/emf_player.h"

namespace platform::qt {

class EmfPicture {
public:
    EmfPicture() = default;  // the empty picture: no size, paints nothing
    // Raise EInOutError naming the file when it cannot be read or is not a whole metafile.
    static EmfPicture fromFile(const std::filesystem::path& path);
    static EmfPicture fromBytes(std::span<const std::byte> emf, const std::string& source);

    bool isNull() const { return player_.empty(); }
    QSize size() const;  // in pixels, from the metafile's frame
    // At its own size, its top-left corner at topLeft; or scaled into target.
    void paint(QPainter& painter, QPointF topLeft) const;
    void paint(QPainter& painter, const QRectF& target) const;
    // The picture alone on a background of the given colour.
    QImage toImage(QColor background = Qt::white) const;

private:
    EmfPlayer player_;
};

}  // namespace platform::qt
