/*
 * Runs sendScore against a local test server and checks both ends of the exchange: the form body
 * and headers that arrive, and the return value, result code and version number left in the
 * record. The fixture fills one record, a test sets the server's reply or breaks one part of the
 * setup, and the received body is then compared field by field after decoding, or as raw text
 * against an encoder written here. The parameterised cases reuse that fixture for different
 * answers. The last tests call the answer parser, the record's reset and the body builder
 * directly, with no server involved.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "net/score_fields.h"
#include "net/score_report.h"
#include "support/net_harness.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

using testing::formFields;
using testing::kClockCalls;
using testing::kFirstGuidText;
using testing::ServerReply;
using testing::unscramble;

class SendScoreTest : public testing::NetHarness {
protected:
    SendScoreTest() {
        // prepare() wipes the record, so it has to run before the values below are set; it also
        // puts in the game number 38 that f2 carries.
        report.prepare();
        report.userName = "anna@example.com";
        report.password = "hemligt1";
        report.score = 120;
        report.bestGamePlayTime = 65000;
        report.totalPlayTime = 3600000;
        report.bestScorePlain = 8039;
        report.bestScoreMasked = -123456;
    }

    // The body the server received, as ordered (name, value) pairs with
    // every value but f2 unscrambled.
    std::vector<std::pair<std::string, std::string>> decodedFields() {
        std::vector<std::pair<std::string, std::string>> fields;
        auto requests = server.requests();
        if (requests.size() != 1) {
            // The helper returns a value, so a fatal ASSERT cannot be used here. The failure is
            // recorded and the empty list makes the caller's comparison fail too.
            ADD_FAILURE() << requests.size() << " requests";
            return fields;
        }
        for (auto& [name, value] : formFields(requests[0].body)) {
            if (name == "f2") {
                fields.emplace_back(name, value);
                continue;
            }
            auto plain = unscramble(value, kScrambleKey);
            if (!plain) ADD_FAILURE() << name << " is not scrambled hex: " << value;
            // A value that cannot be decoded still takes its place as "?", so the fields after it
            // keep their positions in the comparison.
            fields.emplace_back(name, plain.value_or("?"));
        }
        return fields;
    }

    ScoreReport report;
};

using Fields = std::vector<std::pair<std::string, std::string>>;

// The order of the list matters, since it is compared as a vector and also joined into the raw
// body. The score appears three times: alone in f4, in front of the user name in fa, and added to
// f9 in fb. With a score of 120 and an f9 of 3, fb is 123.
Fields expectedFields(const std::string& score, const std::string& scorePlusLength) {
    return {{"f1", "anna@example.com"},
            {"f2", "38"},
            {"f3", "hemligt1"},
            {"f4", score},
            {"f5", "65000"},
            {"f5b", "3600000"},
            {"f6", std::string(kClockCalls)},
            {"f7", "CPU INTEL PENTIUM Ver 6.1 Build 0"},
            {"f8", "3395655888"},
            {"f9", "3"},
            {"fa", score + "anna@example.com"},
            {"fb", scorePlusLength},
            {"fc", std::string(kFirstGuidText)},
            {"fd", "0"},
            {"fe", "8039"},
            {"ff", "-123456"},
            {"fg", ""},
            {"fh", ""},
            {"fi", ""}};
}

// The server's own encoding of a field value, written independently.
std::string encode(const std::string& name, const std::string& value) {
    if (name == "f2") return value;
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // The cast keeps bytes above 127 from turning negative, which would index far outside
        // kHex. The key repeats every 8 bytes, so byte 8 uses key byte 0 again.
        unsigned byte = static_cast<unsigned char>(value[i]) ^ kScrambleKey[i % 8];
        // High half first: a result of 0x4F is written as "4" and then "F".
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

std::string expectedBody(const Fields& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        // Only the first field goes without a leading "&". The values need no percent escapes,
        // being hex digits or the plain number of f2.
        body += (body.empty() ? "" : "&") + name + "=" + encode(name, value);
    }
    return body;
}

TEST_F(SendScoreTest, BodyOfAnUntamperedBestScore) {
    server.setReply(ServerReply::answer("0"));
    EXPECT_EQ(sendScore(report, net), 0);

    EXPECT_EQ(decodedFields(), expectedFields("120", "123"));
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // The decoded comparison above cannot see the letter case of the hex digits or the separators;
    // this one compares the body byte for byte.
    EXPECT_EQ(body, expectedBody(expectedFields("120", "123")));
    EXPECT_TRUE(body.ends_with("&fg=&fh=&fi="));
    EXPECT_NE(body.find("&f2=38&"), std::string::npos);
    // The password and the user name must not be readable in the body. The name is sent twice, in
    // f1 and inside fa.
    EXPECT_EQ(body.find("hemligt1"), std::string::npos);
    EXPECT_EQ(body.find("anna"), std::string::npos);
}

TEST_F(SendScoreTest, TamperedScoreGoesOutNegated) {
    report.tamperByte = true;
    server.setReply(ServerReply::answer("0"));
    sendScore(report, net);
    // The sign changes before the other fields are derived: fa starts with -120, and fb is -120 +
    // 3 = -117.
    EXPECT_EQ(decodedFields(), expectedFields("-120", "-117"));
    // sendScore changes the caller's record, not just the text it sends.
    EXPECT_EQ(report.score, -120);
}

TEST_F(SendScoreTest, RequestLine) {
    server.setReply(ServerReply::answer("0"));
    sendScore(report, net);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const testing::ReceivedRequest& request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/r0005.asp");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.header("user-agent"), "ZivoZiza");
    EXPECT_EQ(request.header("content-length"), std::to_string(request.body.size()));
    // libcurl can add "Expect: 100-continue" to a POST by itself; the header must be absent here.
    EXPECT_EQ(request.header("expect"), std::nullopt);
}

TEST_F(SendScoreTest, IdentityIsMadeOnceAndKept) {
    server.setReply(ServerReply::answer("0"));
    sendScore(report, net);
    sendScore(report, net);
    // Two sends ask for a new identifier once; the second send has to reuse the first one.
    EXPECT_EQ(guids.calls(), 1u);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& request : requests) {
        std::map<std::string, std::string> fields;
        for (auto& [name, value] : formFields(request.body)) fields[name] = value;
        // unscramble gives an optional, so a value that is not valid hex compares unequal and
        // fails here.
        EXPECT_EQ(unscramble(fields["fc"], kScrambleKey), std::string(kFirstGuidText));
    }
    const MemoryRegistry::Values* stored = registry.values(ComputerId::kKeyPath);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->count("ID"), 1u);
    // The registry holds the identifier as raw bytes, while the fc field carries its text form.
    EXPECT_EQ(stored->at("ID").data,
              std::vector<std::uint8_t>(testing::kFirstGuid.begin(), testing::kFirstGuid.end()));
}

TEST_F(SendScoreTest, UnreadableProgramFileSendsZeroChecksumAndLength) {
    system.executable = scratch.path() / "missing";
    server.setReply(ServerReply::answer("0"));
    sendScore(report, net);
    Fields fields = decodedFields();
    // Guards the fixed positions below. Because f5b sits between f5 and f6, f8 is at index 8 and
    // fb at index 11.
    ASSERT_EQ(fields.size(), 19u);
    EXPECT_EQ(fields[8], (std::pair<std::string, std::string>{"f8", "0"}));
    EXPECT_EQ(fields[9], (std::pair<std::string, std::string>{"f9", "0"}));
    // With a length of 0, fb is the bare score: 120 + 0.
    EXPECT_EQ(fields[11], (std::pair<std::string, std::string>{"fb", "120"}));
}

// What the record holds after the server's (or the transport's) answer.
struct AnswerCase {
    // Doubles as the test name's suffix, so it must be unique and hold only characters that
    // GoogleTest accepts in names.
    const char* name;
    ServerReply reply;
    int returned;
    std::int32_t result;
    std::int32_t versionCode;
};

// GoogleTest finds this through the argument's namespace and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

// The base fixture is already a GoogleTest test class, so only the parameter interface is added.
class SendScoreAnswerTest : public SendScoreTest,
                            public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SendScoreAnswerTest, RecordsTheOutcome) {
    const AnswerCase& c = GetParam();
    server.setReply(c.reply);
    EXPECT_EQ(sendScore(report, net), c.returned);
    EXPECT_EQ(report.result, c.result);
    EXPECT_EQ(report.versionCode, c.versionCode);
    // A failed answer is not sent again within the same call.
    EXPECT_EQ(server.requests().size(), 1u);
}

// In this table only result 0 returns 0. A numeric answer sets versionCode to its second number,
// or to 0 if there is none, while a failed request leaves the 1 from prepare(). An HTTP error is
// stored as -2000 minus the status, so 404 gives -2404.
INSTANTIATE_TEST_SUITE_P(
    Answers, SendScoreAnswerTest,
    ::testing::Values(
        AnswerCase{"Accepted", ServerReply::answer("0"), 0, 0, 0},
        AnswerCase{"AcceptedAgain", ServerReply::answer("1"), -2, 1, 0},
        AnswerCase{"NoSuchUser", ServerReply::answer("2"), -2, 2, 0},
        AnswerCase{"LeadingSpaces", ServerReply::answer("  3"), -2, 3, 0},
        AnswerCase{"WithVersion", ServerReply::answer("0\n2"), 0, 0, 2},
        AnswerCase{"WindowsLineEnds", ServerReply::answer("\r\n0\r\n5\r\n"), 0, 0, 5},
        // Not the score server's answers: failed requests.
        AnswerCase{"Text", ServerReply::answer("Thank you"), -2, kResultNotAnAnswer, 1},
        AnswerCase{"Page", ServerReply::answer("<html>\n2"), -2, kResultNotAnAnswer, 1},
        AnswerCase{"Empty", ServerReply::answer(""), -2, kResultNotAnAnswer, 1},
        AnswerCase{"NoContent", ServerReply::answer("", 204), -2, kResultNotAnAnswer, 1},
        AnswerCase{"SignedNumber", ServerReply::answer(" -4\n3"), -2, -4, 3},
        // An error page is a failed request whatever it says: versionCode
        // keeps its start value.
        AnswerCase{"ServerError", ServerReply::answer("0", 500), -2, -2500, 1},
        AnswerCase{"NotFound", ServerReply::answer("0\n7", 404), -2, -2404, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendScoreTest, RefusedConnectionIsATransportFailure) {
    aimAtUnusedPort();
    EXPECT_EQ(sendScore(report, net), -2);
    // 7 is libcurl's own error number, subtracted from the base to keep transport failures apart
    // from server answers.
    EXPECT_EQ(report.result, kResultTransportBase - 7);  // could not connect
    EXPECT_TRUE(isTransportFailure(report.result));
    EXPECT_FALSE(report.message.empty());
    EXPECT_LE(report.message.size(), 127u);
    EXPECT_EQ(report.versionCode, 1);
}

TEST_F(SendScoreTest, SilentServerRunsIntoTheRequestTimeout) {
    // Shortened so the test ends quickly. The request still reaches the server, which is why one
    // is counted below.
    net.settings.requestTimeoutMs = 300;
    server.setReply(ServerReply::silent());
    EXPECT_EQ(sendScore(report, net), -2);
    EXPECT_EQ(report.result, kResultTransportBase - 28);  // timed out
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(SendScoreTest, NoTransportFailsBeforeAnyNetworkActivity) {
    net.transport = nullptr;
    // -1 marks a send given up before the network is used; a connection that was tried and refused
    // returns -2.
    EXPECT_EQ(sendScore(report, net), -1);
    EXPECT_EQ(report.result, kResultNoTransport);
    EXPECT_FALSE(report.message.empty());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(report.score, 120);
}

TEST_F(SendScoreTest, MissingHttpLibraryFailsAtOnce) {
    // The library cannot be loaded: -1 before the clock-call count runs or
    // anything is sent, as for no transport at all.
    CurlHttpTransport missing("libquenby-no-such-http-library.so.4");
    net.transport = &missing;
    EXPECT_EQ(sendScore(report, net), -1);
    EXPECT_EQ(report.result, kResultNoTransport);
    EXPECT_EQ(calendar.reads(), 0u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(SendScoreTest, InvalidServerSettingSendsNothing) {
    for (const char* value : {"host:99999", "a b", "http://x", "", "[::1]:80", "::1", "127.0.0.1 ",
                              "-lead.example", "a..b"}) {
        // The lookup takes the place of the environment and answers for one name only, so exactly
        // one problem can be expected.
        NetSettings settings =
            NetSettings::fromLookup([value](const char* name) -> std::optional<std::string> {
                if (std::string_view(name) == "QUENBY_SCORE_SERVER") return value;
                return std::nullopt;
            });
        EXPECT_FALSE(settings.scoreServerUsable) << value;
        ASSERT_EQ(settings.problems.size(), 1u) << value;
        EXPECT_TRUE(settings.problems[0].starts_with("QUENBY_SCORE_SERVER=")) << value;
        // Aimed at the test's server, the refused setting must still keep
        // every byte at home.
        settings.scoreServer = net.settings.scoreServer;
        // The address was copied out of net.settings just before this replaces it, so the test
        // server's address carries over to the next round.
        net.settings = settings;
        EXPECT_EQ(sendScore(report, net), -1) << value;
        EXPECT_EQ(report.result, kResultUnusableServer) << value;
        EXPECT_TRUE(isTransportFailure(report.result)) << value;
    }
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(calendar.reads(), 0u);
}

TEST_F(SendScoreTest, LongAnswerIsReadBounded) {
    // 3 characters plus 19997 of filler make 20000, well past the 16383 that post() returns.
    std::string answer = "7\n3" + std::string(20000 - 3, 'x');
    server.setReply(ServerReply::answer(answer));
    HttpClient client(net.transport, net.settings);
    ResultRecord record;
    ASSERT_TRUE(client.open(record));
    auto read = client.post("/r0005.asp", "", "f1=", record);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->size(), 16383u);
    EXPECT_EQ(*read, answer.substr(0, 16383));

    // Longer than any answer of the score server's: not read as one, so it
    // is a failure to retry, whatever it begins with.
    EXPECT_EQ(sendScore(report, net), -2);
    EXPECT_EQ(report.result, kResultAnswerTooLong);
    EXPECT_TRUE(isTransportFailure(report.result));
}

struct ParseCase {
    std::string answer;
    ScoreAnswer parsed;
};

TEST(ParseScoreAnswerTest, Table) {
    const std::string longText(300, 'z');
    // Each case lists the first number, the second number and the kept text. The text loses white
    // space at both ends but not inside, stops at a zero byte and is cut to 255 characters.
    // Numbers too large for an int stop at its limits. Text without a leading number gives 0, the
    // same as an accepted score, so sendScore has to tell the two apart, as the "Text" answer case
    // checks.
    const ParseCase cases[] = {
        {"0", {0, 0, "0"}},
        {"  3", {3, 0, "3"}},
        {"0\n2", {0, 2, "0\n2"}},
        {"\t1\r\n5\r\n", {1, 5, "1\r\n5"}},
        {"2\nnext", {2, 0, "2\nnext"}},
        // White space before the second number is skipped, as for the first.
        {"2\n\n9", {2, 9, "2\n\n9"}},
        {"0\n 2", {0, 2, "0\n 2"}},
        {"", {0, 0, ""}},
        {" \r\n\t ", {0, 0, ""}},
        {"OK 5", {0, 0, "OK 5"}},
        {"-5", {-5, 0, "-5"}},
        {"99999999999\n-99999999999", {INT_MAX, INT_MIN, "99999999999\n-99999999999"}},
        {std::string("4\0\n9", 4), {4, 0, "4"}},
        {longText, {0, 0, longText.substr(0, 255)}},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(parseScoreAnswer(c.answer), c.parsed) << '"' << c.answer << '"';
    }
}

TEST(ScoreReportTest, PrepareClearsTheRecord) {
    ScoreReport report;
    report.userName = "x";
    report.password = "y";
    report.score = 5;
    report.tamperByte = true;
    report.store(3, "old");
    report.bestScorePlain = 9;
    report.reservedTexts[1] = "r";
    report.prepare();
    EXPECT_EQ(report.userName, "");
    EXPECT_EQ(report.password, "");
    EXPECT_EQ(report.score, 0);
    EXPECT_FALSE(report.tamperByte);
    EXPECT_EQ(report.result, 0);
    EXPECT_EQ(report.message, "");
    // The version number and the game number are the two checked here that start at something
    // other than zero.
    EXPECT_EQ(report.versionCode, 1);
    EXPECT_EQ(report.gameId, 38);
    EXPECT_EQ(report.bestScorePlain, 0);
    EXPECT_EQ(report.reservedTexts[1], "");
}

TEST(ScoreBodyTest, LongFieldsAreCutToTheRecordLimits) {
    ScoreReport report;
    report.prepare();
    report.userName = std::string(200, 'u');
    report.password = std::string(40, 'p');
    report.reservedTexts[2] = std::string(300, 'r');
    ScoreMeasures measures;
    std::map<std::string, std::string> fields;
    for (auto& [name, value] : formFields(buildScoreBody(report, measures, "", kScrambleKey))) {
        fields[name] = value;
    }
    // Scrambled values take two hex digits per byte, so 200 characters cut to 128 arrive as 256
    // digits.
    EXPECT_EQ(fields["f1"].size(), 2u * 128);
    EXPECT_EQ(fields["f3"].size(), 2u * 16);
    EXPECT_EQ(fields["fi"].size(), 2u * 256);
}

}  // namespace
}  // namespace quenby
