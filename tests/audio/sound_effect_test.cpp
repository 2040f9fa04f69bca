/*
 * Drives a SoundEffect against a recording sound output and checks which buffer calls and which
 * samples come out. The fixture registers wave resources, hands the output to a SoundDevice and
 * keeps a pointer to it, so that tests can read the call log, render frames and arrange failures.
 * Loading makes a master buffer and two duplicates; playing then checks the three, applies pan and
 * volume and starts the duplicates in turn. The log also holds the calls made by load, so tests
 * that look at a play alone clear it first. The last two tests load with no output attached, where
 * a play goes to the device's system sound callback instead.
 */
#include "audio/sound_effect.h"

#include <gtest/gtest.h>

#include "support/audio_fixtures.h"
#include "testing/recording_sound_output.h"

namespace quenby {
namespace {

using testing::Bytes;
using Op = RecordingSoundOutput::Op;
using Call = RecordingSoundOutput::Call;

constexpr std::uint32_t kRate = 22050;
constexpr int kFrames = 1000;
constexpr int kEffect = 397;
constexpr int kOtherRate = 399;
constexpr int kNotRiff = 400;
// No resource set here registers this id, so loading it has to report NoResource.
constexpr int kMissing = 555;

// Sample i of the effect: a ramp, so every position is recognisable.
float rampValue(int i) {
    // Dividing by 32768 turns a 16-bit sample into the output's float scale: sample 200 is 3200,
    // which gives 0.09765625.
    return float(i * 16) / 32768.0f;
}

// The largest sample is 999 * 16 = 15984, so none overflows 16 bits, and two positions added
// together stay below full scale, where clipping would hide a wrong sum.
std::vector<std::int16_t> ramp() {
    std::vector<std::int16_t> samples(kFrames);
    for (int i = 0; i < kFrames; ++i) samples[std::size_t(i)] = std::int16_t(i * 16);
    return samples;
}

class SoundEffectTest : public ::testing::Test {
protected:
    // The wave under kOtherRate has 11025 Hz while the output is made for 22050 Hz, which the
    // output refuses. The bytes under kNotRiff are found as a resource but begin with RIFX, so
    // they fail later, as a wave.
    SoundEffectTest()
        : resources({{kEffect, testing::pcm16Wave(kRate, ramp())},
                     {kOtherRate, testing::pcm8Wave(11025, Bytes(100, 200))},
                     {kNotRiff, Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}}}) {
        auto recording = std::make_unique<RecordingSoundOutput>(kRate);
        // Taken before the move, because the device owns the output afterwards; the pointer is
        // good for as long as the device keeps it attached.
        output = recording.get();
        device.attach(std::move(recording));
    }

    // Buffers are numbered in the order they are made: 0 is the master, 1 and 2 are its
    // duplicates. The result keeps the log's order, so it shows the alternation directly.
    std::vector<int> buffersOf(Op op) const {
        std::vector<int> out;
        for (const Call& call : output->callsOf(op)) out.push_back(call.buffer);
        return out;
    }

    // Declared before the device and therefore destroyed after it.
    testing::ScopedWaveResources resources;
    SoundDevice device;
    RecordingSoundOutput* output = nullptr;
};

TEST_F(SoundEffectTest, StartsFullVolumeCentredAndUnloaded) {
    SoundEffect effect(device);
    EXPECT_EQ(effect.volume, 0);
    EXPECT_EQ(effect.pan, 0);
    EXPECT_EQ(effect.nextBuffer(), 0);
    EXPECT_FALSE(effect.loaded());
    EXPECT_EQ(effect.category, 0);
    effect.play();
    EXPECT_TRUE(output->calls().empty());
}

TEST_F(SoundEffectTest, LoadMakesAMasterAndTwoDuplicatesOfIt) {
    SoundEffect effect(device);
    EXPECT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    EXPECT_TRUE(effect.loaded());
    EXPECT_TRUE(effect.usesSoundBuffers());
    const auto& calls = output->calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, Op::Create);
    // The meaning of value depends on the operation: a frame count for Create, the number of the
    // source buffer for Duplicate.
    EXPECT_EQ(calls[0].value, kFrames);
    for (int i : {1, 2}) {
        EXPECT_EQ(calls[std::size_t(i)].op, Op::Duplicate);
        EXPECT_EQ(calls[std::size_t(i)].buffer, i);
        EXPECT_EQ(calls[std::size_t(i)].value, 0);  // both duplicate the master
    }
}

TEST_F(SoundEffectTest, ThreeQuickPlaysAlternateAndAPlayingDuplicateCarriesOn) {
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    effect.play();
    output->render(100);
    effect.play();
    output->render(100);
    effect.play();  // the first duplicate again, still playing
    EXPECT_EQ(buffersOf(Op::Play), (std::vector<int>{1, 2, 1}));
    // The index flips with each play, 0 to 1 to 0 to 1, and buffer index + 1 is the one started.
    EXPECT_EQ(effect.nextBuffer(), 1);

    // The first duplicate is at frame 200, the second at 100: neither
    // restarted, and the master never plays.
    std::vector<float> mixed = output->render(10);
    // The output is interleaved, so frame k sits at 2k and 2k + 1, and the mono ramp appears on
    // both sides. For k = 0 the sum is (3200 + 1600) / 32768.
    for (int k = 0; k < 10; ++k) {
        float expected = rampValue(200 + k) + rampValue(100 + k);
        EXPECT_FLOAT_EQ(mixed[std::size_t(2 * k)], expected) << k;
        EXPECT_FLOAT_EQ(mixed[std::size_t(2 * k + 1)], expected) << k;
    }

    // After both have ended, a play starts from the beginning.
    output->render(kFrames);
    effect.play();
    std::vector<float> again = output->render(3);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(again[std::size_t(2 * k)], rampValue(k));
}

TEST_F(SoundEffectTest, EachPlaySetsPanOnTheMasterAndVolumeOnAllInOrder) {
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    effect.volume = -600;
    effect.pan = 300;
    output->clearCalls();
    effect.play();
    std::vector<std::pair<Op, int>> got;
    for (const Call& call : output->calls()) got.emplace_back(call.op, call.buffer);
    // The strict order matters: the three states are read before anything is set, pan goes to the
    // master alone, and Play comes last, when the new volume is already in force.
    std::vector<std::pair<Op, int>> expected{
        {Op::Status, 0},    {Op::Status, 1},    {Op::Status, 2},    {Op::SetPan, 0},
        {Op::SetVolume, 0}, {Op::SetVolume, 1}, {Op::SetVolume, 2}, {Op::Play, 1}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(output->callsOf(Op::SetPan)[0].value, 300);
    for (const Call& call : output->callsOf(Op::SetVolume)) EXPECT_EQ(call.value, -600);
}

TEST_F(SoundEffectTest, MutedPlayDoesNothingAndKeepsTheAlternation) {
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    output->clearCalls();
    device.muted = true;
    effect.play();
    effect.play();
    // A muted play returns before it even asks for a status. The index stays put too, so the first
    // audible play below still starts duplicate 1.
    EXPECT_TRUE(output->calls().empty());
    EXPECT_EQ(effect.nextBuffer(), 0);
    EXPECT_EQ(output->render(1)[0], 0.0f);

    device.muted = false;
    effect.play();
    EXPECT_EQ(buffersOf(Op::Play), (std::vector<int>{1}));
}

TEST_F(SoundEffectTest, AMissingIdLeavesTheEffectUnloadedAndSilent) {
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    // A failed load also drops what was loaded before; the play below would otherwise sound the
    // old effect.
    EXPECT_EQ(effect.load(kMissing), SoundLoadResult::NoResource);
    EXPECT_FALSE(effect.loaded());
    output->clearCalls();
    effect.play();
    EXPECT_TRUE(output->calls().empty());
}

TEST_F(SoundEffectTest, LostBuffersAreRestoredInOrderUpToTheFirstFailure) {
    // A failingRestore of -1 means that no restore fails. The restored list includes the call that
    // failed, since the output logs that one as well.
    struct Case {
        std::vector<int> lost;
        int failingRestore;
        std::vector<int> restored;
    };
    // One lost buffer is enough to restore from the master onwards: losing just 2 gives 0, 1, 2. A
    // failure ends the sequence, so with buffer 0 lost and restore 1 failing the log reads 0, 1.
    std::vector<Case> cases{
        {{}, -1, {}},  {{2}, -1, {0, 1, 2}}, {{0, 1}, -1, {0, 1, 2}},
        {{1}, 0, {0}}, {{0}, 1, {0, 1}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A fresh device and output for each case keep lost flags and failing restores from
        // carrying over.
        SoundDevice local;
        auto recording = std::make_unique<RecordingSoundOutput>(kRate);
        RecordingSoundOutput* out = recording.get();
        local.attach(std::move(recording));
        SoundEffect effect(local);
        ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
        for (int buffer : cases[i].lost) out->setLost(buffer, true);
        if (cases[i].failingRestore >= 0) out->setRestoreFails(cases[i].failingRestore, true);
        out->clearCalls();
        effect.play();
        std::vector<int> restored;
        for (const Call& call : out->callsOf(Op::Restore)) restored.push_back(call.buffer);
        EXPECT_EQ(restored, cases[i].restored) << "case " << i;
        // The effect plays whatever the restores did.
        EXPECT_EQ(out->callsOf(Op::Play).size(), 1u) << "case " << i;
    }
}

TEST_F(SoundEffectTest, BufferFailuresAreReportedToTheCaller) {
    struct Case {
        const char* name;
        int id;
        bool refuseCreation;
        int duplicatesAllowed;
        std::size_t duplicateCalls;
    };
    // The last column counts attempts, refused ones included. With no duplicate allowed there are
    // still 2, because load tries the second after the first was refused.
    std::vector<Case> cases{
        {"creation refused", kEffect, true, -1, 0},
        {"second duplicate refused", kEffect, false, 1, 2},
        {"first duplicate refused", kEffect, false, 0, 2},
        {"format the output refuses", kOtherRate, false, -1, 0},
        {"not a RIFF image", kNotRiff, false, -1, 0},
    };
    for (const Case& c : cases) {
        SoundDevice local;
        auto recording = std::make_unique<RecordingSoundOutput>(kRate);
        RecordingSoundOutput* out = recording.get();
        out->refuseCreation(c.refuseCreation);
        out->limitDuplicates(c.duplicatesAllowed);
        local.attach(std::move(recording));
        SoundEffect effect(local);
        EXPECT_EQ(effect.load(c.id), SoundLoadResult::BufferFailed) << c.name;
        // Having the master, or the master and one duplicate, is not enough: the effect counts as
        // unloaded and a play touches none of them.
        EXPECT_FALSE(effect.loaded()) << c.name;
        EXPECT_EQ(out->callsOf(Op::Duplicate).size(), c.duplicateCalls) << c.name;
        out->clearCalls();
        effect.play();
        EXPECT_TRUE(out->calls().empty()) << c.name;
    }
}

TEST(SoundEffectWithoutDevice, UsesTheSystemSoundCallEveryTime) {
    testing::ScopedWaveResources resources({{kEffect, testing::pcm16Wave(kRate, ramp())}});
    SoundDevice device;
    std::vector<int> played;
    device.setSystemSound([&](const ResourceName& id) { played.push_back(id.id()); });
    ASSERT_FALSE(device.ready());

    SoundEffect effect(device);
    // The resource is looked up even without an output, so a missing id is noticed at load and not
    // at the first play.
    EXPECT_EQ(effect.load(kMissing), SoundLoadResult::NoResource);
    EXPECT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    EXPECT_FALSE(effect.usesSoundBuffers());
    for (int i = 0; i < 3; ++i) effect.play();
    EXPECT_EQ(played, (std::vector<int>{kEffect, kEffect, kEffect}));
    // The alternation belongs to the duplicates; system sound plays leave the index alone.
    EXPECT_EQ(effect.nextBuffer(), 0);

    device.muted = true;
    effect.play();
    EXPECT_EQ(played.size(), 3u);
}

TEST(SoundEffectWithoutDevice, TheReadyFlagIsTakenAtLoad) {
    testing::ScopedWaveResources resources({{kEffect, testing::pcm16Wave(kRate, ramp())}});
    SoundDevice device;
    int systemCalls = 0;
    device.setSystemSound([&](const ResourceName&) { ++systemCalls; });
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    auto recording = std::make_unique<RecordingSoundOutput>(kRate);
    RecordingSoundOutput* out = recording.get();
    device.attach(std::move(recording));
    // The output arrived after the load, so this play still takes the path chosen then and reaches
    // the callback.
    effect.play();
    EXPECT_EQ(systemCalls, 1);
    EXPECT_TRUE(out->calls().empty());

    // Loading again sees the attached output and makes buffers, which is why the callback count
    // stays at 1.
    ASSERT_EQ(effect.load(kEffect), SoundLoadResult::Loaded);
    effect.play();
    EXPECT_EQ(systemCalls, 1);
    EXPECT_EQ(out->callsOf(Op::Play).size(), 1u);
}

}  // namespace
}  // namespace quenby
