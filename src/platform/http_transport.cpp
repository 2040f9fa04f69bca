/*
 * Gives a blocking transport a non-blocking start by running request on a detached thread. The
 * thread and the returned ThreadedRequest share a ThreadedExchange, whose mutex guards the result
 * and the state. The caller polls state(), which brings the finished result over to its side.
 */
#include "platform/http_transport.h"

#include <mutex>
#include <thread>

namespace quenby {

namespace {

// What the request's thread and its caller share; the thread keeps it
// alive when the caller drops the request first.
struct ThreadedExchange {
    std::mutex mutex;
    PendingHttpRequest::State state = PendingHttpRequest::State::Running;
    HttpResponse response;
    TransportError error;
};

class ThreadedRequest : public PendingHttpRequest {
public:
    explicit ThreadedRequest(std::shared_ptr<ThreadedExchange> exchange)
        : exchange_(std::move(exchange)) {}

    // Copies the result under the lock, so response() and error() can return references without
    // one. They stay empty until a call here has seen the request end.
    State state() override {
        std::lock_guard lock(exchange_->mutex);
        if (exchange_->state != State::Running) {
            response_ = exchange_->response;
            error_ = exchange_->error;
        }
        return exchange_->state;
    }
    const HttpResponse& response() const override { return response_; }
    const TransportError& error() const override { return error_; }

private:
    std::shared_ptr<ThreadedExchange> exchange_;
    HttpResponse response_;
    TransportError error_;
};

// The request's texts, owned by the thread.
struct OwnedRequest {
    explicit OwnedRequest(const HttpRequest& request)
        : verb(request.verb),
          host(request.host),
          path(request.path),
          headerLine(request.headerLine),
          body(request.body),
          userAgent(request.userAgent),
          request(request) {
        // The copied request's views still point at the caller's texts; they are turned to the
        // strings held here. Copying is disabled because a copy's views would point into the first
        // object.
        this->request.verb = verb;
        this->request.host = host;
        this->request.path = path;
        this->request.headerLine = headerLine;
        this->request.body = body;
        this->request.userAgent = userAgent;
    }
    OwnedRequest(const OwnedRequest&) = delete;
    OwnedRequest& operator=(const OwnedRequest&) = delete;

    std::string verb, host, path, headerLine, body, userAgent;
    HttpRequest request;
};

}  // namespace

std::unique_ptr<PendingHttpRequest> HttpTransport::start(const HttpRequest& request) {
    auto exchange = std::make_shared<ThreadedExchange>();
    auto owned = std::make_shared<OwnedRequest>(request);
    std::thread([this, exchange, owned] {
        HttpResponse response;
        TransportError error;
        // Runs before the lock is taken, so state() does not block during the transfer.
        const bool answered = this->request(owned->request, response, error);
        std::lock_guard lock(exchange->mutex);
        exchange->response = std::move(response);
        exchange->error = std::move(error);
        exchange->state =
            answered ? PendingHttpRequest::State::Answered : PendingHttpRequest::State::Failed;
    }).detach();
    return std::make_unique<ThreadedRequest>(std::move(exchange));
}

}  // namespace quenby
