/*
 * Writes text to a C stream and flushes it, so that a failure of buffered output shows in the
 * result.
 */
#include "app/console.h"

#include <string>

namespace quenby {

bool writeWhole(std::FILE* stream, std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
           std::fflush(stream) == 0;
}

bool printErrorLine(std::string_view text) {
    // Joined first, so the line goes out in one write.
    std::string line(text);
    line += '\n';
    return writeWhole(stderr, line);
}

}  // namespace quenby
