#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "platform/embedded_resources.h"
#include "wave_check_reader.h"

namespace quenby {
namespace {

using content::readWaveContent;
using content::WaveContent;
using content::waveSample;
using content::waveSampleCount;

struct EffectCase {
    int id;
    const char* role;
    std::uint32_t sampleRate;
    std::uint16_t bits;
    double minSeconds;
    double maxSeconds;
};

// The seven effects: formats as the game's table fixes them, lengths as
// their roles ask (all within 0.1 to 1.2 s; the crash about a second).
const EffectCase kEffects[] = {
    {397, "paper ball fired", 22050, 16, 0.10, 0.30},
    {398, "car crash", 22050, 16, 0.80, 1.20},
    {399, "can hits a nerd", 11025, 8, 0.40, 1.00},
    {400, "girl picked up", 11025, 16, 0.30, 1.00},
    {401, "can hits an obstacle", 11025, 8, 0.15, 0.60},
    {402, "soft hit", 22050, 16, 0.10, 0.30},
    {406, "can thrown", 22050, 16, 0.20, 0.60},
};

void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << "WAVE " << c.id << " (" << c.role << ")";
}

class SoundEffectResourceTest : public testing::TestWithParam<EffectCase> {
  protected:
    void SetUp() override { setModuleResources(&embeddedResources()); }
    void TearDown() override { setModuleResources(nullptr); }

    // The resource, read; fails the test when it is missing or unreadable.
    bool load(WaveContent& wave) {
        auto bytes = moduleResources().find(ResourceType::Wave, GetParam().id);
        if (!bytes) {
            ADD_FAILURE() << "no WAVE resource " << GetParam().id;
            return false;
        }
        resourceSize_ = bytes->size();
        if (!readWaveContent(*bytes, wave)) {
            ADD_FAILURE() << "WAVE " << GetParam().id << " cannot be read";
            return false;
        }
        return true;
    }

    std::size_t resourceSize_ = 0;
};

TEST_P(SoundEffectResourceTest, HasTheFormatOfItsId) {
    const EffectCase& c = GetParam();
    WaveContent wave;
    ASSERT_TRUE(load(wave));
    EXPECT_EQ(wave.formatTag, 1) << "PCM";
    EXPECT_EQ(wave.channels, 1) << "mono";
    EXPECT_EQ(wave.sampleRate, c.sampleRate);
    EXPECT_EQ(wave.bitsPerSample, c.bits);
    EXPECT_EQ(wave.blockAlign, c.bits / 8);
    EXPECT_EQ(wave.byteRate, c.sampleRate * (c.bits / 8u));
    EXPECT_EQ(wave.samples.size() % wave.blockAlign, 0u);
    EXPECT_EQ(std::size_t(wave.riffSize) + 8, resourceSize_)
        << "RIFF size covers the whole resource";
}

TEST_P(SoundEffectResourceTest, LastsAsLongAsItsRole) {
    const EffectCase& c = GetParam();
    WaveContent wave;
    ASSERT_TRUE(load(wave));
    double seconds = double(waveSampleCount(wave)) / wave.sampleRate;
    EXPECT_GE(seconds, c.minSeconds) << c.role;
    EXPECT_LE(seconds, c.maxSeconds) << c.role;
}

TEST_P(SoundEffectResourceTest, PeaksNearButNeverAtFullScale) {
    WaveContent wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    ASSERT_GT(n, 0u);
    double peak = 0.0;
    std::size_t extremes = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double s = waveSample(wave, k);
        peak = std::max(peak, std::abs(s));
        // The outermost codes of either format count as clipped.
        if (wave.bitsPerSample == 16 ? (s <= -1.0 || s >= 32767.0 / 32768)
                                     : (wave.samples[k] == 0 || wave.samples[k] == 255)) {
            ++extremes;
        }
    }
    EXPECT_EQ(extremes, 0u);
    EXPECT_GE(peak, 0.70) << "too quiet";
    EXPECT_LT(peak, 0.99);
}

TEST_P(SoundEffectResourceTest, FadesInAndOutWithoutClicks) {
    WaveContent wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    ASSERT_GT(n, 16u);
    // Silent first and last samples (one 8-bit step allowed) ...
    const double step = wave.bitsPerSample == 8 ? 1.0 / 128 : 1.0 / 32768;
    EXPECT_LE(std::abs(waveSample(wave, 0)), step);
    EXPECT_LE(std::abs(waveSample(wave, n - 1)), step);
    // ... reached smoothly: the first and last half-millisecond stay far below the peak.
    std::size_t edge = std::max<std::size_t>(2, wave.sampleRate / 2000);
    for (std::size_t k = 0; k < edge; ++k) {
        EXPECT_LT(std::abs(waveSample(wave, k)), 0.25) << "sample " << k;
        EXPECT_LT(std::abs(waveSample(wave, n - 1 - k)), 0.25) << "sample " << n - 1 - k;
    }
}

TEST_P(SoundEffectResourceTest, IsNotMostlySilence) {
    WaveContent wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    double energy = 0.0;
    for (std::size_t k = 0; k < n; ++k) energy += waveSample(wave, k) * waveSample(wave, k);
    double rms = std::sqrt(energy / double(n));
    EXPECT_GT(rms, 0.03) << "RMS " << rms;
}

INSTANTIATE_TEST_SUITE_P(Effects, SoundEffectResourceTest, testing::ValuesIn(kEffects),
                         [](const testing::TestParamInfo<EffectCase>& info) {
                             return "Wave" + std::to_string(info.param.id);
                         });

}  // namespace
}  // namespace quenby
