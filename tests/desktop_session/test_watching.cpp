// Replays in the window under openbox, with real key presses: the best
// game watched from the Spel menu with its label, played four times as
// fast with F and ended by Space without starting a game; and the best game
// as the title screen's demonstration after 20 s without input; with no
// game kept, the autopilot's game, which a click or a key ends.
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdlib>
#include <filesystem>

#include "app/app_state.h"
#include "desktop_fixture.h"
#include "game/car.h"
#include "game/game.h"
#include "support/temp_folder.h"
#include "ui/qt/main_window.h"

namespace quenby::testing {
namespace {

class WatchingTest : public DesktopFixture {
protected:
    void SetUp() override {
        // The kept best game: a corpus game in a data folder of the test's own.
        std::filesystem::path games = data_.path() / "quenby-cruise";
        std::filesystem::create_directories(games);
        std::filesystem::copy_file(std::string(QUENBY_REPLAY_CORPUS) + "/fire_hammered.qcr",
                                   games / "best.qcr");
        setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        DesktopFixture::SetUp();
    }
    void TearDown() override {
        DesktopFixture::TearDown();
        unsetenv("XDG_DATA_HOME");
    }

    quenby::test::TempFolder data_;
};

TEST_F(WatchingTest, TheBestGameFromTheMenuPlaysFastWithFAndSpaceEndsItWithoutAGame) {
    passFor(500);
    clickMenuItem(0, command::kWatchBest);
    ASSERT_TRUE(passUntil([&] { return game().watching(); }));
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
    EXPECT_FALSE(game().recording());
    key("f");
    ASSERT_TRUE(passUntil([&] { return game().watchSpeed() == 4; }));
    EXPECT_EQ(game().tickLengthMs(), 10u);
    key("space");
    ASSERT_TRUE(passUntil([&] { return !game().watching(); }));
    EXPECT_EQ(game().tickLengthMs(), 40u);
    ASSERT_TRUE(passUntil([&] { return game().currentWorld() == &game().introWorld(); }));
    passFor(1000);
    EXPECT_FALSE(game().recording());  // the Space that ended it started no game
    EXPECT_EQ(game().currentWorld(), &game().introWorld());
}

TEST_F(WatchingTest, AfterTwentySecondsOnTheTitleTheBestGamePlaysAsTheDemoUntilAKey) {
    passFor(15000);
    EXPECT_FALSE(game().watching());
    ASSERT_TRUE(passUntil([&] { return game().watching(); }));
    std::uint32_t playTime = playTimeTotal;
    passFor(2000);
    EXPECT_EQ(playTimeTotal, playTime);
    key("Escape");
    ASSERT_TRUE(passUntil([&] { return !game().watching(); }));
    EXPECT_FALSE(game().paused());  // Escape ended the demo, no pause menu
    passFor(500);
    EXPECT_FALSE(game().recording());
}

// No game kept yet: the demonstration is the autopilot's.
class AutopilotDemoTest : public DesktopFixture {
protected:
    void SetUp() override {
        setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
        DesktopFixture::SetUp();
    }
    void TearDown() override {
        DesktopFixture::TearDown();
        unsetenv("XDG_DATA_HOME");
    }
    // Waits on the title for the demo, sees the autopilot drive for 3 s
    // without a recording or play time; the play time then.
    std::uint32_t watchTheDemoDrive() {
        std::uint32_t playTime = playTimeTotal;
        passFor(15000);
        EXPECT_FALSE(game().watching());
        EXPECT_TRUE(passUntil([&] { return game().currentWorld() == &game().playWorld(); }));
        EXPECT_TRUE(game().watching());
        float startX = game().car()->position().x;
        passFor(3000);
        EXPECT_TRUE(game().watching());
        EXPECT_GT(game().car()->position().x, startX + 100);  // it drives on
        EXPECT_FALSE(game().recording());
        EXPECT_EQ(playTimeTotal, playTime);
        return playTime;
    }
    // Back on the title at once, where no game starts and the play time
    // stays as it was.
    void expectTheTitleStays(std::uint32_t playTime) {
        EXPECT_TRUE(passUntil([&] { return !game().watching(); }));
        EXPECT_TRUE(passUntil([&] { return game().currentWorld() == &game().introWorld(); }));
        passFor(1000);
        EXPECT_EQ(game().currentWorld(), &game().introWorld());
        EXPECT_FALSE(game().recording());
        EXPECT_EQ(playTimeTotal, playTime);
        EXPECT_FALSE(std::filesystem::exists(data_.path() / "quenby-cruise" / "last.qcr"));
    }

    quenby::test::TempFolder data_;
};

TEST_F(AutopilotDemoTest, WithNoGameKeptTheAutopilotIsTheDemoAndAClickOrAKeyEndsIt) {
    std::uint32_t playTime = watchTheDemoDrive();
    click(window().clientArea()->mapToGlobal(QPoint(150, 120)));
    expectTheTitleStays(playTime);

    playTime = watchTheDemoDrive();
    key("space");
    expectTheTitleStays(playTime);
}

}  // namespace
}  // namespace quenby::testing
