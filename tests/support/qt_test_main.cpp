// Qt tests need an application object for fonts and painting; they run headless unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps what its file dialog last showed in the user's settings: a dialog of one build's tests
    // would otherwise open in a folder of another build run at the same time, or in one since
    // deleted, and list whatever lies there (once a folder whose reading never returned).
    qputenv("XDG_CONFIG_HOME", TEST_CONFIG_FOLDER);
    QApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
