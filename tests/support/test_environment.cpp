#include "support/test_environment.h"

#include <cstdlib>
#include <string>

namespace quenby::testing {
namespace {

// A new folder only this process uses, or "" when none can be made.
std::string privateFolder(const char* purpose) {
    std::string folder = std::string("/tmp/quenby-test-") + purpose + "-XXXXXX";
    return mkdtemp(folder.data()) ? folder : "";
}

}  // namespace

void prepareTestEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("no_proxy", "127.0.0.1,localhost", 0);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::string runtime = privateFolder("runtime");
        if (!runtime.empty()) setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    std::string config = privateFolder("config");
    if (!config.empty()) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

}  // namespace quenby::testing
