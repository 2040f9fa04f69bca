/*
 * Plays the server's side of an SMTP session and keeps the messages it takes for a test to look
 * at. converse() talks to one connected socket: it pulls lines from a LineReader, answers with
 * reply() and gathers sender, recipients and text in a local ReceivedMail. Only a finished message
 * goes into mails_, under mutex_, and arrived_ then wakes waitForMails(). A test reads through
 * mails() and waitForMails(), which take the same mutex, and picks a message apart with header()
 * and body().
 */
#include "support/smtp_sink.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

namespace quenby::testing {

namespace {

// The sleep of one poll(), and so about the longest that a raised stop flag goes unseen while the
// client is silent.
constexpr int kPollMs = 20;
constexpr auto kReadLimit = std::chrono::seconds(10);
constexpr std::size_t kMaxMessageBytes = 1 << 20;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The address between angle brackets of "MAIL FROM:<x>" or "RCPT TO:<x>".
std::string bracketed(std::string_view line) {
    std::size_t open = line.find('<');
    // Searched from the "<" on, so "MAIL FROM:<x> SIZE=10" gives "x".
    std::size_t close = line.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    return std::string(line.substr(open + 1, close - open - 1));
}

// Reads lines from a client within a time limit.
class LineReader {
public:
    LineReader(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

    std::optional<std::string> next() {
        // The limit starts afresh with each call: it bounds the wait for one line, not the whole
        // session.
        auto deadline = std::chrono::steady_clock::now() + kReadLimit;
        for (;;) {
            // Looked for before the socket is read, as one recv() may bring several lines; what
            // follows the first stays in buffer_ for the next call.
            std::size_t end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return line;
            }
            if (stop_ || std::chrono::steady_clock::now() > deadline ||
                buffer_.size() > kMaxMessageBytes) {
                return std::nullopt;
            }
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            char chunk[4096];
            ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) return std::nullopt;
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    int fd_;
    const std::atomic<bool>& stop_;
    std::string buffer_;
};

void reply(int fd, std::string_view text) {
    while (!text.empty()) {
        // send() may take just a part, so the rest goes round again. MSG_NOSIGNAL turns a client
        // that has gone into an error return instead of a SIGPIPE that would end the test program.
        ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        text.remove_prefix(std::size_t(n));
    }
}

}  // namespace

std::optional<std::string> ReceivedMail::header(std::string_view name) const {
    std::string wanted = lower(name) + ":";
    std::string_view rest = data;
    while (!rest.empty()) {
        std::size_t end = rest.find("\r\n");
        std::string_view line = rest.substr(0, end);
        if (line.empty()) break;
        // For "subject" the first 8 characters are compared with "subject:", so "Subject: Hi"
        // gives "Hi".
        if (lower(line.substr(0, wanted.size())) == wanted) {
            std::string_view value = line.substr(wanted.size());
            while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
            return std::string(value);
        }
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 2);
    }
    return std::nullopt;
}

std::string ReceivedMail::body() const {
    std::size_t start = data.find("\r\n\r\n");
    if (start == std::string::npos) return {};
    std::string out;
    for (char c : std::string_view(data).substr(start + 4)) {
        if (c != '\r') out += c;
    }
    return out;
}

SmtpSink::SmtpSink() = default;

// listener_ is the last member and so is destroyed first, while the mutex, the condition variable
// and the list that converse() uses still exist.
SmtpSink::~SmtpSink() = default;

std::string SmtpSink::url() const {
    return "smtp://127.0.0.1:" + std::to_string(port());
}

std::vector<ReceivedMail> SmtpSink::mails() const {
    std::lock_guard lock(mutex_);
    return mails_;
}

bool SmtpSink::waitForMails(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // Counts the messages since the sink was made, not since this call; enough of them already
    // there means no wait.
    return arrived_.wait_for(lock, limit, [&] { return mails_.size() >= count; });
}

void SmtpSink::converse(int fd) {
    LineReader reader(fd, listener_.stopping());
    ReceivedMail mail;
    reply(fd, "220 127.0.0.1 test sink\r\n");
    while (auto line = reader.next()) {
        std::string verb = lower(line->substr(0, 4));
        if (verb == "ehlo") {
            reply(fd, "250-127.0.0.1\r\n250-8BITMIME\r\n250 SIZE 1048576\r\n");
        } else if (verb == "helo" || verb == "noop") {
            reply(fd, "250 OK\r\n");
        } else if (verb == "mail") {
            // A new sender starts a new message, so recipients of the one before don't leak into
            // it.
            mail = {};
            mail.from = bracketed(*line);
            reply(fd, "250 OK\r\n");
        } else if (verb == "rcpt") {
            if (refuse_) {
                reply(fd, "550 No such user here\r\n");
                continue;
            }
            mail.recipients.push_back(bracketed(*line));
            reply(fd, "250 OK\r\n");
        } else if (verb == "data") {
            reply(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
            std::string data;
            bool ended = false;
            while (auto text = reader.next()) {
                if (*text == ".") {
                    ended = true;
                    break;
                }
                // A client doubles a leading dot so that no text line looks like the end mark:
                // "..x" arrives for ".x".
                data += text->starts_with("..") ? text->substr(1) : *text;
                data += "\r\n";
            }
            // The client went away, or the time ran out, before the lone dot: half a message is
            // not recorded.
            if (!ended) return;
            mail.data = std::move(data);
            {
                // Recorded before the 250 goes out, so a client that has read the reply finds its
                // message in mails().
                std::lock_guard lock(mutex_);
                mails_.push_back(mail);
            }
            arrived_.notify_all();
            reply(fd, "250 OK queued\r\n");
        } else if (verb == "rset") {
            mail = {};
            reply(fd, "250 OK\r\n");
        } else if (verb == "quit") {
            reply(fd, "221 Bye\r\n");
            return;
        } else {
            reply(fd, "502 Command not implemented\r\n");
        }
    }
}

}  // namespace quenby::testing
