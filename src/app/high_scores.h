#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenby {

class Translator;

// One game in the table: its score, the level it reached, the day it was
// played (YYYY-MM-DD) and the name the player gave.
struct HighScore {
    std::uint32_t score = 0;
    int level = 0;
    std::string date;
    std::string name;  // UTF-8
    bool operator==(const HighScore&) const = default;
};

// The ten best games on this machine, best first; of two equal scores the
// older stays above. Kept as readable text, one game a line:
//   SCORE<tab>LEVEL<tab>YYYY-MM-DD<tab>NAME
// with lines beginning with '#' as comments. Reading is bounded (kMaxBytes,
// kMaxNameBytes) and a damaged line is left out; whatever is damaged never
// stops the program.
class HighScoreTable {
public:
    static constexpr std::size_t kSize = 10;
    static constexpr std::size_t kMaxBytes = 16 * 1024;
    static constexpr std::size_t kMaxNameBytes = 24;
    static constexpr std::uint32_t kMaxScore = 99999999;
    static constexpr int kMaxLevel = 999;

    // The table a text holds; how many lines were damaged goes to damaged.
    static HighScoreTable parse(std::string_view text, int* damaged = nullptr);
    std::string format() const;

    const std::vector<HighScore>& entries() const { return entries_; }
    // Whether a game of this score gets into the table.
    bool qualifies(std::uint32_t score) const;
    // Puts the game in its place; its rank (0 for the best), or none when
    // it does not qualify. The name is cut to kMaxNameBytes and loses its
    // tabs and line breaks.
    std::optional<std::size_t> insert(HighScore game);

private:
    std::vector<HighScore> entries_;
};

// The table's file in the settings folder.
std::filesystem::path highScoreFile(const std::filesystem::path& settingsFolder);
// The table in the file: empty when it is missing or unreadable.
HighScoreTable loadHighScores(const std::filesystem::path& file);
// Writes the table whole (a temporary file renamed into place); a file that
// had damaged lines is first kept beside it as FILE.damaged. False when the
// table could not be written.
bool saveHighScores(const std::filesystem::path& file, const HighScoreTable& table);

// The table as lines in the game's font (Windows-1252): the title, the
// columns, one line a game, or a line that says there are none.
std::vector<std::string> highScoreTableLines(const HighScoreTable& table, const Translator& texts);

// Today's local date as YYYY-MM-DD.
std::string todaysDate();

}  // namespace quenby
