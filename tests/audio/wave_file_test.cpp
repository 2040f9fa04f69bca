/*
 * Feeds findWaveData RIFF images built in memory and checks the format and sample bytes it finds,
 * or that it finds nothing. The images come from riffWave, which can be told to write chunk sizes
 * or a RIFF size that disagree with the bytes present. Valid layouts come first, then a table of
 * damaged images, then an image cut at each possible length, so that both what the chunk walk
 * accepts and where it stops are pinned down.
 */
#include "audio/wave_file.h"

#include <gtest/gtest.h>

#include "support/audio_fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::formatBody;
using testing::pcmFormat;
using testing::riffWave;

// Six bytes, an even number, so a data chunk made of them needs no padding.
const Bytes kSamples{1, 2, 3, 4, 5, 6};

TEST(WaveFile, FindsFormatAndSamplesInsideTheImage) {
    Bytes image = riffWave({{"fmt ", formatBody(pcmFormat(1, 22050, 16))}, {"data", kSamples}});
    auto wave = findWaveData(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.formatTag, 1);
    EXPECT_EQ(wave->format.channels, 1);
    EXPECT_EQ(wave->format.samplesPerSecond, 22050u);
    EXPECT_EQ(wave->format.averageBytesPerSecond, 44100u);
    EXPECT_EQ(wave->format.blockAlign, 2);
    EXPECT_EQ(wave->format.bitsPerSample, 16);
    // The samples are not copied: they point into the image.
    EXPECT_EQ(wave->samples.data(), image.data() + image.size() - kSamples.size());
    EXPECT_EQ(Bytes(wave->samples.begin(), wave->samples.end()), kSamples);
}

TEST(WaveFile, SkipsOtherChunksWithTheirPadding) {
    // An odd-sized chunk is followed by a pad byte that the walk steps over.
    Bytes image = riffWave({{"LIST", Bytes(7, 0xAA)},
                            {"data", kSamples},
                            {"junk", Bytes(1, 0x55)},
                            {"fmt ", formatBody(pcmFormat(2, 11025, 8))}});
    auto wave = findWaveData(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.channels, 2);
    EXPECT_EQ(wave->format.samplesPerSecond, 11025u);
    EXPECT_EQ(Bytes(wave->samples.begin(), wave->samples.end()), kSamples);
}

TEST(WaveFile, TheFirstChunkOfEachKindWins) {
    Bytes image = riffWave({{"fmt ", formatBody(pcmFormat(1, 22050, 16))},
                            {"fmt ", formatBody(pcmFormat(2, 44100, 8))},
                            {"data", kSamples},
                            {"data", Bytes{9, 9}}});
    auto wave = findWaveData(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.samplesPerSecond, 22050u);
    EXPECT_EQ(wave->samples.size(), kSamples.size());
}

TEST(WaveFile, AFourteenByteFormatHasNoSampleSize) {
    // Fourteen bytes end just after blockAlign, so the sample size has no bytes to come from and
    // is reported as 0 instead of failing the image.
    Bytes image = riffWave({{"fmt ", formatBody(pcmFormat(1, 22050, 16), 14)}, {"data", kSamples}});
    auto wave = findWaveData(image);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->format.blockAlign, 2);
    EXPECT_EQ(wave->format.bitsPerSample, 0);
}

TEST(WaveFile, ChunksAfterBothAreFoundAreNotLookedAt) {
    // The last chunk claims to run far past the end, but the walk has
    // stopped before it.
    Bytes image = riffWave({{"fmt ", formatBody(pcmFormat(1, 22050, 16))},
                            {"data", kSamples},
                            {"bad ", Bytes{}, 0xFFFFFFF0u}});
    EXPECT_TRUE(findWaveData(image));
}

TEST(WaveFile, ARiffSizeBeyondTheBytesIsBoundedByTheBytes) {
    // An overstated RIFF size alone is no error; the end of the bytes then limits the walk.
    Bytes image =
        riffWave({{"fmt ", formatBody(pcmFormat(1, 22050, 16))}, {"data", kSamples}}, 0xFFFFFFFFu);
    EXPECT_TRUE(findWaveData(image));
}

struct BadWave {
    const char* name;
    Bytes image;
};

std::vector<BadWave> badWaves() {
    Bytes fmt = formatBody(pcmFormat(1, 22050, 16));
    Bytes good = riffWave({{"fmt ", fmt}, {"data", kSamples}});
    Bytes notRiff = good;
    notRiff[0] = 'X';
    Bytes notWave = good;
    notWave[8] = 'X';
    // The RIFF size counts from the WAVE tag: 4 bytes for the tag, 24 for the format chunk with
    // its header, 8 for the data header. A size of 4 + 24 + 8 + 2 thus ends after two of the six
    // samples bytes, and 4 + 24 ends before the data chunk, although the bytes exist. Chunk sizes
    // such as 0xFFFFFFFF would wrap around if added to a 32-bit offset.
    return {
        {"empty", {}},
        {"one byte", {'R'}},
        {"header only", Bytes(good.begin(), good.begin() + 12)},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"no data chunk", riffWave({{"fmt ", fmt}})},
        {"no fmt chunk", riffWave({{"data", kSamples}})},
        {"fmt shorter than 14",
         riffWave({{"fmt ", Bytes(fmt.begin(), fmt.begin() + 13)}, {"data", kSamples}})},
        {"data size past the end", riffWave({{"fmt ", fmt}, {"data", kSamples, 0xFFFFFFFFu}})},
        {"fmt size past the end", riffWave({{"fmt ", fmt, 0x7FFFFFF0u}, {"data", kSamples}})},
        {"data past the RIFF size", riffWave({{"fmt ", fmt}, {"data", kSamples}}, 4 + 24 + 8 + 2)},
        {"chunks beyond the RIFF size", riffWave({{"fmt ", fmt}, {"data", kSamples}}, 4 + 24)},
        {"RIFF size 0", riffWave({{"fmt ", fmt}, {"data", kSamples}}, 0)},
    };
}

TEST(WaveFile, BadImagesFail) {
    for (const BadWave& bad : badWaves()) {
        EXPECT_FALSE(findWaveData(bad.image)) << bad.name;
    }
}

TEST(WaveFile, EveryTruncationOfAValidImageFails) {
    // Data stands last so that each cut damages something needed: the image has 64 bytes, and the
    // longest cut, 63, still loses one sample byte.
    Bytes image = riffWave(
        {{"LIST", Bytes(5, 1)}, {"fmt ", formatBody(pcmFormat(1, 22050, 16))}, {"data", kSamples}});
    ASSERT_TRUE(findWaveData(image));
    for (std::size_t length = 0; length < image.size(); ++length) {
        // A copy of exactly length bytes, so the sanitizers see any read
        // past it.
        Bytes cut(image.begin(), image.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(findWaveData(cut)) << "length " << length;
    }
}

}  // namespace
}  // namespace quenby
