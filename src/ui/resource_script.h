#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// The line-based text form of the menu and dialog resources. Each line is a
// keyword followed by numbers, one quoted text in double quotes (a
// backslash escapes a quote or a backslash) and flag words; '#' starts a
// comment line; blank lines are skipped.
struct ScriptLine {
    int lineNumber = 0;
    std::string keyword;
    std::vector<int> numbers;
    std::optional<std::string> text;
    std::vector<std::string> flags;

    bool hasFlag(std::string_view flag) const;
};

// Splits the script; none when a line is malformed (an unterminated text,
// a number out of range, a second text, or more than kMaxLines lines).
std::optional<std::vector<ScriptLine>> parseResourceScript(std::span<const std::uint8_t> bytes);

constexpr std::size_t kMaxScriptLines = 1000;

}  // namespace quenby
