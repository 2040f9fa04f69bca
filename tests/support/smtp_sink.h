#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/loopback_listener.h"

namespace quenby::testing {

// One message as the sink took it.
struct ReceivedMail {
    std::string from;
    std::vector<std::string> recipients;
    // The message as sent, lines joined with "\r\n", dot-stuffing undone.
    std::string data;

    // The first header of that name (any case), or none.
    std::optional<std::string> header(std::string_view name) const;
    // What follows the empty line after the headers, with "\n" line ends.
    std::string body() const;
};

// An SMTP server on 127.0.0.1 at a port chosen by the system that records
// every message it accepts, on a thread of its own. It speaks EHLO/HELO,
// MAIL, RCPT, DATA, RSET, NOOP and QUIT, one client at a time; every read
// is bounded by a timeout and the stop flag.
class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    bool listening() const { return listener_.listening(); }
    std::uint16_t port() const { return listener_.port(); }
    // "smtp://127.0.0.1:PORT".
    std::string url() const;

    // Answers every RCPT with 550 from now on (a relay that refuses).
    void refuseRecipients(bool refuse) { refuse_ = refuse; }

    std::vector<ReceivedMail> mails() const;
    // Waits until at least count messages arrived or the time is up.
    bool waitForMails(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void converse(int fd);

    std::atomic<bool> refuse_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ReceivedMail> mails_;
    LoopbackListener listener_{[this](int fd) { converse(fd); }};
};

}  // namespace quenby::testing
