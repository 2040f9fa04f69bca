// The loader of shared libraries opened at run time, on the C library's
// maths library, which every machine has.
#include <gtest/gtest.h>

#include "platform/loader/shared_library.h"

namespace quenby {
namespace {

struct Maths {
    double (*cos)(double) = nullptr;
    double (*sqrt)(double) = nullptr;
};

TEST(SharedLibrary, BindsEveryFunctionOfTheTable) {
    Maths m;
    ASSERT_TRUE(loadSharedLibrary("libm.so.6", {{m.cos, "cos"}, {m.sqrt, "sqrt"}}));
    ASSERT_NE(m.cos, nullptr);
    ASSERT_NE(m.sqrt, nullptr);
    EXPECT_EQ(m.cos(0.0), 1.0);
    EXPECT_EQ(m.sqrt(81.0), 9.0);
}

TEST(SharedLibrary, AMissingFunctionOrLibraryLeavesEverySlotEmpty) {
    struct Case {
        const char* what;
        const char* file;
        const char* second;
    };
    for (const Case& c : {Case{"a function the library lacks", "libm.so.6", "no_such_function"},
                          Case{"no such library", "libquenby-none.so.1", "sqrt"}}) {
        Maths m;
        EXPECT_FALSE(loadSharedLibrary(c.file, {{m.cos, "cos"}, {m.sqrt, c.second}})) << c.what;
        EXPECT_EQ(m.cos, nullptr) << c.what;
        EXPECT_EQ(m.sqrt, nullptr) << c.what;
    }
}

}  // namespace
}  // namespace quenby
