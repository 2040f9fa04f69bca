#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// One meaningful line of a sound or tune description: its number in the
// file (for error messages) and its whitespace-separated words.
struct DescriptionLine {
    int number = 0;
    std::vector<std::string> words;
};

// Splits a description into lines of words; a "#" on its own (followed by
// a space or the line's end) starts a comment; blank lines are dropped.
std::vector<DescriptionLine> splitDescription(std::string_view text);

// Whole-word number parsers: false unless the entire word is a number.
bool parseNumber(const std::string& word, double& value);
bool parseInteger(const std::string& word, int& value);

// "line N: message", the form every description error takes.
std::string lineError(int line, const std::string& message);

}  // namespace quenby
