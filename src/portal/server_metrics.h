#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "portal/router.h"

namespace quenby::portal {

// What a server tells of each connection and request it serves.
class RequestObserver {
public:
    virtual ~RequestObserver() = default;
    virtual void connectionOpened() = 0;
    virtual void connectionClosed() = 0;
    // route: the path the router took it by ("other" when none did).
    virtual void answered(const Request& request, std::string_view route, const Response& response,
                          std::chrono::duration<double> took) = 0;
};

// The server's counters in Prometheus' text format: requests and latencies
// by route and status, score reports by the code they were answered with,
// answers that the database could not give, and the open connections.
class ServerMetrics : public RequestObserver {
public:
    void connectionOpened() override;
    void connectionClosed() override;
    void answered(const Request& request, std::string_view route, const Response& response,
                  std::chrono::duration<double> took) override;

    std::string prometheusText() const;

    // The latency buckets' upper bounds, in seconds.
    static constexpr std::array<double, 8> kBuckets = {0.001, 0.005, 0.01, 0.025,
                                                       0.05,  0.1,   0.5,  2.5};

private:
    struct Latency {
        std::array<std::uint64_t, kBuckets.size()> buckets{};
        std::uint64_t count = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::int64_t openConnections_ = 0;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Latency> latencies_;
    std::map<int, std::uint64_t> reports_;
    std::uint64_t databaseErrors_ = 0;
};

// One log line of a request: the client, method, path (never the query,
// which may hold a password), status, body size and milliseconds. No
// header, cookie or body goes in.
std::string requestLogLine(const Request& request, const Response& response,
                           std::chrono::duration<double> took);

}  // namespace quenby::portal
