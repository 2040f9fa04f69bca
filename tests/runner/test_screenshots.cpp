#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <string>

#include "runner/play_session.h"
#include "support/temp_folder.h"

namespace quenby {
namespace {

// The pictures the AppStream metadata shows: a played level of the real
// game gives the title screen, the road and the school, each at twice the
// picture's size.
TEST(Screenshots, APlayedLevelGivesTheTitleTheRoadAndTheSchool) {
    test::TempFolder folder;
    PlayOptions options;
    options.seed = 7;
    options.levelEnds = 1;
    options.quiet = true;
    options.screenshotFolder = folder.path().string();
    PlaySession session(options);
    PlaySummary summary = session.run();
    ASSERT_EQ(summary.levelsWon + summary.levelsFailed, 1);
    EXPECT_EQ(summary.screenshotsWritten, 3);

    QImage title(QString::fromStdString((folder.path() / "title.png").string()));
    QImage play(QString::fromStdString((folder.path() / "play.png").string()));
    QImage school(QString::fromStdString((folder.path() / "school.png").string()));
    for (const QImage* shot : {&title, &play, &school}) {
        EXPECT_EQ(shot->width(), 2 * kScreenWidth);
        EXPECT_EQ(shot->height(), 2 * kScreenHeight);
    }
    EXPECT_NE(title, play);
    EXPECT_NE(play, school);
    EXPECT_NE(title, school);
}

// Without a level end at the school there is no school picture.
TEST(Screenshots, AGameStoppedBeforeTheSchoolLacksItsPicture) {
    test::TempFolder folder;
    PlayOptions options;
    options.seed = 7;
    options.maxTicks = 600;
    options.quiet = true;
    options.screenshotFolder = folder.path().string();
    PlaySession session(options);
    PlaySummary summary = session.run();
    EXPECT_EQ(summary.screenshotsWritten, 2);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "play.png"));
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "school.png"));
}

}  // namespace
}  // namespace quenby
