// The test program's entry: the toolkit application lives in main, so it is
// gone before the exit handlers tear down the toolkit's own statics. Without
// a platform named the tests run offscreen (test discovery runs the program
// outside ctest's environment).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication toolkit(argc, argv);
    return RUN_ALL_TESTS();
}
