/*
 * Talks to the portal over bare sockets, and starts it as a child process. launchPortal yields the
 * port that rawRequest and postReport take; rawRequest opens a RawConnection, sends one request
 * and reads until the server closes, then accepts the answer only if it is complete.
 */
#include "raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace quenby::portal::test {

using quenby::testing::ChildProcess;

RawConnection::RawConnection(std::uint16_t port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() {
    ::close(fd_);
}

bool RawConnection::send(std::string_view text) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. A partial send counts as failure.
    return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

std::optional<std::string> RawConnection::readToEnd(std::chrono::milliseconds limit) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, where the time left is worked out
        // afresh, so the limit covers the whole read and not each wait.
        if (::poll(&p, 1, int(left.count())) <= 0) continue;
        char buffer[4096];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        // A reset ends the text just as an orderly close does.
        if (got <= 0) return text;
        text.append(buffer, std::size_t(got));
    }
}

std::string RawConnection::readFor(std::chrono::milliseconds limit) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd_, POLLIN, 0};
        // Waits in slices of 20 ms, so the deadline is overrun by little.
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        ssize_t got = ::recv(fd_, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        text.append(buffer, std::size_t(got));
    }
    return text;
}

std::optional<RawAnswer> rawRequest(std::uint16_t port, std::string_view verb,
                                    std::string_view path, std::string_view body,
                                    std::string_view headers, std::chrono::milliseconds limit) {
    RawConnection connection(port);
    if (!connection.connected()) return std::nullopt;
    // Each line in headers must bring its own line end, since Content-Length follows directly.
    std::string text = std::string(verb) + " " + std::string(path) +
                       " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                       std::string(headers) + "Content-Length: " + std::to_string(body.size()) +
                       "\r\n\r\n" + std::string(body);
    if (!connection.send(text)) return std::nullopt;
    auto whole = connection.readToEnd(limit);
    if (!whole || !whole->starts_with("HTTP/1.1 ")) return std::nullopt;
    std::size_t end = whole->find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    RawAnswer answer;
    // The status starts after the 9 characters of the prefix checked above.
    answer.status = std::atoi(whole->c_str() + 9);
    answer.head = whole->substr(0, end);
    answer.body = whole->substr(end + 4);
    // An answer cut off by the server's end is no answer.
    std::size_t length = answer.head.find("Content-Length: ");
    // The length is read 16 characters on, past the header's name, colon and space. The match is
    // case-sensitive, and an answer without this header is refused.
    if (length == std::string::npos ||
        std::size_t(std::atol(answer.head.c_str() + length + 16)) != answer.body.size()) {
        return std::nullopt;
    }
    return answer;
}

std::optional<RawAnswer> postReport(std::uint16_t port, std::string_view body) {
    return rawRequest(port, "POST", "/r0005.asp", body,
                      "Content-Type: application/x-www-form-urlencoded\r\n");
}

std::uint16_t launchPortal(const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder,
                           std::unique_ptr<ChildProcess>& process,
                           const std::vector<std::string>& wrapper) {
    // The wrapper comes first, so it is the command that runs and the portal's path and arguments
    // become its arguments.
    std::vector<std::string> argv = wrapper;
    argv.push_back(QUENBY_PORTAL_PROGRAM);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The caller owns the process even when 0 is returned, so its output can still be examined.
    process = std::make_unique<ChildProcess>(argv, std::map<std::string, std::string>{}, folder);
    if (!process->waitForOutput("quenby_portal listening on", std::chrono::seconds(20))) return 0;
    std::string out = process->standardOutput();
    std::size_t at = out.find("127.0.0.1:");
    if (at == std::string::npos) return 0;
    // Skips the 10 characters of the address and colon; atoi stops at the first non-digit.
    return std::uint16_t(std::atoi(out.c_str() + at + 10));
}

}  // namespace quenby::portal::test
