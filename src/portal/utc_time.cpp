/*
 * Turns Unix seconds into UTC calendar fields and formats those as text.
 */
#include "portal/utc_time.h"

#include <ctime>

namespace quenby::portal {

std::string utcText(std::int64_t unixSeconds, const char* format) {
    std::time_t time = std::time_t(unixSeconds);
    std::tm parts{};
    if (::gmtime_r(&time, &parts) == nullptr) return {};
    char text[64];
    // The length is 0 when text and terminator exceed 64 bytes, giving an empty result.
    std::size_t length = std::strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

}  // namespace quenby::portal
