// The main of the test programs without a window.
#include <gtest/gtest.h>

#include "support/test_environment.h"

int main(int argc, char** argv) {
    quenby::testing::prepareTestEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
