#include "app/settings.h"

#include <algorithm>
#include <cstring>

namespace quenby {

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
    if (!value) return std::nullopt;
    std::uint32_t result = 0;
    std::size_t n = std::min<std::size_t>(value->data.size(), 4);
    for (std::size_t i = 0; i < n; ++i) result |= std::uint32_t(value->data[i]) << (8 * i);
    return result;
}

std::optional<std::string_view> Settings::readString(std::string_view name) {
    if (!key_) return std::nullopt;
    auto value = key_->query(name, kTextBufferBytes);
    if (!value) return std::nullopt;
    const auto& data = value->data;
    std::size_t length = std::find(data.begin(), data.end(), 0) - data.begin();
    if (length > 0) std::memcpy(textBuffer_.data(), data.data(), length);
    return std::string_view(textBuffer_.data(), length);
}

bool Settings::writeInt(std::string_view name, std::uint32_t value) {
    if (!key_) return false;
    std::array<std::uint8_t, 4> bytes;
    for (int i = 0; i < 4; ++i) bytes[i] = std::uint8_t(value >> (8 * i));
    return key_->set(name, RegistryType::Dword, bytes);
}

bool Settings::writeString(std::string_view name, std::string_view text) {
    if (!key_) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return key_->set(name, RegistryType::String, std::span(bytes, text.size()));
}

Settings& settings() {
    static Settings instance(systemRegistry());
    return instance;
}

std::string settingsKeyPath(std::string_view title) {
    std::string path = "SOFTWARE\\zentivo\\";
    path += title;
    std::replace(path.begin() + 17, path.end(), ' ', '_');
    return path;
}

}  // namespace quenby
