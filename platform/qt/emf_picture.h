#pragma once
// Showing Enhanced Metafiles (.emf): the file is checked record by record, converted to SVG in
// memory (libemf2svg) and painted with QSvgRenderer at its own size.
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

class QSvgRenderer;

namespace platform::qt {

// The SVG text of an Enhanced Metafile. Raises ParseError (an EInOutError) for bytes that are not
// a whole metafile: a wrong header, a record running past the end, no end record.
QByteArray emfToSvg(std::span<const std::byte> emf, const std::string& source);

class EmfPicture {
public:
    EmfPicture() = default;  // the empty picture: no size, paints nothing
    // Raise EInOutError naming the file when it cannot be read or is not a metafile.
    static EmfPicture fromFile(const std::filesystem::path& path);
    static EmfPicture fromBytes(std::span<const std::byte> emf, const std::string& source);

    bool isNull() const { return renderer_ == nullptr; }
    QSize size() const;  // in pixels, from the metafile's frame
    const QByteArray& svg() const { return svg_; }
    // At its own size, its top-left corner at topLeft; or scaled into target.
    void paint(QPainter& painter, QPointF topLeft) const;
    void paint(QPainter& painter, const QRectF& target) const;
    // The picture alone on a background of the given colour.
    QImage toImage(QColor background = Qt::white) const;

private:
    QByteArray svg_;
    std::shared_ptr<QSvgRenderer> renderer_;  // shared: pictures are copied into forms by value
};

}  // namespace platform::qt
