#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/system_info.h"

namespace quenby {

// A test double with fixed values.
class FixedSystemInfo : public SystemInfo {
public:
    KernelVersion kernelVersion() override { return kernel; }
    std::string machineType() override { return machine; }
    std::filesystem::path executablePath() override { return executable; }

    KernelVersion kernel;
    std::string machine;
    std::filesystem::path executable;
};

// A test double that moves on one second every readsPerSecond reads: read k
// (from 0) gives start + k / readsPerSecond.
class SteppingCalendarClock : public CalendarClock {
public:
    SteppingCalendarClock(std::int64_t start, std::uint64_t readsPerSecond)
        : start_(start), readsPerSecond_(readsPerSecond == 0 ? 1 : readsPerSecond) {}

    std::int64_t nowSeconds() override;
    std::uint64_t reads() const { return reads_; }

private:
    std::int64_t start_;
    std::uint64_t readsPerSecond_;
    std::uint64_t reads_ = 0;
};

}  // namespace quenby
