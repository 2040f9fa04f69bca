// One score report's cost on the server, in process on SQLite: the whole
// handling (read, login, judge, commit) while the password's proof is fresh,
// and the first report of a password, which runs Argon2id with the server's
// default parameters. The peer is that Argon2id check alone. Then new
// accounts a second on one core (one Argon2id hash and the insert each) at
// each of OWASP's minimum Argon2id settings, the first being the server's.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "portal/accounts.h"
#include "portal/score_endpoint.h"
#include "report_body.h"

namespace {

using namespace quenby::portal;

struct Portal {
    Portal() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quenby-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        config.releases = {{3395655888u, 3, 2}};
        std::string error;
        if (!Accounts::initialise() ||
            !pool.open("sqlite:" + (folder / "portal.db").string(), 1, error) ||
            !storage.migrate(error)) {
            std::abort();
        }
        accounts.createAccount("anna@example.org", "secret12", true);
    }
    ~Portal() { std::filesystem::remove_all(folder); }

    // A report the server has not seen: the total play time moves on.
    Request next() {
        test::ClientReport client;
        client.totalPlayMs = 300000 + std::uint32_t(++count);
        Request request;
        request.method = "POST";
        request.body = test::clientBody(client);
        request.peerAddress = "127.0.0.1";
        return request;
    }

    std::filesystem::path folder;
    PortalConfig config = PortalConfig::defaults();
    DatabasePool pool;
    Storage storage{pool};
    Accounts accounts{storage, config, [] { return std::int64_t(std::time(nullptr)); }};
    PortalServices services{config, storage, accounts};
    int count = 0;
};

void reportWithFreshProof(benchmark::State& state) {
    Portal portal;
    handleScoreReport(portal.next(), portal.services);
    for (auto _ : state) {
        Request request = portal.next();
        ScoreAnswerText answer = handleScoreReport(request, portal.services);
        if (answer.result != 0) state.SkipWithError("not accepted");
    }
}
BENCHMARK(reportWithFreshProof)->Unit(benchmark::kMillisecond);

void firstReportOfAPassword(benchmark::State& state) {
    Portal portal;
    for (auto _ : state) {
        state.PauseTiming();
        // A new process's accounts: no proof yet.
        Accounts fresh(portal.storage, portal.config,
                       [] { return std::int64_t(std::time(nullptr)); });
        PortalServices services{portal.config, portal.storage, fresh};
        Request request = portal.next();
        state.ResumeTiming();
        ScoreAnswerText answer = handleScoreReport(request, services);
        if (answer.result != 0) state.SkipWithError("not accepted");
    }
}
BENCHMARK(firstReportOfAPassword)->Unit(benchmark::kMillisecond);

void argon2idCheckAlone(benchmark::State& state) {
    Portal portal;
    auto hash = portal.accounts.hashPassword("secret12");
    for (auto _ : state) {
        benchmark::DoNotOptimize(portal.accounts.verifyPassword(*hash, "secret12"));
    }
}
BENCHMARK(argon2idCheckAlone)->Unit(benchmark::kMillisecond);

void newAccounts(benchmark::State& state) {
    Portal portal;
    portal.config.passwordMemoryKiB = std::size_t(state.range(0));
    portal.config.passwordOps = std::uint64_t(state.range(1));
    int made = 0;
    for (auto _ : state) {
        std::string email = "new" + std::to_string(++made) + "@example.org";
        if (portal.accounts.createAccount(email, "secret12", true).outcome != Outcome::Done) {
            state.SkipWithError("not made");
        }
    }
    state.SetItemsProcessed(made);
}
// MiB and passes as OWASP lists them: 19/2, 12/3, 9/4, 7/5, 46/1.
BENCHMARK(newAccounts)
    ->Args({19 * 1024, 2})
    ->Args({12 * 1024, 3})
    ->Args({9 * 1024, 4})
    ->Args({7 * 1024, 5})
    ->Args({46 * 1024, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
