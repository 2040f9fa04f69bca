/*
 * Loads the machine's GUID from the registry or makes and stores one, and formats it as text.
 * `ensure` has to run before `text` gives more than zeros, unless the bytes were set directly.
 */
#include "net/computer_id.h"

#include <algorithm>

namespace quenby {

void ComputerId::ensure(Registry& registry, GuidGenerator& generator) {
    std::unique_ptr<RegistryKey> key = registry.createKey(kKeyPath);
    if (!key) return;
    if (auto stored = key->query(kValueName, bytes_.size())) {
        std::size_t count = std::min(stored->data.size(), bytes_.size());
        // Copies no more than was stored, so a short value cannot be read past its end.
        std::copy_n(stored->data.begin(), count, bytes_.begin());
        return;
    }
    std::optional<Guid> fresh = generator.newGuid();
    if (!fresh) return;
    // Set before the registry write, so this run has the new identity whatever becomes of the
    // write.
    bytes_ = *fresh;
    key->set(kValueName, RegistryType::Binary, bytes_);
}

std::string ComputerId::text() const {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    auto put = [&](std::uint8_t byte) {
        out += kHex[byte >> 4];
        out += kHex[byte & 0x0F];
    };
    // The 32-bit and the two 16-bit numbers are stored little-endian and
    // written most significant digit first.
    for (int i = 3; i >= 0; --i) put(bytes_[i]);
    out += '-';
    put(bytes_[5]);
    put(bytes_[4]);
    out += '-';
    put(bytes_[7]);
    put(bytes_[6]);
    out += '-';
    put(bytes_[8]);
    put(bytes_[9]);
    out += '-';
    for (int i = 10; i < 16; ++i) put(bytes_[i]);
    return out;
}

ComputerId& computerId() {
    static ComputerId instance;
    return instance;
}

}  // namespace quenby
