// The score server misbehaving: it refuses, says nothing, answers one byte
// at a time, hangs up half way, answers 500, or sends a megabyte of rubbish.
// Every case ends in the retry state within the timeouts, the best score is
// not given up, and the next request works as before.
#include <gtest/gtest.h>

#include <chrono>

#include "fault_http_server.h"
#include "fault_paths.h"
#include "net/computer_id.h"
#include "net/net_context.h"
#include "net/score_registration.h"
#include "platform/curl/curl_http_transport.h"
#include "support/child_process.h"
#include "support/temp_folder.h"
#include "testing/fixed_guid_generator.h"
#include "testing/fixed_system_info.h"
#include "testing/memory_registry.h"
#include "testing/recording_url_opener.h"

namespace quenby {
namespace {

using namespace std::chrono_literals;
using testing::ServerFault;

constexpr std::uint32_t kConnectTimeoutMs = 1000;
constexpr std::uint32_t kRequestTimeoutMs = 2000;

// The dialog's side, recorded.
class RecordingHost : public RegistrationHost {
public:
    void setOkCaption(OkCaption caption) override { captions.push_back(caption); }
    void resetScores() override { ++resets; }
    bool confirmAccepted() override { return true; }
    void storeLastLogin(std::string_view) override { ++loginsStored; }

    std::vector<OkCaption> captions;
    int resets = 0;
    int loginsStored = 0;
};

class NetworkFaultTest : public ::testing::Test {
protected:
    NetworkFaultTest()
        : net{NetSettings::defaults(),
              registry,
              guids,
              identity,
              system,
              calendar,
              urls,
              &transport} {
        net.settings.scoreServer = {"127.0.0.1", server.port()};
        net.settings.portalHost = "portal.test";
        net.settings.redirectHost = "redirect.test";
        net.settings.connectTimeoutMs = kConnectTimeoutMs;
        net.settings.requestTimeoutMs = kRequestTimeoutMs;
        report.prepare();
        input.userName = "anna@example.se";
        input.password = "hemligt1";
        input.bestScorePoints = 120;
    }
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        ASSERT_TRUE(server.listening());
    }

    testing::FaultHttpServer server;
    MemoryRegistry registry;
    FixedGuidGenerator guids{{Guid{0x42}}};
    ComputerId identity;
    FixedSystemInfo system;
    SteppingCalendarClock calendar{1000000, 1000};
    RecordingUrlOpener urls;
    CurlHttpTransport transport;
    NetContext net;
    ScoreReport report;
    WebLinks links{net};
    RecordingHost host;
    ScoreRegistration registration{report, net, links, host};
    RegistrationInput input;
};

TEST_F(NetworkFaultTest, EveryFaultEndsInTheRetryState) {
    struct Case {
        const char* what;
        ServerFault fault;
        bool refuse;
    };
    const Case cases[] = {
        {"refused", ServerFault::None, true},
        {"silent", ServerFault::Silent, false},
        {"one byte at a time", ServerFault::SlowBytes, false},
        {"closed mid-answer", ServerFault::CloseMidAnswer, false},
        {"status 500", ServerFault::ServerError, false},
        {"1 MB of rubbish", ServerFault::RawGarbage, false},
        {"1 MB of rubbish with status 200", ServerFault::GarbageBody, false},
    };
    for (const Case& c : cases) {
        host = {};
        urls.calls.clear();
        server.setFault(c.fault);
        net.settings.scoreServer.port = c.refuse ? testing::unusedPort() : server.port();
        auto began = std::chrono::steady_clock::now();
        SubmitOutcome outcome = registration.submit(input);
        auto took = std::chrono::steady_clock::now() - began;

        EXPECT_EQ(outcome, SubmitOutcome::StaysOpen) << c.what;
        EXPECT_EQ(host.captions, (std::vector{OkCaption::Sending, OkCaption::Again})) << c.what;
        EXPECT_TRUE(isTransportFailure(report.result)) << c.what << ": " << report.result;
        EXPECT_EQ(host.resets, 0) << c.what;
        EXPECT_EQ(host.loginsStored, 0) << c.what;
        EXPECT_TRUE(urls.calls.empty()) << c.what;
        EXPECT_LE(report.message.size(), ResultRecord::kMaxMessage) << c.what;
        // A hang detector, not a speed target: the request gives up once
        // its own timeouts have run out.
        EXPECT_LT(took, std::chrono::milliseconds(kConnectTimeoutMs + kRequestTimeoutMs) + 5s)
            << c.what;

        // The next request, to a server that behaves, goes through.
        server.setFault(ServerFault::None, "0");
        net.settings.scoreServer.port = server.port();
        host = {};
        EXPECT_EQ(registration.submit(input), SubmitOutcome::Closes) << c.what;
        EXPECT_EQ(host.resets, 1) << c.what;
        EXPECT_EQ(report.result, 0) << c.what;
    }
}

TEST(NetworkSettingsFaultTest, InvalidHostSettingIsSaidOnceAtStart) {
    // The real program, up to its first frame: each invalid host setting is
    // one line on standard error, and nothing else is said.
    struct Case {
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"QUENBY_SCORE_SERVER", "host:99999"}, {"QUENBY_SCORE_SERVER", "a b"},
        {"QUENBY_SCORE_SERVER", "http://x"},   {"QUENBY_SCORE_SERVER", ""},
        {"QUENBY_SCORE_SERVER", "[::1]:80"},   {"QUENBY_SCORE_SERVER", "127.0.0.1 "},
        {"QUENBY_PORTAL_HOST", "portal/x"},    {"QUENBY_REDIRECT_HOST", "-r.example"},
    };
    for (const Case& c : cases) {
        test::TempFolder config, output;
        auto env = testing::programEnvironment(config.path());
        env["QUENBY_FIRST_FRAME_EXIT"] = "1";
        // An empty value would remove the variable: the empty case is set
        // by a shell, which keeps it.
        std::vector<std::string> argv = {"/bin/sh", "-c",
                                         std::string("export ") + c.variable + "='" + c.value +
                                             "'; exec '" QUENBY_CRUISE_PATH "'"};
        testing::ChildProcess program(argv, env, output.path());
        ASSERT_TRUE(program.started());
        auto end = program.waitFor(60s);
        ASSERT_TRUE(end) << c.variable << "=" << c.value;
        EXPECT_TRUE(end->exited && end->code == 0) << program.standardError();
        std::vector<std::string> lines = program.errorLines("quenby:");
        ASSERT_EQ(lines.size(), 1u)
            << c.variable << "=" << c.value << ": " << program.standardError();
        EXPECT_TRUE(lines[0].starts_with(std::string("quenby: ") + c.variable + "=\"" + c.value +
                                         "\" is not valid"))
            << lines[0];
    }
}

}  // namespace
}  // namespace quenby
