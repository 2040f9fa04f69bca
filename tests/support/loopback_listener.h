#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace quenby::testing {

// A TCP socket listening on 127.0.0.1 at a port of the system's choice, with
// a thread of its own that accepts one connection at a time, hands it to the
// handler and closes it after. The tests' servers are built on it; declare it
// as their last member, so it stops (and joins) before what the handler uses
// goes away.
class LoopbackListener {
public:
    using Handler = std::function<void(int fd)>;

    explicit LoopbackListener(Handler handler);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    bool listening() const { return fd_ >= 0; }
    std::uint16_t port() const { return port_; }
    // Set once the listener stops: a handler's waits end on it.
    const std::atomic<bool>& stopping() const { return stop_; }

private:
    void serve();

    Handler handler_;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: bound, then released.
std::uint16_t unusedPort();

}  // namespace quenby::testing
