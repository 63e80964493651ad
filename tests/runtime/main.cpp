// The runtime suite runs with one QApplication, as the program does; window
// tests of the same folder rely on it.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Headless even when run by hand or by test discovery.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
