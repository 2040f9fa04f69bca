#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "portal/portal_services.h"

namespace quenby::portal {

// One admin command (the words after "admin"); the exit status: 0 done, 1
// failed, 2 not understood.
int runAdmin(const std::vector<std::string>& command, PortalServices& services, std::istream& in,
             std::ostream& out, std::ostream& err);

}  // namespace quenby::portal
