/*
 * Reads and writes named values under one key, and holds on to writes the key does not take. A
 * change first goes into kept_, which has at most one entry for a name, and then the whole list is
 * tried; what fails waits for a later call. Reads lay the kept write over the stored value, so the
 * program sees its own changes before they are stored. An addition is kept as an amount, not as a
 * finished sum, so it can be applied to the value stored at that time.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace quenby {

namespace {

// The first 4 bytes of a value, little-endian, missing bytes as 0.
std::uint32_t firstWord(const std::vector<std::uint8_t>& data) {
    // The bytes 16, 39 give 16 + 39 * 256 = 10000; an empty value gives 0.
    std::uint32_t result = 0;
    std::size_t n = std::min<std::size_t>(data.size(), 4);
    for (std::size_t i = 0; i < n; ++i) result |= std::uint32_t(data[i]) << (8 * i);
    return result;
}

RegistryValue dword(std::uint32_t value) {
    RegistryValue stored{RegistryType::Dword, std::vector<std::uint8_t>(4)};
    for (int i = 0; i < 4; ++i) stored.data[i] = std::uint8_t(value >> (8 * i));
    return stored;
}

}  // namespace

Settings::Settings(Registry& registry) : registry_(registry) {}

bool Settings::open(std::string_view keyPath) {
    keyPath_ = keyPath;
    // The path is remembered even when this fails, so makeKeptWrites can try to create the key
    // again.
    key_ = registry_.createKey(keyPath);
    return key_ != nullptr;
}

std::uint32_t Settings::readInt(std::string_view name) {
    return readStoredInt(name).value_or(0);
}

std::optional<RegistryValue> Settings::query(std::string_view name, std::size_t maxBytes) {
    auto kept = std::find_if(kept_.begin(), kept_.end(),
                             [&](const KeptWrite& write) { return write.name == name; });
    std::optional<RegistryValue> value;
    // A kept replacement hides the stored value, so the key is asked only when there is none or
    // when an addition needs its base: 100 stored and 20 kept read as 120.
    if (key_ && (kept == kept_.end() || kept->addition)) value = key_->query(name, maxBytes);
    if (kept != kept_.end()) {
        value = kept->addition
                    ? dword((value ? firstWord(value->data) : 0) + firstWord(kept->value.data))
                    : kept->value;
    }
    // A kept value has not been through the key's own size limit, so the limit is applied here as
    // well.
    if (value && value->data.size() > maxBytes) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> Settings::readStoredInt(std::string_view name) {
    // Any stored size is accepted; only the first 4 bytes count.
    auto value = query(name, FileRegistry::kMaxFileBytes);
    return value ? std::optional<std::uint32_t>(firstWord(value->data)) : std::nullopt;
}

// The view points into textBuffer_, which the next readString overwrites, so a caller that needs
// the text longer must copy it. The text ends at the first zero byte, or at the end of the data
// when there is none.
std::optional<std::string_view> Settings::readString(std::string_view name) {
    auto value = query(name, kTextBufferBytes);
    if (!value) return std::nullopt;
    const auto& data = value->data;
    std::size_t length = std::find(data.begin(), data.end(), 0) - data.begin();
    if (length > 0) std::memcpy(textBuffer_.data(), data.data(), length);
    return std::string_view(textBuffer_.data(), length);
}

bool Settings::writeInt(std::string_view name, std::uint32_t value) {
    return write({std::string(name), false, dword(value)});
}

bool Settings::addToInt(std::string_view name, std::uint32_t amount) {
    return write({std::string(name), true, dword(amount)});
}

bool Settings::writeString(std::string_view name, std::string_view text) {
    return write({std::string(name), false, {RegistryType::String, {text.begin(), text.end()}}});
}

bool Settings::write(KeptWrite change) {
    auto kept = std::find_if(kept_.begin(), kept_.end(),
                             [&](const KeptWrite& write) { return write.name == change.name; });
    if (kept == kept_.end()) {
        kept_.push_back(std::move(change));
    } else if (change.addition) {
        // The entry keeps its kind: a kept replacement of 50 plus 20 becomes a replacement of 70,
        // while a kept addition of 5 plus 20 becomes an addition of 25.
        kept->value = dword(firstWord(kept->value.data) + firstWord(change.value.data));
    } else {
        *kept = std::move(change);
    }
    // The result covers the whole list, so false may come from an older write under another name.
    return makeKeptWrites();
}

bool Settings::makeKeptWrites() {
    if (kept_.empty()) {
        trouble_.reset();
        return true;
    }
    if (!key_ && !keyPath_.empty()) key_ = registry_.createKey(keyPath_);
    if (!key_) {
        trouble_ = RegistryWrite{RegistryWrite::Outcome::Failed, 0, {}};
        return false;
    }
    // Each kept write is tried: one that would make the key too large must
    // not hold the others back. While another process holds the key, the
    // rest would only wait as long each, so they are left for later.
    trouble_.reset();
    for (auto write = kept_.begin(); write != kept_.end();) {
        // The sum is formed from the value update hands over, not from an earlier read: if another
        // process has raised 100 to 130, a kept 20 makes 150.
        RegistryWrite written =
            key_->update(write->name, [&write](const std::optional<RegistryValue>& stored) {
                if (!write->addition) return write->value;
                return dword((stored ? firstWord(stored->data) : 0) + firstWord(write->value.data));
            });
        if (written) {
            write = kept_.erase(write);
            continue;
        }
        const bool busy = written.outcome == RegistryWrite::Outcome::Busy;
        // Only the first trouble is remembered, and retryWrites goes by it: it waits on only if
        // that one was Busy.
        if (!trouble_) trouble_ = std::move(written);
        if (busy) break;
        ++write;
    }
    return !trouble_;
}

bool Settings::retryWrites(std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    while (!makeKeptWrites()) {
        // trouble_ is set whenever makeKeptWrites returns false, so it can be read here. The time
        // is checked after an attempt, so even a patience of 0 makes one.
        if (trouble_->outcome != RegistryWrite::Outcome::Busy ||
            std::chrono::steady_clock::now() >= giveUp) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string settingsKeyPath(std::string_view title) {
    std::string path = "SOFTWARE\\zentivo\\";
    path += title;
    // The prefix above is 17 characters long, so only the title's blanks change: "Quenby Cruise"
    // becomes "Quenby_Cruise". The number must follow the prefix if that changes.
    std::replace(path.begin() + 17, path.end(), ' ', '_');
    return path;
}

}  // namespace quenby
