// The play time of the real program on a display of the test's own: a game
// is started with a real key press, and the program is ended by a signal, by
// its display going away, or while a second copy plays at the same time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "app/settings.h"
#include "fault_paths.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/display_servers.h"
#include "support/lock_holder.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::ChildProcess;
using testing::settingsFile;
using testing::settingsFileBytes;
using testing::XDisplay;

constexpr std::uint32_t kEarlierTime = 5000;
constexpr std::string_view kLogin = "anna@example.se";
// A game starts some ticks after its key press (the level is built, the
// play world comes in), later on a busy machine; what a game counts may
// fall short of the time since the press by this much.
constexpr auto kStartLag = 2000ms;
// How long each game is played before the program is ended: the counted
// time is then at least a second.
constexpr auto kPlayed = 3000ms;

std::uint32_t storedTime(const std::filesystem::path& config) {
    FileRegistry registry(config);
    Settings settings(registry);
    return settings.open(testing::kSettingsKey) ? settings.readInt("time") : 0;
}

std::optional<std::string> storedLogin(const std::filesystem::path& config) {
    FileRegistry registry(config);
    Settings settings(registry);
    if (!settings.open(testing::kSettingsKey)) return std::nullopt;
    auto login = settings.readString("lastLogin");
    return login ? std::optional<std::string>(std::string(*login)) : std::nullopt;
}

long long ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

// One copy of the program on its own display, with a game under way.
class PlayingProgram {
public:
    PlayingProgram(const std::filesystem::path& config, XDisplay& display) : display_(display) {
        auto env = testing::programEnvironment(config);
        env["QT_QPA_PLATFORM"] = "xcb";
        env["DISPLAY"] = display.name();
        // A runtime folder of its own, so that each copy counts as the only
        // one running on its display.
        env["XDG_RUNTIME_DIR"] = runtime_.path().string();
        program_ = std::make_unique<ChildProcess>(std::vector<std::string>{QUENBY_CRUISE_PATH}, env,
                                                  output_.path());
    }

    // Presses Space on the title screen; false when the window never came.
    // A press before the title screen is up is dropped with the world
    // switch, so a busy machine's slow start gets two more presses (in the
    // game they throw a can).
    bool startGame() {
        auto window = waitForWindow(30s);
        if (!window) return false;
        firstPress_ = Clock::now();
        for (int press = 0; press < 3; ++press) {
            if (press > 0) std::this_thread::sleep_for(700ms);
            if (!tapKey(*window, "space")) return false;
        }
        lastPress_ = Clock::now();
        return true;
    }

    ChildProcess& process() { return *program_; }
    std::string errors() const { return program_->standardError() + "\n" + display_.diagnostics(); }
    // Bounds of the play time this copy can have counted by now.
    long long leastPlayedMs() const { return ms(Clock::now() - lastPress_ - kStartLag); }
    long long mostPlayedMs() const { return ms(Clock::now() - firstPress_); }

private:
    // Runs xdotool on the display; its standard output when it succeeded.
    std::optional<std::string> xdotool(const std::vector<std::string>& arguments,
                                       std::chrono::milliseconds limit) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        ChildProcess tool(argv, {{"DISPLAY", display_.name()}}, toolOutput_.path());
        auto end = tool.waitFor(limit);
        if (!end || !end->exited || end->code != 0) return std::nullopt;
        return tool.standardOutput();
    }

    // The program's visible window, once it is there (at most limit).
    std::optional<std::string> waitForWindow(std::chrono::milliseconds limit) {
        auto found = xdotool({"search", "--sync", "--onlyvisible", "--all", "--pid",
                              std::to_string(program_->pid()), "--name", "Quenby"},
                             limit);
        if (!found) return std::nullopt;
        std::string window = found->substr(0, found->find('\n'));
        if (window.empty()) return std::nullopt;
        return window;
    }

    // Activates the window and taps the key (an xdotool key name) through
    // the server, as a player's key press arrives; false when it failed.
    bool tapKey(const std::string& window, const std::string& key) {
        return xdotool({"windowactivate", "--sync", window}, 10s) &&
               xdotool({"key", key}, 5s).has_value();
    }

    XDisplay& display_;
    test::TempFolder runtime_, output_, toolOutput_;
    std::unique_ptr<ChildProcess> program_;
    Clock::time_point firstPress_, lastPress_;
};

void seedSettings(const std::filesystem::path& config) {
    testing::writeBytes(settingsFile(config), settingsFileBytes(kEarlierTime, kLogin));
}

struct EndingSignal {
    const char* name;
    int number;
};

void PrintTo(const EndingSignal& signal, std::ostream* out) {
    *out << signal.name;
}

class PlayTimeSignalTest : public ::testing::TestWithParam<EndingSignal> {};

// Each signal ends the program as a quit does, with the game in progress
// counted and the other settings kept.
TEST_P(PlayTimeSignalTest, EndsTheProgramWithTheGameInProgressCounted) {
    test::TempFolder config;
    seedSettings(config.path());
    XDisplay display(800, 600);
    ASSERT_TRUE(display.ready()) << display.diagnostics();
    PlayingProgram program(config.path(), display);
    ASSERT_TRUE(program.startGame()) << program.errors();
    std::this_thread::sleep_for(kPlayed);
    long long least = program.leastPlayedMs();
    program.process().signal(GetParam().number);
    auto end = program.process().waitFor(20s);
    long long most = program.mostPlayedMs();
    ASSERT_TRUE(end) << "still running after " << GetParam().name;
    EXPECT_TRUE(end->exited && end->code == 0) << program.errors();
    std::uint32_t played = storedTime(config.path()) - kEarlierTime;
    EXPECT_GE(played, least);
    EXPECT_LE(played, most);
    EXPECT_EQ(storedLogin(config.path()), kLogin);
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayTimeSignalTest,
                         ::testing::Values(EndingSignal{"hangup", SIGHUP},
                                           EndingSignal{"terminate", SIGTERM},
                                           EndingSignal{"interrupt", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });

// Started with the hangup ignored (as nohup does): it stays ignored, and
// the program runs on until another signal ends it.
TEST(PlayTimeSignalIgnoredTest, AHangupIgnoredAtStartStaysIgnored) {
    test::TempFolder config, output;
    ChildProcess program({"/bin/sh", "-c", "trap '' HUP; exec \"$0\"", QUENBY_CRUISE_PATH},
                         testing::programEnvironment(config.path()), output.path());
    ASSERT_TRUE(program.waitForHandler(SIGTERM, 60s)) << program.standardError();
    program.signal(SIGHUP);
    EXPECT_FALSE(program.waitFor(1s)) << "ended by the ignored hangup";
    program.signal(SIGTERM);
    auto end = program.waitFor(20s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << program.standardError();
    EXPECT_EQ(storedTime(config.path()), 0u);
    EXPECT_TRUE(FileRegistry(config.path()).createKey(testing::kSettingsKey)->query("time", 4));
}

// The display server goes away under the running game: the toolkit ends the
// program, and the time of the game is saved on the way out.
TEST(PlayTimeDisplayTest, ABrokenDisplayConnectionSavesTheTime) {
    test::TempFolder config;
    seedSettings(config.path());
    XDisplay display(800, 600);
    ASSERT_TRUE(display.ready()) << display.diagnostics();
    PlayingProgram program(config.path(), display);
    ASSERT_TRUE(program.startGame()) << program.errors();
    std::this_thread::sleep_for(kPlayed);
    long long least = program.leastPlayedMs();
    display.killServer();
    auto end = program.process().waitFor(20s);
    long long most = program.mostPlayedMs();
    ASSERT_TRUE(end) << "still running without its display";
    // The toolkit's own exit code for a lost display.
    EXPECT_TRUE(end->exited && end->code == 1) << program.errors();
    std::uint32_t played = storedTime(config.path()) - kEarlierTime;
    EXPECT_GE(played, least);
    EXPECT_LE(played, most);
    EXPECT_EQ(storedLogin(config.path()), kLogin);
}

// Two copies play at once on the same settings; each adds its own time to
// what is stored when it ends, so both times are counted.
TEST(PlayTimeTwoCopiesTest, BothTimesAreCounted) {
    test::TempFolder config;
    seedSettings(config.path());
    XDisplay firstDisplay(800, 600), secondDisplay(800, 600);
    ASSERT_TRUE(firstDisplay.ready()) << firstDisplay.diagnostics();
    ASSERT_TRUE(secondDisplay.ready()) << secondDisplay.diagnostics();
    PlayingProgram first(config.path(), firstDisplay);
    PlayingProgram second(config.path(), secondDisplay);
    ASSERT_TRUE(first.startGame()) << first.errors();
    ASSERT_TRUE(second.startGame()) << second.errors();

    // The first copy plays longer than the second can lag behind its bounds.
    std::this_thread::sleep_for(kPlayed + kStartLag);
    first.process().signal(SIGTERM);
    ASSERT_TRUE(first.process().waitFor(20s)) << first.errors();
    const std::uint32_t afterFirst = storedTime(config.path());
    EXPECT_GT(afterFirst, kEarlierTime);

    std::this_thread::sleep_for(kPlayed);
    long long secondLeast = second.leastPlayedMs();
    second.process().signal(SIGTERM);
    ASSERT_TRUE(second.process().waitFor(20s)) << second.errors();
    long long secondMost = second.mostPlayedMs();
    const std::uint32_t afterBoth = storedTime(config.path());
    // The second copy read 5000 at its start, as the first did; it added
    // its own time to what the first had left.
    EXPECT_GE(afterBoth - afterFirst, secondLeast);
    EXPECT_LE(afterBoth - afterFirst, secondMost);
    EXPECT_GT(afterBoth - kEarlierTime, secondMost);
    EXPECT_EQ(storedLogin(config.path()), kLogin);
}

// Another process holds the settings' lock all through the end of a game:
// the program waits for it only a moment, ends, and says that the play
// time could not be saved and why.
TEST(PlayTimeLockTest, ALockHeldAtTheEndDelaysTheEndOnlyAMomentAndIsSaid) {
    test::TempFolder config;
    seedSettings(config.path());
    const std::filesystem::path lock =
        settingsFile(config.path()).string() + std::string(FileRegistry::kLockSuffix);
    XDisplay display(800, 600);
    ASSERT_TRUE(display.ready()) << display.diagnostics();
    PlayingProgram program(config.path(), display);
    ASSERT_TRUE(program.startGame()) << program.errors();
    std::this_thread::sleep_for(kPlayed);
    testing::LockHolder holder(lock);
    ASSERT_TRUE(holder.held());
    const auto signalled = Clock::now();
    program.process().signal(SIGTERM);
    auto end = program.process().waitFor(20s);
    const long long endingMs = ms(Clock::now() - signalled);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << program.errors();
    RecordProperty("ms_from_the_signal_to_the_end", int(endingMs));
    // Half a second of waiting for the lock, and the shutdown.
    EXPECT_LT(endingMs, 2500);
    EXPECT_NE(
        program.process().standardError().find(
            "Inställningarna kunde inte sparas: ett annat program håller låset " + lock.string() +
            ". Ändringarna och speltiden från den här omgången gick förlorade.\n"),
        std::string::npos)
        << program.errors();
    holder.release();
    EXPECT_EQ(storedTime(config.path()), kEarlierTime);
    EXPECT_EQ(storedLogin(config.path()), kLogin);
}

// Writers in several processes add to the same value at once: every
// addition is kept.
TEST(SettingsLockTest, AdditionsOfConcurrentProcessesAreAllKept) {
    test::TempFolder config;
    seedSettings(config.path());
    constexpr int kWriters = 4;
    constexpr int kAdditions = 300;
    std::vector<std::unique_ptr<test::TempFolder>> outputs;
    std::vector<std::unique_ptr<ChildProcess>> writers;
    for (int i = 0; i < kWriters; ++i) {
        outputs.push_back(std::make_unique<test::TempFolder>());
        writers.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{QUENBY_SETTINGS_WRITER_PATH, "add",
                                     std::to_string(kAdditions)},
            std::map<std::string, std::string>{{"XDG_CONFIG_HOME", config.path().string()}},
            outputs.back()->path()));
    }
    for (auto& writer : writers) {
        auto end = writer->waitFor(120s);
        ASSERT_TRUE(end);
        EXPECT_TRUE(end->exited && end->code == 0) << writer->standardError();
    }
    EXPECT_EQ(storedTime(config.path()), kEarlierTime + kWriters * kAdditions);
    EXPECT_EQ(testing::readBytes(settingsFile(config.path())),
              settingsFileBytes(kEarlierTime + kWriters * kAdditions, kLogin));
}

}  // namespace
}  // namespace quenby
