// The main of the test programs with widgets: the toolkit application lives
// in main, so it is gone before the exit handlers tear down the toolkit's
// own statics.
#include <gtest/gtest.h>

#include <QApplication>

#include "support/test_environment.h"

int main(int argc, char** argv) {
    quenby::testing::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    QApplication toolkit(argc, argv);
    return RUN_ALL_TESTS();
}
