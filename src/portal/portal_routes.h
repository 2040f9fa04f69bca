#pragma once

#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// Every handler of the portal: the score server, the JSON API, the pages.
void addPortalRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
