#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backend_fixture.h"
#include "portal/accounts.h"
#include "portal/database.h"
#include "support/net_harness.h"

namespace quenby::portal::test {

// A report as the tests know it: its player and its total play time, which
// makes each one distinct.
using ReportKey = std::pair<std::string, std::int64_t>;

std::string playerEmail(int index);

// Reports of many players built with the client's own code, with the keys
// they will be stored under.
struct ReportSet {
    std::vector<std::string> bodies;
    std::vector<ReportKey> keys;
};
ReportSet reportSet(int players, int each);

// Every report stored, one entry per row.
std::vector<ReportKey> storedKeys(DatabasePool& pool);

// The program's fixture: the harness's client files (the build "abc" is
// released) and cheap passwords.
class PortalFaultFixture : public quenby::testing::NetHarness {
protected:
    void SetUp() override;

    // Confirmed, showable players 0 .. count-1, password "secret12".
    void addPlayers(Storage& storage, int count);
    // The program's arguments on that database.
    std::vector<std::string> portalArguments(const std::string& url,
                                             const std::vector<std::string>& extra = {}) const;

    PortalConfig config = PortalConfig::defaults();
};

// The same, with a migrated database of each back end.
class PortalBackendFaultTest : public PortalFaultFixture,
                               public ::testing::WithParamInterface<Backend> {
protected:
    void SetUp() override;

    MigratedDatabase database;
};

}  // namespace quenby::portal::test
