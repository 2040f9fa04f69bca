// The local high-score table: its order and bound, its text, its file, and
// what a damaged file gives.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/high_scores.h"
#include "platform/embedded_resources.h"
#include "platform/resources.h"
#include "support/temp_folder.h"
#include "ui/translator.h"

namespace quenby {
namespace {

HighScore game(std::uint32_t score, std::string name = "anna", int level = 2) {
    return {score, level, "2027-01-04", std::move(name)};
}

// Read in binary, so that line ends are not translated and positions found in the text are byte
// positions in the file.
std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// insert returns the place taken, counted from 0, or nothing when the score does not get in. The
// second 500 lands at 2, below the first, and a score of 0 is refused though the table still has
// room.
TEST(HighScoreTable, KeepsTheTenBestBestFirstAndTheOlderOfTwoEqualAbove) {
    HighScoreTable table;
    EXPECT_EQ(table.insert(game(500, "a")), 0u);
    EXPECT_EQ(table.insert(game(900, "b")), 0u);
    EXPECT_EQ(table.insert(game(500, "c")), 2u);
    EXPECT_EQ(table.insert(game(0, "nothing")), std::nullopt);
    // The scores 600 to 606 fill places 1 to 7, between 900 and the two 500s, which brings the
    // table to ten entries.
    for (int i = 0; i < 7; ++i) table.insert(game(600 + i, "x"));
    ASSERT_EQ(table.entries().size(), 10u);
    EXPECT_EQ(table.entries().front().name, "b");
    EXPECT_EQ(table.entries()[8].name, "a");
    EXPECT_EQ(table.entries()[9].name, "c");
    // Full: a score equal to the last does not get in, a better one pushes it out.
    EXPECT_FALSE(table.qualifies(500));
    // 501 takes place 8 from "a", which moves down to 9, and "c" drops off the end.
    EXPECT_EQ(table.insert(game(501, "d")), 8u);
    EXPECT_EQ(table.entries()[8].name, "d");
    EXPECT_EQ(table.entries()[9].name, "a");
}

TEST(HighScoreTable, IsWrittenAsReadableLinesAndReadBack) {
    HighScoreTable table;
    table.insert({12345, 3, "2027-01-04", "Åsa"});
    table.insert({800, 1, "2026-12-31", "bo"});
    std::string text = table.format();
    EXPECT_NE(text.find("\n12345\t3\t2027-01-04\tÅsa\n800\t1\t2026-12-31\tbo\n"), std::string::npos)
        << text;
    // Starts at -1 so that the 0 expected below has to come from parse.
    int damaged = -1;
    HighScoreTable read = HighScoreTable::parse(text, &damaged);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(read.entries(), table.entries());
}

TEST(HighScoreTable, ADamagedLineIsLeftOutAndTheRestKept) {
    struct Case {
        const char* line;
    } cases[] = {
        {"12x\t1\t2027-01-04\tbo"},                          // score not a number
        {"-5\t1\t2027-01-04\tbo"},                           // negative
        {"100000000\t1\t2027-01-04\tbo"},                    // above the largest score
        {"100\t1000\t2027-01-04\tbo"},                       // above the largest level
        {"100\t1\t2027-13-04\tbo"},                          // no such month
        {"100\t1\t04.01.2027\tbo"},                          // another date format
        {"100\t1\t2027-01-04"},                              // a field missing
        {"100\t1\t2027-01-04\tbo\textra"},                   // a field too many
        {"100\t1\t2027-01-04\tabcdefghijklmnopqrstuvwxyz"},  // name too long
        {"100\t1\t2027-01-04\tb\x01o"},                      // a control character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        int damaged = 0;
        // Each damaged line stands between a good one and a comment: the good one must survive and
        // the comment must not be counted, so the count is exactly 1.
        std::string text = std::string("700\t2\t2027-01-01\tkept\n") + c.line + "\n# a comment\n";
        HighScoreTable table = HighScoreTable::parse(text, &damaged);
        EXPECT_EQ(damaged, 1);
        ASSERT_EQ(table.entries().size(), 1u);
        EXPECT_EQ(table.entries()[0], (HighScore{700, 2, "2027-01-01", "kept"}));
    }
}

TEST(HighScoreTable, ReadsAtMostItsBoundAndCutsANewName) {
    std::string text;
    while (text.size() <= HighScoreTable::kMaxBytes) text += "5\t1\t2027-01-01\tfiller\n";
    // This better score begins past kMaxBytes; were it read, it would stand first with 999 instead
    // of 5.
    text += "999\t1\t2027-01-01\tlate\n";
    int damaged = 0;
    HighScoreTable table = HighScoreTable::parse(text, &damaged);
    EXPECT_GE(damaged, 1);
    EXPECT_EQ(table.entries().front().score, 5u);

    HighScoreTable named;
    named.insert(game(10, "a very long name\twith a tab that goes on"));
    // The tab is dropped without a space in its place, and 24 bytes remain: 16 for "a very long
    // name" and 8 for "with a t".
    EXPECT_EQ(named.entries()[0].name, "a very long namewith a t");
    named.insert(game(20, "åååååååååååååå"));  // 28 bytes: cut between characters
    // Fourteen letters are cut because the limit counts bytes, two for each å; the score of 20
    // puts this entry above the first.
    EXPECT_EQ(named.entries()[0].name, "åååååååååååå");
}

TEST(HighScoreFile, IsSavedWholeAndADamagedFileIsKeptBesideIt) {
    test::TempFolder folder;
    std::filesystem::path file = highScoreFile(folder.path() / "zentivo");
    EXPECT_TRUE(loadHighScores(file).entries().empty());

    HighScoreTable table;
    table.insert(game(300));
    ASSERT_TRUE(saveHighScores(file, table));
    EXPECT_EQ(loadHighScores(file).entries(), table.entries());
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

    std::ofstream(file, std::ios::app) << "garbage\n";
    EXPECT_EQ(loadHighScores(file).entries(), table.entries());
    table.insert(game(400));
    ASSERT_TRUE(saveHighScores(file, table));
    // "garbage\n" is 8 bytes, so finding it 8 from the end shows that the copy still ends with the
    // appended line. A missing copy reads as empty text and fails here too, since npos is not 0 -
    // 8.
    EXPECT_EQ(fileText(file.string() + ".damaged").find("garbage"),
              fileText(file.string() + ".damaged").size() - 8);
    EXPECT_EQ(loadHighScores(file).entries().size(), 2u);
}

TEST(HighScoreFile, AFolderOrAMissingFolderInItsPlaceGivesAnEmptyTable) {
    test::TempFolder folder;
    std::filesystem::path file = highScoreFile(folder.path());
    // A folder takes the place of the score file, so loading must give an empty table, and saving
    // must return false and leave the folder alone.
    std::filesystem::create_directories(file);
    EXPECT_TRUE(loadHighScores(file).entries().empty());
    EXPECT_FALSE(saveHighScores(file, HighScoreTable()));
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(HighScoreLines, AreTheTitleTheColumnsAndOneRowAGameAllAsWideAsEachOther) {
    auto bytes = embeddedResources().find(ResourceType::RawData, "strings_en");
    ASSERT_TRUE(bytes);
    Translator texts;
    texts.loadTable(std::string(bytes->begin(), bytes->end()));
    // An empty table gives a message in place of the column heads.
    EXPECT_EQ(highScoreTableLines(HighScoreTable(), texts),
              (std::vector<std::string>{"High scores on this machine", "", "No games yet"}));
    HighScoreTable table;
    table.insert({12450, 4, "2027-01-02", "\xC3\x85sa"});  // Åsa in UTF-8
    table.insert({310, 1, "2027-01-04", ""});
    std::vector<std::string> lines = highScoreTableLines(table, texts);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "       Score Level Date       Name          ");
    // Å is two bytes in UTF-8 and one in Windows-1252, so the padding has to be counted on the
    // converted name for the row to keep its width.
    EXPECT_EQ(lines[3], " 1.    12450     4 2027-01-02 \xC5sa           ");  // Windows-1252
    EXPECT_EQ(lines[4], " 2.      310     1 2027-01-04               ");
}

}  // namespace
}  // namespace quenby
