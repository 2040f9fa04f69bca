// The real program: --help and --version answer without a display or a
// window and end at once; any other argument leaves it playing as usual.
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
Answer ask(const std::string& argument, const std::filesystem::path& config) {
    test::TempFolder output;
    std::map<std::string, std::string> env{{"XDG_CONFIG_HOME", config.string()},
                                           {"DISPLAY", ""},
                                           {"WAYLAND_DISPLAY", ""},
                                           {"QT_QPA_PLATFORM", ""},
                                           {"SDL_AUDIODRIVER", "dummy"}};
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

}  // namespace
}  // namespace quenby
