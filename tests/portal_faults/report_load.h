#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quenby::portal::test {

// A small load of real score reports, each distinct, sent on several
// connections at once to whichever port is current (0: the server is away,
// wait). A report not answered "0" is sent again later, as a player would
// press "Try again"; one answered "0" is done.
class ReportLoad {
public:
    ReportLoad(std::vector<std::string> bodies, std::atomic<std::uint16_t>& port);
    ~ReportLoad();
    ReportLoad(const ReportLoad&) = delete;
    ReportLoad& operator=(const ReportLoad&) = delete;

    void start(int connections);
    // Ends the sending; a request under way is finished first.
    void stop();

    std::size_t accepted() const { return accepted_; }
    std::size_t size() const { return bodies_.size(); }
    // Waits until at least count reports are answered "0"; false after limit.
    bool waitForAccepted(std::size_t count, std::chrono::milliseconds limit) const;
    // Which reports were answered "0".
    std::vector<bool> acceptedReports() const;
    // Answers other than "0", as "STATUS BODY", with how often each came;
    // "none" counts requests that got no whole answer.
    std::map<std::string, int> otherAnswers() const;
    // The last answer to a report, as "STATUS BODY" or "none".
    std::string lastAnswer(std::size_t index) const;

private:
    void send();

    std::vector<std::string> bodies_;
    std::atomic<std::uint16_t>& port_;
    mutable std::mutex mutex_;
    // 0 waiting, 1 on its way, 2 answered "0".
    std::vector<int> states_;
    std::size_t next_ = 0;
    std::map<std::string, int> others_;
    std::vector<std::string> lastAnswers_;
    std::atomic<std::size_t> accepted_{0};
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

}  // namespace quenby::portal::test
