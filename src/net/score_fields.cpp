/*
 * Produces the values a score report carries: scrambled hex text, a file's checksum and length, a
 * count of clock reads, and a line naming processor and kernel. Scrambling and descrambling undo
 * each other under the same key. A file goes through the CRC in chunks, each continuing from the
 * last one's value. The clock count is a state machine that keeps its progress between calls; the
 * blocking form runs the same machine with an unlimited budget.
 */
#include "net/score_fields.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>

namespace quenby {

namespace {

constexpr std::array<std::uint32_t, 256> makeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        // Eight steps, one for each bit of the index. Entry 128 shifts down to 1 in seven steps
        // and becomes 0xEDB88320 in the eighth.
        for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = makeCrcTable();

}  // namespace

std::string scramble(std::string_view text, const ScrambleKey& key) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The outer cast brings the XOR back to 0..255, so both halves stay inside kHex: 0x41
        // under key byte 0x03 gives 0x42, written "42".
        auto byte = std::uint8_t(std::uint8_t(text[i]) ^ key[i % key.size()]);
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    }
    return out;
}

std::optional<std::string> descramble(std::string_view hex, const ScrambleKey& key) {
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return std::nullopt;
    std::string text;
    text.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The key follows the byte's index, not the digit's, to match scramble: digits 16 and 17
        // hold byte 8, which uses key byte 0 again.
        text += char(std::uint8_t(high * 16 + low) ^ key[(i / 2) % key.size()]);
    }
    return text;
}

std::uint32_t crc32NoInversion(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
    for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
    return crc;
}

FileChecksum fileChecksum(const std::filesystem::path& path) {
    FileChecksum sum;
    if (path.empty()) return sum;
    std::ifstream in(path, std::ios::binary);
    if (!in) return sum;
    std::array<std::uint8_t, 65536> buffer;
    while (in) {
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
        // The last read is usually short and ends the loop, but its bytes still count: 70000 bytes
        // arrive as 65536 and 4464.
        auto got = std::size_t(in.gcount());
        sum.crc = crc32NoInversion(std::span(buffer.data(), got), sum.crc);
        sum.length += std::uint32_t(got);
    }
    return sum;
}

std::uint32_t clockCallCount(CalendarClock& clock) {
    ClockCallCounter counter(clock);
    counter.advance(std::chrono::steady_clock::duration::max());
    return counter.count();
}

// The phases fall through, so one call can run several. The budget is checked after a clock read,
// so even a zero budget makes progress; a false return keeps phase and mark for the next call.
bool ClockCallCounter::advance(std::chrono::steady_clock::duration budget) {
    using Steady = std::chrono::steady_clock;
    const Steady::time_point begin = Steady::now();
    const auto inBudget = [&] {
        return budget == Steady::duration::max() || Steady::now() - begin < budget;
    };
    if (phase_ == Phase::Start) {
        mark_ = clock_.nowSeconds();
        phase_ = Phase::Waiting;
    }
    if (phase_ == Phase::Waiting) {
        while (clock_.nowSeconds() < mark_ + 2) {
            if (!inBudget()) return false;
        }
        // Counting starts from a fresh reading just past a boundary: started at second 100, it
        // waits for 102 and counts until 104.
        mark_ = clock_.nowSeconds();
        phase_ = Phase::Counting;
        countingSince_ = Steady::now();
    }
    if (phase_ == Phase::Counting) {
        ++slices_;
        const Steady::time_point sliceBegin = Steady::now();
        // Every read before the end counts, the last of a slice too.
        bool done = false;
        while (!(done = clock_.nowSeconds() >= mark_ + 2)) {
            ++reads_;
            if (!inBudget()) break;
        }
        spent_ += Steady::now() - sliceBegin;
        if (!done) return false;
        const Steady::duration lasted = Steady::now() - countingSince_;
        double reads = double(reads_);
        // With 1000 reads in 0.5 s of reading over 2 s of counting, the result is 4000. A single
        // slice needs no scaling.
        if (slices_ > 1 && spent_.count() > 0)
            reads *= double(lasted.count()) / double(spent_.count());
        // Capped first, because converting a double beyond the 32-bit range is undefined.
        count_ = std::uint32_t(std::min(reads, 4294967295.0));
        phase_ = Phase::Done;
    }
    return true;
}

unsigned processorType(std::string_view machine) {
    if (machine == "i386") return 386;
    if (machine == "i486") return 486;
    if (machine == "i586" || machine == "i686" || machine == "x86_64") return 586;
    if (machine.starts_with("mips")) return 4000;
    if (machine == "alpha") return 21064;
    return 0;
}

std::string systemText(const KernelVersion& kernel, std::string_view machine) {
    const char* kind = "UNKNOWN";
    switch (processorType(machine)) {
        case 386:
            kind = "INTEL 386";
            break;
        case 486:
            kind = "INTEL 486";
            break;
        case 586:
            kind = "INTEL PENTIUM";
            break;
        case 4000:
            kind = "MIPS R4000";
            break;
        case 21064:
            kind = "ALPHA 21064";
            break;
        default:
            break;
    }
    // With 32-bit numbers the longest text is 60 characters, so it fits.
    char text[96];
    std::snprintf(text, sizeof text, "CPU %s Ver %u.%u Build %u", kind, kernel.majorVersion,
                  kernel.minorVersion, kernel.build);
    return text;
}

}  // namespace quenby
