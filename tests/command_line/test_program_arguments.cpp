// The real program: --help and --version answer without a display or a
// window and end at once; any other argument leaves it playing as usual,
// and without a display to play on it says so in one line.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>

#include "app/command_line.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

struct Answer {
    bool ended = false;
    testing::ChildEnd end;
    std::string out;
    std::string err;
};

// Runs the program with no display of any kind, so reaching the toolkit
// would end it with the toolkit's complaint instead of the answer.
Answer ask(const std::string& argument, const std::filesystem::path& config,
           const std::map<std::string, std::string>& displays = {}) {
    test::TempFolder output;
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", config.string()},
                                           {"DISPLAY", ""},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"QT_QPA_PLATFORM", ""},
                                           {"SDL_AUDIODRIVER", "dummy"}};
    for (const auto& [name, value] : displays) env[name] = value;
    ChildProcess program({QUENBY_CRUISE_PATH, "--fullscreen", argument}, env, output.path());
    Answer answer;
    if (auto end = program.waitFor(20s)) {
        answer.ended = true;
        answer.end = *end;
    }
    answer.out = program.standardOutput();
    answer.err = program.standardError();
    return answer;
}

TEST(ProgramArguments, HelpPrintsTheUsageWithTheSettingsFilesOfThisUser) {
    test::TempFolder config;
    Answer answer = ask("--help", config.path());
    ASSERT_TRUE(answer.ended);
    EXPECT_TRUE(answer.end.exited && answer.end.code == 0) << answer.err;
    EXPECT_EQ(answer.out, usageText(settingsFiles(config.path())));
    EXPECT_EQ(answer.err, "");
    // Asking for help stores nothing.
    EXPECT_TRUE(std::filesystem::is_empty(config.path()));
}

TEST(ProgramArguments, VersionPrintsTheVersion) {
    test::TempFolder config;
    Answer answer = ask("--version", config.path());
    ASSERT_TRUE(answer.ended);
    EXPECT_TRUE(answer.end.exited && answer.end.code == 0) << answer.err;
    EXPECT_EQ(answer.out, versionText());
    EXPECT_EQ(answer.err, "");
}

TEST(ProgramArguments, OtherArgumentsAreIgnoredAndTheGameStarts) {
    test::TempFolder config, output;
    ChildProcess program({QUENBY_CRUISE_PATH, "--fullscreen", "level3", "-x"},
                         {{"XDG_CONFIG_HOME", config.path().string()},
                          {"QT_QPA_PLATFORM", "offscreen"},
                          {"SDL_AUDIODRIVER", "dummy"},
                          {"QUENBY_FIRST_FRAME_EXIT", "1"}},
                         output.path());
    ASSERT_TRUE(program.waitForOutput("first-frame ", 60s)) << program.standardError();
    auto end = program.waitFor(30s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0) << program.standardError();
}

TEST(ProgramArguments, WithoutADisplayTheProgramSaysSoInOneLineAndExitsWithTwo) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> displays;
        const char* named;
    };
    // Display numbers far above any a test server takes.
    const Case cases[] = {
        {"no display named", {}, "(DISPLAY unset, WAYLAND_DISPLAY unset)"},
        {"an X display nobody serves",
         {{"DISPLAY", ":6473"}},
         "(DISPLAY :6473, WAYLAND_DISPLAY unset)"},
        {"a Wayland display nobody serves, X as the fallback",
         {{"WAYLAND_DISPLAY", "wayland-6473"}, {"DISPLAY", ":6474"}},
         "(DISPLAY :6474, WAYLAND_DISPLAY wayland-6473)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder config;
        Answer answer = ask("--fullscreen", config.path(), c.displays);
        ASSERT_TRUE(answer.ended);
        EXPECT_TRUE(answer.end.exited) << "signal " << answer.end.signal;
        EXPECT_EQ(answer.end.code, 2);
        EXPECT_EQ(answer.out, "");
        EXPECT_EQ(answer.err, std::string(kProgramName) + ": no display to show the window on " +
                                  c.named + "; start the game from a desktop session.\n");
    }
}

}  // namespace
}  // namespace quenby
