#pragma once
// Raster page pictures (the scanned bibliography pages are JPEG), read and written through Qt's
// own image plug-ins.
#include <QImage>
#include <filesystem>

namespace platform::qt {

// Raises EInOutError naming the file when it is missing or not a picture Qt can read.
QImage readPagePicture(const std::filesystem::path& path);
// As JPEG, written whole or not at all; raises EInOutError on failure.
void writeJpegPicture(const QImage& image, const std::filesystem::path& path, int quality = 85);

}  // namespace platform::qt
