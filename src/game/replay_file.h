#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// One tick whose polled keys differ from the tick before (the keys before
// the first change are none): the tick counted from the game's start and
// the polled bits (polled::k*).
struct InputChange {
    std::uint32_t tick = 0;
    std::uint8_t keys = 0;

    bool operator==(const InputChange&) const = default;
};

// What a game started from besides its seed: the program-wide state that
// outlives games (the track's spacing memories and toggle, the idle shake),
// the interlude and life icons chosen when the program started, the prompt's
// blink and each world's freeze (a world never updated yet starts frozen).
struct ReplayStart {
    std::int32_t lastEncounterColumn = 0;
    std::int32_t lastTeacherColumn = 0;
    std::int32_t lastBystanderColumn = 0;
    std::int32_t lastFixedObstacleColumn = 0;
    bool obstacleFromTop = false;
    bool idleShakeUp = false;
    std::uint8_t adIndex = 0;
    std::uint8_t lifeFaceOffset = 0;
    std::uint8_t blinkCounter = 0;
    // Per world (title, play, interlude): 0 when it is not frozen, else 1 +
    // the ticks its freeze has to go.
    std::array<std::uint8_t, 3> freezes{};

    bool operator==(const ReplayStart&) const = default;
};

// A recorded game: everything it takes to play it again, and where it
// ended. The file format is described in docs/replay_format.md.
struct Replay {
    std::string gameVersion;
    std::uint32_t seed = 0;
    std::int32_t finalScore = 0;
    std::uint32_t ticks = 0;  // from the start to the tick the game ended in, inclusive
    bool gameOver = false;    // it ended with game over (else it was stopped there)
    ReplayStart start;
    std::vector<InputChange> changes;

    // The keys polled in the given tick.
    std::uint8_t keysAt(std::uint32_t tick) const;

    bool operator==(const Replay&) const = default;
};

namespace replay_limits {
constexpr std::uint16_t kFormatVersion = 1;
// Three hours of play at 25 ticks a second.
constexpr std::uint32_t kMaxTicks = 25u * 60 * 60 * 3;
constexpr std::uint32_t kMaxChanges = kMaxTicks;
constexpr std::size_t kMaxVersionBytes = 32;
constexpr std::size_t kHeaderBytes = 4 + 2 + 1 + kMaxVersionBytes + 4 + 4 + 4 + 16 + 7 + 4 + 4;
// Each change takes at most five bytes of tick step and one of keys.
constexpr std::size_t kMaxFileBytes = kHeaderBytes + std::size_t(kMaxChanges) * 6;
}  // namespace replay_limits

// Why a replay's bytes were refused.
enum class ReplayRefusal {
    None,
    TooShort,
    TooLong,
    NotAReplay,      // the magic is not there
    UnknownFormat,   // a format version this program does not read
    BadHeader,       // a version text, tick count or change count out of bounds
    BadChange,       // a change out of order, past the end or with unknown keys
    LengthMismatch,  // bytes missing or left over after the changes
    ChecksumMismatch
};

// What the reader answers: the replay, or why there is none.
struct ReplayRead {
    std::optional<Replay> replay;
    ReplayRefusal refusal = ReplayRefusal::None;
};

std::vector<std::uint8_t> writeReplay(const Replay& replay);
ReplayRead readReplay(std::span<const std::uint8_t> bytes);
// A short English text of the refusal, for a line on standard error.
const char* replayRefusalText(ReplayRefusal refusal);

// The game version the replays of this build record.
std::string_view currentGameVersion();

}  // namespace quenby
