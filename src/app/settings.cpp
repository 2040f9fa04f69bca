/*
 * Keeps integers and text as raw bytes under one registry key. open must succeed before the other
 * calls do anything useful, since reads and writes go through key_ and give up at once while it is
 * null. Integers pass through firstWord and dword, which fix the byte order whatever the machine;
 * text is read into one buffer that the next readString overwrites.
 */
#include "app/settings.h"

#include <algorithm>
#include <cstring>

namespace quenby {

namespace {

// The first 4 bytes of a value, little-endian, missing bytes as 0.
std::uint32_t firstWord(const std::vector<std::uint8_t>& data) {
    std::uint32_t result = 0;
    std::size_t n = std::min<std::size_t>(data.size(), 4);
    // The cast comes before the shift so that a high fourth byte does not run into the sign bit of
    // an int. The bytes 34 12 give 0x1234.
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
    key_ = registry_.createKey(keyPath);
    return key_ != nullptr;
}

std::uint32_t Settings::readInt(std::string_view name) {
    return readStoredInt(name).value_or(0);
}

std::optional<std::uint32_t> Settings::readStoredInt(std::string_view name) {
    if (!key_) return std::nullopt;
    // Any stored size is accepted; only the first 4 bytes count.
    auto value = key_->query(name, FileRegistry::kMaxFileBytes);
    return value ? std::optional<std::uint32_t>(firstWord(value->data)) : std::nullopt;
}

std::optional<std::string_view> Settings::readString(std::string_view name) {
    if (!key_) return std::nullopt;
    // The limit equals the size of textBuffer_, so the copy below fits even when no zero byte ends
    // the text.
    auto value = key_->query(name, kTextBufferBytes);
    if (!value) return std::nullopt;
    const auto& data = value->data;
    std::size_t length = std::find(data.begin(), data.end(), 0) - data.begin();
    // An empty vector may have a null data pointer, which memcpy must not get even for length 0.
    if (length > 0) std::memcpy(textBuffer_.data(), data.data(), length);
    return std::string_view(textBuffer_.data(), length);
}

bool Settings::writeInt(std::string_view name, std::uint32_t value) {
    if (!key_) return false;
    RegistryValue stored = dword(value);
    return key_->set(name, stored.type, stored.data);
}

bool Settings::addToInt(std::string_view name, std::uint32_t amount) {
    if (!key_) return false;
    // The sum is formed from the value update passes in, not from an earlier readInt, which could
    // be stale by then. 0xFFFFFFFF plus 2 stores 1.
    return key_->update(name, [amount](const std::optional<RegistryValue>& stored) {
        return dword((stored ? firstWord(stored->data) : 0) + amount);
    });
}

bool Settings::writeString(std::string_view name, std::string_view text) {
    if (!key_) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return key_->set(name, RegistryType::String, std::span(bytes, text.size()));
}

Settings& settings() {
    // Built on the first call, with its key still closed until someone calls open.
    static Settings instance(systemRegistry());
    return instance;
}

std::string settingsKeyPath(std::string_view title) {
    std::string path = "SOFTWARE\\zentivo\\";
    path += title;
    // 17 is the length of the prefix above and must change with it.
    std::replace(path.begin() + 17, path.end(), ' ', '_');
    return path;
}

}  // namespace quenby
