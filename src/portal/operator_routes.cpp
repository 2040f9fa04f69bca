/*
 * Adds the health and metrics pages meant for operators. Both handlers check the peer address
 * first and give other clients the router's not-found answer. Health compares the database's
 * schema with the newest migration; metrics prints the counters held in services.
 */
#include "portal/operator_routes.h"

#include <algorithm>
#include <string>

#include "portal/migrations.h"
#include "portal/server_metrics.h"

namespace quenby::portal {

bool isOperatorClient(const PortalConfig& config, std::string_view client) {
    if (client == "127.0.0.1" || client == "::1") return true;
    return std::find(config.operatorAddresses.begin(), config.operatorAddresses.end(), client) !=
           config.operatorAddresses.end();
}

namespace {

Response health(Storage& storage) {
    Response response;
    response.headers.emplace_back("Cache-Control", "no-store");
    // Relies on the migrations being listed in rising order. With steps 1 to 3, a database at 2
    // answers 503 with "schema at version 2, newest 3".
    const int newest = migrations().back().version;
    const int version = storage.schemaVersion();
    if (version < 0) {
        response.status = 503;
        response.body = "database unreachable\n";
    } else if (version != newest) {
        response.status = 503;
        response.body = "schema at version " + std::to_string(version) + ", newest " +
                        std::to_string(newest) + "\n";
    } else {
        response.body = "ok\n";
    }
    return response;
}

}  // namespace

// The handlers hold references, so router and services must outlive the serving of requests.
void addOperatorRoutes(Router& router, PortalServices& services) {
    router.add("GET", "/health", [&services, &router](const Request& request) {
        if (!isOperatorClient(services.config, request.peerAddress))
            return router.notFound(request);
        return health(services.storage);
    });
    router.add("GET", "/metrics", [&services, &router](const Request& request) {
        if (!isOperatorClient(services.config, request.peerAddress) ||
            services.metrics == nullptr) {
            return router.notFound(request);
        }
        Response response;
        response.contentType = "text/plain; version=0.0.4; charset=utf-8";
        response.headers.emplace_back("Cache-Control", "no-store");
        response.body = services.metrics->prometheusText();
        return response;
    });
}

}  // namespace quenby::portal
