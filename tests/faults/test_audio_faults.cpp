// The program under audio faults: no sound device, a device that goes away
// while the game runs, no soundfont, a soundfont file that is not one. It
// runs, shows its title, is silent where it must be, says so in one line on
// standard error, and ends normally.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "fault_paths.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

constexpr std::string_view kLoopTrace = "looooooop";

struct Outcome {
    testing::ChildEnd end;
    std::vector<std::string> messages;  // our lines on standard error
    bool musicStarted = false;
    std::string errors;
};

// Runs the program on the title screen, whose tune plays, until it has
// installed its handler for SIGTERM (start-up is over) and has said what is
// awaited on standard error, then a second more, and asks it to end as the
// desktop would. (Standard output goes to a file and is only flushed at
// the end, so the tune's trace line is looked for afterwards.)
Outcome runProgram(std::vector<std::string> argv, std::map<std::string, std::string> env,
                   std::string_view awaitedMessage) {
    test::TempFolder config, output;
    for (const auto& [name, value] : testing::programEnvironment(config.path(), "")) {
        if (!env.count(name)) env[name] = value;
    }
    ChildProcess program(std::move(argv), env, output.path());
    EXPECT_TRUE(program.started());
    Outcome outcome;
    if (program.waitForHandler(SIGTERM, 60s)) {
        auto until = std::chrono::steady_clock::now() + 30s;
        while (program.standardError().find(awaitedMessage) == std::string::npos &&
               std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        std::this_thread::sleep_for(1s);
        program.signal(SIGTERM);
    }
    auto end = program.waitFor(30s);
    EXPECT_TRUE(end) << "the program did not end on SIGTERM";
    if (end) outcome.end = *end;
    outcome.messages = program.errorLines("quenby:");
    outcome.musicStarted = program.standardOutput().find(kLoopTrace) != std::string::npos;
    outcome.errors = program.standardError();
    return outcome;
}

TEST(AudioFaultTest, EachFaultIsOneLineAndTheGameRuns) {
    test::TempFolder files;
    const std::filesystem::path notASoundfont = files.path() / "notes.sf2";
    testing::writeBytes(notASoundfont, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        const char* message;  // empty: no message
        bool music;
    };
    const Case cases[] = {
        {"sound as usual", {{"SDL_AUDIODRIVER", "dummy"}}, "", true},
        {"no sound device", {{"SDL_AUDIODRIVER", "nonexistent"}}, "no sound device", false},
        // Writes to /dev/full fail, which makes SDL drop the device.
        {"device goes away",
         {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/full"}},
         "the sound device has gone away",
         true},
        {"not a soundfont",
         {{"SDL_AUDIODRIVER", "dummy"}, {"QUENBY_SOUNDFONT", notASoundfont.string()}},
         "cannot load the soundfont",
         false},
    };
    for (const Case& c : cases) {
        Outcome outcome = runProgram({QUENBY_CRUISE_PATH}, c.env, c.message);
        EXPECT_TRUE(outcome.end.exited && outcome.end.code == 0)
            << c.what << ": " << outcome.errors;
        if (*c.message) {
            ASSERT_EQ(outcome.messages.size(), 1u) << c.what << ": " << outcome.errors;
            EXPECT_NE(outcome.messages[0].find(c.message), std::string::npos)
                << outcome.messages[0];
        } else {
            EXPECT_TRUE(outcome.messages.empty()) << c.what << ": " << outcome.errors;
        }
        // The tune loops through the sequencer only while there is a
        // synthesizer and SDL calls back (it still does after the loss).
        EXPECT_EQ(outcome.musicStarted, c.music) << c.what;
    }
}

// No soundfont anywhere: the system's sound folders (the default soundfonts
// of either kind, FluidSynth's own default among them) are hidden in a mount
// namespace of the program's own (skipped where such namespaces are not
// allowed), the environment names none and the data folders hold none.
TEST(AudioFaultTest, NoSoundfontAnywhere) {
    test::TempFolder empty;
    std::string hide;
    for (const char* folder : {"/usr/share/sounds", "/usr/local/share/sounds"}) {
        if (std::filesystem::is_directory(folder))
            hide += "mount --bind '" + empty.path().string() + "' " + folder + " || exit 77; ";
    }
    if (hide.empty()) GTEST_SKIP() << "no system sound folder to hide";
    hide += "exec '" QUENBY_CRUISE_PATH "'";
    Outcome outcome = runProgram({"unshare", "-rm", "sh", "-c", hide},
                                 {{"SDL_AUDIODRIVER", "dummy"},
                                  {"QUENBY_SOUNDFONT", ""},
                                  {"XDG_DATA_DIRS", empty.path().string()}},
                                 "no General MIDI soundfont found");
    if (outcome.end.exited && (outcome.end.code == 77 || outcome.end.code == 1) &&
        outcome.messages.empty()) {
        GTEST_SKIP() << "mount namespaces are not available: " << outcome.errors;
    }
    EXPECT_TRUE(outcome.end.exited && outcome.end.code == 0) << outcome.errors;
    ASSERT_EQ(outcome.messages.size(), 1u) << outcome.errors;
    EXPECT_NE(outcome.messages[0].find("no General MIDI soundfont found"), std::string::npos);
    EXPECT_FALSE(outcome.musicStarted);
}

}  // namespace
}  // namespace quenby
