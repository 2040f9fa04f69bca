// The generated effects and tunes read by the game's own WAVE reader and
// music player, which must agree with the checks' readers.
#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "audio/wave_file.h"
#include "midi_check_reader.h"
#include "platform/embedded_resources.h"
#include "platform/midi_stream.h"
#include "wave_check_reader.h"

namespace quenby {
namespace {

// Installs the embedded resources before each test body and removes them afterwards, so that
// moduleResources() finds them inside the body and no later test inherits the pointer.
class GameReadersTest : public testing::Test {
  protected:
    void SetUp() override { setModuleResources(&embeddedResources()); }
    void TearDown() override { setModuleResources(nullptr); }
};

TEST_F(GameReadersTest, WaveReaderFindsTheSameFormatAndSamples) {
    for (int id : {397, 398, 399, 400, 401, 402, 406}) {
        SCOPED_TRACE("WAVE " + std::to_string(id));
        auto bytes = moduleResources().find(ResourceType::Wave, id);
        ASSERT_TRUE(bytes);
        content::WaveContent expected;
        ASSERT_TRUE(content::readWaveContent(*bytes, expected));
        std::optional<WaveData> wave = findWaveData(*bytes);
        ASSERT_TRUE(wave);
        EXPECT_TRUE(wave->format.isPlayablePcm());
        EXPECT_EQ(wave->format.formatTag, expected.formatTag);
        EXPECT_EQ(wave->format.channels, expected.channels);
        EXPECT_EQ(wave->format.samplesPerSecond, expected.sampleRate);
        EXPECT_EQ(wave->format.averageBytesPerSecond, expected.byteRate);
        EXPECT_EQ(wave->format.blockAlign, expected.blockAlign);
        EXPECT_EQ(wave->format.bitsPerSample, expected.bitsPerSample);
        // This compares addresses, not sample values: both readers return views into the same
        // resource bytes, so an equal start and an equal size mean the same samples.
        EXPECT_EQ(wave->samples.data(), expected.samples.data());
        EXPECT_EQ(wave->samples.size(), expected.samples.size());
    }
}

// The stream event word the player builds for a kept event.
std::uint32_t eventWord(const content::TuneEvent& e) {
    // A tempo word has its event type in the top byte and the microseconds in the low 24 bits; the
    // mask keeps a larger value from spilling into the type.
    if (e.tempo) return kMidiEventTempo << 24 | (e.microsPerQuarter & 0xFFFFFF);
    // A channel message is packed from the low byte up: 0x90, 60, 100 becomes 0x00643C90. The top
    // byte stays 0.
    return std::uint32_t(e.status) | std::uint32_t(e.data1) << 8 | std::uint32_t(e.data2) << 16;
}

TEST_F(GameReadersTest, MusicPlayerKeepsTheSameEventsAndLoopsOnOneBuffer) {
    for (int id : {271, 272, 273, 274, 275}) {
        SCOPED_TRACE("tune " + std::to_string(id));
        auto bytes = moduleResources().find(ResourceType::RawData, id);
        ASSERT_TRUE(bytes);
        content::TuneContent expected;
        ASSERT_TRUE(content::readTuneContent(*bytes, expected));

        // The device is declared before the player that uses it, so it is also destroyed after it.
        RecordingMidiDevice device;
        MusicPlayer player(device);
        player.load(*bytes);
        ASSERT_EQ(player.state(), MusicPlayer::State::Ready);
        EXPECT_EQ(player.timeDivision(), 3072);
        const std::vector<MidiEvent>& events = player.events();
        // Ends the test on a mismatch, because the loop reads expected.events at the player's
        // indexes.
        ASSERT_EQ(events.size(), expected.events.size());
        std::uint32_t time = 0;
        for (std::size_t k = 0; k < events.size(); ++k) {
            // The player stores the delay since the previous event and the check reader stores
            // absolute time. The running sum bridges the two: delays 0, 32, 0 give times 0, 32,
            // 32.
            time += events[k].deltaTime;
            EXPECT_EQ(time, expected.events[k].time) << "event " << k;
            EXPECT_EQ(events[k].event, eventWord(expected.events[k])) << "event " << k;
        }
        // One pass ends on the last bar line: the loop the player makes.
        EXPECT_EQ(events.front().deltaTime, 0u);
        // After the loop, time is that of the last event. A bar of four quarters at 3072 ticks
        // each is 12288 ticks, and a remainder would make the repeat come in off the beat.
        EXPECT_EQ(time % (3072u * 4u), 0u);

        player.play();
        EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
        EXPECT_EQ(player.buffers().size(), 1u);
        EXPECT_TRUE(device.signalDone());
        // With a single buffer, the one that follows buffer 0 is buffer 0 again.
        EXPECT_EQ(player.currentBuffer(), 0) << "the one buffer is sent again";
        player.stop();
        EXPECT_EQ(player.state(), MusicPlayer::State::Stopped);
    }
}

}  // namespace
}  // namespace quenby
