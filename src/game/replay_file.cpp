/*
 * Turns a recorded game into a compact byte string and back, refusing bytes that do not form a
 * well-made replay. Writing lays out a little-endian header, then each key change as a varint step
 * from the previous change plus a byte of keys, and finally fills in a checksum over the whole.
 * Reading walks the same layout with a bounds-checked cursor, so both sides must change together.
 * It checks size, magic, format, header, changes and checksum in that order, and the first failure
 * names the refusal.
 */
#include "game/replay_file.h"

#include <algorithm>

#ifndef QUENBY_VERSION
// Stands in when the build defines no version; currentGameVersion() then returns this text.
#define QUENBY_VERSION "0"
#endif

namespace quenby {
namespace {

using namespace replay_limits;

constexpr std::uint8_t kMagic[4] = {'Q', 'C', 'R', 'P'};

// FNV-1a over every byte of the file but the four of the checksum.
std::uint32_t checksum(std::span<const std::uint8_t> bytes, std::size_t checksumAt) {
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Skipping the field lets both sides agree: the writer hashes while it still holds zeros,
        // the reader when it holds the stored sum.
        if (i >= checksumAt && i < checksumAt + 4) continue;
        hash = (hash ^ bytes[i]) * 16777619u;
    }
    return hash;
}

// Low byte first whatever the machine's own order: 0x1234 is written as 0x34, 0x12.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Seven bits a byte, lowest first, with the top bit set while more follow. 300 becomes 0xAC, 0x02.
// The loop never adds a padding byte, which Cursor::varint() would refuse.
void putVarint(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(std::uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(std::uint8_t(v));
}

// Reads little-endian fields and varints from bytes, never past the end.
class Cursor {
public:
    explicit Cursor(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    bool u8(std::uint8_t& v) {
        if (at_ + 1 > bytes_.size()) return false;
        v = bytes_[at_++];
        return true;
    }
    bool u16(std::uint16_t& v) {
        std::uint8_t lo = 0, hi = 0;
        if (!u8(lo) || !u8(hi)) return false;
        v = std::uint16_t(lo | hi << 8);
        return true;
    }
    bool u32(std::uint32_t& v) {
        // Checked as a whole before reading, so a failed read leaves the position and v untouched.
        if (at_ + 4 > bytes_.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(bytes_[at_++]) << (8 * i);
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u)) return false;
        v = std::int32_t(u);
        return true;
    }
    // At most five bytes, no value above 32 bits, and in its shortest form:
    // one value has one way to be written.
    bool varint(std::uint32_t& v) {
        // Wider than the result because five bytes carry 35 bits; the excess has to survive until
        // it is compared with UINT32_MAX.
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            std::uint8_t byte = 0;
            // The bytes already read stay consumed, so a step that is cut off leaves the cursor at
            // the end. readChanges() uses that to tell missing bytes from a badly written step.
            if (!u8(byte)) return false;
            value |= std::uint64_t(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) {
                // A last byte of 0 after others only pads: 0x80, 0x00 would be a second way to
                // write 0.
                if (value > UINT32_MAX || (byte == 0 && shift > 0)) return false;
                v = std::uint32_t(value);
                return true;
            }
        }
        return false;
    }
    bool text(std::size_t n, std::string& out) {
        if (at_ + n > bytes_.size()) return false;
        out.assign(reinterpret_cast<const char*>(bytes_.data() + at_), n);
        at_ += n;
        return true;
    }
    std::size_t at() const { return at_; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    // A view only: the caller's bytes must outlive the cursor. at_ never passes their size.
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Bytes from 0x80 up fail whether char is signed or not, being either negative or above the limit.
// An empty text passes.
bool printable(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// Pairs the reason with an empty optional, so a refusal never carries a half-read replay.
ReplayRead refuse(ReplayRefusal why) {
    return {std::nullopt, why};
}

bool readStart(Cursor& in, Replay& replay) {
    ReplayStart& start = replay.start;
    std::uint8_t flags = 0;
    if (!in.i32(start.lastEncounterColumn) || !in.i32(start.lastTeacherColumn) ||
        !in.i32(start.lastBystanderColumn) || !in.i32(start.lastFixedObstacleColumn) ||
        !in.u8(flags) || !in.u8(start.adIndex) || !in.u8(start.lifeFaceOffset) ||
        !in.u8(start.blinkCounter)) {
        return false;
    }
    for (std::uint8_t& freeze : start.freezes) {
        if (!in.u8(freeze)) return false;
    }
    start.obstacleFromTop = (flags & 1) != 0;
    start.idleShakeUp = (flags & 2) != 0;
    replay.gameOver = (flags & 4) != 0;
    // Values are judged only after every start byte has been read, so out-of-range ones still
    // leave the cursor at the change count. Unknown flag bits are refused.
    return (flags & ~7) == 0 && start.adIndex < 3 && start.lifeFaceOffset < 4 &&
           start.blinkCounter < 16;
}

// The changes in order, each after the one before and inside the game,
// each with known keys that differ from the keys before it.
ReplayRefusal readChanges(Cursor& in, std::uint32_t count, Replay& replay) {
    // The caller has already held count against the tick limit and the bytes left, which bounds
    // this allocation.
    replay.changes.reserve(count);
    std::uint32_t tick = 0;
    std::uint8_t keys = 0;
    constexpr std::uint8_t kKnownKeys = 0x7F;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t step = 0;
        std::uint8_t next = 0;
        // A step cut off by the end is missing bytes; one not in its
        // shortest form, or over 32 bits, is a bad change.
        if (!in.varint(step))
            return in.atEnd() ? ReplayRefusal::LengthMismatch : ReplayRefusal::BadChange;
        if (!in.u8(next)) return ReplayRefusal::LengthMismatch;
        // Only the first change may have a step of 0, meaning keys held from tick 0 on.
        if (i > 0 && step == 0) return ReplayRefusal::BadChange;
        // Added in 64 bits, as a huge step could wrap around in 32: 10 + 0xFFFFFFFF would come out
        // as 9 and pass.
        if (std::uint64_t(tick) + step >= replay.ticks) return ReplayRefusal::BadChange;
        // keys starts at 0, so a first change to no keys is refused as well.
        if ((next & ~kKnownKeys) != 0 || next == keys) return ReplayRefusal::BadChange;
        tick += step;
        keys = next;
        replay.changes.push_back({tick, keys});
    }
    return ReplayRefusal::None;
}

}  // namespace

// Finds the first change after the tick and takes the one before it. With changes at 5 and 9, tick
// 4 gives 0, ticks 5 to 8 the first keys, and 9 onwards the second. The binary search needs the
// changes sorted by tick.
std::uint8_t Replay::keysAt(std::uint32_t tick) const {
    auto after = std::upper_bound(changes.begin(), changes.end(), tick,
                                  [](std::uint32_t t, const InputChange& c) { return t < c.tick; });
    return after == changes.begin() ? 0 : std::prev(after)->keys;
}

std::string_view currentGameVersion() {
    return QUENBY_VERSION;
}

std::vector<std::uint8_t> writeReplay(const Replay& replay) {
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    putU16(out, kFormatVersion);
    // Cut to the length the reader accepts, which also fits the single length byte.
    std::string version = replay.gameVersion.substr(0, kMaxVersionBytes);
    out.push_back(std::uint8_t(version.size()));
    out.insert(out.end(), version.begin(), version.end());
    putU32(out, replay.seed);
    putU32(out, std::uint32_t(replay.finalScore));
    putU32(out, replay.ticks);
    const ReplayStart& s = replay.start;
    for (std::int32_t column : {s.lastEncounterColumn, s.lastTeacherColumn, s.lastBystanderColumn,
                                s.lastFixedObstacleColumn}) {
        putU32(out, std::uint32_t(column));
    }
    out.push_back(std::uint8_t((s.obstacleFromTop ? 1 : 0) | (s.idleShakeUp ? 2 : 0) |
                               (replay.gameOver ? 4 : 0)));
    out.push_back(s.adIndex);
    out.push_back(s.lifeFaceOffset);
    out.push_back(s.blinkCounter);
    out.insert(out.end(), s.freezes.begin(), s.freezes.end());
    putU32(out, std::uint32_t(replay.changes.size()));
    std::size_t checksumAt = out.size();
    // Holds the place of the checksum, which can be computed only once the changes are written.
    putU32(out, 0);
    std::uint32_t tick = 0;
    for (const InputChange& change : replay.changes) {
        // Ticks 3 and 10 are written as steps 3 and 7. The subtraction is unsigned, so the changes
        // must be in tick order; an earlier tick would wrap to a huge step.
        putVarint(out, change.tick - tick);
        out.push_back(change.keys);
        tick = change.tick;
    }
    std::uint32_t sum = checksum(out, checksumAt);
    for (int i = 0; i < 4; ++i) out[checksumAt + i] = std::uint8_t(sum >> (8 * i));
    return out;
}

ReplayRead readReplay(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxFileBytes) return refuse(ReplayRefusal::TooLong);
    Cursor in(bytes);
    std::string magic;
    std::uint16_t format = 0;
    if (!in.text(4, magic)) return refuse(ReplayRefusal::TooShort);
    if (!std::equal(magic.begin(), magic.end(), std::begin(kMagic)))
        return refuse(ReplayRefusal::NotAReplay);
    if (!in.u16(format)) return refuse(ReplayRefusal::TooShort);
    // Settled before the header is read, since another format may lay out its fields differently.
    if (format != kFormatVersion) return refuse(ReplayRefusal::UnknownFormat);

    Replay replay;
    std::uint8_t versionBytes = 0;
    std::uint32_t count = 0, sum = 0;
    if (!in.u8(versionBytes) || !in.text(versionBytes, replay.gameVersion) ||
        !in.u32(replay.seed) || !in.i32(replay.finalScore) || !in.u32(replay.ticks)) {
        return refuse(ReplayRefusal::TooShort);
    }
    // A false result is kept for later because it has two causes. If bytes ran out, fewer than
    // four remain and the next read reports TooShort; if a value was out of range, the check below
    // reports BadHeader.
    bool startRead = readStart(in, replay);
    // The count takes the four bytes at the cursor, and the checksum follows it.
    std::size_t checksumAt = in.at() + 4;
    if (!in.u32(count) || !in.u32(sum)) return refuse(ReplayRefusal::TooShort);
    if (versionBytes > kMaxVersionBytes || !printable(replay.gameVersion) || !startRead ||
        replay.finalScore < 0 || replay.ticks == 0 || replay.ticks > kMaxTicks ||
        count > kMaxChanges || count > replay.ticks) {
        return refuse(ReplayRefusal::BadHeader);
    }
    // Every change takes two bytes at least: a count the bytes cannot hold
    // is refused before anything is reserved for it.
    if (bytes.size() - in.at() < std::size_t(count) * 2)
        return refuse(ReplayRefusal::LengthMismatch);
    if (ReplayRefusal why = readChanges(in, count, replay); why != ReplayRefusal::None)
        return refuse(why);
    if (!in.atEnd()) return refuse(ReplayRefusal::LengthMismatch);
    // Comes last, so damage that also breaks the structure is reported by its more specific
    // reason.
    if (checksum(bytes, checksumAt) != sum) return refuse(ReplayRefusal::ChecksumMismatch);
    return {std::move(replay), ReplayRefusal::None};
}

const char* replayRefusalText(ReplayRefusal refusal) {
    switch (refusal) {
        case ReplayRefusal::None:
            return "read";
        case ReplayRefusal::TooShort:
            return "is too short to be a replay";
        case ReplayRefusal::TooLong:
            return "is longer than any replay";
        case ReplayRefusal::NotAReplay:
            return "is not a replay";
        case ReplayRefusal::UnknownFormat:
            return "is a replay of a format this program does not read";
        case ReplayRefusal::BadHeader:
            return "has a header out of bounds";
        case ReplayRefusal::BadChange:
            return "has a key change out of order or out of bounds";
        case ReplayRefusal::LengthMismatch:
            return "has bytes missing or left over";
        case ReplayRefusal::ChecksumMismatch:
            return "fails its checksum";
    }
    // Reached only by a value outside the enumerators, as each of them returns above.
    return "cannot be read";
}

}  // namespace quenby
