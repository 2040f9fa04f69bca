#pragma once

#include <gtest/gtest.h>

#include <string>

#include "portal/database.h"
#include "portal/storage.h"
#include "support/temp_folder.h"

namespace quenby::portal::test {

enum class Backend { SQLite, PostgreSQL };

// A fresh, empty database of the back end: a file in folder, or a database
// of its own in the shared throwaway cluster. Empty, with problem filled,
// when it cannot be made.
std::string freshDatabaseUrl(Backend backend, const std::filesystem::path& folder,
                             std::string& problem);

std::string backendName(const ::testing::TestParamInfo<Backend>& info);

// A fresh database of the back end, migrated, with its pool and storage.
struct MigratedDatabase {
    // Empty when it is ready, else what went wrong.
    std::string open(Backend backend, int connections);

    quenby::test::TempFolder folder;
    std::string url;
    DatabasePool pool;
    Storage storage{pool};
};

// Each test on a migrated database of the back end.
class BackendTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override;

    MigratedDatabase database;
    Storage& storage = database.storage;
    DatabasePool& pool = database.pool;
};

}  // namespace quenby::portal::test
