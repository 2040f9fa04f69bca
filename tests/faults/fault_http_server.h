#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "support/loopback_listener.h"

namespace quenby::testing {

// What the fault server does with each request it reads.
enum class ServerFault {
    // A proper answer: status 200 and the body given.
    None,
    // Never answers; the client must give up on its own.
    Silent,
    // A proper answer, sent one byte every 100 ms: far too slow.
    SlowBytes,
    // The status line and headers of a 200 answer, a third of its body,
    // then the connection is closed.
    CloseMidAnswer,
    // Status 500 with the body given.
    ServerError,
    // 1 MB of random bytes instead of an HTTP answer.
    RawGarbage,
    // Status 200 and 1 MB of random bytes as the body.
    GarbageBody,
};

// A misbehaving HTTP server on 127.0.0.1 at a port of the system's choice,
// serving one connection at a time on a thread of its own. Every wait is
// bounded and checks the stop flag, so no client can hang it.
class FaultHttpServer {
public:
    FaultHttpServer();
    ~FaultHttpServer();
    FaultHttpServer(const FaultHttpServer&) = delete;
    FaultHttpServer& operator=(const FaultHttpServer&) = delete;

    bool listening() const { return listener_.listening(); }
    std::uint16_t port() const { return listener_.port(); }

    void setFault(ServerFault fault, std::string body = "0");
    int requestsRead() const { return requests_; }

private:
    void handle(int fd);

    std::atomic<int> requests_{0};
    std::mutex mutex_;
    ServerFault fault_ = ServerFault::None;
    std::string body_ = "0";
    LoopbackListener listener_{[this](int fd) { handle(fd); }};
};

}  // namespace quenby::testing
