#pragma once

#include <cstdint>
#include <string>

namespace quenby::portal {

// Seconds since 1970 as UTC text in a strftime format; empty when the time
// cannot be shown.
std::string utcText(std::int64_t unixSeconds, const char* format);

}  // namespace quenby::portal
