// The generated tunes played by the game's music player: each fits one
// stream buffer, which the player sends again when it has been played.
#include <gtest/gtest.h>

#include "audio/music_player.h"
#include "platform/embedded_resources.h"
#include "platform/midi_stream.h"
#include "testing/recording_midi_device.h"

namespace quenby {
namespace {

class TunePlaybackTest : public testing::Test {
protected:
    void SetUp() override { setModuleResources(&embeddedResources()); }
    void TearDown() override { setModuleResources(nullptr); }
};

TEST_F(TunePlaybackTest, EachTuneLoopsOnOneBuffer) {
    for (int id : {271, 272, 273, 274, 275}) {
        SCOPED_TRACE("tune " + std::to_string(id));
        auto bytes = moduleResources().find(ResourceType::RawData, id);
        ASSERT_TRUE(bytes);
        RecordingMidiDevice device;
        MusicPlayer player(device);
        player.load(*bytes);
        ASSERT_EQ(player.state(), MusicPlayer::State::Ready);
        player.play();
        EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
        EXPECT_EQ(device.timeDivision(), 3072);
        EXPECT_EQ(player.buffers().size(), 1u);
        EXPECT_TRUE(device.signalDone());
        EXPECT_EQ(player.currentBuffer(), 0) << "the one buffer is sent again";
        player.stop();
        EXPECT_EQ(player.state(), MusicPlayer::State::Stopped);
    }
}

}  // namespace
}  // namespace quenby
