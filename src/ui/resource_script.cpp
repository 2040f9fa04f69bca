/*
 * Parses a script all or nothing: one malformed line discards the whole result.
 * parseResourceScript cuts the bytes into lines and takes the keyword, then parseLine sorts the
 * remaining tokens by their first character into numbers, text and flags. Numbers and flags each
 * keep their own order, but not their position relative to each other.
 */
#include "ui/resource_script.h"

#include <algorithm>
#include <charconv>

namespace quenby {

bool ScriptLine::hasFlag(std::string_view flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

namespace {

bool isSpace(char c) {
    // Counting '\r' as a space lets lines ending in "\r\n" parse like those ending in "\n".
    return c == ' ' || c == '\t' || c == '\r';
}

// Parses one line after the keyword.
bool parseLine(std::string_view rest, ScriptLine& line) {
    std::size_t i = 0;
    while (true) {
        while (i < rest.size() && isSpace(rest[i])) ++i;
        if (i == rest.size()) return true;
        if (rest[i] == '"') {
            if (line.text) return false;
            std::string text;
            ++i;
            bool closed = false;
            while (i < rest.size()) {
                char c = rest[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    if (i == rest.size()) return false;
                    char e = rest[i++];
                    // Only these two escapes exist, so a text containing \n as an escape makes the
                    // line malformed.
                    if (e != '"' && e != '\\') return false;
                    c = e;
                }
                text += c;
            }
            if (!closed) return false;
            // An empty pair of quotes still sets the text, which keeps it distinct from a line
            // without one.
            line.text = std::move(text);
            continue;
        }
        // A quote ends a word even without a space: 10"Open" gives the number 10 and the text
        // Open.
        std::size_t end = i;
        while (end < rest.size() && !isSpace(rest[end]) && rest[end] != '"') ++end;
        std::string_view word = rest.substr(i, end - i);
        i = end;
        if ((word[0] >= '0' && word[0] <= '9') || word[0] == '-') {
            int value = 0;
            auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
            // from_chars stops at the first character that does not fit, so 12px would pass as 12
            // without the pointer check. A lone '-' fails too.
            if (ec != std::errc() || ptr != word.data() + word.size()) return false;
            line.numbers.push_back(value);
        } else {
            line.flags.emplace_back(word);
        }
    }
}

}  // namespace

std::optional<std::vector<ScriptLine>> parseResourceScript(std::span<const std::uint8_t> bytes) {
    std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A trailing zero (texts embedded as C strings) ends the script.
    all = all.substr(0, all.find('\0'));
    std::vector<ScriptLine> lines;
    int lineNumber = 0;
    while (!all.empty()) {
        std::size_t cut = all.find('\n');
        std::string_view raw = all.substr(0, cut);
        all.remove_prefix(cut == std::string_view::npos ? all.size() : cut + 1);
        // Counted before blank and comment lines are skipped, so the number matches the line's
        // place in the script.
        ++lineNumber;
        std::size_t start = 0;
        while (start < raw.size() && isSpace(raw[start])) ++start;
        raw.remove_prefix(start);
        if (raw.empty() || raw[0] == '#') continue;
        // Only kept lines count towards the limit: the 1000th is accepted, the 1001st fails the
        // script.
        if (lines.size() == kMaxScriptLines) return std::nullopt;
        std::size_t end = 0;
        while (end < raw.size() && !isSpace(raw[end]) && raw[end] != '"') ++end;
        ScriptLine line;
        line.lineNumber = lineNumber;
        // A line that begins with a quote gets an empty keyword.
        line.keyword = std::string(raw.substr(0, end));
        if (!parseLine(raw.substr(end), line)) return std::nullopt;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace quenby
