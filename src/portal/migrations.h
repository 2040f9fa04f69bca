#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "portal/database.h"

namespace quenby::portal {

// One step of the schema: its number and its statements. "{id}" stands for
// the dialect's auto-numbered key column; everything else is the same text
// for both back ends.
struct Migration {
    int version;
    std::vector<std::string_view> statements;
};

const std::vector<Migration>& migrations();

// The statement as the dialect spells it.
std::string dialectStatement(std::string_view statement, Dialect dialect);

// Brings the schema to the newest version, each step in a transaction of
// its own; several processes may start at once. False, with error filled,
// on a failure (the failed step is rolled back).
bool migrate(Database& db, std::string& error);

// The version the database is at (0 for an empty one), or -1 on a failure.
int schemaVersion(Database& db);

}  // namespace quenby::portal
