/*
 * Collects a server's counters as requests end and writes them out as Prometheus text. One mutex
 * covers all the counters, so a scrape sees a request either wholly or not at all, and observers
 * wait while the text is built. Requests are counted by route and status, latencies by route
 * alone. requestLogLine stands apart and uses none of that state.
 */
#include "portal/server_metrics.h"

#include <charconv>
#include <cstdio>

#include "portal/score_endpoint.h"

namespace quenby::portal {

namespace {

// Must equal the path that addScoreRoutes registers, or no report is counted by its code.
constexpr std::string_view kScorePath = "/r0005.asp";

// The first number of a score answer; none for any other text.
std::optional<int> answerCode(std::string_view body) {
    // Parsing stops at the line feed: "4\n12" gives 4. A text without a leading number, or with
    // one too large for int, gives none.
    int code = 0;
    auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), code);
    if (error != std::errc() || end == body.data()) return std::nullopt;
    return code;
}

// A label value as Prometheus reads it: \, " and line feeds escaped.
std::string labelValue(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c == '\n' ? 'n' : c;
    }
    return out;
}

// %.6g drops trailing zeros, so bounds appear as 0.001 or 2.5, not 0.001000.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

}  // namespace

void ServerMetrics::connectionOpened() {
    std::lock_guard lock(mutex_);
    ++openConnections_;
}

// Needs one earlier connectionOpened() for each call; the gauge is signed and would go below zero
// otherwise.
void ServerMetrics::connectionClosed() {
    std::lock_guard lock(mutex_);
    --openConnections_;
}

void ServerMetrics::answered(const Request& request, std::string_view route,
                             const Response& response, std::chrono::duration<double> took) {
    (void)request;
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route), response.status}];
    Latency& latency = latencies_[std::string(route)];
    // Buckets are cumulative, as a Prometheus histogram needs: each bound at or above the time
    // goes up. An answer after 0.03 s raises those of 0.05, 0.1, 0.5 and 2.5; one after 3 s raises
    // none and shows only in count and sum.
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (took.count() <= kBuckets[i]) ++latency.buckets[i];
    }
    ++latency.count;
    latency.sum += took.count();
    if (route == kScorePath && response.status == 200) {
        if (auto code = answerCode(response.body)) {
            ++reports_[*code];
            if (*code == answer::kServerTrouble) ++databaseErrors_;
        }
    }
}

std::string ServerMetrics::prometheusText() const {
    std::lock_guard lock(mutex_);
    std::string out;
    out += "# HELP quenby_portal_requests_total Requests answered, by route and status.\n";
    out += "# TYPE quenby_portal_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        out += "quenby_portal_requests_total{route=\"" + labelValue(key.first) + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
    }
    out += "# HELP quenby_portal_request_seconds Time from a whole request to its answer.\n";
    out += "# TYPE quenby_portal_request_seconds histogram\n";
    for (const auto& [route, latency] : latencies_) {
        const std::string label = "route=\"" + labelValue(route) + "\"";
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            out += "quenby_portal_request_seconds_bucket{" + label + ",le=\"" +
                   number(kBuckets[i]) + "\"} " + std::to_string(latency.buckets[i]) + "\n";
        }
        // The total count serves as +Inf, so answers slower than the last bound are in it too.
        out += "quenby_portal_request_seconds_bucket{" + label + ",le=\"+Inf\"} " +
               std::to_string(latency.count) + "\n";
        out += "quenby_portal_request_seconds_sum{" + label + "} " + number(latency.sum) + "\n";
        out += "quenby_portal_request_seconds_count{" + label + "} " +
               std::to_string(latency.count) + "\n";
    }
    out +=
        "# HELP quenby_portal_reports_total Score reports, by the code they were answered with.\n";
    out += "# TYPE quenby_portal_reports_total counter\n";
    for (const auto& [code, count] : reports_) {
        out += "quenby_portal_reports_total{answer=\"" + std::to_string(code) + "\"} " +
               std::to_string(count) + "\n";
    }
    out +=
        "# HELP quenby_portal_database_errors_total Score reports the database could not take.\n";
    out += "# TYPE quenby_portal_database_errors_total counter\n";
    out += "quenby_portal_database_errors_total " + std::to_string(databaseErrors_) + "\n";
    out += "# HELP quenby_portal_open_connections Connections open now.\n";
    out += "# TYPE quenby_portal_open_connections gauge\n";
    out += "quenby_portal_open_connections " + std::to_string(openConnections_) + "\n";
    return out;
}

std::string requestLogLine(const Request& request, const Response& response,
                           std::chrono::duration<double> took) {
    // Taken from the target as sent, so an escaped line feed stays the text %0A.
    std::string path = request.target.substr(0, request.target.find('?'));
    for (char& c : path) {
        // Client text must not break the line or its space-separated fields, so control characters
        // and spaces become '_'. The cast keeps bytes from 0x80 up, which a signed char would make
        // negative and thus replace.
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) c = '_';
    }
    std::string method = request.method;
    for (char& c : method) {
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) c = '_';
    }
    char millis[32];
    std::snprintf(millis, sizeof millis, "%.1f", took.count() * 1000);
    return request.peerAddress + " " + method + " " + path + " " + std::to_string(response.status) +
           " " + std::to_string(response.body.size()) + " " + millis + "ms";
}

}  // namespace quenby::portal
