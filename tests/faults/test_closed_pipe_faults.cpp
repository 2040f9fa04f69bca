// Standard error is a pipe whose reader has gone: the program's notices
// fail, and the program runs on and ends as it would, saving its settings.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/settings.h"
#include "fault_paths.h"
#include "platform/registry.h"
#include "support/child_process.h"
#include "support/display_servers.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Runs the program with its standard error into a pipe that nobody reads
// any more (the reader, true, has ended before the program starts); the
// shell says how the program ended on standard output.
constexpr const char* kClosedPipe =
    "exec 3>&1; { sleep 0.3; \"$0\" 2>&1 1>&3 3>&-; echo \"ended $?\" >&3; } | true";

TEST(ClosedPipeTest, TheProgramOutlivesItsFailedNoticesAndSavesItsSettings) {
    testing::XDisplay display(800, 600);
    ASSERT_TRUE(display.ready()) << display.diagnostics();
    struct Case {
        const char* what;
        const char* runtimeFolder;  // "": unset, so the toolkit says which one it uses
    };
    for (const Case& c : {Case{"no runtime folder", ""}, Case{"a relative one", "run"}}) {
        test::TempFolder config, output, startFolder;
        auto env = testing::programEnvironment(config.path());
        env["QT_QPA_PLATFORM"] = "xcb";
        env["DISPLAY"] = display.name();
        env["XDG_RUNTIME_DIR"] = c.runtimeFolder;
        env["QUENBY_LANG"] = "en";
        env["QUENBY_FIRST_FRAME_EXIT"] = "1";
        ChildProcess program({"/bin/sh", "-c", std::string("cd \"$1\" && ") + kClosedPipe,
                              QUENBY_CRUISE_PATH, startFolder.path().string()},
                             env, output.path());
        auto end = program.waitFor(60s);
        ASSERT_TRUE(end) << c.what;
        const std::string out = program.standardOutput();
        EXPECT_NE(out.find("first-frame"), std::string::npos) << c.what << ": " << out;
        // 141 would be the end by SIGPIPE.
        EXPECT_NE(out.find("ended 0\n"), std::string::npos) << c.what << ": " << out;
        FileRegistry registry(config.path());
        Settings settings(registry);
        ASSERT_TRUE(settings.open(testing::kSettingsKey)) << c.what;
        EXPECT_EQ(settings.readStoredInt("time"), 0u) << c.what;
        EXPECT_EQ(settings.readString("language"), "en") << c.what;
    }
}

}  // namespace
}  // namespace quenby
