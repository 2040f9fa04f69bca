/*
 * Reads one HTTP request from a connection and answers it in the way setFault chose last. setFault
 * and handle share the fault and body under the mutex, and handle copies both only after the whole
 * request is in, so a change made during an answer reaches later requests only. Socket waits go
 * through one polling helper, which gives up when the listener stops or the connection's deadline
 * passes.
 */
#include "fault_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace quenby::testing {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kPollMs = 20;
constexpr std::size_t kGarbageBytes = 1 << 20;
constexpr auto kConnectionLimit = std::chrono::seconds(30);

// The fixed seed gives the same bytes on every call, so a failure can be repeated.
std::string randomBytes(std::size_t count) {
    std::mt19937 random(7);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = char(random());
    return bytes;
}

}  // namespace

FaultHttpServer::FaultHttpServer() = default;

FaultHttpServer::~FaultHttpServer() = default;

void FaultHttpServer::setFault(ServerFault fault, std::string body) {
    std::lock_guard lock(mutex_);
    fault_ = fault;
    body_ = std::move(body);
}

void FaultHttpServer::handle(int fd) {
    // One deadline covers the whole connection, reading and answering together; it does not
    // restart with each wait.
    const auto until = Clock::now() + kConnectionLimit;
    // Waits for the socket; false when the peer is gone, the server stops
    // or the connection has taken too long.
    auto ready = [&](short events) {
        while (!listener_.stopping() && Clock::now() < until) {
            pollfd one{fd, events, 0};
            int n = ::poll(&one, 1, kPollMs);
            if (n < 0) return false;
            if (n == 0) continue;
            // POLLHUP still counts as ready, so recv can drain what is queued and then report the
            // end itself.
            return (one.revents & (POLLERR | POLLNVAL)) == 0;
        }
        return false;
    };
    auto sendAll = [&](std::string_view bytes) {
        while (!bytes.empty()) {
            if (!ready(POLLOUT)) return false;
            // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and could end the
            // test process. send may take fewer bytes than offered, hence the loop.
            ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(std::size_t(n));
        }
        return true;
    };

    // The request: headers, then as many body bytes as Content-Length says.
    std::string request;
    std::size_t wanted = std::string::npos;
    char chunk[4096];
    while (wanted == std::string::npos || request.size() < wanted) {
        if (!ready(POLLIN)) return;
        ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) return;
        request.append(chunk, std::size_t(n));
        std::size_t end = request.find("\r\n\r\n");
        if (wanted == std::string::npos && end != std::string::npos) {
            std::size_t length = 0;
            std::size_t at = request.find("Content-Length:");
            if (at != std::string::npos && at < end) length = std::stoul(request.substr(at + 15));
            // With the blank line found at 80 and a Content-Length of 5, wanted is 80 + 4 + 5 =
            // 89. Without the header the length stays 0.
            wanted = end + 4 + length;
        }
        if (request.size() > (1u << 20)) return;
    }
    ++requests_;

    ServerFault fault;
    std::string body;
    {
        std::lock_guard lock(mutex_);
        fault = fault_;
        body = body_;
    }
    auto answer = [](int status, const char* reason, std::string_view text) {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason +
               "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(text.size()) +
               "\r\nConnection: close\r\n\r\n" + std::string(text);
    };
    switch (fault) {
        case ServerFault::None:
            sendAll(answer(200, "OK", body));
            break;
        case ServerFault::Silent:
            // Waits for the client to hang up.
            while (ready(POLLIN) && ::recv(fd, chunk, sizeof chunk, 0) > 0) {
            }
            break;
        case ServerFault::SlowBytes: {
            // The padding alone needs 400 × 100 ms = 40 s, beyond the 30 s limit, so the answer
            // never completes.
            std::string whole = answer(200, "OK", body + std::string(400, ' '));
            for (char c : whole) {
                if (!sendAll(std::string_view(&c, 1))) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                if (listener_.stopping()) break;
            }
            break;
        }
        case ServerFault::CloseMidAnswer: {
            std::string text = body + std::string(300, ' ');
            std::string whole = answer(200, "OK", text);
            // For the body "0" the text is 301 bytes; 2 × 301 / 3 = 200 are held back, so 101
            // arrive although Content-Length promises 301.
            sendAll(std::string_view(whole).substr(0, whole.size() - 2 * text.size() / 3));
            break;
        }
        case ServerFault::ServerError:
            sendAll(answer(500, "Internal Server Error", body));
            break;
        case ServerFault::RawGarbage:
            sendAll(randomBytes(kGarbageBytes));
            break;
        case ServerFault::GarbageBody:
            sendAll(answer(200, "OK", randomBytes(kGarbageBytes)));
            break;
    }
}

}  // namespace quenby::testing
