#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "portal/portal_config.h"
#include "portal/router.h"
#include "portal/server_metrics.h"

namespace quenby::portal {

// HTTP/1.1 with keep-alive on Boost.Beast. Each connection reads one request
// at a time under a deadline (the header within the header timeout, or the
// idle timeout while a kept-alive connection waits; the body within the body
// timeout), refuses headers and bodies over their limits (431, 413), and
// hands the request to the router on one of the server's threads.
class HttpServer {
public:
    // trustedProxies: peers whose X-Forwarded-For names the client.
    HttpServer(const ServerLimits& limits, const Router& router, int threads,
               std::vector<std::string> trustedProxies = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; false, with error filled, when that fails. Port 0
    // takes a free port (see port()).
    bool listen(const std::string& host, std::uint16_t port, std::string& error);
    std::uint16_t port() const;

    // Serves until SIGTERM or SIGINT (or stop()): then stops accepting,
    // closes idle connections, lets the requests in flight finish (at most
    // the stop grace) and returns.
    void run(const std::function<void()>& ready = {});
    // Asks run to stop as on SIGTERM; safe from any thread.
    void stop();
    // Told of every connection and answered request; set before run.
    void setObserver(RequestObserver* observer);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quenby::portal
