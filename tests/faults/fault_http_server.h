#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

    bool listening() const { return listenFd_ >= 0; }
    std::uint16_t port() const { return port_; }

    void setFault(ServerFault fault, std::string body = "0");
    int requestsRead() const { return requests_; }

private:
    void serve();
    void handle(int fd);

    int listenFd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    ServerFault fault_ = ServerFault::None;
    std::string body_ = "0";
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: bound, then released.
std::uint16_t refusingPort();

}  // namespace quenby::testing
