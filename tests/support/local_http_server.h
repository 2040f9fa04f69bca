#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "net/net_settings.h"
#include "support/loopback_listener.h"

namespace quenby::testing {

// How the server treats one request.
struct ServerReply {
    enum class Kind {
        // Sends status and body, then closes.
        Answer,
        // Reads the request and never answers (until the client gives up or
        // the server stops).
        Silent,
    };
    Kind kind = Kind::Answer;
    int status = 200;
    std::string body;

    static ServerReply answer(std::string body, int status = 200) {
        return {Kind::Answer, status, std::move(body)};
    }
    static ServerReply silent() { return {Kind::Silent, 0, {}}; }
};

struct ReceivedRequest {
    std::string method;
    std::string target;
    // Names in lower case, in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The value of the first header of that name (lower case), or none.
    std::optional<std::string> header(std::string_view name) const;
};

// An HTTP/1.1 server on 127.0.0.1 at a port chosen by the system, on a
// thread of its own. Every loop is bounded by a stop flag and by timeouts,
// so a broken client cannot hang it.
class LocalHttpServer {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool listening() const { return listener_.listening(); }
    std::uint16_t port() const { return listener_.port(); }

    // The replies for the next requests in order; the last one repeats.
    void setReplies(std::vector<ServerReply> replies);
    void setReply(ServerReply reply) { setReplies({std::move(reply)}); }

    // Every request read completely so far.
    std::vector<ReceivedRequest> requests() const;

private:
    void serve(int fd);
    bool readRequest(int fd, ReceivedRequest& request);
    void answer(int fd, const ServerReply& reply);
    void waitForHangUp(int fd);
    ServerReply nextReply();

    mutable std::mutex mutex_;
    std::vector<ServerReply> replies_{ServerReply::answer("0")};
    std::size_t served_ = 0;
    std::vector<ReceivedRequest> requests_;
    LoopbackListener listener_{[this](int fd) { serve(fd); }};
};

// The form fields of a body in their order.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body);

// The server side of the scramble: pairs of hex digits, each byte XORed with
// key byte i mod 8. None for text that is not pairs of hex digits.
std::optional<std::string> unscramble(std::string_view hex, const ScrambleKey& key);

}  // namespace quenby::testing
