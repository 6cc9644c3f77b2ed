#pragma once
// What the GUI tests measure in the pictures they draw: whether anything was drawn and how much,
// the texts of an SVG document, and screenshots left under the build folder
// ("tests/screenshots/<name>.png") for a person to look at.
#include <QByteArray>
#include <QImage>
#include <string>
#include <vector>

class QWidget;

namespace platform::qt::testing {

// The pixels that are not white.
int inkPixels(const QImage& image);
// The share of pixels that are not white; 0 for a null image.
double inkShare(const QImage& image);
// The pixels darker than mid grey: lines and texts, not a coloured background.
int darkPixels(const QImage& image);
// Whether the image is null or all one colour (every second pixel of every second row is
// compared with the first).
bool isBlank(const QImage& image);
// The first capture group of each match of pattern in the SVG text, in document order.
std::vector<std::string> matches(const QByteArray& svg, const char* pattern);
// Saves the image as "<name>.png" in the screenshot folder; a failed save fails the test.
void savePicture(const QImage& image, const std::string& name);
// What the widget shows once pending events are handled, saved as savePicture does.
QImage screenshot(QWidget& widget, const std::string& name);

}  // namespace platform::qt::testing
