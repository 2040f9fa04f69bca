#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/net_context.h"
#include "platform/curl/curl_http_transport.h"
#include "support/local_http_server.h"
#include "testing/fixed_guid_generator.h"
#include "testing/fixed_system_info.h"
#include "testing/memory_registry.h"
#include "testing/recording_url_opener.h"

namespace quenby::testing {

// A folder of its own for one test, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes text to a file of the folder and gives its path.
    std::filesystem::path write(const std::string& name, std::string_view text) const;

private:
    std::filesystem::path path_;
};

// The identity every harness hands out first.
inline constexpr Guid kFirstGuid = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
inline constexpr std::string_view kFirstGuidText = "33221100-5544-7766-8899-AABBCCDDEEFF";
// Reads per second of the harness's calendar clock: the clock-call count is
// 2 * kReadsPerSecond - 2.
inline constexpr std::uint64_t kReadsPerSecond = 1000;
inline constexpr std::string_view kClockCalls = "1998";

// Doubles for everything but the transport, which is the real libcurl one
// aimed at a local server of the test's own with short timeouts. The
// program's file is a three-byte file "abc" (checksum 3395655888).
class NetHarness : public ::testing::Test {
protected:
    NetHarness();
    void SetUp() override;

    // Points the score server at a port where nothing listens.
    void aimAtUnusedPort();

    ScratchFolder scratch;
    // The private runtime folder (mode 0700) of the harness's settings.
    ScratchFolder runtime;
    LocalHttpServer server;
    MemoryRegistry registry;
    FixedGuidGenerator guids{{kFirstGuid}};
    ComputerId identity;
    FixedSystemInfo system;
    SteppingCalendarClock calendar{1000000, kReadsPerSecond};
    RecordingUrlOpener urls;
    CurlHttpTransport transport;
    NetContext net;
};

}  // namespace quenby::testing
