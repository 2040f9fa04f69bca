/*
 * Sets up the fixture of the network tests: temporary folders, a local HTTP server and a
 * NetContext wired to the fixture's own doubles. The constructor fills the settings from members
 * that are already built; SetUp then fails the test if the server or a folder could not be made.
 */
#include "support/net_harness.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace quenby::testing {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenby-net-XXXXXX").string();
    // mkdtemp writes the real name over the X's in pattern, so pattern is worth keeping only on
    // success; otherwise path_ stays empty.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, std::string_view text) const {
    std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(text.data(), std::streamsize(text.size()));
    return file;
}

NetHarness::NetHarness()
    : net{NetSettings::defaults(), registry, guids, identity, system, calendar, urls, &transport} {
    // Members are built before this body runs, so the server already knows its port.
    net.settings.scoreServer = {"127.0.0.1", server.port()};
    net.settings.portalHost = "portal.test";
    net.settings.redirectHost = "redirect.test";
    net.settings.connectTimeoutMs = 2000;
    net.settings.requestTimeoutMs = 3000;
    net.settings.runtimeFolder = runtime.path().string();
    system.kernel = {6, 1, 0};
    system.machine = "x86_64";
    system.executable = scratch.write("program", "abc");
}

void NetHarness::SetUp() {
    // A proxy of the environment must not stand between the tests and their
    // own server.
    ::setenv("no_proxy", "127.0.0.1", 1);
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ASSERT_TRUE(server.listening());
    ASSERT_FALSE(scratch.path().empty());
    ASSERT_FALSE(runtime.path().empty());
}

void NetHarness::aimAtUnusedPort() {
    net.settings.scoreServer.port = unusedPort();
}

}  // namespace quenby::testing
