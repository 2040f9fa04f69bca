/*
 * Plays a scripted HTTP server for tests. The listener's thread hands a connection to serve, which
 * reads one whole request, records it, takes the next scripted reply, and either sends it or stays
 * silent until the client hangs up. Test threads set the script and fetch the record, so both sit
 * behind one mutex, which is not held during socket work. Connections are handled one after
 * another, so a silent reply keeps the next client waiting. The listener closes the descriptor
 * once serve returns.
 */
#include "support/local_http_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>

#include "net/score_fields.h"

namespace quenby::testing {

namespace {

constexpr int kPollMs = 20;
// Limits both the bytes received in total and the length a client declares.
constexpr std::size_t kMaxRequestBytes = 1 << 16;
constexpr auto kRequestReadLimit = std::chrono::seconds(5);
constexpr auto kSilentLimit = std::chrono::seconds(20);
constexpr auto kWriteLimit = std::chrono::seconds(5);

std::string lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values, which a plain char above 127 can have, hence the
    // cast.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The result is a view into the caller's text, so it lives no longer than that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        default:
            return "Status";
    }
}

}  // namespace

// The comparison is exact and the stored names are in lower case, so asking for "Content-Length"
// finds nothing.
std::optional<std::string> ReceivedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key == name) return value;
    }
    return std::nullopt;
}

LocalHttpServer::LocalHttpServer() = default;

LocalHttpServer::~LocalHttpServer() = default;

// Starts the new script at its first reply; requests already recorded stay.
void LocalHttpServer::setReplies(std::vector<ServerReply> replies) {
    std::lock_guard lock(mutex_);
    replies_ = std::move(replies);
    served_ = 0;
}

std::vector<ReceivedRequest> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

ServerReply LocalHttpServer::nextReply() {
    std::lock_guard lock(mutex_);
    if (replies_.empty()) return ServerReply::answer("");
    // With two replies A and B, served_ runs 0, 1, 2 and gives A, B, B. The check for an empty
    // script above keeps size() - 1 from wrapping.
    std::size_t index = std::min(served_++, replies_.size() - 1);
    return replies_[index];
}

void LocalHttpServer::serve(int fd) {
    ReceivedRequest request;
    if (!readRequest(fd, request)) return;
    {
        // Recorded before the reply goes out, so a client that has its answer can count on finding
        // its request in requests().
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    ServerReply reply = nextReply();
    if (reply.kind == ServerReply::Kind::Answer) {
        answer(fd, reply);
    } else {
        waitForHangUp(fd);
    }
}

// Gathers bytes until the blank line, parses the head once, then goes on until the declared body
// is there. False means the client closed early, sent too much or a malformed first line, or time
// ran out; such a request is not recorded.
bool LocalHttpServer::readRequest(int fd, ReceivedRequest& request) {
    std::string data;
    std::size_t headerEnd = std::string::npos;
    std::size_t wanted = 0;
    const auto deadline = std::chrono::steady_clock::now() + kRequestReadLimit;
    char chunk[4096];
    while (!listener_.stopping() && std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line's "\r\n\r\n". A head of 50 bytes with Content-Length 5 is
        // complete at 59 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + wanted) break;
        pollfd waiting{fd, POLLIN, 0};
        // The short poll brings the loop back to the stop flag and the deadline even when the
        // client sends nothing.
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return false;
        data.append(chunk, std::size_t(got));
        if (data.size() > kMaxRequestBytes) return false;
        if (headerEnd == std::string::npos) {
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) continue;
            std::string_view head(data.data(), headerEnd);
            std::size_t lineEnd = head.find("\r\n");
            std::string_view first = head.substr(0, lineEnd);
            std::size_t space1 = first.find(' ');
            std::size_t space2 = first.find(' ', space1 + 1);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters
            // from 4.
            if (space1 == std::string_view::npos || space2 == std::string_view::npos) return false;
            request.method = std::string(first.substr(0, space1));
            request.target = std::string(first.substr(space1 + 1, space2 - space1 - 1));
            while (lineEnd != std::string_view::npos) {
                std::size_t start = lineEnd + 2;
                lineEnd = head.find("\r\n", start);
                std::string_view line =
                    head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                         : lineEnd - start);
                std::size_t colon = line.find(':');
                if (colon == std::string_view::npos) continue;
                request.headers.emplace_back(lower(trim(line.substr(0, colon))),
                                             std::string(trim(line.substr(colon + 1))));
            }
            if (auto length = request.header("content-length")) {
                wanted = std::size_t(std::strtoul(length->c_str(), nullptr, 10));
                // Checked before it enters the sum of offsets, so a huge declared length cannot
                // wrap it.
                if (wanted > kMaxRequestBytes) return false;
            }
        }
    }
    // The loop also ends on the stop flag and the deadline, so completeness has to be tested
    // again.
    if (headerEnd == std::string::npos || data.size() < headerEnd + 4 + wanted) return false;
    request.body = data.substr(headerEnd + 4, wanted);
    return true;
}

void LocalHttpServer::answer(int fd, const ServerReply& reply) {
    std::string out =
        "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
        "\r\nConnection: close\r\n\r\n" + reply.body;
    std::size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + kWriteLimit;
    while (sent < out.size() && !listener_.stopping() &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLOUT, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and end the
        // whole test program.
        ssize_t put = ::send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) return;  // the client has gone (it may read only part of a long answer)
        sent += std::size_t(put);
    }
}

void LocalHttpServer::waitForHangUp(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kSilentLimit;
    char chunk[256];
    while (!listener_.stopping() && std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) continue;
        // Whatever the client still sends is thrown away; 0 means it closed the connection.
        if (::recv(fd, chunk, sizeof chunk, 0) <= 0) return;
    }
}

// Splits without decoding percent signs or plus signs. "a=1&b&c=x=y" gives (a, 1), (b, empty) and
// (c, x=y), and a single trailing & adds no field.
std::vector<std::pair<std::string, std::string>> formFields(std::string_view body) {
    std::vector<std::pair<std::string, std::string>> fields;
    while (!body.empty()) {
        std::size_t amp = body.find('&');
        std::string_view field = body.substr(0, amp);
        std::size_t equals = field.find('=');
        fields.emplace_back(std::string(field.substr(0, equals)),
                            equals == std::string_view::npos
                                ? std::string()
                                : std::string(field.substr(equals + 1)));
        if (amp == std::string_view::npos) break;
        body.remove_prefix(amp + 1);
    }
    return fields;
}

std::optional<std::string> unscramble(std::string_view hex, const ScrambleKey& key) {
    return descramble(hex, key);
}

}  // namespace quenby::testing
