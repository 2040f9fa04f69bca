#include "portal/portal_routes.h"

namespace quenby::portal {

void addPortalRoutes(Router& router, PortalServices& services) {
    (void)router;
    (void)services;
}

}  // namespace quenby::portal
