#include "portal/http_server.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "portal/utc_time.h"

namespace quenby::portal {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

class Session;

// How long and how much a refused request's rest is read away before closing.
constexpr std::chrono::milliseconds kDrainTime{2000};
constexpr std::size_t kDrainBytes = 1 << 20;
// How soon accepting is tried again after it failed.
constexpr std::chrono::milliseconds kAcceptRetry{50};

// What every connection shares with the server.
struct Shared {
    Shared(const ServerLimits& limits, const Router& router, std::vector<std::string> proxies)
        : limits(limits), router(router), trustedProxies(std::move(proxies)) {}
    const ServerLimits& limits;
    const Router& router;
    const std::vector<std::string> trustedProxies;
    std::atomic<bool> stopping{false};
    RequestObserver* observer = nullptr;
    std::mutex mutex;
    std::map<const Session*, std::weak_ptr<Session>> sessions;
    // Called when the last connection ended after the stop began.
    std::function<void()> allClosed;
};

std::string httpDate() {
    return utcText(std::time(nullptr), "%a, %d %b %Y %H:%M:%S GMT");
}

Request toRequest(const http::request<http::string_body>& message, const std::string& peer,
                  const std::vector<std::string>& trustedProxies) {
    Request request;
    request.method = std::string(message.method_string());
    request.target = std::string(message.target());
    std::string_view target = request.target;
    std::size_t question = target.find('?');
    request.path = percentDecode(target.substr(0, question), false);
    if (question != std::string_view::npos) request.query = parseQuery(target.substr(question + 1));
    for (const auto& field : message) {
        request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    request.body = message.body();
    request.peerAddress = clientAddress(peer, request.header("X-Forwarded-For"), trustedProxies);
    return request;
}

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Shared& shared) : stream_(std::move(socket)), shared_(shared) {
        error_code ignored;
        peer_ = stream_.socket().remote_endpoint(ignored).address().to_string();
    }
    ~Session() {
        std::function<void()> last;
        {
            std::lock_guard lock(shared_.mutex);
            shared_.sessions.erase(this);
            if (shared_.stopping && shared_.sessions.empty()) last = shared_.allClosed;
        }
        if (shared_.observer != nullptr) shared_.observer->connectionClosed();
        if (last) last();
    }

    void start() {
        if (shared_.observer != nullptr) shared_.observer->connectionOpened();
        {
            std::lock_guard lock(shared_.mutex);
            shared_.sessions[this] = weak_from_this();
        }
        asio::dispatch(stream_.get_executor(),
                       [self = shared_from_this()] { self->waitForRequest(true); });
    }

    // A connection waiting for a request that has not begun is closed; one
    // in the middle of a request finishes it and then closes.
    void closeIfIdle() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (self->idle_) self->close();
        });
    }

private:
    void waitForRequest(bool first) {
        if (shared_.stopping) return close();
        if (buffer_.size() > 0) return readHeader();
        idle_ = true;
        stream_.expires_after(first ? shared_.limits.headerTimeout : shared_.limits.idleTimeout);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](error_code error, std::size_t bytes) {
                                    self->idle_ = false;
                                    self->buffer_.commit(bytes);
                                    // Closed by the stop while these bytes were on
                                    // their way: the request is not taken, since
                                    // its answer could no longer be sent.
                                    if (error || self->closed_) return self->close();
                                    self->readHeader();
                                });
    }

    void readHeader() {
        parser_.emplace();
        parser_->header_limit(std::uint32_t(shared_.limits.headerBytes));
        // The parser checks a declared length against the largest limit of
        // any path; the path's own limit is applied once the header is in.
        parser_->body_limit(shared_.router.largestBodyLimit(shared_.limits.bodyBytes));
        stream_.expires_after(shared_.limits.headerTimeout);
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](error_code error, std::size_t) { self->onHeader(error); });
    }

    void onHeader(error_code error) {
        if (error) return refuse(error);
        const auto& message = parser_->get();
        std::string_view target(message.target().data(), message.target().size());
        const std::size_t limit = shared_.router.bodyLimit(target, shared_.limits.bodyBytes);
        if (auto length = parser_->content_length(); length && *length > limit) {
            return refuse(http::error::body_limit);
        }
        parser_->body_limit(limit);
        auto expect = message[http::field::expect];
        if (beast::iequals(expect, "100-continue") && !parser_->is_done()) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                         message.version());
            stream_.expires_after(shared_.limits.bodyTimeout);
            http::async_write(stream_, *go,
                              [self = shared_from_this(), go](error_code error, std::size_t) {
                                  if (error) return self->close();
                                  self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        stream_.expires_after(shared_.limits.bodyTimeout);
        http::async_read(stream_, buffer_, *parser_,
                         [self = shared_from_this()](error_code error, std::size_t) {
                             if (error) return self->refuse(error);
                             self->answer();
                         });
    }

    // A request that could not be read: too large gets its status and the
    // connection closes; a broken or timed-out one is closed at once.
    void refuse(error_code error) {
        if (error == http::error::body_limit) return respondAndClose(413, "body too large\n");
        if (error == http::error::header_limit) {
            return respondAndClose(431, "header too large\n");
        }
        if (error.category() == error_code(http::error::bad_target).category() &&
            error != http::error::end_of_stream && error != http::error::partial_message) {
            return respondAndClose(400, "bad request\n");
        }
        close();
    }

    void answer() {
        const auto& message = parser_->get();
        const auto started = std::chrono::steady_clock::now();
        Request request = toRequest(message, peer_, shared_.trustedProxies);
        Response response;
        try {
            response = shared_.router.route(request);
        } catch (const std::exception&) {
            // A handler that threw (out of memory, a library's exception)
            // must not take the server's thread down with it.
            response = Response{};
            response.status = 500;
            response.body = "server error\n";
        }
        if (shared_.observer != nullptr) {
            shared_.observer->answered(request, shared_.router.routeOf(request), response,
                                       std::chrono::steady_clock::now() - started);
        }
        bool keepAlive = message.keep_alive() && !shared_.stopping;
        send(response, message.version(), keepAlive);
    }

    void respondAndClose(int status, std::string text) {
        // The rest of the request may still be on its way: read it away after
        // the answer, so that closing does not reset the connection under
        // the answer before the client has read it.
        drain_ = true;
        Response response;
        response.status = status;
        response.body = std::move(text);
        send(response, 11, false);
    }

    void send(const Response& response, unsigned version, bool keepAlive) {
        auto message = std::make_shared<http::response<http::string_body>>(
            http::int_to_status(unsigned(response.status)), version);
        message->set(http::field::server, "quenby_portal");
        message->set(http::field::date, httpDate());
        message->set(http::field::content_type, response.contentType);
        for (const auto& [name, value] : response.headers) message->insert(name, value);
        message->body() = response.body;
        message->keep_alive(keepAlive);
        message->prepare_payload();
        stream_.expires_after(shared_.limits.bodyTimeout);
        http::async_write(stream_, *message,
                          [self = shared_from_this(), message](error_code error, std::size_t) {
                              if (!error && self->drain_) return self->drainAndClose();
                              if (error || !message->keep_alive()) return self->close();
                              self->waitForRequest(false);
                          });
    }

    void drainAndClose() {
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(kDrainTime);
        drainSome();
    }

    void drainSome() {
        buffer_.clear();
        stream_.async_read_some(buffer_.prepare(16384),
                                [self = shared_from_this()](error_code error, std::size_t bytes) {
                                    self->drained_ += bytes;
                                    if (error || self->drained_ > kDrainBytes) return self->close();
                                    self->drainSome();
                                });
    }

    void close() {
        closed_ = true;
        error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.close();
    }

    beast::tcp_stream stream_;
    Shared& shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
    bool idle_ = false;
    bool closed_ = false;
    bool drain_ = false;
    std::size_t drained_ = 0;
};

}  // namespace

class HttpServer::Impl {
public:
    Impl(const ServerLimits& limits, const Router& router, int threads,
         std::vector<std::string> trustedProxies)
        : workers_(makeWorkers(std::max(1, threads))),
          shared_{limits, router, std::move(trustedProxies)},
          grace_(control_) {}

    void setObserver(RequestObserver* observer) { shared_.observer = observer; }

    bool listen(const std::string& host, std::uint16_t port, std::string& error) {
        error_code code;
        auto address = asio::ip::make_address(host, code);
        if (code) {
            error = "not an IP address: " + host;
            return false;
        }
        tcp::endpoint endpoint(address, port);
        acceptor_.open(endpoint.protocol(), code);
        if (!code) acceptor_.set_option(asio::socket_base::reuse_address(true), code);
        if (!code) acceptor_.bind(endpoint, code);
        if (!code) acceptor_.listen(asio::socket_base::max_listen_connections, code);
        if (code) {
            error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + code.message();
            return false;
        }
        return true;
    }

    std::uint16_t port() const {
        error_code ignored;
        return acceptor_.local_endpoint(ignored).port();
    }

    void run(const std::function<void()>& ready) {
        asio::signal_set signals(io_, SIGTERM, SIGINT);
        signals.async_wait(asio::bind_executor(control_, [this](error_code error, int) {
            if (!error) beginStop();
        }));
        signals_ = &signals;
        shared_.allClosed = [this] { asio::post(control_, [this] { grace_.cancel(); }); };
        // Each connection lives on one worker's own context, run by one
        // thread: no strand, and no lock shared by every connection.
        std::vector<std::thread> helpers;
        for (auto& worker : workers_) {
            helpers.emplace_back([&worker] { worker->context.run(); });
        }
        accept();
        if (ready) ready();
        io_.run();
        // Stopped: the workers end once their last connection did.
        for (auto& worker : workers_) worker->guard.reset();
        for (std::thread& helper : helpers) helper.join();
        signals_ = nullptr;
    }

    void stop() {
        asio::post(control_, [this] { beginStop(); });
    }

private:
    void accept() {
        Worker& worker = *workers_[nextWorker_++ % workers_.size()];
        acceptor_.async_accept(worker.context, [this](error_code error, tcp::socket socket) {
            if (shared_.stopping) return;  // closed by the stop
            if (error) return acceptLater();
            std::make_shared<Session>(std::move(socket), shared_)->start();
            accept();
        });
    }

    // Out of descriptors (or another passing failure): the waiting client
    // stays queued, so accepting again at once would spin; try again shortly
    // instead of giving up listening for good.
    void acceptLater() {
        asio::post(control_, [this] {
            if (shared_.stopping) return;
            acceptRetry_.expires_after(kAcceptRetry);
            acceptRetry_.async_wait([this](error_code error) {
                if (!error && !shared_.stopping) accept();
            });
        });
    }

    void beginStop() {
        if (shared_.stopping.exchange(true)) return;
        error_code ignored;
        acceptor_.close(ignored);
        acceptRetry_.cancel();
        if (signals_) signals_->cancel(ignored);
        std::vector<std::shared_ptr<Session>> open;
        {
            std::lock_guard lock(shared_.mutex);
            for (auto& [key, weak] : shared_.sessions) {
                if (auto session = weak.lock()) open.push_back(std::move(session));
            }
        }
        if (open.empty()) return;
        grace_.expires_after(shared_.limits.stopGrace);
        grace_.async_wait([this](error_code error) {
            if (error) return;
            // Requests still running past the grace.
            io_.stop();
            for (auto& worker : workers_) worker->context.stop();
        });
        for (auto& session : open) session->closeIfIdle();
    }

    struct Worker {
        asio::io_context context{1};
        asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    };

    static std::vector<std::unique_ptr<Worker>> makeWorkers(int count) {
        std::vector<std::unique_ptr<Worker>> workers;
        for (int i = 0; i < count; ++i) workers.push_back(std::make_unique<Worker>());
        return workers;
    }

    // Accepting and stopping run here, the connections on the workers.
    asio::io_context io_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::size_t nextWorker_ = 0;
    // The stop's steps and its grace timer run here, one at a time.
    asio::strand<asio::io_context::executor_type> control_{io_.get_executor()};
    // On the control strand: accepting again and the stop's closing of the
    // acceptor never run at the same time on two threads.
    tcp::acceptor acceptor_{control_};
    Shared shared_;
    asio::steady_timer grace_;
    asio::steady_timer acceptRetry_{control_};
    asio::signal_set* signals_ = nullptr;
};

HttpServer::HttpServer(const ServerLimits& limits, const Router& router, int threads,
                       std::vector<std::string> trustedProxies)
    : impl_(std::make_unique<Impl>(limits, router, threads, std::move(trustedProxies))) {}

HttpServer::~HttpServer() = default;

bool HttpServer::listen(const std::string& host, std::uint16_t port, std::string& error) {
    return impl_->listen(host, port, error);
}

std::uint16_t HttpServer::port() const {
    return impl_->port();
}

void HttpServer::run(const std::function<void()>& ready) {
    impl_->run(ready);
}

void HttpServer::stop() {
    impl_->stop();
}

void HttpServer::setObserver(RequestObserver* observer) {
    impl_->setObserver(observer);
}

}  // namespace quenby::portal
