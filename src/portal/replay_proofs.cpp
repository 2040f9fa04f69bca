/*
 * Takes replay uploads over HTTP, stores them as hex text and later plays them again on a worker
 * thread to judge the claimed score. A request passes through the body reader, the login check and
 * storage; a stored replay signals through the services, and the worker claims waiting replays
 * from the same storage. Request threads and the worker thus share the storage and, inside the
 * worker, two flags guarded by one mutex. The services must outlive the worker, which keeps a
 * reference to them.
 */
#include "portal/replay_proofs.h"

#include <time.h>

#include <chrono>
#include <cstdio>

#include "game/replay_player.h"
#include "net/replay_upload.h"
#include "net/score_fields.h"
#include "net/score_report.h"
#include "platform/embedded_resources.h"
#include "portal/accounts.h"
#include "portal/report_fields.h"
#include "portal/score_endpoint.h"

namespace quenby::portal {

namespace {

// The worker looks for replays stored by other processes this often.
constexpr std::chrono::seconds kPollEvery{5};

// CPU time of the calling thread only, so work on the request threads doesn't count against a
// proof. Just the difference of two readings taken on the same thread has a meaning.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The inverse of hexOf, and as strict: an odd length, a lower-case letter or another character
// gives none, while empty text gives an empty vector. "4F" becomes 4 * 16 + 15 = 79.
std::optional<std::vector<std::uint8_t>> bytesOf(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = std::uint8_t(high * 16 + low);
    }
    return bytes;
}

Response replayAnswer(int status, std::string text) {
    Response response;
    response.status = status;
    response.body = std::move(text) + "\n";
    return response;
}

}  // namespace

std::string hexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

ReadReplayBody readReplayBody(std::string_view body, const ScrambleKey& key) {
    ReadReplayBody read;
    // The plain field's index is set past the last name, so no value is taken raw: each one is
    // descrambled.
    auto values =
        readScrambledForm(body, kReplayFieldNames, kReplayFieldNames.size(), key, read.problem);
    if (!values) return read;
    ReplayFields fields;
    fields.userName = (*values)[0];
    fields.password = (*values)[1];
    // Only the user name must be non-empty; an empty password passes here and is left to the login
    // check.
    if (fields.userName.empty() || !isPlainText(fields.userName, ScoreReport::kMaxUserName) ||
        !isPlainText(fields.password, ScoreReport::kMaxPassword)) {
        read.problem = "the login is empty, too long or has control characters";
        return read;
    }
    if (!readDecimal((*values)[2], fields.score)) {
        read.problem = "the score is not a decimal";
        return read;
    }
    // The replay is binary, so it gets no plain-text check. The span only views the string inside
    // values, which therefore has to live until the reader is done.
    const std::string& file = (*values)[3];
    ReplayRead replay =
        readReplay(std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    if (!replay.replay) {
        read.problem = std::string("replay refused: ") + replayRefusalText(replay.refusal);
        return read;
    }
    fields.replay = std::move(*replay.replay);
    read.fields = std::move(fields);
    return read;
}

Response handleReplay(const Request& request, PortalServices& services) {
    ReadReplayBody read = readReplayBody(request.body, services.config.scrambleKey);
    if (!read.fields) return replayAnswer(400, read.problem);
    const ReplayFields& f = *read.fields;
    Login login = services.accounts.checkLogin(f.userName, f.password, request.peerAddress);
    // A login that could not be checked answers 503, apart from the 403 of a refused one. Both
    // return before storage is touched.
    if (login.status == LoginStatus::Failed)
        return replayAnswer(503, std::to_string(answer::kServerTrouble));
    if (login.status != LoginStatus::Ok)
        return replayAnswer(403, std::to_string(loginAnswer(login.status)));
    std::int64_t reportId = 0;
    // What is stored is the parsed replay written out again, not the uploaded bytes, in the
    // upper-case hex that bytesOf accepts.
    ReplayStored stored = services.storage.storeReplay(
        login.player.id, f.score, hexOf(writeReplay(f.replay)), services.now(), &reportId);
    switch (stored) {
        case ReplayStored::Stored:
            services.replayStored();
            return replayAnswer(200, std::to_string(answer::kAccepted));
        case ReplayStored::NoReport:
            return replayAnswer(404, "no report of that score");
        case ReplayStored::HasReplay:
            return replayAnswer(409, "that report has its replay");
        case ReplayStored::Failed:
            break;
    }
    return replayAnswer(503, std::to_string(answer::kServerTrouble));
}

void addReplayRoutes(Router& router, PortalServices& services) {
    router.add("POST", std::string(kReplayPath),
               [&services](const Request& request) { return handleReplay(request, services); });
    router.setBodyLimit(std::string(kReplayPath), kMaxReplayBody);
}

ProofResult proveReplay(const Replay& replay, std::int64_t claimedScore,
                        const PortalConfig& config) {
    ProofResult result;
    // Tested before the clocks start: a replay of another version is not played, and its result
    // keeps the default measurements.
    if (replay.gameVersion != currentGameVersion()) {
        result.state = "other-version";
        return result;
    }
    const double cpuStart = threadCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    // Both bounds are needed: a thread that waits uses little CPU time but still runs into the
    // wall bound. The player gets this as a callback, so a bound takes effect only when the player
    // asks.
    auto inBounds = [&] {
        double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        return threadCpuSeconds() - cpuStart <= double(config.proofCpuSeconds) &&
               wall <= double(config.proofWallSeconds);
    };
    ReplayOutcome outcome = playReplayAlone(replay, embeddedResources(), inBounds);
    result.cpuMicroseconds = std::int64_t((threadCpuSeconds() - cpuStart) * 1e6);
    result.reachedScore = outcome.score;
    result.reachedTicks = outcome.ticks;
    // The time-out comes first because an unfinished game says nothing about the claim and must
    // not be flagged. A proof then needs all three: the outcome matches the recording, the
    // recording ends in game over, and the score equals the claim exactly.
    if (outcome.timedOut) {
        result.state = "timed-out";
    } else if (outcome.matches(replay) && replay.gameOver && outcome.score == claimedScore) {
        result.state = "proved";
    } else {
        result.state = "flagged";
    }
    return result;
}

// The flag is cleared without the lock, which holds only while no worker thread is running yet.
// Assigning to a thread that is still joinable would end the program, so a second start needs a
// stop in between.
void ProofWorker::start() {
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

// The flag is set under the mutex so that the worker cannot test it, miss the change and then
// sleep through the notification. The join waits for a proof in progress, and a worker never
// started or already stopped is skipped.
void ProofWorker::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void ProofWorker::wake() {
    {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    wake_.notify_all();
}

bool ProofWorker::proveOne() {
    const PortalConfig& config = services_.config;
    const std::int64_t now = services_.now();
    // The second time lies just over two wall bounds back, longer than a proof kept to its bound
    // should take: with now 1000 and a bound of 30 seconds it is 1000 - 60 - 1 = 939.
    auto claimed = services_.storage.claimReplay(now, now - 2 * config.proofWallSeconds - 1);
    if (!claimed || !*claimed) return false;
    const WaitingReplay& waiting = **claimed;
    ProofResult result;
    auto bytes = bytesOf(waiting.replayHex);
    // Hex that does not decode leaves an empty read, so it ends in the same branch as a file the
    // reader refuses.
    ReplayRead read = bytes ? readReplay(*bytes) : ReplayRead{};
    if (read.replay) {
        result = proveReplay(*read.replay, waiting.score, config);
    } else {
        // Only replays the reader took are stored: this one was changed since.
        result.state = "flagged";
    }
    // A result that could not be stored is only logged. True is still returned, since a replay was
    // claimed, and run goes straight on to the next.
    if (!services_.storage.finishProof(waiting.reportId, result, services_.now())) {
        std::fprintf(stderr, "quenby_portal: the proof of report %lld was not stored\n",
                     static_cast<long long>(waiting.reportId));
    }
    return true;
}

// Drains the waiting replays, then sleeps until woken, stopped or the poll is due. The lock is not
// held during a proof, so wake never waits for one; a wake that arrives meanwhile stays in woken_
// and ends the next wait at once. The stop flag is looked at after each proof, so a long queue
// does not delay stopping by more than the proof in hand.
void ProofWorker::run() {
    for (;;) {
        while (proveOne()) {
            std::lock_guard lock(mutex_);
            if (stopping_) return;
        }
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, kPollEvery, [this] { return woken_ || stopping_; });
        if (stopping_) return;
        woken_ = false;
    }
}

}  // namespace quenby::portal
