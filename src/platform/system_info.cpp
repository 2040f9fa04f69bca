/*
 * Answers questions about the kernel, the machine, the program's file and the time from uname, a
 * /proc link and time(). A failed uname or link read yields zeros or an empty value. The two
 * accessors at the end return function-local statics, built on first use.
 */
#include "platform/system_info.h"

#include <sys/utsname.h>

#include <ctime>
#include <limits>
#include <system_error>

namespace quenby {

namespace {

// Reads the digits at pos into value, saturating; false when there are none.
bool readNumber(std::string_view text, std::size_t& pos, unsigned& value) {
    std::size_t start = pos;
    std::uint64_t v = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<unsigned>::max();
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        v = v * 10 + std::uint64_t(text[pos] - '0');
        // Clamping at each digit keeps the next v * 10 within 64 bits, while the remaining digits
        // are still consumed so that pos reaches the separator.
        if (v > kMax) v = kMax;
        ++pos;
    }
    value = unsigned(v);
    return pos > start;
}

}  // namespace

KernelVersion parseKernelRelease(std::string_view release) {
    KernelVersion version;
    unsigned* parts[] = {&version.majorVersion, &version.minorVersion, &version.build};
    std::size_t pos = 0;
    for (unsigned* part : parts) {
        // "6.1-rc3" gives 6 and 1, then stops at the dash and leaves build at 0.
        if (!readNumber(release, pos, *part)) break;
        if (pos >= release.size() || release[pos] != '.') break;
        ++pos;
    }
    return version;
}

KernelVersion LinuxSystemInfo::kernelVersion() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return parseKernelRelease(names.release);
}

std::string LinuxSystemInfo::machineType() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return names.machine;
}

std::filesystem::path LinuxSystemInfo::executablePath() {
    std::error_code error;
    // With the error argument a failed read is reported there instead of thrown.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return path;
}

std::int64_t SystemCalendarClock::nowSeconds() {
    return std::int64_t(std::time(nullptr));
}

SystemInfo& systemInfo() {
    static LinuxSystemInfo instance;
    return instance;
}

CalendarClock& systemCalendarClock() {
    static SystemCalendarClock instance;
    return instance;
}

}  // namespace quenby
