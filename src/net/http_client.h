#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/net_settings.h"
#include "platform/http_transport.h"

namespace quenby {

// Result codes of the transport, kept apart from the score server's own
// small codes (0 to 3 and whatever else it may answer):
// -1 no HTTP library; -1000 - n the library's error number n (a refused
// connection, a timeout, a broken transfer); -2000 - s an answer with the
// HTTP status s outside 200-299.
inline constexpr std::int32_t kResultNoTransport = -1;
inline constexpr std::int32_t kResultTransportBase = -1000;
inline constexpr std::int32_t kResultHttpStatusBase = -2000;
// An answer longer than HttpClient::kMaxAnswer: the score server answers
// two numbers and a short text, so this is not one of its answers.
inline constexpr std::int32_t kResultAnswerTooLong = -3000;
// A 2xx answer whose text does not start with a number (an error page, an
// empty answer): not the score server's answer either.
inline constexpr std::int32_t kResultNotAnAnswer = -3001;
// The score server's setting was invalid: nothing was sent anywhere.
inline constexpr std::int32_t kResultUnusableServer = -4000;

// True for codes the transport made (-1 excluded): the request failed
// before the server could answer it, or what came back was no answer.
bool isTransportFailure(std::int32_t result);

// Where an operation leaves its outcome: a result code and a message of at
// most 255 characters.
struct ResultRecord {
    static constexpr std::size_t kMaxMessage = 255;

    std::int32_t result = 0;
    std::string message;

    // Stores code and the first kMaxMessage characters of text.
    void store(std::int32_t code, std::string_view text);
};

// The score server's HTTP client: open, one request, close. Requests block
// until the answer is in or a timeout of the settings runs out.
class HttpClient {
public:
    static constexpr std::string_view kUserAgent = "ZivoZiza";
    // The answer is read up to this many bytes.
    static constexpr std::size_t kMaxAnswer = 16383;

    // transport may be null: the program then runs without an HTTP library.
    HttpClient(HttpTransport* transport, const NetSettings& settings)
        : transport_(transport), settings_(settings) {}

    // True when a transport with its library is there and the score
    // server's setting is usable; otherwise result -1 (no HTTP library) or
    // kResultUnusableServer, with a message.
    bool open(ResultRecord& record);
    void close() { open_ = false; }
    bool isOpen() const { return open_; }

    // The last error of the library: code kResultTransportBase - number, and
    // the first 127 characters of its text.
    void recordLastError(ResultRecord& record) const;

    // POSTs body to path on the score server with one header line. The
    // answer (at most kMaxAnswer bytes) when it came with a 2xx status;
    // otherwise none and the failure in record.
    std::optional<std::string> post(std::string_view path, std::string_view headerLine,
                                    std::string_view body, ResultRecord& record);
    // The same POST started, the caller going on meanwhile (the body must
    // live until it ended), and the answer of the started POST once it
    // ended, as post returns it; none when not open.
    std::unique_ptr<PendingHttpRequest> startPost(std::string_view path,
                                                  std::string_view headerLine,
                                                  std::string_view body, ResultRecord& record);
    std::optional<std::string> takeAnswer(PendingHttpRequest& request, ResultRecord& record);
    // Whether the answer of the last post was longer than kMaxAnswer and was
    // cut there.
    bool answerCut() const { return answerCut_; }

    // The URL with unsafe characters escaped; none when not open or it does
    // not parse.
    std::optional<std::string> canonicalize(std::string_view url);

private:
    HttpRequest postRequest(std::string_view path, std::string_view headerLine,
                            std::string_view body) const;
    // A 2xx answer's body; none, with the failure stored, for any other
    // outcome.
    std::optional<std::string> answerOf(bool answered, HttpResponse& response,
                                        ResultRecord& record);

    HttpTransport* transport_;
    NetSettings settings_;
    bool open_ = false;
    bool answerCut_ = false;
    TransportError lastError_;
};

}  // namespace quenby
