#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "net/net_context.h"
#include "net/score_fields.h"

namespace quenby {

// The record of a score registration: the login, the score and the values
// that let the server judge it, and the outcome of the last request
// (result and message, from ResultRecord). One lives for the whole process;
// the best score's two stored copies are relocated into it, so it is never
// copied or moved.
struct ScoreReport : ResultRecord {
    static constexpr std::size_t kMaxUserName = 128;
    static constexpr std::size_t kMaxPassword = 16;
    static constexpr std::size_t kMaxReservedText = 256;

    ScoreReport() = default;
    ScoreReport(const ScoreReport&) = delete;
    ScoreReport& operator=(const ScoreReport&) = delete;

    // Clears every field, then sets the game id and versionCode 1. Call it
    // before relocating the best score's copies into the record.
    void prepare();

    // The portal login (an e-mail address) and its password, kept in memory
    // only.
    std::string userName;
    std::string password;
    // Points to register; set just before sending, reset to 0 after.
    std::int32_t score = 0;
    std::uint32_t bestGamePlayTime = 0;
    std::uint32_t totalPlayTime = 0;
    // Sent with the score: the score goes out negated when it is set.
    bool tamperByte = false;
    // 1 at start; the second number of every server answer.
    std::int32_t versionCode = 0;
    std::int32_t gameId = 0;
    std::int32_t reservedNumber = 0;
    // Where the best score's guarded counter keeps its two stored words.
    std::int32_t bestScorePlain = 0;
    std::int32_t bestScoreMasked = 0;
    std::array<std::string, 3> reservedTexts;
};

// What the report measures of the machine for one request.
struct ScoreMeasures {
    std::uint32_t clockCalls = 0;
    std::string systemText;
    std::uint32_t executableChecksum = 0;
    std::uint32_t executableLength = 0;
};

// The header line of the game's form bodies.
inline constexpr std::string_view kFormHeader = "Content-Type: application/x-www-form-urlencoded";

// The names of the form body's fields, in the order they are sent.
inline constexpr std::array<std::string_view, 19> kScoreFieldNames = {
    "f1", "f2", "f3", "f4", "f5", "f5b", "f6", "f7", "f8", "f9",
    "fa", "fb", "fc", "fd", "fe", "ff",  "fg", "fh", "fi"};
// The one field sent as it is (the game id); every other one is scrambled.
inline constexpr std::size_t kPlainScoreField = 1;

// "name=value" pairs joined by "&", names and values taken in order; the
// values are sent as they are (scrambled text needs no escapes).
std::string formBody(std::span<const std::string_view> names, std::span<const std::string> values);

// The form body, fields "f1" to "fi" in order, every value but the game id
// scrambled with key.
std::string buildScoreBody(const ScoreReport& report, const ScoreMeasures& measures,
                           std::string_view identityText, const ScrambleKey& key);

struct ScoreAnswer {
    std::int32_t result = 0;
    std::int32_t versionCode = 0;
    std::string message;
    bool operator==(const ScoreAnswer&) const = default;
};

// The server's answer: up to the first zero byte, white space trimmed at both
// ends; result is the number at its start (0 when there is none), versionCode
// the number right after the first line feed (0 when there is none), message
// the first 255 characters. Numbers saturate at the 32-bit limits.
ScoreAnswer parseScoreAnswer(std::string_view answer);

// Whether the answer, read as parseScoreAnswer reads it, starts with a
// number (an optional sign and a digit). Only such a text is the score
// server's answer; an HTML error page or an empty body is not.
bool startsWithNumber(std::string_view answer);

// Measures the machine (blocking for the clock-call count), sends the score
// to the server and reads its answer into result, versionCode and message.
// 0 when the server answered 0; -1 when there is no transport; -2 otherwise
// (any other answer, or a failed request with a transport code in result,
// see http_client.h). An answer that does not start with a number is a
// failed request (kResultNotAnAnswer) and leaves versionCode as it was.
int sendScore(ScoreReport& report, NetContext& net);

// The same report sent without waiting for it: made, it opens the
// connection; each poll carries it on a step (the clock-call count in
// slices of a few milliseconds, then the request) and is true once it
// ended, with the answer or the failure read into the report as sendScore
// reads it. Dropping it before then cancels the request: the report then
// holds no answer of it.
class ScoreSend {
public:
    ScoreSend(ScoreReport& report, NetContext& net);
    ~ScoreSend();
    ScoreSend(const ScoreSend&) = delete;
    ScoreSend& operator=(const ScoreSend&) = delete;

    bool poll();

private:
    bool end();

    ScoreReport& report_;
    NetContext& net_;
    HttpClient client_;
    ClockCallCounter counter_;
    std::string body_;
    std::unique_ptr<PendingHttpRequest> request_;
    bool ended_ = false;
};

}  // namespace quenby
