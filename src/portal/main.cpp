// quenby_portal: the competition server, or one of its admin commands.
#include <sys/resource.h>

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "portal/accounts.h"
#include "portal/admin.h"
#include "portal/database.h"
#include "portal/http_server.h"
#include "portal/portal_config.h"
#include "portal/portal_routes.h"
#include "portal/portal_services.h"
#include "portal/replay_proofs.h"
#include "portal/server_metrics.h"
#include "portal/storage.h"

using namespace quenby::portal;

namespace {

// Counts every request and writes its log line to standard error.
class LoggedMetrics : public ServerMetrics {
public:
    void answered(const Request& request, std::string_view route, const Response& response,
                  std::chrono::duration<double> took) override {
        ServerMetrics::answered(request, route, response, took);
        const std::string line = requestLogLine(request, response, took) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
};

// Every connection takes a descriptor: the soft limit (often 1024) is raised
// to the hard one, so that many waiting clients do not use them all up.
void raiseDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int serve(PortalServices& services) {
    const PortalConfig& config = services.config;
    raiseDescriptorLimit();
    LoggedMetrics metrics;
    services.metrics = &metrics;
    Router router;
    addPortalRoutes(router, services);
    ProofWorker proofs(services);
    services.replayStored = [&proofs] { proofs.wake(); };
    proofs.start();
    HttpServer server(config.limits, router, config.threads, config.trustedProxies);
    server.setObserver(&metrics);
    std::string error;
    if (!server.listen(config.listenHost, config.listenPort, error)) {
        std::fprintf(stderr, "quenby_portal: %s\n", error.c_str());
        return 1;
    }
    server.run([&] {
        // Tests and start.sh wait for this line (the port may have been 0).
        std::printf("quenby_portal listening on http://%s:%u\n", config.listenHost.c_str(),
                    unsigned(server.port()));
        std::fflush(stdout);
    });
    proofs.stop();
    std::printf("quenby_portal stopped\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine line = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (line.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (line.version) {
        std::printf("quenby_portal %s\n", QUENBY_PORTAL_VERSION);
        return 0;
    }
    if (!line.error.empty()) {
        std::fprintf(stderr, "quenby_portal: %s\nTry quenby_portal --help.\n", line.error.c_str());
        return 2;
    }
    if (!Accounts::initialise()) {
        std::fprintf(stderr, "quenby_portal: libsodium cannot start\n");
        return 1;
    }
    const PortalConfig& config = line.config;
    DatabasePool pool;
    std::string error;
    // Admin commands need one connection; the server one per thread (the
    // replays' proof worker borrows one between its plays).
    int connections = config.adminCommand.empty() ? config.threads : 1;
    if (!pool.open(config.databaseUrl(), connections, error, config.databaseWaits)) {
        std::fprintf(stderr, "quenby_portal: %s\n", error.c_str());
        return 1;
    }
    Storage storage(pool);
    if (!storage.migrate(error)) {
        std::fprintf(stderr, "quenby_portal: %s\n", error.c_str());
        return 1;
    }
    auto now = [] { return std::int64_t(std::time(nullptr)); };
    Accounts accounts(storage, config, now);
    PortalServices services{config, storage, accounts, now};
    if (!config.adminCommand.empty()) {
        return runAdmin(config.adminCommand, services, std::cin, std::cout, std::cerr);
    }
    return serve(services);
}
