// Writes a UTF-8 source as the Windows-1252 text the program embeds.
//   quenby_encode_texts --plain IN OUT         the text as it is
//   quenby_encode_texts --table COUNT IN OUT   a string table: lines starting
//       with '#' are comments, line breaks are dropped, \n \r \\ are escapes;
//       the result must hold COUNT records of bracketed keys and ends in a zero.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "ui/windows1252.h"

namespace {

// An empty file gives an empty string; nullopt means that the file could not be opened.
std::optional<std::string> readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writing to a file that did not open sets the stream's failure state, so one result covers both
// cases.
bool writeFile(const char* path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

// The table's records with escapes resolved and comments and line breaks
// dropped.
std::optional<std::string> unfoldTable(std::string_view source) {
    // Lines are joined with nothing between them, so a record may be spread over several lines; a
    // break inside a text has to be written as \n.
    std::string out;
    std::istringstream lines{std::string(source)};
    std::string line;
    while (std::getline(lines, line)) {
        // Sources with CR LF line ends leave the CR on the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The '#' counts in the first column alone; further along it is part of the text.
        if (!line.empty() && line[0] == '#') continue;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] != '\\') {
                out += line[i];
                continue;
            }
            // Steps on to the escaped character, so that a doubled backslash before an "n" gives a
            // backslash and an "n", not a line break. A backslash that ends its line is an error,
            // not a continuation.
            if (++i == line.size()) return std::nullopt;
            switch (line[i]) {
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case '\\':
                    out += '\\';
                    break;
                default:
                    return std::nullopt;
            }
        }
    }
    return out;
}

// Counts the records and checks that each key is bracketed lower case.
int checkRecords(std::string_view table, std::string& problem) {
    // Returns the number of records, at least 1, or -1 with the reason in problem.
    constexpr std::string_view kKey = "|key|", kText = "|str|";
    if (table.substr(0, kKey.size()) != kKey) {
        problem = "the table does not begin with |key|";
        return -1;
    }
    int count = 0;
    std::size_t at = 0;
    // At the top of the loop "at" stands on a |key| marker; the search for the next one ends the
    // loop with npos.
    while (at != std::string_view::npos) {
        std::size_t keyBegin = at + kKey.size();
        // If a record lacks its |str|, this finds the one of the next record. The key then
        // contains "|" and fails the character check.
        std::size_t keyEnd = table.find(kText, keyBegin);
        if (keyEnd == std::string_view::npos) {
            problem = "a key without |str|";
            return -1;
        }
        std::string_view key = table.substr(keyBegin, keyEnd - keyBegin);
        // "[]" is too short to be a key. For "[ok]" the loop looks at positions 1 and 2 and stops
        // at the first character that is not allowed.
        bool bracketed = key.size() > 2 && key.front() == '[' && key.back() == ']';
        for (std::size_t i = 1; bracketed && i + 1 < key.size(); ++i) {
            char c = key[i];
            bracketed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        }
        if (!bracketed) {
            problem = "malformed key " + std::string(key);
            return -1;
        }
        ++count;
        // The search starts at |str|, so whatever lies before the next |key| belongs to the text.
        at = table.find(kKey, keyEnd);
    }
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view mode = argc > 1 ? argv[1] : "";
    bool table = mode == "--table" && argc == 5;
    if (!table && !(mode == "--plain" && argc == 4)) {
        std::fprintf(stderr, "usage: %s --plain IN OUT | --table COUNT IN OUT\n", argv[0]);
        return 2;
    }
    // Both forms end in IN OUT, whatever comes before.
    const char* inPath = argv[argc - 2];
    const char* outPath = argv[argc - 1];
    auto source = readFile(inPath);
    if (!source) {
        std::fprintf(stderr, "%s: cannot read\n", inPath);
        return 1;
    }
    // Escapes are resolved before the conversion; the characters looked for are ASCII and cannot
    // occur inside a longer UTF-8 sequence.
    std::optional<std::string> text = table ? unfoldTable(*source) : source;
    if (!text) {
        std::fprintf(stderr, "%s: bad escape\n", inPath);
        return 1;
    }
    auto encoded = quenby::utf8ToWindows1252(*text);
    if (!encoded) {
        std::fprintf(stderr, "%s: not UTF-8, or a character outside Windows-1252\n", inPath);
        return 1;
    }
    if (table) {
        std::string problem;
        int count = checkRecords(*encoded, problem);
        // A COUNT that is no number reads as 0, which checkRecords never returns, so it fails here
        // too.
        if (count != std::atoi(argv[2])) {
            std::fprintf(stderr, "%s: %s (%d records, %s expected)\n", inPath,
                         problem.empty() ? "wrong record count" : problem.c_str(), count, argv[2]);
            return 1;
        }
        *encoded += '\0';
    }
    if (!writeFile(outPath, *encoded)) {
        std::fprintf(stderr, "%s: cannot write\n", outPath);
        return 1;
    }
    return 0;
}
