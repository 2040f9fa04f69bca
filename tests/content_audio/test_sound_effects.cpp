/*
 * Checks the seven embedded sound effects for format, length, peak level, quiet edges and overall
 * loudness, after a separate test of the sample scaling those checks rest on. Each row of kEffects
 * runs through every parameterized test. The fixture installs the embedded resources, and load()
 * then reads the row's effect with the game's reader and notes its byte size and RIFF size word. A
 * test has to call load() before it looks at any of these. The level checks go through
 * waveSample(), which brings both bit depths to one scale, so the same limits serve 8-bit and
 * 16-bit effects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "audio/wave_file.h"
#include "platform/embedded_resources.h"
#include "support/audio_fixtures.h"

namespace quenby {
namespace {

// Divides by the bytes per sample frame, dropping an incomplete last one: 7 bytes at 2 per frame
// give 3. A block size of 0 yields 0 instead of a division by zero.
std::size_t waveSampleCount(const WaveData& wave) {
    return wave.format.blockAlign ? wave.samples.size() / wave.format.blockAlign : 0;
}

// Sample k as a fraction of full scale in [-1, 1): 16-bit signed, or 8-bit
// unsigned around 128.
double waveSample(const WaveData& wave, std::size_t k) {
    if (wave.format.bitsPerSample == 8) return (double(wave.samples[k]) - 128.0) / 128.0;
    // Joins the bytes low one first; the cast then restores the sign, so 0x00, 0x80 becomes 0x8000
    // and reads as -32768. Indexing by 2 * k is right for mono only, which HasTheFormatOfItsId
    // checks.
    auto value = std::int16_t(wave.samples[2 * k] | wave.samples[2 * k + 1] << 8);
    return double(value) / 32768.0;
}

TEST(WaveSampleTest, ScalesBothFormatsToFullScale) {
    // The samples point into the file's bytes, which must outlive them.
    const std::vector<std::uint8_t> eightFile = testing::pcm8Wave(11025, {0, 128, 200, 255});
    std::optional<WaveData> eight = findWaveData(eightFile);
    ASSERT_TRUE(eight);
    ASSERT_EQ(waveSampleCount(*eight), 4u);
    EXPECT_DOUBLE_EQ(waveSample(*eight, 0), -1.0);
    EXPECT_DOUBLE_EQ(waveSample(*eight, 1), 0.0);
    EXPECT_DOUBLE_EQ(waveSample(*eight, 2), 72.0 / 128);
    EXPECT_DOUBLE_EQ(waveSample(*eight, 3), 127.0 / 128);
    const std::vector<std::uint8_t> sixteenFile =
        testing::pcm16Wave(22050, {-32768, 0, 16384, 32767});
    std::optional<WaveData> sixteen = findWaveData(sixteenFile);
    ASSERT_TRUE(sixteen);
    ASSERT_EQ(waveSampleCount(*sixteen), 4u);
    EXPECT_DOUBLE_EQ(waveSample(*sixteen, 0), -1.0);
    EXPECT_DOUBLE_EQ(waveSample(*sixteen, 1), 0.0);
    EXPECT_DOUBLE_EQ(waveSample(*sixteen, 2), 0.5);
    EXPECT_DOUBLE_EQ(waveSample(*sixteen, 3), 32767.0 / 32768);
}

// One row of expectations. Both length bounds are inclusive, and the role appears only in
// messages.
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

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EffectCase. Without it a failure would print the struct as raw bytes.
void PrintTo(const EffectCase& c, std::ostream* os) {
    *os << "WAVE " << c.id << " (" << c.role << ")";
}

class SoundEffectResourceTest : public ::testing::TestWithParam<EffectCase> {
protected:
    void SetUp() override { setModuleResources(&embeddedResources()); }
    void TearDown() override { setModuleResources(nullptr); }

    // The resource, read by the game's reader; fails the test when it is
    // missing or unreadable.
    bool load(WaveData& wave) {
        auto bytes = moduleResources().find(ResourceType::Wave, GetParam().id);
        if (!bytes) {
            ADD_FAILURE() << "no WAVE resource " << GetParam().id;
            return false;
        }
        std::optional<WaveData> found = findWaveData(*bytes);
        if (!found) {
            ADD_FAILURE() << "WAVE " << GetParam().id << " cannot be read";
            return false;
        }
        // Copies the view but not the samples, which stay in the resource.
        wave = *found;
        resourceSize_ = bytes->size();
        // Bytes 4 to 7, least significant first. The top byte is widened to unsigned before its
        // shift, because a value of 128 or more shifted by 24 would not fit a signed int.
        riffSize_ = std::uint32_t((*bytes)[4] | (*bytes)[5] << 8 | (*bytes)[6] << 16) |
                    std::uint32_t((*bytes)[7]) << 24;
        return true;
    }

    // This and the RIFF size are 0 until load() succeeds.
    std::size_t resourceSize_ = 0;
    std::uint32_t riffSize_ = 0;  // the size word of the "RIFF" header
};

TEST_P(SoundEffectResourceTest, HasTheFormatOfItsId) {
    const EffectCase& c = GetParam();
    WaveData wave;
    ASSERT_TRUE(load(wave));
    EXPECT_EQ(wave.format.formatTag, 1) << "PCM";
    EXPECT_EQ(wave.format.channels, 1) << "mono";
    EXPECT_EQ(wave.format.samplesPerSecond, c.sampleRate);
    EXPECT_EQ(wave.format.bitsPerSample, c.bits);
    EXPECT_EQ(wave.format.blockAlign, c.bits / 8);
    // Mono bytes per second: 22050 * (16 / 8) = 44100.
    EXPECT_EQ(wave.format.averageBytesPerSecond, c.sampleRate * (c.bits / 8u));
    EXPECT_TRUE(wave.format.isPlayablePcm());
    EXPECT_EQ(wave.samples.size() % wave.format.blockAlign, 0u);
    // The RIFF size leaves out the tag and the size word itself, hence the 8.
    EXPECT_EQ(std::size_t(riffSize_) + 8, resourceSize_) << "RIFF size covers the whole resource";
}

TEST_P(SoundEffectResourceTest, LastsAsLongAsItsRole) {
    const EffectCase& c = GetParam();
    WaveData wave;
    ASSERT_TRUE(load(wave));
    // The cast keeps the fraction that integer division would lose: 4410 samples at 11025 Hz last
    // 0.4 s, the shortest allowed for resource 399.
    double seconds = double(waveSampleCount(wave)) / wave.format.samplesPerSecond;
    EXPECT_GE(seconds, c.minSeconds) << c.role;
    EXPECT_LE(seconds, c.maxSeconds) << c.role;
}

TEST_P(SoundEffectResourceTest, PeaksNearButNeverAtFullScale) {
    WaveData wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    ASSERT_GT(n, 0u);
    double peak = 0.0;
    // Counts clipped samples by their code. For 8-bit mono the sample index is also the byte
    // index, so the raw bytes can be compared directly.
    std::size_t extremes = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double s = waveSample(wave, k);
        peak = std::max(peak, std::abs(s));
        // The outermost codes of either format count as clipped.
        if (wave.format.bitsPerSample == 16 ? (s <= -1.0 || s >= 32767.0 / 32768)
                                            : (wave.samples[k] == 0 || wave.samples[k] == 255)) {
            ++extremes;
        }
    }
    EXPECT_EQ(extremes, 0u);
    EXPECT_GE(peak, 0.70) << "too quiet";
    // Stricter than the count above for 8-bit sound: code 1 is not an outermost code, yet it
    // scales to -127/128, about -0.992, and fails here.
    EXPECT_LT(peak, 0.99);
}

TEST_P(SoundEffectResourceTest, FadesInAndOutWithoutClicks) {
    WaveData wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    // The edge loop below reaches 11 samples in from both ends at 22050 Hz and 5 at 11025 Hz. With
    // more than 16 samples, n - 1 - k cannot wrap below zero.
    ASSERT_GT(n, 16u);
    // Silent first and last samples (one 8-bit step allowed) ...
    const double step = wave.format.bitsPerSample == 8 ? 1.0 / 128 : 1.0 / 32768;
    // For 8-bit sound this admits the codes 127, 128 and 129.
    EXPECT_LE(std::abs(waveSample(wave, 0)), step);
    EXPECT_LE(std::abs(waveSample(wave, n - 1)), step);
    // ... reached smoothly: the first and last half-millisecond stay far below the peak.
    std::size_t edge = std::max<std::size_t>(2, wave.format.samplesPerSecond / 2000);
    for (std::size_t k = 0; k < edge; ++k) {
        EXPECT_LT(std::abs(waveSample(wave, k)), 0.25) << "sample " << k;
        EXPECT_LT(std::abs(waveSample(wave, n - 1 - k)), 0.25) << "sample " << n - 1 - k;
    }
}

TEST_P(SoundEffectResourceTest, IsNotMostlySilence) {
    WaveData wave;
    ASSERT_TRUE(load(wave));
    std::size_t n = waveSampleCount(wave);
    double energy = 0.0;
    for (std::size_t k = 0; k < n; ++k) energy += waveSample(wave, k) * waveSample(wave, k);
    // The root mean square weighs the whole length, so one short burst cannot carry a silent file:
    // a level of 0.3 held for one percent of the samples gives sqrt(0.01 * 0.09) = 0.03, which is
    // not enough. With no samples the result is NaN, which fails the comparison too.
    double rms = std::sqrt(energy / double(n));
    EXPECT_GT(rms, 0.03) << "RMS " << rms;
}

INSTANTIATE_TEST_SUITE_P(Effects, SoundEffectResourceTest, ::testing::ValuesIn(kEffects),
                         [](const ::testing::TestParamInfo<EffectCase>& info) {
                             // GoogleTest requires these suffixes to be unique and made of
                             // letters, digits and underscores; the ids meet both rules, giving
                             // names such as Wave397.
                             return "Wave" + std::to_string(info.param.id);
                         });

}  // namespace
}  // namespace quenby
