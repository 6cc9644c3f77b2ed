/*
 * Gives the primary screen's vertical logical resolution, with a fixed constant in its place when
 * there is no screen or it reports no positive value.
 */
#include "platform/qt/screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/picture_units.h"

namespace platform::qt {

double screenDotsPerInch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 0;
    return dpi > 0 ? dpi : kScreenPixelsPerInch;
}

}  // namespace platform::qt
