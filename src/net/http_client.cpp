/*
 * Posts forms to the score server and turns each outcome into an answer body or a code and message
 * in a ResultRecord. post does it in one blocking call; startPost and takeAnswer split the same
 * work around a request that runs meanwhile. Both ways build the request in postRequest and judge
 * the result in answerOf, which reads failures from lastError_, so that must be filled first.
 * Posting opens the client on demand, while canonicalize needs it open already.
 */
#include "net/http_client.h"

namespace quenby {

namespace {

constexpr std::size_t kMaxErrorText = 127;

}  // namespace

bool isTransportFailure(std::int32_t result) {
    // The failure codes run downwards from -1000, so one comparison covers library errors, HTTP
    // statuses and the codes from -3000 on; -1 lies above the limit.
    return result <= kResultTransportBase;
}

void ResultRecord::store(std::int32_t code, std::string_view text) {
    result = code;
    message = std::string(text.substr(0, kMaxMessage));
}

bool HttpClient::open(ResultRecord& record) {
    // Cleared first, so that a failed reopening leaves the client closed.
    open_ = false;
    if (transport_ == nullptr || !transport_->available()) {
        record.store(kResultNoTransport, "Kunde inte hitta HTTP-biblioteket");
        return false;
    }
    if (!settings_.scoreServerUsable) {
        record.store(kResultUnusableServer, "ogiltig QUENBY_SCORE_SERVER");
        return false;
    }
    open_ = true;
    return true;
}

void HttpClient::recordLastError(ResultRecord& record) const {
    // Library error 28, for example, is stored as -1028.
    record.store(kResultTransportBase - lastError_.code,
                 std::string_view(lastError_.text).substr(0, kMaxErrorText));
}

HttpRequest HttpClient::postRequest(std::string_view path, std::string_view headerLine,
                                    std::string_view body) const {
    HttpRequest request;
    request.verb = "POST";
    request.host = settings_.scoreServer.host;
    request.port = settings_.scoreServer.port;
    request.path = path;
    request.headerLine = headerLine;
    request.body = body;
    request.userAgent = kUserAgent;
    request.connectTimeoutMs = settings_.connectTimeoutMs;
    request.totalTimeoutMs = settings_.requestTimeoutMs;
    request.maxResponseBytes = kMaxAnswer;
    return request;
}

std::optional<std::string> HttpClient::answerOf(bool answered, HttpResponse& response,
                                                ResultRecord& record) {
    if (!answered) {
        recordLastError(record);
        return std::nullopt;
    }
    if (response.status < 200 || response.status > 299) {
        // The status is subtracted from the base: a 404 becomes -2404.
        record.store(kResultHttpStatusBase - response.status,
                     "HTTP status " + std::to_string(response.status));
        return std::nullopt;
    }
    // Reached only with a 2xx answer; post and startPost clear the flag beforehand, so a failure
    // does not show an earlier post's cut.
    answerCut_ = response.truncated;
    return std::move(response.body);
}

std::optional<std::string> HttpClient::post(std::string_view path, std::string_view headerLine,
                                            std::string_view body, ResultRecord& record) {
    answerCut_ = false;
    if (!open_ && !open(record)) return std::nullopt;
    HttpResponse response;
    const bool answered =
        transport_->request(postRequest(path, headerLine, body), response, lastError_);
    return answerOf(answered, response, record);
}

std::unique_ptr<PendingHttpRequest> HttpClient::startPost(std::string_view path,
                                                          std::string_view headerLine,
                                                          std::string_view body,
                                                          ResultRecord& record) {
    answerCut_ = false;
    if (!open_ && !open(record)) return nullptr;
    return transport_->start(postRequest(path, headerLine, body));
}

std::optional<std::string> HttpClient::takeAnswer(PendingHttpRequest& request,
                                                  ResultRecord& record) {
    const bool answered = request.state() == PendingHttpRequest::State::Answered;
    // Must come before answerOf, which takes the failure from lastError_ and not from the request.
    lastError_ = request.error();
    // A local object, so that answerOf can move the body out of it.
    HttpResponse response = request.response();
    return answerOf(answered, response, record);
}

std::optional<std::string> HttpClient::canonicalize(std::string_view url) {
    if (!open_) return std::nullopt;
    return transport_->canonicalize(url, lastError_);
}

}  // namespace quenby
