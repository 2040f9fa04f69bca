/*
 * Tests the platform classes against the real system: child processes, the running kernel, and
 * libcurl talking to a server on the loopback address. A launch returns a handle at once, and its
 * outcome is then polled until it is no longer Running; the final answer is given a single time.
 * The transport tests set the server's reply before they send, then check the response or error
 * and often what the server recorded. A quit request is state of the whole process, so the test
 * that raises one must also clear it, or later transfers would be aborted.
 */
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "platform/curl/curl_http_transport.h"
#include "platform/guid.h"
#include "platform/quit_request.h"
#include "platform/system_info.h"
#include "platform/url_opener.h"
#include "support/net_harness.h"

namespace quenby {
namespace {

using testing::ServerReply;

using Outcome = UrlOpener::Outcome;

// Asks for the launch's outcome until it is known (at most 10 s).
Outcome finalOutcome(UrlOpener& opener, UrlOpener::Launch launch) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Outcome outcome = opener.outcome(launch);
    // When the time runs out the result is still Running, so the caller's comparison fails and the
    // test doesn't hang.
    while (outcome == Outcome::Running && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        outcome = opener.outcome(launch);
    }
    return outcome;
}

TEST(SpawnUrlOpenerTest, SuccessIsTheExitStatus) {
    // openUrl starts the program named here, while runProgram starts the one named in the call.
    // true and false disregard these arguments and exit with 0 and 1.
    SpawnUrlOpener opener("true", std::chrono::seconds(10));
    EXPECT_EQ(finalOutcome(opener, opener.openUrl("http://x.example/")), Outcome::Succeeded);
    EXPECT_EQ(finalOutcome(opener, opener.runProgram("true", "anything")), Outcome::Succeeded);
    EXPECT_EQ(finalOutcome(opener, opener.runProgram("false", "anything")), Outcome::Failed);
    SpawnUrlOpener failing("false");
    EXPECT_EQ(finalOutcome(failing, failing.openUrl("http://x.example/")), Outcome::Failed);
}

TEST(SpawnUrlOpenerTest, ProgramThatCannotStartFailsAtOnce) {
    SpawnUrlOpener opener;
    for (const char* program : {"quenby-no-such-program", ""}) {
        // The outcome is asked once, without polling: a failed start must already be known when
        // runProgram returns.
        EXPECT_EQ(opener.outcome(opener.runProgram(program, "http://x.example/")), Outcome::Failed)
            << program;
    }
    // A launch is answered once, then forgotten.
    UrlOpener::Launch launch = opener.runProgram("true", "");
    EXPECT_EQ(finalOutcome(opener, launch), Outcome::Succeeded);
    // The handle was used up by the final answer above, and an unknown launch reads as Failed.
    EXPECT_EQ(opener.outcome(launch), Outcome::Failed);
}

TEST(SpawnUrlOpenerTest, ArgumentReachesTheProgramUntouched) {
    // touch makes a file of exactly the name it is given: a shell would
    // have split, expanded or run parts of this one.
    testing::ScratchFolder folder;
    // Holds spaces, a command separator, both kinds of substitution, quotes, a pipe and a
    // redirection, but no slash, so it is still one file name.
    const std::string name = "a b;echo x&$(id)`id`*'\"|>c";
    SpawnUrlOpener opener;
    EXPECT_EQ(finalOutcome(opener, opener.runProgram("touch", (folder.path() / name).string())),
              Outcome::Succeeded);
    std::set<std::string> made;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        made.insert(entry.path().filename().string());
    }
    // Comparing the whole set also catches stray pieces: a split at the first space would leave a
    // file named a.
    EXPECT_EQ(made, std::set<std::string>{name});
}

TEST(SpawnUrlOpenerTest, LaunchNeverWaitsForTheProgram) {
    // A program in the foreground is running, not waited for; once past
    // the start limit it counts as started and is reaped later.
    SpawnUrlOpener opener("xdg-open", std::chrono::milliseconds(300));
    // Two seconds are far more than the 300 ms start limit, so the launch is first Running and
    // then Succeeded while the program still sleeps.
    UrlOpener::Launch launch = opener.runProgram("sleep", "2");
    EXPECT_EQ(opener.outcome(launch), Outcome::Running);
    EXPECT_EQ(finalOutcome(opener, launch), Outcome::Succeeded);
    // Answering the launch doesn't drop the child: it must stay on the books until it exits and
    // can be reaped.
    EXPECT_EQ(opener.runningChildren(), 1u);
}

TEST(RandomGuidTest, VersionFourAndFresh) {
    RandomGuidGenerator generator;
    std::set<Guid> seen;
    for (int i = 0; i < 32; ++i) {
        std::optional<Guid> guid = generator.newGuid();
        ASSERT_TRUE(guid.has_value());
        // The version sits in the high half of byte 7, not 6, because the third field of the GUID
        // is stored low byte first. The variant is the top two bits of byte 8, binary 10.
        EXPECT_EQ((*guid)[7] >> 4, 4);
        EXPECT_EQ((*guid)[8] >> 6, 2);
        seen.insert(*guid);
    }
    // The set merges equal values, so 32 entries mean that no GUID came twice.
    EXPECT_EQ(seen.size(), 32u);
}

TEST(RandomGuidTest, MarkKeepsTheOtherBits) {
    Guid guid;
    // All ones show which bits the marking clears, and the all-zero round below shows which it
    // sets. Byte 7 goes from FF to 4F and from 00 to 40, so its low half is kept.
    guid.fill(0xFF);
    markRandomGuid(guid);
    EXPECT_EQ(guid[7], 0x4F);
    EXPECT_EQ(guid[8], 0xBF);
    guid.fill(0x00);
    markRandomGuid(guid);
    EXPECT_EQ(guid[7], 0x40);
    EXPECT_EQ(guid[8], 0x80);
    EXPECT_EQ(guid[6], 0x00);
}

TEST(KernelReleaseTest, Table) {
    const std::pair<const char*, KernelVersion> cases[] = {
        {"6.1.0-18-amd64", {6, 1, 0}},
        {"5.15.133.1-microsoft-standard-WSL2", {5, 15, 133}},
        {"4.19", {4, 19, 0}},
        {"6", {6, 0, 0}},
        {"6.1.76+rpt-rpi-v8", {6, 1, 76}},
        {"", {0, 0, 0}},
        {"linux", {0, 0, 0}},
        {"99999999999.2.3", {4294967295u, 2, 3}},
    };
    for (const auto& [text, version] : cases) {
        EXPECT_EQ(parseKernelRelease(text), version) << text;
    }
}

TEST(LinuxSystemInfoTest, MatchesTheRunningSystem) {
    LinuxSystemInfo info;
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    // Both sides use the same parser, so this checks where the text comes from; the table above
    // checks the parsing.
    EXPECT_EQ(info.kernelVersion(), parseKernelRelease(names.release));
    EXPECT_EQ(info.machineType(), names.machine);
    std::filesystem::path self = info.executablePath();
    EXPECT_TRUE(std::filesystem::is_regular_file(self));
    // Ties the test to the name of its own executable: renaming the build target breaks this line.
    EXPECT_EQ(self.filename().string(), "test_net");
}

class CurlTransportTest : public testing::NetHarness {
protected:
    // A request that the local server can answer; the tests change single fields of it to provoke
    // one condition at a time.
    HttpRequest post(std::string_view body) {
        HttpRequest request;
        request.verb = "POST";
        request.host = "127.0.0.1";
        request.port = server.port();
        request.path = "/r0005.asp";
        request.headerLine = "Content-Type: application/x-www-form-urlencoded";
        request.body = body;
        request.userAgent = "ZivoZiza";
        request.connectTimeoutMs = 2000;
        request.totalTimeoutMs = 3000;
        return request;
    }
};

TEST_F(CurlTransportTest, PostAndAnswer) {
    server.setReply(ServerReply::answer("0\n1", 200));
    HttpResponse response;
    TransportError error;
    ASSERT_TRUE(transport.request(post("f1=AB&f2=38"), response, error)) << error.text;
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "0\n1");
    EXPECT_FALSE(response.truncated);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/r0005.asp");
    EXPECT_EQ(requests[0].body, "f1=AB&f2=38");
    EXPECT_EQ(requests[0].header("user-agent"), "ZivoZiza");
}

TEST_F(CurlTransportTest, ErrorStatusIsAnAnswer) {
    server.setReply(ServerReply::answer("<html>proxy error</html>", 502));
    HttpResponse response;
    TransportError error;
    // The result tells whether an answer came, not whether it was a good one; judging the status
    // is left to the caller.
    ASSERT_TRUE(transport.request(post(""), response, error));
    EXPECT_EQ(response.status, 502);
}

TEST_F(CurlTransportTest, AnswerIsCutAtTheLimit) {
    struct Case {
        std::size_t answer;
        std::size_t limit;
        std::size_t kept;
        bool truncated;
    };
    // An answer of exactly the limit is whole, and one beyond it is cut but still counts as
    // answered. With a limit of 0 nothing is kept, and the ten bytes that came make it truncated.
    const Case cases[] = {{20000, 16383, 16383, true},
                          {16383, 16383, 16383, false},
                          {5, 16383, 5, false},
                          {10, 0, 0, true}};
    for (const Case& c : cases) {
        std::string answer(c.answer, 'q');
        server.setReply(ServerReply::answer(answer));
        HttpRequest request = post("");
        request.maxResponseBytes = c.limit;
        HttpResponse response;
        TransportError error;
        ASSERT_TRUE(transport.request(request, response, error)) << error.text;
        EXPECT_EQ(response.body.size(), c.kept) << c.answer;
        EXPECT_EQ(response.truncated, c.truncated) << c.answer;
    }
}

TEST_F(CurlTransportTest, Failures) {
    HttpResponse response;
    TransportError error;

    HttpRequest refused = post("");
    refused.port = testing::unusedPort();
    EXPECT_FALSE(transport.request(refused, response, error));
    // libcurl's code for a failed connection.
    EXPECT_EQ(error.code, 7);
    EXPECT_FALSE(error.text.empty());

    server.setReply(ServerReply::silent());
    HttpRequest slow = post("");
    // Shorter than the connect timeout too, so the total limit is what ends this request.
    slow.totalTimeoutMs = 200;
    EXPECT_FALSE(transport.request(slow, response, error));
    // libcurl's code for a timeout.
    EXPECT_EQ(error.code, 28);

    HttpRequest injected = post("");
    // The line break would turn one header line into two, so the request is refused before
    // anything is sent.
    injected.headerLine = "X-A: 1\r\nX-B: 2";
    EXPECT_FALSE(transport.request(injected, response, error));
    HttpRequest badHost = post("");
    badHost.host = "a b";
    EXPECT_FALSE(transport.request(badHost, response, error));
    EXPECT_EQ(server.requests().size(), 1u);  // only the slow one arrived
}

TEST_F(CurlTransportTest, QuitRequestEndsAHangingTransfer) {
    // The server never answers and the request would wait 30 s: a quit
    // request of the program, as the SIGTERM handler makes it, ends it.
    server.setReply(ServerReply::silent());
    HttpRequest hanging = post("f1=AB");
    hanging.totalTimeoutMs = 30000;
    // A request left standing would abort the transfer before it reached the server.
    clearQuitRequest();
    std::thread quitter([] {
        // Gives the transfer time to reach the server, which the count of one below relies on.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        noteQuitRequest();
    });
    HttpResponse response;
    TransportError error;
    const auto began = std::chrono::steady_clock::now();
    bool answered = transport.request(hanging, response, error);
    const auto took = std::chrono::steady_clock::now() - began;
    // Joined ahead of the checks: destroying a std::thread that is still joinable terminates the
    // process.
    quitter.join();
    EXPECT_FALSE(answered);
    EXPECT_EQ(error.code, 42);  // aborted
    EXPECT_EQ(server.requests().size(), 1u);
    // A hang detector, not a speed target: far below the request's timeout.
    EXPECT_LT(took, std::chrono::seconds(10));

    // While the request stands, nothing more goes out.
    EXPECT_FALSE(transport.request(post(""), response, error));
    EXPECT_EQ(error.code, 42);
    EXPECT_EQ(server.requests().size(), 1u);
    // The same transport must work again once the request is withdrawn.
    clearQuitRequest();
    server.setReply(ServerReply::answer("0"));
    EXPECT_TRUE(transport.request(post(""), response, error)) << error.text;
}

TEST(CurlLibraryTest, MissingLibraryIsNoTransport) {
    // Constructing it with a library that can't be loaded is no error in itself; available() and
    // the later calls report it.
    CurlHttpTransport missing("libquenby-no-such-http-library.so.4");
    EXPECT_FALSE(missing.available());
    HttpRequest request;
    // With a host set, the missing library is left as the reason for the failure.
    request.host = "127.0.0.1";
    HttpResponse response;
    TransportError error;
    EXPECT_FALSE(missing.request(request, response, error));
    EXPECT_NE(error.text.find("libquenby-no-such-http-library.so.4"), std::string::npos);
    EXPECT_EQ(missing.canonicalize("http://h.example/", error), std::nullopt);
    // Needs libcurl installed on the machine that runs the tests.
    CurlHttpTransport present;
    EXPECT_TRUE(present.available());
}

TEST(CurlCanonicalizeTest, Table) {
    CurlHttpTransport transport;
    // Escapes already present are kept, so a%26b doesn't become a%2526b, while spaces, quotes and
    // each byte of a UTF-8 letter are escaped. Dot segments are resolved, /a/../b/./c giving /b/c,
    // and the scheme is put in lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"http://h.example/a b/x.asp?q=a b&c=%20d", "http://h.example/a%20b/x.asp?q=a%20b&c=%20d"},
        {"http://h.example/p?to=v\xC3\xA4n", "http://h.example/p?to=v%C3%A4n"},
        {"http://h.example/p?x=\"<>`{}|\\^", "http://h.example/p?x=%22%3C%3E%60%7B%7D%7C%5C%5E"},
        {"http://h.example/a/../b/./c?x=1#top", "http://h.example/b/c?x=1#top"},
        {"HTTP://h.example:8080/p", "http://h.example:8080/p"},
        {"http://h.example/p?ok=a%26b", "http://h.example/p?ok=a%26b"},
    };
    for (const auto& [url, canonical] : cases) {
        TransportError error;
        EXPECT_EQ(transport.canonicalize(url, error), std::optional<std::string>(canonical)) << url;
    }
    for (const char* bad : {"", "not a url", "unknownscheme://h.example/", "http://"}) {
        // A new error for each address, so that a code can't be left over from the one before.
        TransportError error;
        EXPECT_EQ(transport.canonicalize(bad, error), std::nullopt) << bad;
        EXPECT_NE(error.code, 0) << bad;
    }
}

}  // namespace
}  // namespace quenby
