#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace quenby {

// The few values that survive from one run to the next ("lastLogin", "time",
// "bonus"), kept under the program's registry key. Without an open key every
// read is absent and every write fails, and the program runs on defaults.
//
// A write that cannot be made now (another process holds the key, the disk
// is full, ...) is not lost: it is kept, reads of its value give what it
// wrote, and it is made again, before any later write, at every write and
// retryWrites. Kept writes of one value are merged: a later write replaces
// an earlier one, additions add up.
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

    // Each write is true when it and every kept write were stored.
    bool writeInt(std::string_view name, std::uint32_t value);
    // Adds amount to the value readInt would give (the sum wraps) and stores
    // the sum as writeInt does, in one step: what other processes add to the
    // same value meanwhile is kept.
    bool addToInt(std::string_view name, std::uint32_t amount);
    // Stores the characters without a terminating zero.
    bool writeString(std::string_view name, std::string_view text);

    // Makes the kept writes, trying for up to patience while another process
    // holds the key; true when none is left.
    bool retryWrites(std::chrono::milliseconds patience = std::chrono::milliseconds(0));
    bool hasKeptWrites() const { return !kept_.empty(); }
    // Why the kept writes could not be made, the last time they were tried;
    // none while nothing is kept.
    const std::optional<RegistryWrite>& trouble() const { return trouble_; }

private:
    // A write that waits to be made.
    struct KeptWrite {
        std::string name;
        bool addition = false;  // value holds the amount to add
        RegistryValue value;
    };

    // The value stored under name with the kept write of it applied.
    std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes);
    bool write(KeptWrite change);
    bool makeKeptWrites();

    Registry& registry_;
    std::string keyPath_;
    std::unique_ptr<RegistryKey> key_;
    std::vector<KeptWrite> kept_;
    std::optional<RegistryWrite> trouble_;
    std::array<char, kTextBufferBytes> textBuffer_{};
};

// "SOFTWARE\zentivo\" followed by the title with every space replaced by an
// underscore.
std::string settingsKeyPath(std::string_view title);

}  // namespace quenby
