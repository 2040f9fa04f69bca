#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quenby {

// The running kernel's release as three numbers ("6.1.0-18-amd64" is 6, 1, 0).
struct KernelVersion {
    unsigned majorVersion = 0;
    unsigned minorVersion = 0;
    unsigned build = 0;
    bool operator==(const KernelVersion&) const = default;
};

// The leading "major.minor.build" numbers of a kernel release text; a missing
// or malformed number is 0, and a number too large for 32 bits saturates.
KernelVersion parseKernelRelease(std::string_view release);

// What the program can learn about the machine and itself.
class SystemInfo {
public:
    virtual ~SystemInfo() = default;

    virtual KernelVersion kernelVersion() = 0;
    // The machine type as the kernel names it ("x86_64", "i686", "aarch64").
    virtual std::string machineType() = 0;
    // The running program's own file; empty when unknown.
    virtual std::filesystem::path executablePath() = 0;
};

// The real values: uname() and /proc/self/exe.
class LinuxSystemInfo : public SystemInfo {
public:
    KernelVersion kernelVersion() override;
    std::string machineType() override;
    std::filesystem::path executablePath() override;
};

// A calendar clock of whole seconds.
class CalendarClock {
public:
    virtual ~CalendarClock() = default;

    virtual std::int64_t nowSeconds() = 0;
};

// The real one: time().
class SystemCalendarClock : public CalendarClock {
public:
    std::int64_t nowSeconds() override;
};

// The program's real system information and calendar clock.
SystemInfo& systemInfo();
CalendarClock& systemCalendarClock();

}  // namespace quenby
