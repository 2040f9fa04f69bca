// The last and the best game kept in the data folder: where the folder is,
// which file each game goes to, and that a damaged file is said once and
// left out without costing a good one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/replay_store.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

Replay game(std::int32_t score) {
    Replay r;
    r.gameVersion = "0.1.0";
    r.seed = std::uint32_t(score) * 7;
    r.finalScore = score;
    r.ticks = 100;
    r.gameOver = true;
    r.changes = {{4, 0x10}, {9, 0}};
    return r;
}

// Standard error as a test reads it: the lines written to a memory stream.
class ErrorLines {
public:
    ErrorLines() : stream_(open_memstream(&text_, &size_)) {}
    ~ErrorLines() {
        std::fclose(stream_);
        std::free(text_);
    }
    std::FILE* stream() { return stream_; }
    std::string text() {
        std::fflush(stream_);
        return std::string(text_, size_);
    }

private:
    char* text_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* stream_;
};

// Sets an environment variable for the test's length.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ReplayFolder, IsAnAbsoluteXdgDataHomeElseTheHomesLocalShare) {
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv data("XDG_DATA_HOME", "/data/here");
        EXPECT_EQ(replayFolder(), "/data/here/quenby-cruise");
    }
    {
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(replayFolder(), "/home/player/.local/share/quenby-cruise");
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(replayFolder(), "/home/player/.local/share/quenby-cruise");
}

class ReplayStore : public ::testing::Test {
protected:
    std::optional<Replay> kept(ReplaySlot slot) {
        return loadReplay(replayFile(folder.path(), slot), errors.stream());
    }
    void writeText(ReplaySlot slot, const std::string& text) {
        std::ofstream(replayFile(folder.path(), slot), std::ios::binary) << text;
    }

    test::TempFolder folder;
    ErrorLines errors;
};

TEST_F(ReplayStore, EveryGameIsTheLastAndOnlyABetterOneTheBest) {
    EXPECT_FALSE(kept(ReplaySlot::Last));
    EXPECT_TRUE(keepReplay(folder.path(), game(300), errors.stream()));
    EXPECT_EQ(kept(ReplaySlot::Last), game(300));
    EXPECT_EQ(kept(ReplaySlot::Best), game(300));

    EXPECT_TRUE(keepReplay(folder.path(), game(120), errors.stream()));
    EXPECT_EQ(kept(ReplaySlot::Last), game(120));
    EXPECT_EQ(kept(ReplaySlot::Best), game(300));

    EXPECT_TRUE(keepReplay(folder.path(), game(300), errors.stream()));  // a tie keeps the older
    EXPECT_TRUE(keepReplay(folder.path(), game(301), errors.stream()));
    EXPECT_EQ(kept(ReplaySlot::Best), game(301));
    EXPECT_EQ(errors.text(), "");
}

TEST_F(ReplayStore, ADamagedFileIsSaidInOneLineAndTheBestItHeldIsReplaced) {
    writeText(ReplaySlot::Best, "QCRP\x01\x00 not a replay");
    EXPECT_FALSE(kept(ReplaySlot::Best));
    std::string file = replayFile(folder.path(), ReplaySlot::Best).string();
    EXPECT_EQ(errors.text(), "quenby-cruise: the replay " + file +
                                 " is too short to be a replay; it is left out\n");
    EXPECT_TRUE(keepReplay(folder.path(), game(5), errors.stream()));
    EXPECT_EQ(kept(ReplaySlot::Best), game(5));
}

TEST_F(ReplayStore, AFileThatCannotBeWrittenLeavesTheGoodOneBesideIt) {
    ASSERT_TRUE(keepReplay(folder.path(), game(50), errors.stream()));
    // The last game's place is taken by a folder: it cannot be replaced.
    std::filesystem::remove(replayFile(folder.path(), ReplaySlot::Last));
    std::filesystem::create_directory(replayFile(folder.path(), ReplaySlot::Last));
    EXPECT_FALSE(keepReplay(folder.path(), game(10), errors.stream()));
    EXPECT_EQ(kept(ReplaySlot::Best), game(50));
    EXPECT_NE(errors.text().find("cannot be written"), std::string::npos);
    // Nothing half written is left beside the files.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace quenby
