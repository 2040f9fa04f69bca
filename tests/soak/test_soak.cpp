// A few game minutes of the soak run: the autopilot plays through levels,
// crashes and new games, while the actor counts of every world stay bounded
// and, after the first minute, the resident memory stays flat.
#include <gtest/gtest.h>

#include <vector>

#include "platform/embedded_resources.h"
#include "soak_session.h"

namespace quenby {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Far above what a level ever holds, far below what actors that are never
// removed would pile up to in a few minutes.
constexpr int kMostActors[3] = {40, 400, 40};
// Growth allowed after the first minute (allocator slack, not a leak).
constexpr std::uint64_t kFlatKb = 2048;

TEST(SoakTest, GameMinutesKeepActorsAndMemoryBounded) {
    std::vector<SoakMinute> minutes;
    {
        SoakSession session(7);
        session.run(5, [&](const SoakMinute& m) { minutes.push_back(m); });
    }
    setModuleResources(nullptr);
    ASSERT_EQ(minutes.size(), 5u);
    int levels = 0;
    for (const SoakMinute& m : minutes) {
        levels += m.levelsStarted;
        const char* worlds[3] = {"title", "play", "interlude"};
        for (int w = 0; w < 3; ++w) {
            EXPECT_LE(m.most[w].actors + m.most[w].pending, kMostActors[w])
                << worlds[w] << " in minute " << m.minute;
        }
    }
    EXPECT_GE(levels, 2);
    EXPECT_EQ(minutes.back().ticks, 5 * SoakSession::kTicksPerMinute);
    if (!kAddressSanitizer) {
        // The address sanitizer keeps freed memory in quarantine, so resident
        // memory says nothing about leaks there; it reports them itself.
        for (const SoakMinute& m : minutes) {
            EXPECT_LE(m.residentKb, minutes.front().residentKb + kFlatKb) << "minute " << m.minute;
        }
    }
}

}  // namespace
}  // namespace quenby
