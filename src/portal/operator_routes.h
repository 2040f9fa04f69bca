#pragma once

#include <string_view>

#include "portal/portal_config.h"
#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// Whether the client may read the operator's endpoints: the loopback
// addresses and the configured operator addresses.
bool isOperatorClient(const PortalConfig& config, std::string_view client);

// For the operators:
// GET /health for a load balancer: 200 "ok" when the database answers and
// its schema is the newest, else 503 and what is wrong. Anyone who is not an
// operator client gets the page of an unknown path.
// GET /metrics: the server's counters in Prometheus' text format, to the
// same clients only.
void addOperatorRoutes(Router& router, PortalServices& services);

}  // namespace quenby::portal
