#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// The file under root that a request path below /play/ names ("" names
// index.html); none for a path that would leave root (a ".." part, a link
// pointing out), a hidden part, or what is not a regular file.
std::optional<std::filesystem::path> webFile(const std::filesystem::path& root,
                                             std::string_view relative);

// The browser build's files under /play/ when the settings name its folder,
// so that the page registers scores on the portal's own origin.
void addWebFileRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
