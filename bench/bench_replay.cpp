// What a replay costs: its file's size per minute of play, against a byte
// for every tick; and the CPU time of proving it (playing it again headless
// to its end, as the competition server does, without pictures and with),
// per minute of play, against the minute itself. Measured on the test
// corpus and on a game the autopilot plays here. The server's column is
// the competition server's whole proof of a stored replay on SQLite: the
// claim, the play on its own core with its bounds, the stored proof. Prints one line per game
// and "RESULT name value" lines for bench/run-all.
#include <time.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/replay_file.h"
#include "harness/replay_check.h"
#include "portal/accounts.h"
#include "portal/replay_proofs.h"
#include "runner/play_session.h"

namespace {

using namespace quenby;

constexpr double kTicksPerMinute = 60.0 * 1000 / GameLoop::kDefaultTickMs;
constexpr int kRuns = 5;

double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::optional<Replay> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    return readReplay(bytes).replay;
}

// The autopilot's game of three levels, recorded as the runner records it.
std::optional<Replay> autopilotGame() {
    PlayOptions options;
    options.seed = 3;
    options.levelEnds = 3;
    options.quiet = true;
    options.draw = false;
    PlaySession session(options);
    session.run();
    session.game().finishRecording();
    return session.game().lastReplay();
}

// The median CPU seconds of proving the replay.
double proofSeconds(const Replay& replay, bool draw, bool& proved) {
    std::vector<double> runs;
    for (int i = 0; i < kRuns; ++i) {
        double start = cpuSeconds();
        ReplayOutcome outcome = playReplayHeadless(replay, HeadlessOptions{.draw = draw});
        runs.push_back(cpuSeconds() - start);
        proved = outcome.matches(replay);
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

// A competition server's storage on SQLite in a folder of its own, with a
// player whose reports wait for their replays' proofs.
struct ProofServer {
    ProofServer() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quenby-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        std::string error;
        ok = pool.open("sqlite:" + (folder / "portal.db").string(), 1, error) &&
             storage.migrate(error) &&
             storage.createPlayer("anna@example.org", "x", true, 1, &player) ==
                 portal::Outcome::Done;
    }
    ~ProofServer() { std::filesystem::remove_all(folder); }

    // The CPU seconds of the worker's proof of the replay stored with a new
    // report of its score; proved tells whether it proved it.
    double prove(const Replay& replay, bool& proved) {
        portal::ReportRow row;
        row.playerId = player;
        row.score = replay.finalScore;
        row.verdict = "genuine";
        row.ranked = true;
        row.fingerprint = std::to_string(++reports);
        std::int64_t id = 0;
        proved = storage.storeReport(row, &id) == portal::Outcome::Done &&
                 storage.storeReplay(player, replay.finalScore, portal::hexOf(writeReplay(replay)),
                                     1) == portal::ReplayStored::Stored;
        double start = cpuSeconds();
        proved = proved && worker.proveOne();
        double took = cpuSeconds() - start;
        auto proof = storage.proof(id);
        proved = proved && proof && *proof && (*proof)->state == "proved";
        return took;
    }

    std::filesystem::path folder;
    bool ok = false;
    portal::PortalConfig config = portal::PortalConfig::defaults();
    portal::DatabasePool pool;
    portal::Storage storage{pool};
    // The server's clock stands at 2027-01-04.
    static std::int64_t now() { return 1798934400; }
    portal::Accounts accounts{storage, config, now};
    portal::PortalServices services{config, storage, accounts, now};
    portal::ProofWorker worker{services};
    std::int64_t player = 0;
    int reports = 0;
};

// The median CPU seconds of the server's proof.
double serverSeconds(ProofServer& server, const Replay& replay, bool& proved) {
    std::vector<double> runs;
    proved = true;
    for (int i = 0; i < kRuns; ++i) {
        bool one = false;
        runs.push_back(server.prove(replay, one));
        proved = proved && one;
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

}  // namespace

int main() {
    ProofServer server;
    if (!server.ok) {
        std::fprintf(stderr, "bench_replay: the server's storage cannot be opened\n");
        return 1;
    }
    struct Game {
        std::string name;
        std::optional<Replay> replay;
    };
    std::vector<Game> games = {{"autopilot_three_levels", autopilotGame()}};
    for (const char* file : {"autopilot_five_levels", "steered_into_game_over", "fire_hammered"}) {
        games.push_back({file, readFile(std::string(QUENBY_REPLAY_CORPUS) + "/" + file + ".qcr")});
    }
    double serverMinutes = 0;
    double totalMinutes = 0, totalBytes = 0, totalBare = 0, totalDrawn = 0, totalServer = 0;
    bool allProved = true;
    std::printf("%-24s %8s %8s %10s %14s %14s %14s %7s\n", "game", "minutes", "bytes", "bytes/min",
                "ms cpu/min", "drawn ms/min", "server ms/min", "proved");
    for (const Game& g : games) {
        if (!g.replay) {
            std::fprintf(stderr, "bench_replay: %s cannot be read\n", g.name.c_str());
            return 1;
        }
        double minutes = g.replay->ticks / kTicksPerMinute;
        double bytes = double(writeReplay(*g.replay).size());
        bool bareProved = false, drawnProved = false;
        double bare = proofSeconds(*g.replay, false, bareProved);
        double drawn = proofSeconds(*g.replay, true, drawnProved);
        bool serverProved = false;
        // A stopped game is no registered score: the server proves games
        // that ended.
        double onServer = g.replay->gameOver ? serverSeconds(server, *g.replay, serverProved) : 0;
        bool proved = bareProved && drawnProved && (serverProved || !g.replay->gameOver);
        allProved = allProved && proved;
        std::printf("%-24s %8.2f %8.0f %10.0f %14.2f %14.2f %14.2f %7s\n", g.name.c_str(), minutes,
                    bytes, bytes / minutes, bare * 1000 / minutes, drawn * 1000 / minutes,
                    onServer * 1000 / minutes, proved ? "yes" : "NO");
        totalMinutes += minutes;
        totalBytes += bytes;
        totalBare += bare;
        totalDrawn += drawn;
        if (g.replay->gameOver) {
            totalServer += onServer;
            serverMinutes += minutes;
        }
    }
    double bytesPerMinute = totalBytes / totalMinutes;
    double proofMsPerMinute = totalBare * 1000 / totalMinutes;
    double drawnMsPerMinute = totalDrawn * 1000 / totalMinutes;
    std::printf("\nall games: %.2f minutes of play\n", totalMinutes);
    std::printf("file size:   %.0f bytes per minute, %.3f of a byte per tick (%.0f bytes)\n",
                bytesPerMinute, bytesPerMinute / kTicksPerMinute, kTicksPerMinute);
    std::printf("proof:       %.2f ms of CPU per minute of play, %.5f of the minute itself\n",
                proofMsPerMinute, proofMsPerMinute / 60000);
    std::printf("with frames: %.2f ms of CPU per minute of play, %.5f of the minute itself\n",
                drawnMsPerMinute, drawnMsPerMinute / 60000);
    const double serverMsPerMinute = totalServer * 1000 / serverMinutes;
    std::printf(
        "on the server: %.2f ms of CPU per minute of play (claim, play, stored proof on "
        "SQLite)\n",
        serverMsPerMinute);
    std::printf("RESULT replay_bytes_per_minute %.0f\n", bytesPerMinute);
    std::printf("RESULT replay_bytes_per_tick_ratio %.4f\n", bytesPerMinute / kTicksPerMinute);
    std::printf("RESULT replay_proof_cpu_ms_per_minute %.2f\n", proofMsPerMinute);
    std::printf("RESULT replay_proof_of_real_time %.6f\n", proofMsPerMinute / 60000);
    std::printf("RESULT replay_drawn_proof_cpu_ms_per_minute %.2f\n", drawnMsPerMinute);
    std::printf("RESULT replay_server_proof_cpu_ms_per_minute %.2f\n", serverMsPerMinute);
    return allProved ? 0 : 1;
}
