#include "platform/sdl/fluid_synthesizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "audio/music_player.h"
#include "audio_signal.h"
#include "platform/embedded_resources.h"
#include "platform/sdl/audio_engine.h"
#include "platform/sdl/soundfont_lookup.h"
#include "support/audio_fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::concat;
using testing::endOfTrack;
using testing::event;
using testing::midiFile;
using testing::tempoEvent;

constexpr double kRate = AudioEngine::kSampleRate;

std::optional<std::string> defaultSoundfont() {
    return findSoundfont(currentSoundfontPlaces());
}

std::unique_ptr<AudioEngine> engineWithFluidSynth() {
    auto soundfont = defaultSoundfont();
    if (!soundfont) return nullptr;
    auto synth = FluidSynthesizer::create(*soundfont, AudioEngine::kSampleRate);
    return synth ? std::make_unique<AudioEngine>(std::move(synth)) : nullptr;
}

// Renders seconds of output in device-sized blocks.
std::vector<float> render(AudioEngine& engine, double seconds) {
    auto frames = std::size_t(seconds * kRate);
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += 1024) {
        engine.render(out.data() + 2 * at, std::min<std::size_t>(1024, frames - at));
    }
    return out;
}

// The time one pass through the player's events takes: every delta at the
// tempo in force when it elapses.
double passSeconds(const MusicPlayer& player) {
    double tempo = kMidiDefaultTempo;
    double seconds = 0.0;
    for (const MidiEvent& e : player.events()) {
        seconds += double(e.deltaTime) * tempo / (1e6 * player.timeDivision());
        if (e.event >> 24 == kMidiEventTempo) tempo = double(e.event & 0xFFFFFF);
    }
    return seconds;
}

TEST(FluidSynthesizer, AMissingOrBrokenSoundfontMakesNoSynthesizerQuietly) {
    std::string broken = ::testing::TempDir() + "broken.sf2";
    std::ofstream(broken) << "RIFF this is not a soundfont";
    for (const std::string& path : {::testing::TempDir() + "missing.sf2", broken}) {
        ::testing::internal::CaptureStderr();
        auto synth = FluidSynthesizer::create(path, 44100);
        std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(synth) << path;
        EXPECT_EQ(said, "") << path;
    }
}

TEST(FluidSynthesizer, ABrokenSoundfontTurnsTheMusicOffAndSaysSoOnce) {
    std::string broken = ::testing::TempDir() + "broken_named.sf2";
    std::ofstream(broken) << "not a soundfont";
    ::setenv("QUENBY_SOUNDFONT", broken.c_str(), 1);
    ::testing::internal::CaptureStderr();
    auto first = makeAudioEngine();
    auto second = makeAudioEngine();
    std::string said = ::testing::internal::GetCapturedStderr();
    ::unsetenv("QUENBY_SOUNDFONT");
    EXPECT_EQ(first->midiDevice(), nullptr);
    EXPECT_EQ(second->midiDevice(), nullptr);
    EXPECT_EQ(said, "quenby: cannot load the soundfont " + broken + "; the music is off\n");
}

TEST(FluidSynthesizer, ATuneLoopsAtItsOwnLength) {
    auto engine = engineWithFluidSynth();
    if (!engine) GTEST_SKIP() << "no soundfont on this machine";
    // A piano note at the start of each pass, then silence until the last
    // event at 1440 ticks: 1.5 s at 480 ticks of 0.5 s quarters.
    Bytes track = concat({tempoEvent(0, 500000), event(0, {0xC0, 0}), event(0, {0x90, 72, 127}),
                          event(96, {0x80, 72, 0}), event(1344, {0xB0, 7, 100}), endOfTrack(200)});
    MusicPlayer player(*engine->midiDevice());
    player.load(midiFile(480, {track}));
    ASSERT_EQ(player.state(), MusicPlayer::State::Ready);
    double pass = passSeconds(player);
    ASSERT_DOUBLE_EQ(pass, 1.5);

    ::testing::internal::CaptureStdout();
    player.play();
    std::vector<float> out = render(*engine, 4 * pass + 0.3);
    player.stop();
    std::fflush(stdout);
    std::string trace = ::testing::internal::GetCapturedStdout();

    EXPECT_GT(testing::peakOf(out), 0.02f);
    auto starts = testing::onsets(out, 0.01f, std::size_t(0.5 * kRate));
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        double seconds = double(starts[i] - starts[i - 1]) / kRate;
        EXPECT_NEAR(seconds, pass, 0.010) << "pass " << i;
        RecordProperty("pass" + std::to_string(i) + "_error_ms",
                       std::to_string((seconds - pass) * 1000.0));
    }
    // One trace line with the first send and one per pass completed.
    EXPECT_EQ(testing::traceLines(trace), 5u);
}

TEST(FluidSynthesizer, TheGameTunesPlayAndAreNotSilent) {
    auto engine = engineWithFluidSynth();
    if (!engine) GTEST_SKIP() << "no soundfont on this machine";
    setModuleResources(&embeddedResources());
    for (int id = 271; id <= 275; ++id) {
        auto file = moduleResources().find(ResourceType::RawData, id);
        ASSERT_TRUE(file) << id;
        MusicPlayer player(*engine->midiDevice());
        player.load(*file);
        ASSERT_EQ(player.state(), MusicPlayer::State::Ready) << id;
        EXPECT_EQ(player.timeDivision(), 3072) << id;
        EXPECT_LT(player.events().size(), 2100u) << id;
        ASSERT_FALSE(player.events().empty());
        EXPECT_EQ(player.events()[0].event >> 24, kMidiEventTempo) << id;
        ::testing::internal::CaptureStdout();
        player.play();
        std::vector<float> out = render(*engine, 3.0);
        player.stop();
        ::testing::internal::GetCapturedStdout();
        EXPECT_GT(testing::peakOf(out), 0.02f) << id;
        // Stopping silences the notes: after the release tails die away
        // the output is quiet.
        std::vector<float> after = render(*engine, 2.0);
        std::vector<float> tail(after.end() - std::ptrdiff_t(2 * 0.5 * kRate), after.end());
        EXPECT_LT(testing::peakOf(tail), 0.002f) << id;
    }
    setModuleResources(nullptr);
}

}  // namespace
}  // namespace quenby
