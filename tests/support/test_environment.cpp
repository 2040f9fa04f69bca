#include "support/test_environment.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace quenby::testing {
namespace {

// The folders made for this process, removed when it exits.
std::vector<std::string>& madeFolders() {
    static std::vector<std::string> folders;
    return folders;
}

pid_t creator = 0;

// Only in the process that made them: a forked child that exits must not
// take its parent's folders.
void removeMadeFolders() {
    if (getpid() != creator) return;
    std::error_code ignored;
    for (const std::string& folder : madeFolders()) std::filesystem::remove_all(folder, ignored);
}

// A new folder only this process uses, or "" when none can be made.
std::string privateFolder(const char* purpose) {
    std::string folder = std::string("/tmp/quenby-test-") + purpose + "-XXXXXX";
    if (!mkdtemp(folder.data())) return "";
    if (madeFolders().empty()) {
        creator = getpid();
        std::atexit(removeMadeFolders);
    }
    madeFolders().push_back(folder);
    return folder;
}

}  // namespace

void prepareTestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("no_proxy", "127.0.0.1,localhost", 0);
    setenv("QUENBY_SOUNDFONT", kTestSoundfont, 1);
    // No session bus. Without an address the bus library starts one itself,
    // forking from the sound library's start-up thread, and a forked child of
    // a threaded sanitizer build can hang on the allocator's lock. No test
    // needs the bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string runtime = privateFolder("runtime");
        if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    std::string config = privateFolder("config");
    if (!config.empty()) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

}  // namespace quenby::testing
