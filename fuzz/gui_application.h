#pragma once
// Qt lays out texts and loads image formats only with an application object, as the programs
// have one; a fuzz target makes its own, off screen.
#include <QGuiApplication>

namespace fuzz {

inline void ensureGuiApplication(const char* targetName) {
    if (QGuiApplication::instance() != nullptr) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(targetName), nullptr};
    static QGuiApplication application(argc, argv);
}

}  // namespace fuzz
