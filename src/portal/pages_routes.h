#pragma once

#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// The HTML pages: the leaderboards, the personal page and its login, the
// update and Internet help pages, the redirects, the account, password
// reminder and reset pages, send-the-game, and the page for an unknown
// address. Their mail goes through the relay of the settings.
void addPageRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
