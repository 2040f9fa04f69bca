#include "portal/portal_routes.h"

#include "portal/pages_routes.h"

namespace quenby::portal {

void addPortalRoutes(Router& router, PortalServices& services) {
    addPageRoutes(router, services);
}

}  // namespace quenby::portal
