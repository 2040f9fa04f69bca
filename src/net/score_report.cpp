/*
 * Sends a score to the server as a scrambled form and reads the answer back into the report. Both
 * ways of sending share the same steps: open the connection, count clock reads, build the body,
 * post it, and interpret the answer. The blocking way runs them in one call, while the polled way
 * keeps the counter, body and request as members and moves on a little each time. The report is
 * shared state: its score may be negated before the body is built, and its result tells failures
 * from answers.
 */
#include "net/score_report.h"

#include <limits>

#include "net/score_fields.h"
#include "platform/wipe.h"

namespace quenby {

namespace {

constexpr std::string_view kScorePath = "/r0005.asp";
constexpr std::string_view kWhiteSpace = " \r\n\t";

// The overloads keep signedness: a checksum above 2147483647 is written as a positive number, a
// negated score with its minus sign.
std::string decimal(std::int32_t value) {
    return std::to_string(value);
}
std::string decimal(std::uint32_t value) {
    return std::to_string(value);
}

// Like atoi, but saturating instead of overflowing.
std::int32_t leadingNumber(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    std::int64_t value = 0;
    // The limit is 2147483648, one above the largest positive result, so that the lowest negative
    // number can still be reached.
    constexpr std::int64_t kLimit = std::int64_t(std::numeric_limits<std::int32_t>::max()) + 1;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        // Clamping after each digit keeps the 64-bit value from overflowing however many digits
        // follow. "-9999999999" ends as -2147483648, "9999999999" as 2147483647.
        if (value > kLimit) value = kLimit;
        ++pos;
    }
    if (negative) return std::int32_t(-value);
    return std::int32_t(std::min<std::int64_t>(value, kLimit - 1));
}

}  // namespace

void ScoreReport::prepare() {
    store(0, "");
    userName.clear();
    password.clear();
    score = 0;
    bestGamePlayTime = 0;
    totalPlayTime = 0;
    tamperByte = false;
    // A code above 1 makes ScoreRegistration open the version page, so 1 stands for no update
    // until an answer says otherwise.
    versionCode = 1;
    gameId = kGameId;
    reservedNumber = 0;
    bestScorePlain = 0;
    bestScoreMasked = 0;
    for (std::string& text : reservedTexts) text.clear();
}

std::string buildScoreBody(const ScoreReport& report, const ScoreMeasures& measures,
                           std::string_view identityText, const ScrambleKey& key) {
    const std::string_view user =
        std::string_view(report.userName).substr(0, ScoreReport::kMaxUserName);
    const std::string_view password =
        std::string_view(report.password).substr(0, ScoreReport::kMaxPassword);
    const std::string score = decimal(report.score);
    // Added as unsigned so that overflow wraps: a score of -500 and a length of 2000 give 1500.
    const auto scorePlusLength =
        std::int32_t(std::uint32_t(report.score) + measures.executableLength);
    auto S = [&key](std::string_view text) { return scramble(text, key); };
    auto reserved = [&report](std::size_t i) {
        return std::string_view(report.reservedTexts[i]).substr(0, ScoreReport::kMaxReservedText);
    };

    // The order must match kScoreFieldNames, since formBody pairs the two by position; a missing
    // value would leave the last field empty without a compile error. The score is used as it
    // stands in the report, so a negated one also shows in the joined text and the sum. Play times
    // go through a signed cast: 4294967295 is sent as -1.
    const std::array<std::string, kScoreFieldNames.size()> values = {
        S(user),
        decimal(report.gameId),
        S(password),
        S(score),
        S(decimal(std::int32_t(report.bestGamePlayTime))),
        S(decimal(std::int32_t(report.totalPlayTime))),
        S(decimal(measures.clockCalls)),
        S(measures.systemText),
        S(decimal(measures.executableChecksum)),
        S(decimal(measures.executableLength)),
        S(score + std::string(user)),
        S(decimal(scorePlusLength)),
        S(identityText),
        S(decimal(report.reservedNumber)),
        S(decimal(report.bestScorePlain)),
        S(decimal(report.bestScoreMasked)),
        S(reserved(0)),
        S(reserved(1)),
        S(reserved(2)),
    };
    return formBody(kScoreFieldNames, values);
}

std::string formBody(std::span<const std::string_view> names, std::span<const std::string> values) {
    std::string body;
    // Stops at the shorter list. Names "f1", "f2" with values "0A", "7" give "f1=0A&f2=7".
    for (std::size_t i = 0; i < values.size() && i < names.size(); ++i) {
        if (i > 0) body += '&';
        body += names[i];
        body += '=';
        body += values[i];
    }
    return body;
}

ScoreAnswer parseScoreAnswer(std::string_view answer) {
    answer = answer.substr(0, answer.find('\0'));
    std::size_t first = answer.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) return {};
    std::size_t last = answer.find_last_not_of(kWhiteSpace);
    // Trimming comes before the search for the line feed, so leading blank lines don't shift the
    // numbers. "\n1\r\n3\n" becomes "1\r\n3": result 1, versionCode 3, and the message is that
    // whole trimmed text.
    std::string_view text = answer.substr(first, last - first + 1);

    ScoreAnswer parsed;
    parsed.result = leadingNumber(text);
    if (std::size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos) {
        parsed.versionCode = leadingNumber(text.substr(lineFeed + 1));
    }
    parsed.message = std::string(text.substr(0, ResultRecord::kMaxMessage));
    return parsed;
}

bool startsWithNumber(std::string_view answer) {
    // The same white space and sign as leadingNumber skips.
    std::string_view text = answer.substr(0, answer.find('\0'));
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    // A sign alone is not enough: "-5" passes, "+" and "<html>" do not.
    return pos < text.size() && text[pos] >= '0' && text[pos] <= '9';
}

namespace {

// Before the report goes: the machine's identity, the connection, the
// tampered score negated. False when nothing can be sent (the result says
// why).
bool openScoreSend(ScoreReport& report, NetContext& net, HttpClient& client) {
    // The identity must exist before scoreBody reads its text. The score is negated only after the
    // connection opened, so a failed opening leaves it as it was.
    net.computerId.ensure(net.registry, net.guids);
    if (!client.open(report)) return false;
    // A tampered score goes out negated (wrapping, so the lowest value stays).
    if (report.tamperByte) report.score = std::int32_t(0u - std::uint32_t(report.score));
    return true;
}

// The form body with the clock-call count taken.
std::string scoreBody(const ScoreReport& report, NetContext& net, std::uint32_t clockCalls) {
    ScoreMeasures measures;
    measures.clockCalls = clockCalls;
    measures.systemText = systemText(net.system.kernelVersion(), net.system.machineType());
    // Reads the whole executable within this call, also when a poll makes it. If it cannot be
    // opened, checksum and length are both sent as 0.
    FileChecksum executable = fileChecksum(net.system.executablePath());
    measures.executableChecksum = executable.crc;
    measures.executableLength = executable.length;
    return buildScoreBody(report, measures, net.computerId.text(), kScrambleKey);
}

// The server's answer (or the failure already stored) read into the report.
void readScoreAnswer(ScoreReport& report, const HttpClient& client,
                     const std::optional<std::string>& answer) {
    // Without an answer the report keeps the failure in result and its earlier versionCode.
    if (!answer) return;
    if (client.answerCut()) {
        // Never read as the server's answer: a megabyte of rubbish must
        // not count as an accepted score.
        report.store(kResultAnswerTooLong,
                     "answer longer than " + std::to_string(HttpClient::kMaxAnswer) + " bytes");
    } else if (!startsWithNumber(*answer)) {
        // Some page of a web server, or nothing at all: reading it as
        // result 0 would count a score that no score server accepted.
        report.store(kResultNotAnAnswer, "answer does not start with a number");
    } else {
        // The only place where versionCode is taken from an answer; an answer of just "1" sets it
        // to 0.
        ScoreAnswer parsed = parseScoreAnswer(*answer);
        report.store(parsed.result, parsed.message);
        report.versionCode = parsed.versionCode;
    }
}

// How long one step of a started report may read the clock.
constexpr std::chrono::milliseconds kCountSlice{4};

}  // namespace

int sendScore(ScoreReport& report, NetContext& net) {
    HttpClient client(net.transport, net.settings);
    if (!openScoreSend(report, net, client)) return -1;
    std::string body = scoreBody(report, net, clockCallCount(net.calendar));
    // The post is evaluated before readScoreAnswer runs, so answerCut speaks of this answer.
    readScoreAnswer(report, client, client.post(kScorePath, kFormHeader, body, report));
    client.close();
    // The body carries the password, scrambled.
    wipe(body);
    // Result 1 also returns -2 here, although ScoreRegistration accepts it; callers that need the
    // difference read report.result.
    return report.result == 0 ? 0 : -2;
}

ScoreSend::ScoreSend(ScoreReport& report, NetContext& net)
    : report_(report), net_(net), client_(net.transport, net.settings), counter_(net.calendar) {
    // When opening fails the send is born ended: the first poll returns true and the reason is
    // already in the report.
    ended_ = !openScoreSend(report_, net_, client_);
}

ScoreSend::~ScoreSend() {
    // The request is dropped first, so it is gone before its body text is overwritten.
    request_.reset();
    wipe(body_);
}

bool ScoreSend::poll() {
    if (ended_) return true;
    if (!request_) {
        // No request exists until the count is finished; each poll before that spends about one
        // slice on the clock and returns.
        if (!counter_.advance(kCountSlice)) return false;
        body_ = scoreBody(report_, net_, counter_.count());
        // The body stays in a member while the request runs, and is wiped in end or the
        // destructor.
        request_ = client_.startPost(kScorePath, kFormHeader, body_, report_);
        if (!request_) return end();
    }
    if (request_->state() == PendingHttpRequest::State::Running) return false;
    // A failed request passes through here too. The answer must be taken before end drops the
    // request and closes the client.
    readScoreAnswer(report_, client_, client_.takeAnswer(*request_, report_));
    return end();
}

bool ScoreSend::end() {
    request_.reset();
    client_.close();
    wipe(body_);
    // Later polls return true at once and leave the report alone, so the answer is read only once.
    ended_ = true;
    return true;
}

}  // namespace quenby
