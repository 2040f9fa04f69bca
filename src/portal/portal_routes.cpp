/*
 * Sets up the portal's request handling: one call passes the same router and services to each
 * group of handlers in turn, so the groups share settings, storage and accounts.
 */
#include "portal/portal_routes.h"

#include "portal/leaderboard.h"
#include "portal/operator_routes.h"
#include "portal/pages_routes.h"
#include "portal/replay_proofs.h"
#include "portal/score_endpoint.h"
#include "portal/web_files.h"

namespace quenby::portal {

void addPortalRoutes(Router& router, PortalServices& services) {
    addScoreRoutes(router, services);
    addReplayRoutes(router, services);
    addLeaderboardRoutes(router, services);
    addWebFileRoutes(router, services);
    addPageRoutes(router, services);
    addOperatorRoutes(router, services);
}

}  // namespace quenby::portal
