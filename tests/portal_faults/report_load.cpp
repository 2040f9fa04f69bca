/*
 * Posts a fixed set of reports from several threads, repeating each until it is accepted or stop
 * is called. start launches threads that run send; each picks a waiting report under the mutex,
 * posts it with the mutex free and records the answer under the mutex again. The port is held by
 * reference, so the caller's atomic must outlive the load.
 */
#include "report_load.h"

#include <chrono>

#include "raw_connection.h"

namespace quenby::portal::test {

using namespace std::chrono_literals;

ReportLoad::ReportLoad(std::vector<std::string> bodies, std::atomic<std::uint16_t>& port)
    : bodies_(std::move(bodies)),
      port_(port),
      states_(bodies_.size(), 0),
      lastAnswers_(bodies_.size()) {}

ReportLoad::~ReportLoad() {
    stop();
}

void ReportLoad::start(int connections) {
    for (int i = 0; i < connections; ++i) threads_.emplace_back([this] { send(); });
}

void ReportLoad::stop() {
    stop_ = true;
    for (std::thread& thread : threads_) thread.join();
    // Lets the destructor call stop again without joining a thread twice.
    threads_.clear();
}

bool ReportLoad::waitForAccepted(std::size_t count, std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    // A count above size() can only time out, since a report is accepted at most once.
    while (accepted_ < count) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::vector<bool> ReportLoad::acceptedReports() const {
    std::lock_guard lock(mutex_);
    std::vector<bool> done;
    for (int state : states_) done.push_back(state == 2);
    return done;
}

std::string ReportLoad::lastAnswer(std::size_t index) const {
    std::lock_guard lock(mutex_);
    return lastAnswers_[index];
}

std::map<std::string, int> ReportLoad::otherAnswers() const {
    std::lock_guard lock(mutex_);
    return others_;
}

void ReportLoad::send() {
    while (!stop_) {
        std::uint16_t port = port_;
        if (port == 0) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        std::size_t index = bodies_.size();
        {
            std::lock_guard lock(mutex_);
            for (std::size_t tried = 0; tried < bodies_.size(); ++tried) {
                // Starting at next_ lets other waiting reports go before one just refused; with 3
                // bodies and next_ = 3 the search begins at 0.
                std::size_t at = (next_ + tried) % bodies_.size();
                if (states_[at] == 0) {
                    index = at;
                    break;
                }
            }
            if (index < bodies_.size()) {
                // Marked while the mutex is held, so no other thread sends the same report.
                states_[index] = 1;
                next_ = index + 1;
            }
        }
        if (index == bodies_.size()) {
            std::this_thread::sleep_for(2ms);
            continue;
        }
        auto answer = postReport(port, bodies_[index]);
        std::lock_guard lock(mutex_);
        lastAnswers_[index] = answer ? std::to_string(answer->status) + " " + answer->body : "none";
        if (answer && answer->status == 200 && answer->body == "0\n1") {
            states_[index] = 2;
            ++accepted_;
            continue;
        }
        states_[index] = 0;
        ++others_[lastAnswers_[index]];
    }
}

}  // namespace quenby::portal::test
