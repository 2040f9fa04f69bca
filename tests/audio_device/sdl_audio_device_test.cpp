#include "platform/sdl/sdl_audio_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "audio/music_player.h"
#include "audio/sound_effect.h"
#include "audio_signal.h"
#include "game/replay_file.h"
#include "harness/headless_game.h"
#include "platform/sdl/sound_opener.h"
#include "support/audio_fixtures.h"
#include "support/scoped_environment.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;

using test::ScopedEnvironment;

// The disk driver's capture file: one of this process's own, so runs side by
// side never share one, and removed when the test ends.
struct CaptureFile {
    explicit CaptureFile(const std::string& name)
        : path(::testing::TempDir() + name + "_" + std::to_string(::getpid()) + ".raw") {}
    ~CaptureFile() { std::remove(path.c_str()); }
    const std::string path;
};

std::size_t fileSize(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? std::size_t(info.st_size) : 0;
}

std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// Waits until the disk driver has written bytes more bytes to path.
bool waitForOutput(const std::string& path, std::size_t bytes) {
    std::size_t start = fileSize(path);
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (fileSize(path) < start + bytes) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

constexpr std::size_t kBytesPerSecond = 44100 * 2 * sizeof(float);

TEST(SdlAudioDevice, WithoutADriverThereIsNoDeviceAndNoError) {
    ScopedEnvironment environment{{"SDL_AUDIODRIVER", "no_such_driver"}};
    SoundDevice device;
    EXPECT_FALSE(openSoundDevice(device));
    EXPECT_FALSE(device.ready());
    EXPECT_EQ(device.output(), nullptr);
}

TEST(SdlAudioDevice, OpensOnTheDummyDriverWithMusic) {
    ScopedEnvironment environment{{"SDL_AUDIODRIVER", "dummy"}};
    SoundDevice device;
    ASSERT_TRUE(openSoundDevice(device));
    EXPECT_TRUE(device.ready());
    ASSERT_NE(device.output(), nullptr);
    EXPECT_NE(device.output()->midiDevice(), nullptr);
    device.release();
    // The device can be opened again after it was closed.
    EXPECT_TRUE(openSoundDevice(device));
}

TEST(SdlAudioDevice, AnEffectReachesTheOutputAtTheRightRate) {
    CaptureFile capture("effect_output");
    const std::string& path = capture.path;
    ScopedEnvironment environment{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}, {"SDL_DISKAUDIODELAY", "1"}};
    testing::ScopedWaveResources resources(
        {{397, testing::pcm16Wave(22050, testing::sine(22050, 441.0, 11025, 0.5))}});
    SoundDevice device;
    auto output = SdlAudioDevice::open(std::make_unique<AudioEngine>(nullptr));
    ASSERT_TRUE(output);
    device.attach(std::move(output));
    SoundEffect effect(device);
    ASSERT_EQ(effect.load(397), SoundLoadResult::Loaded);
    effect.play();
    ASSERT_TRUE(waitForOutput(path, 2 * kBytesPerSecond));
    device.release();

    std::vector<float> out = readFloats(path);
    auto span = testing::soundingSpan(out, 0.05f);
    ASSERT_TRUE(span);
    // Half a second of a 441 Hz tone at 22050 Hz is 22050 frames at 44100.
    EXPECT_NEAR(double(span->last - span->first + 1), 22050.0, 100.0);
    EXPECT_NEAR(testing::frequencyOf(out, *span, 44100.0), 441.0, 2.0);
    EXPECT_NEAR(testing::peakOf(out), 0.5f, 0.02f);
}

// Waits until the device has paused itself for silence.
bool waitForPause(const SdlAudioDevice& output) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!output.pausedWhileSilent()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

TEST(SdlAudioDevice, PausesWhileSilentAndWakesForAnEffectAndATune) {
    CaptureFile capture("pause_output");
    const std::string& path = capture.path;
    ScopedEnvironment environment{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}, {"SDL_DISKAUDIODELAY", "1"}};
    testing::ScopedWaveResources resources(
        {{398, testing::pcm16Wave(22050, testing::sine(22050, 441.0, 11025, 0.5))}});
    ASSERT_TRUE(openSoundDevice(soundDevice()));
    auto* output = dynamic_cast<SdlAudioDevice*>(soundDevice().output());
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(waitForPause(*output));

    SoundEffect effect(soundDevice());
    ASSERT_EQ(effect.load(398), SoundLoadResult::Loaded);
    std::size_t before = fileSize(path);
    effect.play();
    EXPECT_FALSE(output->pausedWhileSilent());
    ASSERT_TRUE(waitForPause(*output));
    std::vector<float> out = readFloats(path);
    out.erase(out.begin(), out.begin() + std::ptrdiff_t(before / sizeof(float)));
    auto span = testing::soundingSpan(out, 0.05f);
    ASSERT_TRUE(span) << "the effect played while the device was paused is heard";
    EXPECT_NEAR(double(span->last - span->first + 1), 22050.0, 100.0);

    if (soundDevice().output()->midiDevice()) {
        MusicPlayer player;
        player.load(testing::midiFile(96, {testing::noteTrack(8, 24)}));
        ::testing::internal::CaptureStdout();
        before = fileSize(path);
        player.play();
        EXPECT_FALSE(output->pausedWhileSilent());
        ASSERT_TRUE(waitForOutput(path, kBytesPerSecond));
        EXPECT_FALSE(output->pausedWhileSilent()) << "the tune keeps the device running";
        player.stop();
        ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(waitForPause(*output)) << "the notes have faded out";
        out = readFloats(path);
        out.erase(out.begin(), out.begin() + std::ptrdiff_t(before / sizeof(float)));
        EXPECT_GT(testing::peakOf(out), 0.02f);
    }
    soundDevice().release();
}

// A game watched again on the real device (SDL's disk driver, with the
// game's own effects): with the music off the device has paused for
// silence, and the watched game's throws and crashes wake it and are heard,
// one after another.
TEST(SdlAudioDevice, AWatchedReplaysEffectsAreHeard) {
    CaptureFile capture("replay_output");
    const std::string& path = capture.path;
    ScopedEnvironment environment{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}, {"SDL_DISKAUDIODELAY", "1"}};
    ASSERT_TRUE(openSoundDevice(soundDevice()));
    auto* output = dynamic_cast<SdlAudioDevice*>(soundDevice().output());
    ASSERT_NE(output, nullptr);
    std::ifstream in(std::string(QUENBY_REPLAY_CORPUS) + "/fire_hammered.qcr", std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    std::optional<Replay> replay = readReplay(bytes).replay;
    ASSERT_TRUE(replay);
    {
        HeadlessGame headless;
        headless.host.music = false;
        headless.tick();
        ASSERT_TRUE(waitForPause(*output));
        std::size_t before = fileSize(path);
        headless.game().watchReplay(*replay);
        // About as fast as the disk driver writes: 2 ms of wall time a tick.
        for (int t = 0; t < 600 && headless.game().watching(); ++t) {
            headless.tick();
            std::this_thread::sleep_for(2ms);
        }
        ASSERT_TRUE(headless.game().watching());
        ASSERT_TRUE(waitForOutput(path, kBytesPerSecond / 4));
        std::vector<float> out = readFloats(path);
        out.erase(out.begin(), out.begin() + std::ptrdiff_t(before / sizeof(float)));
        EXPECT_GT(testing::peakOf(out), 0.05f);
        EXPECT_GE(testing::onsets(out, 0.05f, 2000).size(), 5u);
    }
    soundDevice().release();
}

// Hears the messages, from the audio thread, with the frame of its own
// output each came at.
class LateSynth : public MidiSynth {
public:
    void shortMessage(std::uint32_t message) override {
        std::lock_guard lock(mutex_);
        heard_.push_back({frame_, message});
    }
    void allNotesOff() override {}
    void render(float* out, std::size_t frames) override {
        std::fill(out, out + 2 * frames, 0.0f);
        std::lock_guard lock(mutex_);
        frame_ += frames;
    }
    bool sounding() const override { return false; }

    std::vector<std::pair<std::uint64_t, std::uint32_t>> heard() const {
        std::lock_guard lock(mutex_);
        return heard_;
    }

private:
    mutable std::mutex mutex_;
    std::uint64_t frame_ = 0;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> heard_;
};

// As at start-up: the title tune is played at every tick, and the
// synthesizer only loads from the first poll on (after the first frame). It
// waits (still Ready, no stream), and once the opener
// has given the device the synthesizer and opened SDL audio, the next play
// starts the tune from its first note. Without a synthesizer or without a
// device the tune fails, as when the device was opened before the game.
TEST(SoundOpener, ATuneWaitsForTheSynthesizerAndStartsFromItsFirstNote) {
    struct Case {
        const char* what;
        const char* driver;
        bool synthesizer;
        MusicPlayer::State state;
    };
    const Case cases[] = {
        {"the synthesizer comes late", "dummy", true, MusicPlayer::State::Playing},
        {"no synthesizer comes", "dummy", false, MusicPlayer::State::Failed},
        {"no sound device", "no_such_driver", true, MusicPlayer::State::Failed},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment{{"SDL_AUDIODRIVER", c.driver}};
        std::promise<void> loaded;
        LateSynth* synth = nullptr;
        std::atomic<bool> asked = false;
        SoundOpener opener([&, gate = loaded.get_future().share()]() -> std::unique_ptr<MidiSynth> {
            asked = true;
            gate.wait();
            if (!c.synthesizer) return nullptr;
            auto late = std::make_unique<LateSynth>();
            synth = late.get();
            return late;
        });
        opener.attachTo(soundDevice());
        MusicPlayer player;
        player.load(testing::midiFile(96, {testing::noteTrack(8, 24)}));
        ::testing::internal::CaptureStdout();
        player.play();
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(asked) << c.what << ": the synthesizer loads from the first poll on";
        for (int tick = 0; tick < 3; ++tick) {
            player.play();
            EXPECT_FALSE(opener.poll()) << c.what;
        }
        EXPECT_EQ(player.state(), MusicPlayer::State::Ready) << c.what;

        loaded.set_value();
        std::optional<bool> opened;
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!(opened = opener.poll()) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(1ms);
        }
        ASSERT_TRUE(opened) << c.what;
        EXPECT_EQ(*opened, std::string(c.driver) == "dummy") << c.what;
        player.play();
        EXPECT_EQ(player.state(), c.state) << c.what;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> heard;
        if (c.state == MusicPlayer::State::Playing) {
            ASSERT_NE(synth, nullptr);
            while (synth->heard().size() < 2 && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(5ms);
            }
            heard = synth->heard();  // the device owns the synthesizer
        }
        player.stop();
        soundDevice().release();
        std::string trace = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(trace.find("looooooop\n") != std::string::npos,
                  c.state == MusicPlayer::State::Playing)
            << c.what;
        if (c.state != MusicPlayer::State::Playing) continue;
        ASSERT_GE(heard.size(), 2u) << "the device plays the tune";
        // The first note on (key 60, velocity 100) first; its note off one
        // step later: 24 ticks at 96 per quarter and 120 per minute are
        // 5512.5 frames, and an event falls on the next whole frame.
        EXPECT_EQ(heard[0].second, 0x643C90u);
        EXPECT_EQ(heard[1].second, 0x003C80u);
        EXPECT_EQ(heard[1].first - heard[0].first, 5513u);
    }
}

TEST(SdlAudioDevice, ATuneReachesTheOutputThroughTheMidiMapper) {
    CaptureFile capture("tune_output");
    const std::string& path = capture.path;
    ScopedEnvironment environment{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}, {"SDL_DISKAUDIODELAY", "1"}};
    ASSERT_TRUE(openSoundDevice(soundDevice()));
    if (!soundDevice().output()->midiDevice()) {
        soundDevice().release();
        GTEST_SKIP() << "no soundfont on this machine";
    }
    MusicPlayer player;
    player.load(testing::midiFile(96, {testing::noteTrack(8, 24)}));
    ::testing::internal::CaptureStdout();
    player.play();
    EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
    ASSERT_TRUE(waitForOutput(path, 3 * kBytesPerSecond));
    player.stop();
    soundDevice().release();
    std::string trace = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(trace.find("looooooop\n"), std::string::npos);
    EXPECT_GT(testing::peakOf(readFloats(path)), 0.02f);
}

TEST(SdlAudioDevice, PlayAndStopFromTheMainThreadWhileTheAudioThreadLoops) {
    ScopedEnvironment environment{{"SDL_AUDIODRIVER", "dummy"}};
    SoundDevice device;
    ASSERT_TRUE(openSoundDevice(device));
    MidiDevice* midi = device.output()->midiDevice();
    if (!midi) GTEST_SKIP() << "no soundfont on this machine";
    // A pass of 5 ms, so buffer-done notifications arrive all the time.
    MusicPlayer player(*midi);
    player.load(testing::midiFile(96, {testing::noteTrack(1, 1)}));
    ::testing::internal::CaptureStdout();
    for (int round = 0; round < 40; ++round) {
        for (int tick = 0; tick < 5; ++tick) {
            player.play();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
        player.stop();
        EXPECT_EQ(player.state(), MusicPlayer::State::Stopped);
    }
    std::string trace = ::testing::internal::GetCapturedStdout();
    EXPECT_GE(testing::traceLines(trace), 40u);
}

// The threads of this process that SDL runs audio devices on.
int sdlAudioThreads() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.rfind("SDLAudio", 0) == 0;
    }
    return count;
}

// Waits until count such threads run (SDL names a thread once it runs).
bool waitForAudioThreads(int count) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (sdlAudioThreads() != count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Switched off (music and effects both off) the device is closed: no
// thread, no output. Switched on it opens again as it was, and a tune that
// was playing goes on while an effect is heard at once.
TEST(SdlAudioDevice, SwitchedOffItClosesAndSwitchedOnAnEffectAndATuneAreHeard) {
    CaptureFile capture("switch_output");
    const std::string& path = capture.path;
    ScopedEnvironment environment{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", path}, {"SDL_DISKAUDIODELAY", "1"}};
    testing::ScopedWaveResources resources(
        {{399, testing::pcm16Wave(22050, testing::sine(22050, 441.0, 11025, 0.5))}});
    ASSERT_TRUE(openSoundDevice(soundDevice()));
    auto* output = dynamic_cast<SdlAudioDevice*>(soundDevice().output());
    ASSERT_NE(output, nullptr);
    MusicPlayer player;
    ::testing::internal::CaptureStdout();
    if (output->midiDevice()) {
        player.load(testing::midiFile(96, {testing::noteTrack(8, 24)}));
        player.play();
        ASSERT_TRUE(waitForOutput(path, kBytesPerSecond / 2));
    }
    EXPECT_TRUE(waitForAudioThreads(1));

    soundDevice().setSwitchedOff(true);
    EXPECT_FALSE(output->deviceOpen());
    EXPECT_EQ(sdlAudioThreads(), 0);
    std::size_t closedAt = fileSize(path);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(fileSize(path), closedAt) << "nothing is written while closed";

    soundDevice().setSwitchedOff(false);
    EXPECT_TRUE(soundDevice().ready());
    ASSERT_TRUE(output->deviceOpen());
    EXPECT_TRUE(waitForAudioThreads(1));
    if (output->midiDevice()) {
        EXPECT_EQ(player.state(), MusicPlayer::State::Playing);
        std::size_t before = fileSize(path);
        ASSERT_TRUE(waitForOutput(path, kBytesPerSecond / 2));
        std::vector<float> out = readFloats(path);
        out.erase(out.begin(), out.begin() + std::ptrdiff_t(before / sizeof(float)));
        EXPECT_GT(testing::peakOf(out), 0.02f) << "the tune goes on where it stood";
        player.stop();
        EXPECT_TRUE(waitForPause(*output)) << "the notes have faded out";
    }
    ::testing::internal::GetCapturedStdout();

    SoundEffect effect(soundDevice());
    ASSERT_EQ(effect.load(399), SoundLoadResult::Loaded);
    std::size_t before = fileSize(path);
    effect.play();
    ASSERT_TRUE(waitForOutput(path, kBytesPerSecond));
    std::vector<float> out = readFloats(path);
    out.erase(out.begin(), out.begin() + std::ptrdiff_t(before / sizeof(float)));
    auto span = testing::soundingSpan(out, 0.05f);
    ASSERT_TRUE(span) << "the effect is heard after switching on";
    EXPECT_NEAR(double(span->last - span->first + 1), 22050.0, 100.0);
    EXPECT_NEAR(testing::frequencyOf(out, *span, 44100.0), 441.0, 2.0);
    soundDevice().release();
}

// Switched off before SDL audio starts, the device is not opened at all
// until it is switched on.
TEST(SdlAudioDevice, SwitchedOffAtStartItOpensOnlyWhenSwitchedOn) {
    ScopedEnvironment environment{{"SDL_AUDIODRIVER", "dummy"}};
    auto output = SdlAudioDevice::create(std::make_unique<AudioEngine>(nullptr));
    ASSERT_TRUE(output);
    ASSERT_TRUE(output->setSwitchedOff(true));
    ASSERT_TRUE(output->start());
    EXPECT_FALSE(output->deviceOpen());
    EXPECT_EQ(sdlAudioThreads(), 0);
    ASSERT_TRUE(output->setSwitchedOff(false));
    EXPECT_TRUE(output->deviceOpen());
    EXPECT_TRUE(waitForAudioThreads(1));
}

// A device that cannot be opened again is reported once, as at start-up,
// and let go: the game runs silent, and later switches try nothing more.
TEST(SdlAudioDevice, ADeviceThatDoesNotOpenAgainIsReportedOnceAndLetGo) {
    CaptureFile capture("reopen_output");
    ScopedEnvironment environment{{"SDL_AUDIODRIVER", "disk"},
                                  {"SDL_DISKAUDIOFILE", capture.path},
                                  {"SDL_DISKAUDIODELAY", "1"}};
    SoundDevice device;
    ASSERT_TRUE(openSoundDevice(device));
    device.setSwitchedOff(true);
    // The disk driver opens its file when the device opens.
    ScopedEnvironment unwritable{{"SDL_DISKAUDIOFILE", "/nonexistent/folder/out.raw"}};
    ::testing::internal::CaptureStderr();
    device.setSwitchedOff(false);
    device.setSwitchedOff(true);
    device.setSwitchedOff(false);
    std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(device.ready());
    EXPECT_EQ(device.output(), nullptr);
    EXPECT_EQ(sdlAudioThreads(), 0);
    std::size_t first = errors.find("quenby: no sound device (");
    ASSERT_NE(first, std::string::npos) << errors;
    EXPECT_NE(errors.find("; the game runs silent\n", first), std::string::npos) << errors;
    EXPECT_EQ(errors.find("quenby:", first + 1), std::string::npos) << errors;
}

}  // namespace
}  // namespace quenby
