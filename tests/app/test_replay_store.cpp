// The last and the best game kept in the data folder: where the folder is,
// which file each game goes to, and that a damaged file is said once and
// left out without costing a good one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/replay_store.h"
#include "platform/registry.h"
#include "support/temp_folder.h"
#include "testing/memory_registry.h"

namespace quenby {
namespace {

// Every varying field comes from the score, so two games compare equal exactly when their scores
// do: game(300) has seed 2100 and final score 300. The other fields are fixed, and the two changes
// give the stored form a list to carry.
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
    // Members are initialised in the order they are declared, so text_ and size_ must stay above
    // stream_. Otherwise their own initialisers would run after open_memstream had already been
    // given their addresses.
    ErrorLines() : stream_(open_memstream(&text_, &size_)) {}
    ~ErrorLines() {
        // Closing comes first because it may still move or grow the buffer. After that the buffer
        // belongs to the caller and is released with free, not delete.
        std::fclose(stream_);
        std::free(text_);
    }
    std::FILE* stream() { return stream_; }
    std::string text() {
        // The stream updates text_ and size_ only on a flush or close, so reading them without
        // this could give stale values. Nothing is cleared, so each call returns all lines written
        // since construction.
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
        // The old value is copied, since the pointer from getenv may become invalid once the
        // variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        // A null value removes the variable for the scope, which is different from setting it to
        // an empty text.
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // A variable that was unset before is unset again rather than left empty.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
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
        // A relative path is passed over as if the variable were unset, so the folder falls back
        // to the one under HOME.
        ScopedEnv data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(replayFolder(), "/home/player/.local/share/quenby-cruise");
    }
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(replayFolder(), "/home/player/.local/share/quenby-cruise");
}

// The same rules on either shelf: the data folder's files and the values
// of a settings key (the page's local storage).
enum class ShelfKind { Files, Key };

// Each test in this suite runs once per shelf kind and reaches the store only through the helpers
// and the ReplayShelf interface, so both kinds must behave alike, down to the error text.
class ReplayStore : public ::testing::TestWithParam<ShelfKind> {
protected:
    ReplayStore() {
        if (GetParam() == ShelfKind::Files) {
            shelf = std::make_unique<FileReplayShelf>(folder.path());
        } else {
            shelf = std::make_unique<RegistryReplayShelf>(registry, "SOFTWARE\\test\\Replays");
        }
    }
    std::optional<Replay> kept(ReplaySlot slot) {
        return loadReplay(*shelf, slot, errors.stream());
    }
    bool keep(const Replay& replay) { return keepReplay(*shelf, replay, errors.stream()); }
    void writeText(ReplaySlot slot, const std::string& text) {
        // An empty string from write means success; other text would be the reason it failed. The
        // bytes go straight to the slot, past keepReplay, which is how a test plants damaged data.
        ASSERT_EQ(shelf->write(slot, std::vector<std::uint8_t>(text.begin(), text.end())), "");
    }

    // The folder and the registry are declared before the shelf that uses them, so they are built
    // first and destroyed last.
    test::TempFolder folder;
    MemoryRegistry registry;
    std::unique_ptr<ReplayShelf> shelf;
    ErrorLines errors;
};

TEST_P(ReplayStore, EveryGameIsTheLastAndOnlyABetterOneTheBest) {
    EXPECT_FALSE(kept(ReplaySlot::Last));
    EXPECT_TRUE(keep(game(300)));
    EXPECT_EQ(kept(ReplaySlot::Last), game(300));
    EXPECT_EQ(kept(ReplaySlot::Best), game(300));

    // A lower score replaces the last game but not the best: after 300 and then 120, the slots
    // hold 120 and 300.
    EXPECT_TRUE(keep(game(120)));
    EXPECT_EQ(kept(ReplaySlot::Last), game(120));
    EXPECT_EQ(kept(ReplaySlot::Best), game(300));

    EXPECT_TRUE(keep(game(300)));  // a tie keeps the older
    EXPECT_TRUE(keep(game(301)));
    EXPECT_EQ(kept(ReplaySlot::Best), game(301));
    EXPECT_EQ(errors.text(), "");
}

TEST_P(ReplayStore, ADamagedOneIsSaidInOneLineAndTheBestItHeldIsReplaced) {
    // The length is passed because the text contains a zero byte; without it the string would end
    // after five bytes.
    writeText(ReplaySlot::Best, std::string("QCRP\x01\x00 not a replay", 18));
    EXPECT_FALSE(kept(ReplaySlot::Best));
    EXPECT_EQ(errors.text(), "quenby-cruise: the replay " + shelf->place(ReplaySlot::Best) +
                                 " is too short to be a replay; it is left out\n");
    // Even a score of 5 becomes the best, because an unreadable best counts as none and sets no
    // score to beat.
    EXPECT_TRUE(keep(game(5)));
    EXPECT_EQ(kept(ReplaySlot::Best), game(5));
    EXPECT_EQ(kept(ReplaySlot::Last), game(5));
}

INSTANTIATE_TEST_SUITE_P(Shelves, ReplayStore, ::testing::Values(ShelfKind::Files, ShelfKind::Key),
                         [](const auto& info) {
                             // The result becomes part of the test name, so it must be unique and
                             // hold only letters, digits and underscores.
                             return info.param == ShelfKind::Files ? "Files" : "SettingsKey";
                         });

TEST(ReplayShelfPlaces, NameTheFileOrTheKeysValue) {
    FileReplayShelf files("/data/quenby-cruise");
    EXPECT_EQ(files.place(ReplaySlot::Last), "/data/quenby-cruise/last.qcr");
    EXPECT_EQ(files.place(ReplaySlot::Best), "/data/quenby-cruise/best.qcr");
    MemoryRegistry registry;
    RegistryReplayShelf key(registry, "SOFTWARE\\test\\Replays");
    EXPECT_EQ(key.place(ReplaySlot::Best), "SOFTWARE\\test\\Replays\\best");
}

TEST(ReplayShelfInAKey, AValueThatIsNotBinaryIsLeftOut) {
    MemoryRegistry registry;
    RegistryReplayShelf shelf(registry, "SOFTWARE\\test\\Replays");
    // The text is written to the registry directly to give the value the String type. The expected
    // message is about the type, although four bytes would also be too short, so the type is
    // judged before the content.
    std::string text = "QCRP";
    registry.createKey("SOFTWARE\\test\\Replays")
        ->set("last", RegistryType::String,
              std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ErrorLines errors;
    EXPECT_FALSE(loadReplay(shelf, ReplaySlot::Last, errors.stream()));
    EXPECT_EQ(errors.text(),
              "quenby-cruise: the replay SOFTWARE\\test\\Replays\\last is not binary; it is left "
              "out\n");
}

class ReplayFiles : public ::testing::Test {
protected:
    std::optional<Replay> kept(ReplaySlot slot) {
        // A new shelf is made for each read, so the result comes from what is in the folder and
        // not from an object used earlier.
        FileReplayShelf shelf(folder.path());
        return loadReplay(shelf, slot, errors.stream());
    }

    test::TempFolder folder;
    ErrorLines errors;
};

TEST_F(ReplayFiles, AFileThatCannotBeWrittenLeavesTheGoodOneBesideIt) {
    ASSERT_TRUE(keepReplay(folder.path(), game(50), errors.stream()));
    // The last game's place is taken by a folder: it cannot be replaced.
    std::filesystem::remove(replayFile(folder.path(), ReplaySlot::Last));
    // A file cannot be moved or opened for writing over a folder, so saving the last game fails
    // whatever rights the test runs with.
    std::filesystem::create_directory(replayFile(folder.path(), ReplaySlot::Last));
    EXPECT_FALSE(keepReplay(folder.path(), game(10), errors.stream()));
    // The best is still 50, both because 10 does not beat it and because the failed write left its
    // file alone.
    EXPECT_EQ(kept(ReplaySlot::Best), game(50));
    EXPECT_NE(errors.text().find("cannot be written"), std::string::npos);
    // Nothing half written is left beside the files.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        (void)entry;
        ++files;
    }
    // The two entries are the folder standing in for the last game and the file of the best one. A
    // temporary file left behind would make three.
    EXPECT_EQ(files, 2);
}

}  // namespace
}  // namespace quenby
