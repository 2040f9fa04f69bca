/*
 * Gives each database test an empty, migrated database of its own. SetUp calls open, which obtains
 * a URL, opens the pool on it and migrates; the first step to fail returns its message, which
 * fails the test.
 */
#include "backend_fixture.h"

#include <unistd.h>

#include <atomic>

#include "support/postgres_cluster.h"

namespace quenby::portal::test {

std::string freshDatabaseUrl(Backend backend, const std::filesystem::path& folder,
                             std::string& problem) {
    if (backend == Backend::SQLite) return "sqlite:" + (folder / "portal.db").string();
    static std::atomic<int> counter{0};
    auto& cluster = quenby::testing::PostgresCluster::shared();
    if (!cluster.running()) {
        problem = cluster.problem();
        return {};
    }
    // The process id keeps test programs running side by side apart, and the counter separates
    // databases within one process, as in t4711_1 and t4711_2.
    std::string name = "t" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
    std::string url = cluster.createDatabase(name);
    if (url.empty()) problem = "createdb " + name + " failed";
    return url;
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

std::string MigratedDatabase::open(Backend backend, int connections) {
    std::string problem;
    url = freshDatabaseUrl(backend, folder.path(), problem);
    if (url.empty()) return problem;
    // The order matters: storage works through the pool, so migration runs only once the pool is
    // open.
    if (!pool.open(url, connections, problem) || !storage.migrate(problem)) return problem;
    return {};
}

void BackendTest::SetUp() {
    std::string problem = database.open(GetParam(), 2);
    ASSERT_EQ(problem, "");
}

}  // namespace quenby::portal::test
