/*
 * Measures images pixel by pixel, pulls captured texts out of SVG and writes PNG files. A failed
 * folder or save is recorded with EXPECT, so the test goes on and screenshot still returns its
 * image.
 */
#include "tests/support/pictures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QRegularExpression>
#include <QWidget>

namespace platform::qt::testing {

int inkPixels(const QImage& image) {
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ink += image.pixelColor(x, y) != QColor(Qt::white);
    return ink;
}

double inkShare(const QImage& image) { return image.isNull() ? 0 : double(inkPixels(image)) / (image.width() * image.height()); }

// qGray weighs green most and ignores alpha: pure red gives 87 and pure blue 39, both dark, while
// pure green gives 127 and is not.
int darkPixels(const QImage& image) {
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

bool isBlank(const QImage& image) {
    if (image.isNull()) return true;
    // Reading pixel (0, 0) needs the null check above, since a null image has no pixels.
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            if (image.pixel(x, y) != first) return false;
    return true;
}

std::vector<std::string> matches(const QByteArray& svg, const char* pattern) {
    std::vector<std::string> found;
    auto it = QRegularExpression(pattern).globalMatch(QString::fromUtf8(svg));
    while (it.hasNext()) found.push_back(it.next().captured(1).toStdString());
    return found;
}

void savePicture(const QImage& image, const std::string& name) {
    const QString folder = QStringLiteral(SCREENSHOT_FOLDER);
    EXPECT_TRUE(QDir().mkpath(folder)) << SCREENSHOT_FOLDER;
    EXPECT_TRUE(image.save(folder + "/" + QString::fromStdString(name) + ".png")) << name;
}

QImage screenshot(QWidget& widget, const std::string& name) {
    // Pending events run first, so that queued layout and updates reach the picture.
    QApplication::processEvents();
    const QImage image = widget.grab().toImage();
    savePicture(image, name);
    return image;
}

}  // namespace platform::qt::testing
