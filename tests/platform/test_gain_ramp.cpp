/*
 * Checks that a volume change reaches the samples gradually, without a jump between two frames. A
 * ramp is given a target and then advances by the frames that apply or addScaled handle, so
 * successive calls continue one another. Samples are interleaved stereo, and the helper reads the
 * left channel only.
 */
#include "platform/gain_ramp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quenby {
namespace {

// The gain the ramp gives each of frames frames, read off a constant 1.
std::vector<float> gains(GainRamp& ramp, std::size_t frames) {
    std::vector<float> stereo(2 * frames, 1.0f);
    ramp.apply(stereo.data(), frames);
    std::vector<float> left;
    for (std::size_t f = 0; f < frames; ++f) left.push_back(stereo[2 * f]);
    return left;
}

// The percentage is squared as a fraction: 25 gives 0.25 * 0.25 = 0.0625. Values below 0 or above
// 100 are held to the ends. At 44100 frames a second the ramp takes 882 frames, which is 20 ms.
TEST(GainOfPercent, IsTheSquareOfTheFraction) {
    struct Case {
        int percent;
        float gain;
    };
    for (Case c : {Case{0, 0.0f}, Case{25, 0.0625f}, Case{50, 0.25f}, Case{75, 0.5625f},
                   Case{100, 1.0f}, Case{-5, 0.0f}, Case{150, 1.0f}}) {
        EXPECT_FLOAT_EQ(gainOfPercent(c.percent), c.gain) << c.percent;
    }
    EXPECT_EQ(gainRampFrames(44100), 882u);
}

TEST(GainRamp, MovesToANewTargetInEvenStepsOverTheRamp) {
    struct Case {
        float from, to;
    };
    constexpr std::uint32_t kFrames = 100;
    for (Case c : {Case{1.0f, 0.0f}, Case{0.0f, 1.0f}, Case{0.25f, 0.5625f}}) {
        GainRamp ramp(kFrames, c.from);
        ramp.setTarget(c.to);
        std::vector<float> g = gains(ramp, 150);
        // The first frame still has the old gain; the new target is reached at frame kFrames.
        EXPECT_FLOAT_EQ(g[0], c.from);
        const float step = std::fabs(c.to - c.from) / kFrames;
        for (std::size_t f = 1; f < g.size(); ++f) {
            ASSERT_LE(std::fabs(g[f] - g[f - 1]), step * 1.001f) << f;
        }
        EXPECT_NEAR(g[kFrames / 2], (c.from + c.to) / 2, step);
        // Compared exactly, so rounding from the many small steps must not remain in the final
        // gain.
        for (std::size_t f = kFrames; f < g.size(); ++f) ASSERT_EQ(g[f], c.to) << f;
    }
}

// Fifty frames down from 1.0 in steps of 0.01 end at 0.51, so the next frame has 0.50. The new
// ramp spreads the remaining 0.5 over a full 100 frames, giving steps of 0.005.
TEST(GainRamp, ANewTargetMidwayStartsFromWhereTheGainIs) {
    GainRamp ramp(100, 1.0f);
    ramp.setTarget(0.0f);
    std::vector<float> first = gains(ramp, 50);
    ramp.setTarget(1.0f);
    std::vector<float> second = gains(ramp, 200);
    EXPECT_NEAR(second[0], first.back() - 0.01f, 1e-5);
    for (std::size_t f = 1; f < second.size(); ++f) {
        ASSERT_LE(std::fabs(second[f] - second[f - 1]), 0.0051f) << f;
    }
    EXPECT_EQ(second.back(), 1.0f);
}

// The gains are 1, 0.75, 0.5, 0.25, then 0, each added to the 0.5 already there.
TEST(GainRamp, AddScaledAddsTheRampedSignalToWhatIsThere) {
    GainRamp ramp(4, 1.0f);
    ramp.setTarget(0.0f);
    std::vector<float> from(2 * 6, 1.0f);
    std::vector<float> out(2 * 6, 0.5f);
    ramp.addScaled(from.data(), out.data(), 6);
    std::vector<float> left;
    for (std::size_t f = 0; f < 6; ++f) left.push_back(out[2 * f]);
    EXPECT_EQ(left, (std::vector<float>{1.5f, 1.25f, 1.0f, 0.75f, 0.5f, 0.5f}));
}

TEST(GainRamp, SettleJumpsToTheTarget) {
    GainRamp ramp(100, 1.0f);
    ramp.setTarget(0.25f);
    ramp.settle();
    EXPECT_EQ(ramp.current(), 0.25f);
    EXPECT_EQ(gains(ramp, 3), (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

}  // namespace
}  // namespace quenby
