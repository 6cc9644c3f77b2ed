/*
 * Reads raster pictures and writes JPEG files through Qt, turning Qt's failure results into
 * EInOutError with the path and Qt's own reason in the message.
 */
#include "platform/qt/page_picture.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include "platform/errors.h"

namespace platform::qt {

namespace {
QString qPath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }
}  // namespace

QImage readPagePicture(const std::filesystem::path& path) {
    QImageReader reader(qPath(path));
    QImage image = reader.read();
    if (image.isNull()) throw EInOutError("Cannot read picture \"" + path.string() + "\". " + reader.errorString().toStdString());
    return image;
}

void writeJpegPicture(const QImage& image, const std::filesystem::path& path, int quality) {
    // Collects the data in a temporary file that replaces the target only on commit; leaving by an
    // exception before that keeps an existing file as it was.
    QSaveFile file(qPath(path));
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError("Cannot write \"" + path.string() + "\". " + file.errorString().toStdString());
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    // The order matters: a failed write skips commit, so a partial picture never takes the
    // target's place.
    if (!writer.write(image) || !file.commit())
        throw EInOutError("Cannot write \"" + path.string() + "\". " + writer.errorString().toStdString());
}

}  // namespace platform::qt
