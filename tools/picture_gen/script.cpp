/*
 * Reads the line-based drawing language into a tree of statements. parseScript tokenizes all lines
 * first, then parseBlock walks them with one shared index, calling itself for nested blocks and
 * parsePixelRows for pixel art. Errors go to Diagnostics and parsing carries on, so one run can
 * report several problems and the returned tree may be incomplete. Callers have to check
 * Diagnostics before they rely on it.
 */
#include "picture_gen/script.h"

#include <cctype>
#include <set>
#include <sstream>

namespace quenby::pictures {
namespace {

const std::set<std::string>& blockCommands() {
    static const std::set<std::string> names = {"def",    "sprite", "frame",  "png",    "group",
                                                "repeat", "if",     "pixels", "palette"};
    return names;
}

bool isIdentifier(const std::string& text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'))
        return false;
    for (char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    }
    return true;
}

// Expects at least one token. Positional words keep their double quotes, while option values lose
// them: label="a b" becomes the option label with the value a b.
Statement makeStatement(const std::vector<std::string>& tokens, const std::string& where) {
    Statement s;
    s.command = tokens[0];
    s.where = where;
    for (size_t i = 1; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        size_t eq = t.find('=');
        // The text before the first '=' must be an identifier, so a word such as (a==b) stays
        // positional.
        if (t[0] != '"' && eq != std::string::npos && eq > 0 && isIdentifier(t.substr(0, eq))) {
            std::string value = t.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            s.options.emplace_back(t.substr(0, eq), value);
        } else {
            s.words.push_back(t);
        }
    }
    return s;
}

// The raw text is kept beside the tokens because pixel rows need their exact spacing and any '#'
// that tokenize would take for a comment.
struct Line {
    std::vector<std::string> tokens;
    std::string raw;
    std::string where;
};

// Builds the statement tree from the lines, starting at index i; stops at
// an "end" or "else" that closes an enclosing block (left for the caller).
std::vector<Statement> parseBlock(const std::vector<Line>& lines, size_t& i, bool nested,
                                  Diagnostics& diagnostics);

// Blocks don't nest here: the first "end" closes the pixels block, and lines without a bar become
// plain statements in its body.
void parsePixelRows(const std::vector<Line>& lines, size_t& i, Statement& block,
                    Diagnostics& diagnostics) {
    for (; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.tokens.empty()) continue;
        if (line.tokens[0] == "end") {
            ++i;
            return;
        }
        if (line.tokens[0][0] == '|') {
            size_t bar = line.raw.find('|');
            // Leading blanks are columns of the picture and stay, trailing ones are dropped: "  |
            // ab  " gives " ab". Rows can thus differ in length.
            std::string row = line.raw.substr(bar + 1);
            while (!row.empty() && (row.back() == ' ' || row.back() == '\r')) row.pop_back();
            block.rows.push_back(row);
        } else {
            block.body.push_back(makeStatement(line.tokens, line.where));
        }
    }
    diagnostics.error(block.where, "pixels block without end");
}

std::vector<Statement> parseBlock(const std::vector<Line>& lines, size_t& i, bool nested,
                                  Diagnostics& diagnostics) {
    std::vector<Statement> out;
    while (i < lines.size()) {
        const Line& line = lines[i];
        if (line.tokens.empty()) {
            ++i;
            continue;
        }
        const std::string& command = line.tokens[0];
        if (command == "end" || command == "else") {
            if (!nested) {
                diagnostics.error(line.where, "'" + command + "' without a block");
                ++i;
                continue;
            }
            // The closing line is not consumed, so the caller can tell "else" from "end" and step
            // over it.
            return out;
        }
        Statement s = makeStatement(line.tokens, line.where);
        ++i;
        if (command == "pixels") {
            parsePixelRows(lines, i, s, diagnostics);
        } else if (blockCommands().count(command)) {
            s.body = parseBlock(lines, i, true, diagnostics);
            // tokens[0] exists here, because a nested parseBlock stops only at the end of the
            // input or on a line that holds "end" or "else".
            if (i < lines.size() && lines[i].tokens[0] == "else" && command == "if") {
                ++i;
                s.elseBody = parseBlock(lines, i, true, diagnostics);
            }
            if (i < lines.size() && lines[i].tokens[0] == "end") {
                ++i;
            } else {
                // The index stays on the offending line, so a stray "else" is seen again by the
                // enclosing block.
                diagnostics.error(s.where, "'" + command + "' without end");
            }
        }
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// With a repeated key the first one wins. The result can refer to fallback itself, so a caller
// that passes a temporary must copy the value within the same expression.
const std::string& Statement::option(const std::string& key, const std::string& fallback) const {
    for (const auto& [k, v] : options) {
        if (k == key) return v;
    }
    return fallback;
}

bool Statement::hasOption(const std::string& key) const {
    for (const auto& option : options) {
        if (option.first == key) return true;
    }
    return false;
}

void Diagnostics::error(const std::string& where, const std::string& message) {
    messages_.push_back(where + ": " + message);
}

// Quotes and parentheses stay in the tokens. "box (1 + 2) fill=#102030 # note" gives box, (1 + 2)
// and fill=#102030. An unclosed quote or parenthesis makes the rest of the line one token.
std::vector<std::string> tokenize(const std::string& line) {
    std::vector<std::string> tokens;
    std::string current;
    bool quoted = false;
    int depth = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        bool atTokenStart = current.empty() && !quoted && depth == 0;
        // A '#' opens a comment only at the start of a token and before a space, another '#' or
        // the line end, which leaves a colour such as #ff0000 intact.
        if (atTokenStart && c == '#' &&
            (i + 1 == line.size() || line[i + 1] == ' ' || line[i + 1] == '#')) {
            break;
        }
        if (c == '"') quoted = !quoted;
        if (!quoted && c == '(') ++depth;
        if (!quoted && c == ')' && depth > 0) --depth;
        if (!quoted && depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
            if (!current.empty()) tokens.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(current);
    return tokens;
}

std::vector<Statement> parseScript(const std::string& text, const std::string& fileName,
                                   Diagnostics& diagnostics) {
    std::vector<Line> lines;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines.push_back({tokenize(raw), raw, fileName + ":" + std::to_string(number)});
    }
    size_t i = 0;
    std::vector<Statement> out = parseBlock(lines, i, false, diagnostics);
    return out;
}

}  // namespace quenby::pictures
