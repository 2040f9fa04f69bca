/*
 * Mixes short, hand-made buffers through a SoundMixer and compares the resulting floats, then
 * checks that a SoundDevice passes its volumes on to the output as gains. Buffers come from the
 * mixer, start with play and move forward by the frames of each mixInto call, so consecutive mixes
 * in a test see consecutive parts of the samples. Mixing adds to what the output already holds,
 * and a change of the mixer's gain is spread over a ramp while something is playing.
 */
#include "platform/sound_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "testing/recording_sound_output.h"

namespace quenby {
namespace {

// Samples are interleaved left and right, so the vector holds twice as many floats as frames.
StereoSamples constant(std::size_t frames, float left, float right) {
    auto samples = std::make_shared<std::vector<float>>();
    for (std::size_t i = 0; i < frames; ++i) {
        samples->push_back(left);
        samples->push_back(right);
    }
    return samples;
}

std::vector<float> mix(SoundMixer& mixer, std::size_t frames) {
    // Starts from zeros because mixInto adds; the result is then the mixer's share alone.
    std::vector<float> out(frames * 2, 0.0f);
    mixer.mixInto(out.data(), frames);
    return out;
}

TEST(SoundMixer, VolumeIsHundredthsOfADecibelOfAttenuation) {
    struct Case {
        std::int32_t volume;
        float gain;
    };
    // The gain is 10 to the power volume / 2000, so -600 gives 10^-0.3 = 0.501187. At -10000 the
    // formula would leave 0.00001, and the tolerance is tight enough to tell that from the true
    // silence expected. Positive values count as full volume.
    for (Case c : {Case{0, 1.0f}, Case{-2000, 0.1f}, Case{-4000, 0.01f}, Case{-600, 0.501187f},
                   Case{-10000, 0.0f}, Case{-20000, 0.0f}, Case{500, 1.0f}}) {
        EXPECT_NEAR(gainOfVolume(c.volume), c.gain, 1e-6) << c.volume;
    }
}

TEST(SoundMixer, VolumeAndPanScaleTheChannels) {
    struct Case {
        std::int32_t volume, pan;
        float left, right;
    };
    // A positive pan weakens the left side, a negative one the right, and the other side keeps its
    // level. Pan adds to volume: -2000 with a pan of 2000 makes -4000 on the left, 0.01, and -2000
    // on the right, 0.1.
    std::vector<Case> cases{{0, 0, 1.0f, 1.0f},        {-2000, 0, 0.1f, 0.1f},
                            {0, 2000, 0.1f, 1.0f},     {0, -2000, 1.0f, 0.1f},
                            {0, 10000, 0.0f, 1.0f},    {0, -10000, 1.0f, 0.0f},
                            {-2000, 2000, 0.01f, 0.1f}};
    for (const Case& c : cases) {
        SoundMixer mixer;
        auto buffer = mixer.createBuffer(constant(4, 0.5f, 0.5f));
        ASSERT_TRUE(buffer->setVolume(c.volume));
        ASSERT_TRUE(buffer->setPan(c.pan));
        buffer->play();
        auto out = mix(mixer, 1);
        EXPECT_NEAR(out[0], 0.5f * c.left, 1e-6) << c.volume << "/" << c.pan;
        EXPECT_NEAR(out[1], 0.5f * c.right, 1e-6) << c.volume << "/" << c.pan;
    }
}

TEST(SoundMixer, ValuesOutsideTheRangesAreRefused) {
    SoundMixer mixer;
    auto buffer = mixer.createBuffer(constant(4, 0.5f, 0.5f));
    EXPECT_FALSE(buffer->setVolume(1));
    EXPECT_FALSE(buffer->setVolume(-10001));
    EXPECT_FALSE(buffer->setPan(10001));
    EXPECT_FALSE(buffer->setPan(-10001));
    // A refused value changes nothing, so the buffer still plays at full level.
    buffer->play();
    EXPECT_FLOAT_EQ(mix(mixer, 1)[0], 0.5f);
}

TEST(SoundMixer, ABufferPlaysOnceAndCarriesOnWhenStartedAgain) {
    SoundMixer mixer;
    auto samples = std::make_shared<std::vector<float>>();
    // The left side carries the frame number counted from 1, so the mixed values tell which frames
    // were read.
    for (int i = 0; i < 6; ++i) samples->insert(samples->end(), {float(i + 1), 0.0f});
    auto buffer = mixer.createBuffer(samples);
    EXPECT_EQ(buffer->status(), 0u);
    buffer->play();
    EXPECT_EQ(buffer->status(), SoundBuffer::kStatusPlaying);
    EXPECT_EQ(mix(mixer, 2), (std::vector<float>{1, 0, 2, 0}));
    buffer->play();
    // Carries on at frame 2, stops at its end and leaves silence after.
    EXPECT_EQ(mix(mixer, 5), (std::vector<float>{3, 0, 4, 0, 5, 0, 6, 0, 0, 0}));
    EXPECT_EQ(buffer->status(), 0u);
    EXPECT_EQ(mixer.playingCount(), 0u);
    buffer->play();
    EXPECT_EQ(mix(mixer, 1), (std::vector<float>{1, 0}));
}

TEST(SoundMixer, DuplicatesShareSamplesButNotPositionsAndAddUp) {
    SoundMixer mixer;
    auto samples = std::make_shared<std::vector<float>>(std::vector<float>{1, 1, 2, 2, 3, 3});
    auto master = mixer.createBuffer(samples);
    // Set before duplicating, so that the duplicate has to take the volume over; at full volume it
    // would make the sum below 1.2 instead of 0.3.
    master->setVolume(-2000);
    auto duplicate = mixer.duplicateBuffer(*master);
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(samples.use_count(), 3);  // ours, the master's and the duplicate's
    master->play();
    mix(mixer, 1);
    duplicate->play();
    auto out = mix(mixer, 1);
    // Master at frame 1 (2), duplicate at frame 0 (1), both at 0.1.
    EXPECT_NEAR(out[0], 0.1f * 2 + 0.1f * 1, 1e-6);
}

TEST(SoundMixer, DestroyingAPlayingBufferSilencesIt) {
    SoundMixer mixer;
    auto buffer = mixer.createBuffer(constant(100, 0.5f, 0.5f));
    buffer->play();
    // The mixer has to forget a buffer that goes away while playing, or the next mix would read a
    // destroyed one.
    buffer.reset();
    EXPECT_EQ(mixer.playingCount(), 0u);
    EXPECT_EQ(mix(mixer, 2), (std::vector<float>{0, 0, 0, 0}));
}

TEST(SoundMixer, BuffersOfAnotherMixerAreNotDuplicated) {
    SoundMixer one;
    SoundMixer other;
    auto buffer = one.createBuffer(constant(4, 0.5f, 0.5f));
    EXPECT_FALSE(other.duplicateBuffer(*buffer));
    EXPECT_FALSE(one.createBuffer(nullptr));
}

TEST(SoundMixer, ItsGainRampsTheEffectsWithoutAJump) {
    constexpr std::uint32_t kRamp = 64;
    SoundMixer mixer(kRamp);
    auto buffer = mixer.createBuffer(constant(4000, 0.8f, 0.8f));
    buffer->play();
    std::vector<float> before = mix(mixer, 100);
    EXPECT_FLOAT_EQ(before[198], 0.8f);
    mixer.setGain(0.25f);
    std::vector<float> after = mix(mixer, 300);
    EXPECT_FLOAT_EQ(after[0], 0.8f);
    for (std::size_t f = 1; f < 300; ++f) {
        // The gain falls by 0.75 over 64 frames, so neighbouring frames may differ by 0.8 * 0.75 /
        // 64 = 0.009375, with a little room for rounding.
        ASSERT_LE(std::fabs(after[2 * f] - after[2 * f - 2]), 0.8f * 0.75f / kRamp * 1.001f) << f;
        ASSERT_EQ(after[2 * f], after[2 * f + 1]);
    }
    EXPECT_FLOAT_EQ(after[2 * 299], 0.8f * 0.25f);
}

TEST(SoundMixer, AGainOfZeroSilencesAndMusicAlreadyInTheOutputStays) {
    SoundMixer mixer(8);
    mixer.setGain(0.0f);
    mix(mixer, 16);  // nothing plays: the gain is there at once
    auto buffer = mixer.createBuffer(constant(100, 0.5f, 0.5f));
    buffer->play();
    // The 0.125 plays the part of music. A ramp still running would add some of the 0.5 to the
    // first frames, so exact equality shows that the gain had already arrived.
    std::vector<float> out(2 * 50, 0.125f);
    mixer.mixInto(out.data(), 50);
    for (float sample : out) ASSERT_EQ(sample, 0.125f);
}

TEST(SoundDeviceVolumes, ReachTheOutputAsGainsAlsoWhenSetBeforeItIsAttached) {
    SoundDevice device;
    device.setMusicVolume(50);
    device.setEffectsVolume(150);  // clamped
    EXPECT_EQ(device.effectsVolume(), 100);
    auto owned = std::make_unique<RecordingSoundOutput>(22050);
    RecordingSoundOutput& output = *owned;
    device.attach(std::move(owned));
    // The gain is the square of the volume's fraction: 50 of 100 gives 0.25, not 0.5.
    EXPECT_FLOAT_EQ(output.musicGain(), 0.25f);
    device.setMusicVolume(0);
    EXPECT_FLOAT_EQ(output.musicGain(), 0.0f);

    device.setEffectsVolume(50);
    WaveFormat format{1, 1, 22050, 44100, 2, 16};
    std::vector<std::uint8_t> samples(2 * 4000);
    // Samples are little endian: the high byte 0x40 makes 0x4000 = 16384, half of 32768.
    for (std::size_t i = 0; i < 4000; ++i) samples[2 * i + 1] = 0x40;  // 0.5 of full scale
    auto buffer = output.createBuffer(format, samples);
    ASSERT_TRUE(buffer);
    buffer->play();
    std::vector<float> out = output.render(2000);
    // Reads the last rendered frame, well after any gain ramp and with half of the buffer still to
    // play.
    EXPECT_FLOAT_EQ(out[2 * 1999], 0.5f * 0.25f);
}

}  // namespace
}  // namespace quenby
