// The program itself on the desktop: one running program per user and
// display (a second start raises the first window and ends), the desktop's
// own scale with the zoom, and native Wayland on a headless weston.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "desktop_tools.h"
#include "support/child_process.h"
#include "support/display_servers.h"
#include "support/temp_folder.h"

namespace quenby::testing {
namespace {

using namespace std::chrono_literals;

// A private runtime folder, config folder and output folder.
struct ProgramFolders {
    // The members are built before this body runs, so root already has its path when runtime(),
    // config() and output() are derived from it.
    ProgramFolders() {
        // The runtime folder gets mode 0700 straight after it is made, because create_directories
        // leaves the mode to the umask and the XDG rules want this folder open to its owner alone.
        std::filesystem::create_directories(runtime());
        ::chmod(runtime().c_str(), 0700);
        std::filesystem::create_directories(config());
        std::filesystem::create_directories(output());
    }
    std::filesystem::path runtime() const { return root.path() / "runtime"; }
    std::filesystem::path config() const { return root.path() / "config"; }
    // Makes the folder on each call, which does no harm when it exists, so programs in one test
    // can log apart: output("first") gives out-first under root. The constructor calls it only for
    // that effect.
    std::filesystem::path output(const std::string& name = "a") const {
        std::filesystem::path folder = root.path() / ("out-" + name);
        std::filesystem::create_directories(folder);
        return folder;
    }
    test::TempFolder root;
};

// Two programs given the same folders share a runtime folder, and different folders separate them;
// the OneInstance tests rest on this. The dummy driver keeps SDL off real sound hardware.
std::map<std::string, std::string> x11Environment(const ProgramFolders& folders) {
    return {{"QT_QPA_PLATFORM", "xcb"},
            {"XDG_RUNTIME_DIR", folders.runtime().string()},
            {"XDG_CONFIG_HOME", folders.config().string()},
            {"SDL_AUDIODRIVER", "dummy"},
            {"WAYLAND_DISPLAY", ""}};
}

// The step for waitUntil here: the program is a process of its own, so the test only has to let
// time go by between two looks.
void sleepABit() {
    QThread::msleep(50);
}

// The program's windows by title.
std::vector<std::string> programWindows() {
    // A search that fails counts as no window, so callers can poll before the program has opened
    // one. The ids come one to a line, in decimal.
    std::string found = runTool({"xdotool", "search", "--name", "^Quenby Cruise"}).value_or("");
    std::vector<std::string> ids;
    std::istringstream lines(found);
    for (std::string id; std::getline(lines, id);) {
        if (!id.empty()) ids.push_back(id);
    }
    return ids;
}

std::string property(const std::string& window, const char* name) {
    return runTool({"xprop", "-id", window, name}).value_or("");
}

// Gives the id in the decimal form of programWindows(), so the two compare as strings: xprop's
// 0x1200003 becomes "18874371". Without a hexadecimal number in the answer the result is empty and
// equals no window.
std::string activeWindow() {
    std::string answer = runTool({"xprop", "-root", "_NET_ACTIVE_WINDOW"}).value_or("");
    std::smatch id;
    if (!std::regex_search(answer, id, std::regex("0x[0-9a-f]+"))) return "";
    return std::to_string(std::stoul(id[0], nullptr, 16));
}

TEST(OneInstance, ASecondStartRaisesTheRunningWindowAndEnds) {
    ProgramFolders folders;
    ChildProcess first({QUENBY_CRUISE_PATH}, x11Environment(folders), folders.output("first"));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(waitUntil([] { return programWindows().size() == 1; }, sleepABit));
    std::string window = programWindows().front();
    runTool({"xdotool", "windowminimize", "--sync", window});
    ASSERT_TRUE(
        waitUntil([&] { return property(window, "WM_STATE").find("Iconic") != std::string::npos; },
                  sleepABit));

    ChildProcess second({QUENBY_CRUISE_PATH}, x11Environment(folders), folders.output("second"));
    auto end = second.waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited);
    EXPECT_EQ(end->code, 0);
    EXPECT_EQ(second.standardOutput(),
              "Quenby Cruise is already running; its window was raised.\n");
    EXPECT_TRUE(
        waitUntil([&] { return property(window, "WM_STATE").find("Normal") != std::string::npos; },
                  sleepABit));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == window; }, sleepABit));
    EXPECT_EQ(programWindows().size(), 1u);
    EXPECT_FALSE(first.waitFor(0ms));
}

TEST(ProgramWindow, CarriesTheGamesIconAndIsOfThePackagesClass) {
    ProgramFolders folders;
    ChildProcess program({QUENBY_CRUISE_PATH}, x11Environment(folders), folders.output());
    ASSERT_TRUE(waitUntil([] { return programWindows().size() == 1; }, sleepABit));
    std::string window = programWindows().front();
    EXPECT_EQ(property(window, "WM_CLASS"),
              "WM_CLASS(STRING) = \"quenby-cruise\", \"quenby-cruise\"\n");
    // The icon resource's 256 x 256 picture as the manager's icon: its
    // width, height and pixels, some of them not transparent.
    std::string icon = runTool({"xprop", "-id", window, "-len", "1000000", "-notype", "-f",
                                "_NET_WM_ICON", "32c", "=$0+\\n", "_NET_WM_ICON"})
                           .value_or("");
    std::vector<unsigned long> values;
    std::regex number("\\d+");
    for (auto it = std::sregex_iterator(icon.begin(), icon.end(), number);
         it != std::sregex_iterator(); ++it) {
        values.push_back(std::stoul(it->str()));
    }
    ASSERT_GE(values.size(), 2u) << icon.substr(0, 200);
    EXPECT_EQ(values[0], 256u);
    EXPECT_EQ(values[1], 256u);
    ASSERT_GE(values.size(), 2u + 256 * 256);
    EXPECT_TRUE(std::any_of(values.begin() + 2, values.begin() + 2 + 256 * 256,
                            [](unsigned long pixel) { return (pixel >> 24) == 0xFF; }));
}

// Both programs share the X display and differ in their folders, so two windows show that the
// display alone does not make them one instance.
TEST(OneInstance, AnotherRuntimeFolderIsAnotherUsersProgram) {
    ProgramFolders mine, theirs;
    ChildProcess first({QUENBY_CRUISE_PATH}, x11Environment(mine), mine.output("first"));
    ASSERT_TRUE(waitUntil([] { return programWindows().size() == 1; }, sleepABit));
    ChildProcess other({QUENBY_CRUISE_PATH}, x11Environment(theirs), theirs.output("other"));
    EXPECT_TRUE(waitUntil([] { return programWindows().size() == 2; }, sleepABit));
    EXPECT_FALSE(other.waitFor(0ms));
}

// The instance lock of the program on this process's display in a runtime
// folder, and the second name beside it.
std::filesystem::path instanceLock(const std::filesystem::path& runtime,
                                   std::string_view suffix = ".lock") {
    std::string display = std::getenv("DISPLAY");
    std::replace(display.begin(), display.end(), ':', '_');
    return runtime / ("quenby-cruise-xcb-" + display + std::string(suffix));
}

// A second start from another working folder: it raises the first window
// and ends, and no second window comes.
void expectOneWindowFromTwoStarts(const std::map<std::string, std::string>& env,
                                  const ProgramFolders& folders, ChildProcess& first,
                                  const std::string& what) {
    ASSERT_TRUE(waitUntil([] { return programWindows().size() == 1; }, sleepABit))
        << what << ": " << first.standardError();
    test::TempFolder elsewhere;
    ChildProcess second({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", elsewhere.path().string(),
                         QUENBY_CRUISE_PATH},
                        env, folders.output("second"));
    auto end = second.waitFor(10s);
    ASSERT_TRUE(end) << what << ": a second window runs";
    EXPECT_TRUE(end->exited && end->code == 0) << what << ": " << second.standardError();
    EXPECT_EQ(programWindows().size(), 1u) << what;
    EXPECT_FALSE(first.waitFor(0ms)) << what;
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "run")) << what;
}

// What stands at the instance lock's path and is no lock file of the
// user's does not switch the guard off: the program says so and uses a
// second lock name, or the socket alone when that is taken too.
TEST(OneInstance, WhatIsNoLockFileOfOursStillLeavesOneWindow) {
    auto folderAt = [](const std::filesystem::path& path) {
        std::filesystem::create_directory(path);
    };
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path& runtime,
                           const std::filesystem::path& outside)>
            make;
        std::string said;
    };
    std::vector<Case> cases = {
        {"a folder", [&](auto& runtime, auto&) { folderAt(instanceLock(runtime)); },
         " is a folder, not a lock file; " + std::string("%2 is used instead")},
        {"a dangling link",
         [](auto& runtime, auto& outside) {
             std::filesystem::create_symlink(outside / "made-by-the-program",
                                             instanceLock(runtime));
         },
         " is a link, not a lock file; %2 is used instead"},
        {"folders at both names",
         [&](auto& runtime, auto&) {
             folderAt(instanceLock(runtime));
             folderAt(instanceLock(runtime, ".2.lock"));
         },
         " is a folder, not a lock file; %2 is used instead"},
    };
    // Only the superuser can give a file to another user.
    if (::geteuid() == 0) {
        cases.push_back({"another user's lock file",
                         [](auto& runtime, auto&) {
                             const std::filesystem::path lock = instanceLock(runtime);
                             std::ofstream{lock};
                             ::chmod(lock.c_str(), 0600);
                             ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
                         },
                         " belongs to another user; %2 is used instead"});
    }
    for (const Case& c : cases) {
        ProgramFolders folders;
        test::TempFolder outside;
        c.make(folders.runtime(), outside.path());
        const auto env = x11Environment(folders);
        ChildProcess first({QUENBY_CRUISE_PATH}, env, folders.output("first"));
        expectOneWindowFromTwoStarts(env, folders, first, c.what);
        std::string said = "quenby: " + instanceLock(folders.runtime()).string() + c.said;
        said.replace(said.find("%2"), 2, instanceLock(folders.runtime(), ".2.lock").string());
        EXPECT_NE(first.standardError().find(said), std::string::npos)
            << c.what << ": " << first.standardError();
        EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << c.what;
        first.signal(SIGTERM);
        ASSERT_TRUE(first.waitFor(20s)) << c.what;
        ASSERT_TRUE(waitUntil([] { return programWindows().empty(); }, sleepABit));
    }
}

// A relative XDG_RUNTIME_DIR is refused before the toolkit reads it: two
// starts from two working folders meet in the toolkit's own fallback
// folder, and neither makes a run/ folder where it was started.
TEST(OneInstance, ARelativeRuntimeFolderIsRefused) {
    ProgramFolders folders;
    test::TempFolder startFolder;
    auto env = x11Environment(folders);
    env["XDG_RUNTIME_DIR"] = "run";
    ChildProcess first({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\"", startFolder.path().string(),
                        QUENBY_CRUISE_PATH},
                       env, folders.output("first"));
    expectOneWindowFromTwoStarts(env, folders, first, "relative");
    EXPECT_FALSE(std::filesystem::exists(startFolder.path() / "run"));
    EXPECT_NE(first.standardError().find(
                  "quenby: XDG_RUNTIME_DIR must be an absolute path; \"run\" is ignored\n"),
              std::string::npos)
        << first.standardError();
    first.signal(SIGTERM);
    EXPECT_TRUE(first.waitFor(20s));
}

TEST(DesktopScale, TheDesktopsScaleMultipliesTheZoomAndStaysCrisp) {
    ProgramFolders folders;
    auto environment = x11Environment(folders);
    environment["QT_SCALE_FACTOR"] = "2";
    ChildProcess program({QUENBY_CRUISE_PATH}, environment, folders.output());
    ASSERT_TRUE(waitUntil([] { return programWindows().size() == 1; }, sleepABit));
    std::string window = programWindows().front();
    // The doubled desktop (960 × 540) fits only 1x: 552 × 319 at scale 2.
    std::string info;
    // 552 × 2 = 1104 and 319 × 2 = 638. Zoom 2 would need 2208 × 1276, more than the whole screen.
    // The lambda keeps its last answer in info, which is printed if the wait fails.
    EXPECT_TRUE(waitUntil(
        [&] {
            info = runTool({"xwininfo", "-id", window}).value_or("");
            return info.find("Width: 1104") != std::string::npos &&
                   info.find("Height: 638") != std::string::npos;
        },
        sleepABit))
        << info;
    // The window can have its size before its picture is drawn, so the program gets time to paint.
    QThread::msleep(500);
    QImage shown = QGuiApplication::primaryScreen()->grabWindow(std::stoul(window)).toImage();
    // Has to stop the test on a mismatch, as the loops below read pixels at fixed places.
    ASSERT_EQ(shown.size(), QSize(1104, 638));
    // The picture is the 840 × 600 below the menu bar: every 2 × 2 block of
    // it is one pixel of the game.
    int top = 638 - 600, uneven = 0, edges = 0;
    // Rows 38 to 637 in steps of 2 and columns 0 to 838 give 300 × 420 blocks; the other three
    // pixels of each are compared with its top left one.
    for (int y = top; y + 1 < 638; y += 2) {
        for (int x = 0; x < 840; x += 2) {
            QRgb first = shown.pixel(x, y);
            uneven += shown.pixel(x + 1, y) != first;
            uneven += shown.pixel(x, y + 1) != first;
            uneven += shown.pixel(x + 1, y + 1) != first;
            // Counts blocks that differ from their left neighbour. A blank picture would have no
            // uneven block either, so the edges prove there was detail to compare.
            if (x > 0 && shown.pixel(x - 1, y) != first) ++edges;
        }
    }
    EXPECT_EQ(uneven, 0);
    EXPECT_GT(edges, 100);
}

// The program's Wayland traffic (WAYLAND_DEBUG) names the toplevel's
// application id, the launcher's.
constexpr const char* kAppIdRequest = "set_app_id(\"example.zentivo.QuenbyCruise\")";

// The runtime folder must be the one the compositor was started with, since a client looks up a
// socket name there. WAYLAND_DEBUG makes libwayland write its requests to standard error, where
// the tests search for them.
std::map<std::string, std::string> waylandEnvironment(const ProgramFolders& folders,
                                                      const WaylandDisplay& compositor) {
    return {{"DISPLAY", ""},
            {"QT_QPA_PLATFORM", ""},
            {"WAYLAND_DISPLAY", compositor.socketName()},
            {"WAYLAND_DEBUG", "1"},
            {"XDG_RUNTIME_DIR", folders.runtime().string()},
            {"XDG_CONFIG_HOME", folders.config().string()},
            {"SDL_AUDIODRIVER", "dummy"}};
}

TEST(Wayland, WithOnlyAWaylandDisplayTheProgramRunsNativelyUnderItsLaunchersId) {
    ProgramFolders folders;
    // Declared after folders and before the program, so on leaving the test the program goes
    // first, then the compositor, then the folder holding its socket.
    WaylandDisplay compositor(folders.runtime().string());
    ASSERT_TRUE(compositor.ready()) << compositor.diagnostics();
    auto environment = waylandEnvironment(folders, compositor);
    environment["QUENBY_FIRST_FRAME_EXIT"] = "1";
    ChildProcess program({QUENBY_CRUISE_PATH}, environment, folders.output());
    auto end = program.waitFor(30s);
    ASSERT_TRUE(end);
    // The end of the output holds why it ended (a sanitizer's report, say);
    // the protocol trace before it is long.
    std::string errors = program.standardError();
    // Only the last 2000 characters are printed; the comparison keeps the unsigned subtraction
    // from wrapping when there are fewer.
    EXPECT_TRUE(end->exited && end->code == 0)
        << "exit code " << end->code << ", signal " << end->signal << "\n"
        << errors.substr(errors.size() > 2000 ? errors.size() - 2000 : 0);
    EXPECT_NE(program.standardOutput().find("first-frame "), std::string::npos);
    EXPECT_NE(program.standardError().find(kAppIdRequest), std::string::npos);
}

TEST(Wayland, ASecondStartOnTheSameCompositorEnds) {
    ProgramFolders folders;
    WaylandDisplay compositor(folders.runtime().string());
    ASSERT_TRUE(compositor.ready()) << compositor.diagnostics();
    ChildProcess first({QUENBY_CRUISE_PATH}, waylandEnvironment(folders, compositor),
                       folders.output("first"));
    // The first program's own trace tells when its window is being set up; the X tools used above
    // cannot see a Wayland window.
    ASSERT_TRUE(
        waitUntil([&] { return first.standardError().find(kAppIdRequest) != std::string::npos; },
                  sleepABit, 30s));
    ChildProcess second({QUENBY_CRUISE_PATH}, waylandEnvironment(folders, compositor),
                        folders.output("second"));
    auto end = second.waitFor(10s);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->exited && end->code == 0);
    // Searched without the id, so a request with any id would fail this: the second start must end
    // before it names a toplevel.
    EXPECT_EQ(second.standardError().find("set_app_id"), std::string::npos);
    EXPECT_FALSE(first.waitFor(0ms));
}

}  // namespace
}  // namespace quenby::testing
