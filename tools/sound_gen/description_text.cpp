/*
 * Cuts a description into numbered lines of words, and supplies the number parsers and the error
 * form used with them. Blank and comment lines are counted though dropped, so a reported number
 * matches the text.
 */
#include "sound_gen/description_text.h"

#include <charconv>
#include <sstream>

namespace quenby {

std::vector<DescriptionLine> splitDescription(std::string_view text) {
    std::vector<DescriptionLine> lines;
    int number = 0;
    std::size_t pos = 0;
    // With <= a last line without a newline is read, and so is an empty text; setting pos to end +
    // 1 then ends the loop.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++number;
        // A comment is a "#" standing alone as a word start ("# ..."), so that
        // sharps such as "F#5", "C#m" or "#4" stay words.
        for (std::size_t k = 0; k < line.size(); ++k) {
            bool startsWord = k == 0 || line[k - 1] == ' ' || line[k - 1] == '\t';
            // A '\r' also ends the word, so a lone "#" works with Windows line ends.
            bool endsWord = k + 1 == line.size() || line[k + 1] == ' ' || line[k + 1] == '\t' ||
                            line[k + 1] == '\r';
            if (line[k] == '#' && startsWord && endsWord) {
                line = line.substr(0, k);
                break;
            }
        }
        std::istringstream words{std::string(line)};
        DescriptionLine parsed{number, {}};
        for (std::string word; words >> word;) parsed.words.push_back(word);
        if (!parsed.words.empty()) lines.push_back(std::move(parsed));
        pos = end + 1;
    }
    return lines;
}

bool parseNumber(const std::string& word, double& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    // ptr must reach the end, so "12x" is refused; value may have been changed by then.
    return ec == std::errc() && ptr == last;
}

bool parseInteger(const std::string& word, int& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

std::string lineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

}  // namespace quenby
