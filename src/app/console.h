#pragma once

#include <cstdio>
#include <string_view>

namespace quenby {

// Writes text whole to the stream and flushes it; false when it could not
// be written (a pipe whose reader has gone, a full disk). The program
// ignores SIGPIPE, so a closed pipe is such a failure, not the end.
bool writeWhole(std::FILE* stream, std::string_view text);

// A line (text and a line feed) on standard error.
bool printErrorLine(std::string_view text);

}  // namespace quenby
