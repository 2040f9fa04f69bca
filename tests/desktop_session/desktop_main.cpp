// The main of the tests on a real desktop: a fresh X server with openbox
// for this process (ctest runs every test in a process of its own), and the
// toolkit on its X11 platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "support/display_servers.h"
#include "support/test_environment.h"

// The screen's size; a program of these tests may ask for another.
#ifndef QUENBY_TEST_SCREEN_WIDTH
#define QUENBY_TEST_SCREEN_WIDTH 1920
#define QUENBY_TEST_SCREEN_HEIGHT 1080
#endif

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    quenby::testing::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    quenby::testing::XDisplay display(QUENBY_TEST_SCREEN_WIDTH, QUENBY_TEST_SCREEN_HEIGHT);
    if (!display.ready()) {
        std::fprintf(stderr, "Xvfb with openbox did not start: %s\n",
                     display.diagnostics().c_str());
        return 1;
    }
    // The toolkit here and every tool the tests run use it.
    ::setenv("DISPLAY", display.name().c_str(), 1);
    QApplication toolkit(argc, argv);
    return RUN_ALL_TESTS();
}
