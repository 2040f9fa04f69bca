#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "game/replay_file.h"
#include "portal/portal_services.h"
#include "portal/router.h"

namespace quenby::portal {

// The largest body of POST /replay.asp: the largest replay file, scrambled
// (two hex digits a byte), with room for the login and the score.
inline constexpr std::size_t kMaxReplayBody = 2 * replay_limits::kMaxFileBytes + 1024;

// A replay body's fields, descrambled.
struct ReplayFields {
    std::string userName;
    std::string password;
    std::int32_t score = 0;
    Replay replay;
};

struct ReadReplayBody {
    std::optional<ReplayFields> fields;
    // Why the body was refused (empty when it was read).
    std::string problem;
};

// The bytes as stored: two upper-case hex digits a byte.
std::string hexOf(std::span<const std::uint8_t> bytes);

// Reads the body in the client's field order; the replay must be a file
// the replay reader takes.
ReadReplayBody readReplayBody(std::string_view body, const ScrambleKey& key);

// The answer to one replay: 200 "0" once it is stored for its proof; 400
// for a body or replay that cannot be read, 403 for a login that does not
// hold (the score server's code in the text), 404 when the player has no
// report of that score, 409 when every such report has its replay, 503
// when the database failed. Nothing is stored but on 200.
Response handleReplay(const Request& request, PortalServices& services);

// POST /replay.asp, with its larger body limit.
void addReplayRoutes(Router& router, PortalServices& services);

// Plays the replay as the server proves it: "proved" when its game, played
// again by this build's core from its seed and start, ends with game over
// at exactly the claimed score in the recorded tick; "other-version" for a
// replay of another game version (this core cannot speak for it);
// "timed-out" when a bound ran out first; "flagged" otherwise.
ProofResult proveReplay(const Replay& replay, std::int64_t claimedScore,
                        const PortalConfig& config);

// Proves the stored replays one at a time on a thread of its own, off the
// request threads: woken when a replay is stored and every few seconds
// (replays stored by other processes, claims of a process that died).
class ProofWorker {
public:
    explicit ProofWorker(PortalServices& services) : services_(services) {}
    ~ProofWorker() { stop(); }
    ProofWorker(const ProofWorker&) = delete;
    ProofWorker& operator=(const ProofWorker&) = delete;

    void start();
    void stop();
    // A replay was stored.
    void wake();
    // Claims and proves one waiting replay; false when none was waiting (or
    // the database failed).
    bool proveOne();

private:
    void run();

    PortalServices& services_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quenby::portal
