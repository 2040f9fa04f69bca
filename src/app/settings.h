#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace quenby {

// The few values that survive from one run to the next ("lastLogin", "time",
// "bonus"), kept under the program's registry key. Without an open key every
// read is absent and every write fails, and the program runs on defaults.
class Settings {
public:
    static constexpr std::size_t kTextBufferBytes = 1024;

    explicit Settings(Registry& registry);
    virtual ~Settings() = default;

    // Opens the key, creating it when missing; true on success.
    bool open(std::string_view keyPath);
    bool isOpen() const { return key_ != nullptr; }

    // The first 4 bytes stored under name whatever its type (little-endian,
    // missing bytes as 0); 0 when absent.
    std::uint32_t readInt(std::string_view name);
    // The same, but none when the value is absent.
    std::optional<std::uint32_t> readStoredInt(std::string_view name);
    // The stored bytes up to the first zero byte, when the value holds at
    // most 1024 bytes; none otherwise. The text lives in the object's buffer
    // until the next readString.
    std::optional<std::string_view> readString(std::string_view name);

    bool writeInt(std::string_view name, std::uint32_t value);
    // Adds amount to the value readInt would give (the sum wraps) and stores
    // the sum as writeInt does, in one step: what other processes add to the
    // same value meanwhile is kept.
    bool addToInt(std::string_view name, std::uint32_t amount);
    // Stores the characters without a terminating zero.
    bool writeString(std::string_view name, std::string_view text);

private:
    Registry& registry_;
    std::unique_ptr<RegistryKey> key_;
    std::array<char, kTextBufferBytes> textBuffer_{};
};

// The program's settings, on the system registry.
Settings& settings();

// "SOFTWARE\zentivo\" followed by the title with every space replaced by an
// underscore.
std::string settingsKeyPath(std::string_view title);

}  // namespace quenby
