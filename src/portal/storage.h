#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "portal/database.h"

namespace quenby::portal {

struct Player {
    std::int64_t id = 0;
    // In lower case.
    std::string email;
    std::string passwordHash;
    bool confirmed = false;
    bool showable = false;
    bool banned = false;
    std::int64_t createdAt = 0;
};

// What a login needs, read at once: the player, the wrong-password counts
// of its account and of the client's address in the window, and whether
// the machine is banned.
struct LoginFacts {
    Player player;
    std::int64_t accountHits = 0;
    std::int64_t addressHits = 0;
    bool machineBanned = false;
};

// A score report as stored: the values the client sent (password left out)
// and the server's verdict.
struct ReportRow {
    std::int64_t receivedAt = 0;
    // None when no account has the user name.
    std::optional<std::int64_t> playerId;
    std::string userName;
    std::string machine;
    std::string peerAddress;
    std::int64_t score = 0;
    std::int64_t bestGameMs = 0;
    std::int64_t totalPlayMs = 0;
    std::int64_t clockCalls = 0;
    std::string systemText;
    std::int64_t exeChecksum = 0;
    std::int64_t exeLength = 0;
    std::int32_t versionCode = 0;
    // "genuine", or the failed checks joined by ",".
    std::string verdict;
    bool ranked = false;
    // The same for a repeat of the same report.
    std::string fingerprint;
};

struct StoredReport {
    std::int64_t id = 0;
    ReportRow row;
    bool decided = false;
};

// One line of a leaderboard: a player's best score, the earliest report
// that reached it.
struct BoardLine {
    int rank = 0;
    std::int64_t playerId = 0;
    std::string email;
    bool showable = false;
    std::int64_t score = 0;
    std::int64_t reachedAt = 0;
    // The player's best report there was proved by its replay.
    bool proved = false;
};

// Where a replay sent after a report went.
enum class ReplayStored { Stored, NoReport, HasReplay, Failed };

// A replay waiting for its proof, as claimed: its report, the score that
// report claims and the file's bytes in hex.
struct WaitingReplay {
    std::int64_t reportId = 0;
    std::int64_t score = 0;
    std::string replayHex;
};

// What playing a replay again found.
struct ProofResult {
    // "proved", "flagged", "timed-out" or "other-version".
    std::string state;
    std::int64_t reachedScore = 0;
    std::int64_t reachedTicks = 0;
    std::int64_t cpuMicroseconds = 0;
};

// A replay's proof as stored.
struct StoredProof {
    std::string state;
    std::optional<std::int64_t> reachedScore;
    std::optional<std::int64_t> cpuMicroseconds;
};

// How many players of a board have their best at a score.
struct ScoreCount {
    std::int64_t score = 0;
    std::int64_t players = 0;
};

// A player's line of a board without its rank, how many as high are ahead
// of it (reached earlier), and up to span lines on either side, nearest
// first.
struct NearLines {
    BoardLine own;
    std::int64_t tiesAhead = 0;
    std::vector<BoardLine> ahead;
    std::vector<BoardLine> behind;
};

enum class Outcome { Done, Exists, Failed };

// The end of the all-time board's range.
constexpr std::int64_t kAllTimeEnd = std::numeric_limits<std::int64_t>::max();

// The statement that writes the per-player bests of the boards matching
// boardCondition (on b.period_from, b.period_to) for the players matching
// playerCondition (on r.player_id), from their ranked reports; both are
// constant SQL, their values $n parameters.
std::string bestScoresFill(std::string_view playerCondition, std::string_view boardCondition);

// Every query of the portal. A method that can fail says so: none, false or
// Outcome::Failed when the database did not answer.
class Storage {
public:
    explicit Storage(DatabasePool& pool) : pool_(pool) {}

    bool migrate(std::string& error);
    // The version the schema is at, or -1 when the database did not answer.
    int schemaVersion();

    // Players.
    Outcome createPlayer(const std::string& email, const std::string& passwordHash, bool confirmed,
                         std::int64_t now, std::int64_t* id = nullptr);
    // The outer none is a failure, the inner one an unknown player.
    std::optional<std::optional<Player>> playerByEmail(const std::string& email);
    std::optional<std::optional<Player>> playerById(std::int64_t id);
    // The player of the address with the counts of the keys accountPrefix
    // followed by the player's id and addressKey in the window starting at
    // windowStart, and the machine's ban. The outer none is a failure, the
    // inner one an unknown player.
    std::optional<std::optional<LoginFacts>> loginFacts(const std::string& email,
                                                        const std::string& accountPrefix,
                                                        const std::string& addressKey,
                                                        std::int64_t windowStart,
                                                        const std::string& machine);
    bool setPasswordHash(std::int64_t id, const std::string& hash);
    bool setConfirmed(std::int64_t id);
    bool setShowable(std::int64_t id, bool showable);
    // False also when no player has the address.
    bool setPlayerBanned(const std::string& email, bool banned);

    // Tokens, kept by their hash.
    bool addToken(const std::string& tokenHash, const std::string& kind, std::int64_t playerId,
                  std::int64_t expiresAt);
    // The token's player, once: the token is used up. None when it is
    // unknown, used, expired or of another kind (or on a failure).
    std::optional<std::int64_t> useToken(const std::string& tokenHash, const std::string& kind,
                                         std::int64_t now);
    // The token's player while it is valid; the token stays.
    std::optional<std::int64_t> tokenPlayer(const std::string& tokenHash, const std::string& kind,
                                            std::int64_t now);
    bool dropToken(const std::string& tokenHash);
    // Removes the player's unused tokens of that kind (an older reset link
    // when a newer one goes out).
    bool dropTokens(std::int64_t playerId, const std::string& kind);

    // Counters of a fixed window: the key's count in the window starting at
    // windowStart after one more hit, or its count without one.
    std::optional<std::int64_t> hit(const std::string& key, std::int64_t windowStart);
    std::optional<std::int64_t> hits(const std::string& key, std::int64_t windowStart);
    bool clearHits(const std::string& key);

    // Machine identities.
    bool setMachineBanned(const std::string& machine, bool banned, std::int64_t now);
    std::optional<bool> machineBanned(const std::string& machine);

    // Stores a report and commits before returning Done; Exists when the
    // same report was stored before (nothing is written).
    Outcome storeReport(const ReportRow& row, std::int64_t* id = nullptr);
    // Reports that failed a check and wait for a decision.
    std::optional<std::vector<StoredReport>> flaggedReports();
    std::optional<StoredReport> report(std::int64_t id);
    // Ranks the report (accept) or leaves it out for good; false when it is
    // unknown or already decided.
    bool decideReport(std::int64_t id, bool accept);
    // The player's reports, newest first.
    std::optional<std::vector<StoredReport>> playerReports(std::int64_t playerId, int limit);

    // One line per player of confirmed, unbanned accounts, from ranked
    // reports received in [from, to) on machines not banned, best first,
    // ties to the earlier report: count lines from the one at offset.
    std::optional<std::vector<BoardLine>> leaderboard(
        std::int64_t from, std::int64_t to,
        std::int64_t count = std::numeric_limits<std::int64_t>::max(), std::int64_t offset = 0);
    // The player's line of that board with its rank; the inner none when
    // the player has none.
    std::optional<std::optional<BoardLine>> boardLine(std::int64_t from, std::int64_t to,
                                                      std::int64_t playerId);

    // The board's players at each score, highest first (a walk of the rank
    // index that touches every line: for a rank table kept a moment).
    std::optional<std::vector<ScoreCount>> scoreCounts(std::int64_t from, std::int64_t to);
    // The player's line and its neighbours (the inner none when the player
    // has none): index walks from the player's place, however far down.
    std::optional<std::optional<NearLines>> nearLines(std::int64_t from, std::int64_t to,
                                                      std::int64_t playerId, std::int64_t span);
    // The database's plans of the board's reads (its top count lines, the
    // player's line and the lines around it), for the bench; none on a
    // failure or when the player has no line.
    std::optional<std::string> boardPlans(std::int64_t from, std::int64_t to, std::int64_t count,
                                          std::int64_t playerId);

    // The board as leaderboard reads it, from proved reports alone (each
    // player's best proved report): read from the reports, not kept.
    std::optional<std::vector<BoardLine>> provedLeaderboard(std::int64_t from, std::int64_t to,
                                                            std::int64_t count);

    // Replays and their proofs. The replay goes to the player's newest
    // report of that score that has none yet (reportId set).
    ReplayStored storeReplay(std::int64_t playerId, std::int64_t score,
                             const std::string& replayHex, std::int64_t now,
                             std::int64_t* reportId = nullptr);
    // Takes up the oldest waiting replay that no process has claimed since
    // staleBefore, for this caller alone. The outer none is a failure, the
    // inner one an empty queue.
    std::optional<std::optional<WaitingReplay>> claimReplay(std::int64_t now,
                                                            std::int64_t staleBefore);
    // Stores the proof of a waiting replay: a proved report is marked
    // proved; a flagged one is no longer ranked and waits for a decision
    // with "replay" among its failed checks (a report an operator decided
    // stays as decided). False when the replay was not waiting or on a
    // failure.
    bool finishProof(std::int64_t reportId, const ProofResult& result, std::int64_t now);
    // The proof of the report's replay; the outer none a failure, the inner
    // one no replay.
    std::optional<std::optional<StoredProof>> proof(std::int64_t reportId);

private:
    // The board's bests exist (made from the reports the first time a range
    // is asked for); false on a failure.
    bool ensureBoard(Database& db, std::int64_t from, std::int64_t to);
    // Writes the bests again of the players matching the condition, after a
    // change that can lower or remove one (inside the caller's transaction).
    bool refreshBests(Database& db, std::string_view playerCondition, const SqlValue& value);

    DatabasePool& pool_;
    std::mutex boardsMutex_;
    std::set<std::pair<std::int64_t, std::int64_t>> knownBoards_;
};

}  // namespace quenby::portal
