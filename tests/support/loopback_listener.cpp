/*
 * Runs a small TCP server on the loopback address. The constructor binds and starts a thread that
 * polls, accepts and runs the handler; the destructor raises the stop flag, joins, and only then
 * closes the listening socket. The join waits for a running handler, so a handler has to watch
 * stopping().
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quenby::testing {

namespace {

constexpr int kPollMs = 20;
constexpr int kBacklog = 8;

// A socket bound to 127.0.0.1 at a free port, listening when asked; -1 when
// that fails.
int bindLoopback(std::uint16_t& port, bool listen) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, which lets the system choose; getsockname then tells
    // which port it gave.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        (listen && ::listen(fd, kBacklog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

LoopbackListener::LoopbackListener(Handler handler) : handler_(std::move(handler)) {
    fd_ = bindLoopback(port_, true);
    if (fd_ >= 0) thread_ = std::thread([this] { serve(); });
}

LoopbackListener::~LoopbackListener() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
}

void LoopbackListener::serve() {
    while (!stop_) {
        pollfd waiting{fd_, POLLIN, 0};
        // The timeout brings an idle loop back to stop_ about every 20 ms.
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        handler_(client);
        ::close(client);
    }
}

std::uint16_t unusedPort() {
    std::uint16_t port = 0;
    int fd = bindLoopback(port, false);
    if (fd < 0) return 0;
    ::close(fd);
    return port;
}

}  // namespace quenby::testing
