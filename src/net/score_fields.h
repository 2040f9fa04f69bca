#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "net/net_settings.h"
#include "platform/system_info.h"

namespace quenby {

// Each byte i XORed with key byte i mod 8 and written as two upper-case hex
// digits; an empty text gives an empty result.
std::string scramble(std::string_view text, const ScrambleKey& key);

// The text that scramble turned into hex (two upper-case hex digits a
// byte); none when hex has an odd length or a character that is not a hex
// digit.
std::optional<std::string> descramble(std::string_view hex, const ScrambleKey& key);

// CRC-32 over the reflected table of polynomial 0xEDB88320, continued from
// crc (0 to start), with no inversion at the start or the end: "abc" gives
// 3395655888.
std::uint32_t crc32NoInversion(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

struct FileChecksum {
    std::uint32_t crc = 0;
    std::uint32_t length = 0;
    bool operator==(const FileChecksum&) const = default;
};

// The checksum and length (modulo 2^32) of a file read from start to end;
// both 0 when it cannot be opened.
FileChecksum fileChecksum(const std::filesystem::path& path);

// How many reads of the clock fit into about two seconds: wait for the
// second boundary after the next one, then count the reads until the clock
// has moved on two more seconds. Blocks three to four seconds on a real
// clock.
std::uint32_t clockCallCount(CalendarClock& clock);

// The same count taken in slices, so that its caller goes on between them:
// each advance reads the clock for at most its budget of real time. When
// the counting took more than one slice, the reads counted are scaled up
// by the time the counting lasted over the time spent reading.
class ClockCallCounter {
public:
    explicit ClockCallCounter(CalendarClock& clock) : clock_(clock) {}

    // True once the count is done.
    bool advance(std::chrono::steady_clock::duration budget);
    std::uint32_t count() const { return count_; }

private:
    enum class Phase { Start, Waiting, Counting, Done };

    CalendarClock& clock_;
    Phase phase_ = Phase::Start;
    std::int64_t mark_ = 0;
    std::uint64_t reads_ = 0;
    int slices_ = 0;
    std::chrono::steady_clock::time_point countingSince_;
    std::chrono::steady_clock::duration spent_{};
    std::uint32_t count_ = 0;
};

// The classic processor type for a kernel machine name: 386, 486, 586
// (i586, i686 and x86_64, which runs the 32-bit Pentium code), 4000 (MIPS),
// 21064 (Alpha), 0 for any other.
unsigned processorType(std::string_view machine);

// "CPU <kind> Ver <major>.<minor> Build <build>" with the kernel's release
// numbers, the kind chosen by processorType.
std::string systemText(const KernelVersion& kernel, std::string_view machine);

}  // namespace quenby
