/*
 * Keeps the best games as a sorted list and carries them between a text file, memory and the
 * screen. Loading reads a bounded piece of the file, splits it into lines and puts each valid one
 * through insert, as for a game just played, so order, size and limits hold whatever the file
 * says. Saving reads the old file again to look for damage, then writes a temporary file and
 * renames it over the old one. The lines for the screen are padded to a fixed width.
 */
#include "app/high_scores.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <system_error>

#include "ui/translator.h"
#include "ui/windows1252.h"

namespace quenby {

namespace {

// The width of the name column, so that every line is as wide as the rest.
constexpr std::size_t kShownNameLength = 14;
// A row: rank, score, level and date (30 characters), then the name.
constexpr std::size_t kRowLength = 30 + kShownNameLength;

// Empty fields are kept: "a\t\tb" gives three, and an empty text gives one empty field. The fields
// are views into line, which must outlive them.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        std::size_t end = line.find(separator, start);
        // For the last field end is npos, and substr cuts the huge count to what is left.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

template <typename Number>
std::optional<Number> number(std::string_view text, Number limit) {
    Number value{};
    // Nine digits at most, so that the largest value tried, 999999999, fits both number types used
    // here.
    if (text.empty() || text.size() > 9) return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end test refuses trailing text such as "12x"; the test against zero refuses the minus
    // sign that from_chars takes for an int.
    if (error != std::errc() || end != text.data() + text.size() || value < Number{} ||
        value > limit) {
        return std::nullopt;
    }
    return value;
}

bool isDate(std::string_view text) {
    // The length is tested first, as the indexing here and the substr calls below count on ten
    // characters.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    auto month = number<int>(text.substr(5, 2), 12);
    auto day = number<int>(text.substr(8, 2), 31);
    return number<int>(text.substr(0, 4), 9999) && month && *month >= 1 && day && *day >= 1;
}

// At most kMaxNameBytes, not cutting a UTF-8 sequence, without control
// characters.
std::string cleanName(std::string_view name) {
    std::string clean;
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
    }
    std::size_t size = std::min(clean.size(), HighScoreTable::kMaxNameBytes);
    // clean[size] is the first byte to be cut away. While it is a continuation byte, the cut lies
    // inside a character and moves back: for a two-byte character at bytes 23 and 24, size goes
    // from 24 to 23 and the character is dropped whole.
    while (size > 0 && size < clean.size() &&
           (static_cast<unsigned char>(clean[size]) & 0xC0) == 0x80) {
        --size;
    }
    clean.resize(size);
    return clean;
}

std::optional<HighScore> parseLine(std::string_view line) {
    std::vector<std::string_view> fields = split(line, '\t');
    if (fields.size() != 4) return std::nullopt;
    auto score = number<std::uint32_t>(fields[0], HighScoreTable::kMaxScore);
    auto level = number<int>(fields[1], HighScoreTable::kMaxLevel);
    if (!score || !level || !isDate(fields[2])) return std::nullopt;
    // A name that cleaning would change makes the line damaged instead of being mended here. Names
    // written by format have been through insert, so they pass unchanged.
    if (fields[3].size() > HighScoreTable::kMaxNameBytes || cleanName(fields[3]) != fields[3]) {
        return std::nullopt;
    }
    return HighScore{*score, *level, std::string(fields[2]), std::string(fields[3])};
}

}  // namespace

HighScoreTable HighScoreTable::parse(std::string_view text, int* damaged) {
    HighScoreTable table;
    int bad = 0;
    // Too long a text counts as one damage; its last line, cut anywhere, may count as another.
    if (text.size() > kMaxBytes) {
        text = text.substr(0, kMaxBytes);
        ++bad;
    }
    for (std::string_view line : split(text, '\n')) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (auto game = parseLine(line)) {
            // The result is ignored: a valid line that does not qualify, such as one with score 0,
            // is dropped without counting as damage.
            table.insert(*game);
        } else {
            ++bad;
        }
    }
    if (damaged) *damaged = bad;
    return table;
}

std::string HighScoreTable::format() const {
    // Both heading lines begin with '#', so parse skips them.
    std::string text =
        "# Quenby Cruise (Tarvo Edition): the best games on this machine.\n"
        "# score<tab>level<tab>date<tab>name, best first\n";
    for (const HighScore& game : entries_) {
        text += std::to_string(game.score) + '\t' + std::to_string(game.level) + '\t' + game.date +
                '\t' + game.name + '\n';
    }
    return text;
}

bool HighScoreTable::qualifies(std::uint32_t score) const {
    // back is reached only when the table is full. With a last score of 500, another 500 stays out
    // and 501 gets in.
    return score > 0 && (entries_.size() < kSize || score > entries_.back().score);
}

std::optional<std::size_t> HighScoreTable::insert(HighScore game) {
    // Limited before qualifies, so that the score compared is the score stored.
    game.score = std::min(game.score, kMaxScore);
    game.level = std::clamp(game.level, 0, kMaxLevel);
    if (!qualifies(game.score)) return std::nullopt;
    game.name = cleanName(game.name);
    // Finds the first entry with a lower score, so a tie goes below the older games: among 900,
    // 700, 700, 500 a new 700 gets rank 3.
    auto place =
        std::upper_bound(entries_.begin(), entries_.end(), game,
                         [](const HighScore& a, const HighScore& b) { return a.score > b.score; });
    // Taken before the insertion, which may make place invalid.
    std::size_t rank = std::size_t(place - entries_.begin());
    entries_.insert(place, std::move(game));
    // The entry dropped is never the new one, which beat the last entry to get in.
    if (entries_.size() > kSize) entries_.pop_back();
    return rank;
}

std::filesystem::path highScoreFile(const std::filesystem::path& settingsFolder) {
    return settingsFolder / "quenby-cruise-high-scores.txt";
}

namespace {

// The file's first kMaxBytes and one more, so that parse sees it is too long.
std::optional<std::string> readBounded(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(HighScoreTable::kMaxBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer sets the stream's fail state, which is the usual case here;
    // gcount says how much came in.
    text.resize(std::size_t(in.gcount()));
    return text;
}

}  // namespace

HighScoreTable loadHighScores(const std::filesystem::path& file) {
    auto text = readBounded(file);
    return text ? HighScoreTable::parse(*text) : HighScoreTable();
}

bool saveHighScores(const std::filesystem::path& file, const HighScoreTable& table) {
    // Failing to create the folder or to copy the damaged file does not stop the save; only the
    // write and the rename decide the result.
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (auto old = readBounded(file)) {
        int damaged = 0;
        HighScoreTable::parse(*old, &damaged);
        if (damaged > 0) {
            std::filesystem::path kept = file;
            kept += ".damaged";
            std::filesystem::copy_file(file, kept,
                                       std::filesystem::copy_options::overwrite_existing, error);
        }
    }
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        std::string text = table.format();
        out.write(text.data(), std::streamsize(text.size()));
        // Flushed before the test, since an error met only when the stream closes would go unseen.
        out.flush();
        if (!out) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The block above has closed the stream, so the whole text is handed over before the new file
    // takes the old one's name.
    std::filesystem::rename(temporary, file, error);
    if (!error) return true;
    std::filesystem::remove(temporary, error);
    return false;
}

std::vector<std::string> highScoreTableLines(const HighScoreTable& table, const Translator& texts) {
    std::vector<std::string> lines{texts.translate("[hs_title]"), ""};
    if (table.entries().empty()) {
        lines.push_back(texts.translate("[hs_empty]"));
        return lines;
    }
    // The column heads as wide as the rows, so that both centre alike.
    std::string columns = texts.translate("[hs_columns]");
    columns.resize(std::max(columns.size(), kRowLength), ' ');
    lines.push_back(columns);
    int rank = 0;
    for (const HighScore& game : table.entries()) {
        char row[48];
        // The widths add up to kRowLength's 30: 4 for the rank, 9 for the score, 6 for the level
        // and 11 for the date, each with its space.
        std::snprintf(row, sizeof row, "%2d. %8u %5d %s ", ++rank, unsigned(game.score), game.level,
                      game.date.c_str());
        // Names are typed in the game's own characters; one the code page
        // cannot show is left out.
        std::string name = utf8ToWindows1252(game.name).value_or("");
        // Cut after the conversion, when a character is one byte: a name of 5 gets 9 spaces, one
        // of 20 loses 6 characters. The min keeps the unsigned subtraction from going below zero.
        lines.push_back(
            row + name.substr(0, kShownNameLength) +
            std::string(kShownNameLength - std::min(name.size(), kShownNameLength), ' '));
    }
    return lines;
}

std::string todaysDate() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    // tm counts years from 1900 and months from 0. The zero padding gives the ten characters
    // isDate asks for.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace quenby
