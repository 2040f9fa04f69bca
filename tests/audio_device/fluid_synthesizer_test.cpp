#include "platform/sdl/fluid_synthesizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "audio/midi_file.h"
#include "audio/music_player.h"
#include "audio_signal.h"
#include "platform/embedded_resources.h"
#include "platform/sdl/audio_engine.h"
#include "platform/sdl/soundfont_lookup.h"
#include "platform/sdl/soundfont_subset.h"
#include "support/audio_fixtures.h"
#include "support/test_environment.h"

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

// Gives null both when no soundfont is found and when the synthesizer cannot be made from it;
// callers skip their test on null. Without programs the soundfont is not narrowed to a subset.
std::unique_ptr<AudioEngine> engineWithFluidSynth(
    const std::optional<std::set<int>>& programs = std::nullopt) {
    auto soundfont = defaultSoundfont();
    if (!soundfont) return nullptr;
    auto synth = FluidSynthesizer::create(*soundfont, AudioEngine::kSampleRate, programs);
    return synth ? std::make_unique<AudioEngine>(std::move(synth)) : nullptr;
}

// Renders seconds of output in device-sized blocks.
std::vector<float> render(AudioEngine& engine, double seconds) {
    auto frames = std::size_t(seconds * kRate);
    std::vector<float> out(2 * frames);
    for (std::size_t at = 0; at < frames; at += 1024) {
        // The last block holds just the frames that remain, so the write stays inside out when
        // frames is not a multiple of 1024.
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
        // The delta is counted before a tempo event takes effect, because the wait leading up to
        // that event still runs at the old tempo. The tempo is in microseconds per quarter, so
        // 1440 ticks at 480 per quarter and 500000 us give 1440 * 500000 / (1e6 * 480) = 1.5 s.
        seconds += double(e.deltaTime) * tempo / (1e6 * player.timeDivision());
        if (e.event >> 24 == kMidiEventTempo) tempo = double(e.event & 0xFFFFFF);
    }
    return seconds;
}

TEST(FluidSynthesizer, AMissingOrBrokenSoundfontMakesNoSynthesizerQuietly) {
    std::string broken = ::testing::TempDir() + "broken.sf2";
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // create() reads the file.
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
    ::setenv("QUENBY_SOUNDFONT", testing::kTestSoundfont, 1);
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
    // The 200 ticks before the end of the track add nothing: the pass ends with the controller
    // event at 96 + 1344 = 1440 ticks.
    ASSERT_DOUBLE_EQ(pass, 1.5);

    ::testing::internal::CaptureStdout();
    player.play();
    // Passes start at 0, 1.5, 3, 4.5 and 6 s, so 6.3 s of sound holds five onsets and four
    // complete passes.
    std::vector<float> out = render(*engine, 4 * pass + 0.3);
    player.stop();
    // Moves trace text still in the stdio buffer into the capture before it is read.
    std::fflush(stdout);
    std::string trace = ::testing::internal::GetCapturedStdout();

    EXPECT_GT(testing::peakOf(out), 0.02f);
    // The note is held for 96 ticks, 0.1 s, which leaves far more than the required half second of
    // quiet before the next pass.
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
        // Stops the test here on an empty list, since the next check reads the first event.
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
        // Keeps the last half second of the two, at two floats per frame, so the release tails
        // have had 1.5 s to fade.
        std::vector<float> tail(after.end() - std::ptrdiff_t(2 * 0.5 * kRate), after.end());
        EXPECT_LT(testing::peakOf(tail), 0.002f) << id;
    }
    setModuleResources(nullptr);
}

// Plays a tune from its start for seconds and gives what was heard.
std::vector<float> playFor(AudioEngine& engine, std::span<const std::uint8_t> file,
                           double seconds) {
    MusicPlayer player(*engine.midiDevice());
    player.load(file);
    ::testing::internal::CaptureStdout();
    player.play();
    std::vector<float> out = render(engine, seconds);
    // Stops the notes but renders nothing further, so their release tails stay in the engine and
    // would be heard in its next render.
    player.stop();
    ::testing::internal::GetCapturedStdout();
    return out;
}

TEST(FluidSynthesizer, TheTunesSoundTheSameWithOnlyTheirProgramsLoaded) {
    std::set<int> programs = tuneProgramsIn(embeddedResources());
    // Makes sure the set really came from the tunes before it narrows the soundfont.
    ASSERT_TRUE(programs.contains(65) && programs.contains(33)) << "programs of tune 271";
    auto whole = engineWithFluidSynth();
    auto subset = engineWithFluidSynth(programs);
    if (!whole || !subset) GTEST_SKIP() << "no soundfont on this machine";
    setModuleResources(&embeddedResources());
    for (int id = 271; id <= 275; ++id) {
        auto file = moduleResources().find(ResourceType::RawData, id);
        ASSERT_TRUE(file) << id;
        std::vector<float> heard = playFor(*subset, *file, 3.0);
        EXPECT_GT(testing::peakOf(heard), 0.02f) << id;
        // The samples must match exactly, not just closely. That works only if both engines start
        // each tune from the same condition and render in the same block sizes.
        EXPECT_TRUE(heard == playFor(*whole, *file, 3.0)) << id;
        // Both engines run through the same two seconds, letting the tails fade so that they
        // cannot disturb the next comparison.
        render(*whole, 2.0);
        render(*subset, 2.0);
    }
    setModuleResources(nullptr);
}

Bytes fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PackedSoundfont, KeepsOnlyTheSamplesTheNotesReachAndRefusesBrokenFiles) {
    auto soundfont = defaultSoundfont();
    if (!soundfont) GTEST_SKIP() << "no soundfont on this machine";
    std::vector<std::uint8_t> whole = fileBytes(*soundfont);
    // The tunes' notes need far less than the whole file (the tunes sound
    // the same from it: tools/soundfont_pack's test).
    auto keys = tuneKeysIn(embeddedResources());
    ASSERT_TRUE(keys.contains(65) && keys.contains(33)) << "programs of tune 271";
    ASSERT_TRUE(keys.contains(128)) << "the drum kit";
    auto tunes = packSoundfont(whole, keys);
    ASSERT_TRUE(tunes);
    EXPECT_LT(tunes->size(), whole.size() / 3);
    // One piano key holds fewer samples than the whole keyboard.
    auto oneKey = packSoundfont(whole, {{0, {60}}});
    auto keyboard = packSoundfont(whole, {{0, {24, 36, 48, 60, 72, 84, 96}}});
    ASSERT_TRUE(oneKey && keyboard);
    EXPECT_LT(oneKey->size(), keyboard->size());
    // Packing the packed file again changes nothing.
    EXPECT_EQ(packSoundfont(*keyboard, {{0, {24, 36, 48, 60, 72, 84, 96}}}), keyboard);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    } cases[] = {
        {"not a RIFF file", [](auto& d) { d[0] = 'X'; }},
        {"cut inside the sample data", [](auto& d) { d.resize(d.size() / 2); }},
        {"the INFO list's type spoilt", [](auto& d) { d[20] = 'X'; }},
        // The version's major number, the INFO list's first sub-chunk: SF3.
        {"a version 3 file", [](auto& d) { d[32] = 3; }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> data = whole;
        c.spoil(data);
        EXPECT_FALSE(packSoundfont(data, {{0, {60}}})) << c.what;
    }
}

TEST(FluidSynthesizer, AProgramLeftOutPlaysAsFluidSynthPlaysAMissingOne) {
    // Program 12 (a marimba) is left out, so FluidSynth falls back to
    // program 0 of bank 0, as for any program its soundfont lacks.
    auto subset = engineWithFluidSynth(std::set<int>{40});
    auto whole = engineWithFluidSynth();
    if (!whole || !subset) GTEST_SKIP() << "no soundfont on this machine";
    // One note held for 480 ticks, a quarter at this division, after choosing the program on
    // channel 0. There is no tempo event, so the default tempo applies.
    auto note = [](int program) {
        return midiFile(480,
                        {concat({event(0, {0xC0, std::uint8_t(program)}), event(0, {0x90, 60, 110}),
                                 event(480, {0x80, 60, 0}), endOfTrack(0)})});
    };
    struct Case {
        int program;
        // The program of the full soundfont that the subset must match. Program 0 is not in the
        // requested set {40}, yet it has to sound right, because the fallback for 12 depends on
        // it.
        int soundsLike;
    } cases[] = {{40, 40}, {0, 0}, {12, 0}};
    for (const Case& c : cases) {
        Bytes played = note(c.program), reference = note(c.soundsLike);
        std::vector<float> heard = playFor(*subset, played, 1.0);
        EXPECT_GT(testing::peakOf(heard), 0.02f) << c.program;
        EXPECT_TRUE(heard == playFor(*whole, reference, 1.0)) << c.program;
        render(*whole, 2.0);
        render(*subset, 2.0);
    }
    Bytes marimba = note(12), piano = note(0);
    // Checks that the full soundfont tells the two programs apart; if it did not, the {12, 0} case
    // would prove nothing.
    EXPECT_FALSE(playFor(*whole, marimba, 1.0) == playFor(*whole, piano, 1.0));
}

TEST(SoundfontSubset, MalformedPresetDataIsRefused) {
    auto soundfont = defaultSoundfont();
    if (!soundfont) GTEST_SKIP() << "no soundfont on this machine";
    auto subset = readSoundfontSubset(*soundfont, {0, 40});
    ASSERT_TRUE(subset);
    const std::vector<std::uint8_t>& good = subset->presetData;
    // Rebuilding a subset gives it again.
    EXPECT_EQ(presetDataSubset(good, {0, 40}), good);
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> spoil;
    } cases[] = {
        {"cut short", [](auto& d) { d.resize(d.size() - 50); }},
        {"no list header", [](auto& d) { d[0] = 'X'; }},
        {"a sub-chunk out of order", [](auto& d) { std::memcpy(d.data() + 12, "pbag", 4); }},
        // The first preset's first bag, far past the bags.
        {"a bag index out of range",
         [](auto& d) {
             // The preset records start after a 12-byte list header and an 8-byte sub-chunk
             // header, and the bag index sits 24 bytes into a record. Stored low byte first, these
             // two bytes make 0x7FFF, or 32767.
             d[20 + 24] = 0xFF;
             d[20 + 25] = 0x7F;
         }},
    };
    for (const Case& c : cases) {
        // Each case damages its own copy, so one kind of damage cannot hide behind another.
        std::vector<std::uint8_t> data = good;
        c.spoil(data);
        EXPECT_FALSE(presetDataSubset(data, {0, 40})) << c.what;
    }
}

void putLittle32(Bytes& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (8 * i));
}

// SF3 files (their samples compressed) are laid out as SF2 files, but are
// written without the pad byte after a list of odd size. The test
// soundfont with one byte more of sample data is read either way, to the
// same preset data, one or two bytes later; a list that is neither right
// after the last one nor after its pad byte is refused.
TEST(SoundfontSubset, AnOddListIsReadWithOrWithoutItsPadByte) {
    Bytes font = fileBytes(testing::kTestSoundfont);
    auto original = readSoundfontSubset(testing::kTestSoundfont, {0, 40});
    ASSERT_TRUE(original) << testing::kTestSoundfont;
    // The file's lists: INFO at 12, then sdta, then pdta.
    const std::size_t sdta = 12 + 8 + (std::size_t(font[16]) | std::size_t(font[17]) << 8);
    ASSERT_EQ(std::string(font.begin() + std::ptrdiff_t(sdta) + 8,
                          font.begin() + std::ptrdiff_t(sdta) + 12),
              "sdta");
    std::uint32_t sdtaSize = std::uint32_t(font[sdta + 4]) | std::uint32_t(font[sdta + 5]) << 8 |
                             std::uint32_t(font[sdta + 6]) << 16 |
                             std::uint32_t(font[sdta + 7]) << 24;
    ASSERT_EQ(sdtaSize % 2, 0u);
    const std::size_t pdta = sdta + 8 + sdtaSize;
    struct Case {
        const char* what;
        std::size_t gap;  // bytes between the odd sdta list and pdta
        bool read;
    };
    for (const Case& c :
         {Case{"padded", 1, true}, Case{"unpadded", 0, true}, Case{"two bytes apart", 2, false}}) {
        Bytes odd(font.begin(), font.begin() + std::ptrdiff_t(pdta));
        odd.push_back(0);  // one more byte of samples
        odd.insert(odd.end(), c.gap, 0);
        odd.insert(odd.end(), font.begin() + std::ptrdiff_t(pdta), font.end());
        putLittle32(odd, sdta + 4, sdtaSize + 1);
        putLittle32(odd, 4, std::uint32_t(odd.size() - 8));
        const std::string path = ::testing::TempDir() + "odd_" + std::to_string(c.gap) + ".sf2";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(odd.data()), std::streamsize(odd.size()));
        auto subset = readSoundfontSubset(path, {0, 40});
        ASSERT_EQ(subset.has_value(), c.read) << c.what;
        if (!subset) continue;
        EXPECT_EQ(subset->presetDataOffset, original->presetDataOffset + 1 + c.gap) << c.what;
        EXPECT_EQ(subset->presetData, original->presetData) << c.what;
        // FluidSynth reads lists without their pad bytes, as SF3 files have them.
        if (c.gap == 0) {
            EXPECT_TRUE(FluidSynthesizer::create(path, AudioEngine::kSampleRate, std::set<int>{0}));
        }
        std::remove(path.c_str());
    }
}

}  // namespace
}  // namespace quenby
