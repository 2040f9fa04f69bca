#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quenby::pictures {

// One line of a drawing source: a command, its positional words and its
// key=value options, and for block commands the lines up to the matching
// "end" (and, for "if", the lines after "else").
struct Statement {
    std::string command;
    std::vector<std::string> words;
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<Statement> body;
    std::vector<Statement> elseBody;
    std::vector<std::string> rows;  // the "|" rows of a pixels block
    std::string where;              // "file:line", for messages

    // The value of option key, or fallback when it is not given.
    const std::string& option(const std::string& key, const std::string& fallback) const;
    bool hasOption(const std::string& key) const;
};

// Collects the problems found while reading and drawing; the generator
// fails when there is any.
class Diagnostics {
public:
    void error(const std::string& where, const std::string& message);
    bool ok() const { return messages_.empty(); }
    const std::vector<std::string>& messages() const { return messages_; }

private:
    std::vector<std::string> messages_;
};

// Splits one source line into tokens: whitespace separates them, except
// inside double quotes and parentheses; a line starting with "#" or a
// " # " sequence begins a comment.
std::vector<std::string> tokenize(const std::string& line);

// Reads a whole source text into statements. Block commands are def,
// sprite, frame, png, group, repeat, if (with else), palette and pixels.
std::vector<Statement> parseScript(const std::string& text, const std::string& fileName,
                                   Diagnostics& diagnostics);

}  // namespace quenby::pictures
