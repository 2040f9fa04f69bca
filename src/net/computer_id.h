#pragma once

#include <string>
#include <string_view>

#include "platform/guid.h"
#include "platform/registry.h"

namespace quenby {

// The machine's identity: a random GUID made on first use and kept in the
// registry, so the score server and the portal can tell machines apart.
// All zero until ensure has loaded or made it.
class ComputerId {
public:
    static constexpr std::string_view kKeyPath = "SOFTWARE\\zen-tivo\\ComputerID";
    static constexpr std::string_view kValueName = "ID";

    // Loads the stored identity; when there is none (or it is longer than 16
    // bytes) makes a new one and stores it. A shorter stored value replaces
    // only its leading bytes. When the key cannot be opened, or no GUID can
    // be made, the identity stays as it is.
    void ensure(Registry& registry, GuidGenerator& generator);

    // 8-4-4-4-12 upper-case hex digits: the three numbers little-endian, then
    // the eight single bytes (36 characters).
    std::string text() const;

    const Guid& bytes() const { return bytes_; }
    void setBytes(const Guid& bytes) { bytes_ = bytes; }

private:
    Guid bytes_{};
};

// The program's identity.
ComputerId& computerId();

}  // namespace quenby
