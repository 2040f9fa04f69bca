/*
 * Draws 16 bytes from the kernel and overwrites the version and variant bits in them.
 */
#include "platform/guid.h"

#include <sys/random.h>

#include <cerrno>

namespace quenby {

void markRandomGuid(Guid& guid) {
    // The third number is stored little-endian: its high byte is byte 7.
    guid[7] = std::uint8_t((guid[7] & 0x0F) | 0x40);
    // The top two bits become 10, so 0xFF turns into 0xBF.
    guid[8] = std::uint8_t((guid[8] & 0x3F) | 0x80);
}

std::optional<Guid> RandomGuidGenerator::newGuid() {
    Guid guid{};
    std::size_t filled = 0;
    while (filled < guid.size()) {
        ssize_t got = getrandom(guid.data() + filled, guid.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        // getrandom may deliver fewer bytes than asked; the next round continues behind them.
        filled += std::size_t(got);
    }
    markRandomGuid(guid);
    return guid;
}

GuidGenerator& systemGuidGenerator() {
    static RandomGuidGenerator instance;
    return instance;
}

}  // namespace quenby
