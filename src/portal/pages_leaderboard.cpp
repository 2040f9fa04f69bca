#include "portal/pages_leaderboard.h"

namespace quenby::portal {

namespace {

// The length of the first character: a whole UTF-8 sequence, so a mask
// never cuts one in two.
std::size_t firstCharacterLength(std::string_view text) {
    std::size_t length = 1;
    while (length < text.size() && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) {
        ++length;
    }
    return length;
}

}  // namespace

std::string displayName(std::string_view address, bool showable) {
    std::string_view local = address.substr(0, address.find('@'));
    if (showable && !local.empty()) return std::string(local);
    if (local.empty()) return "***";
    return std::string(local.substr(0, firstCharacterLength(local))) + "***";
}

}  // namespace quenby::portal
