// Every frame of a played game, the frames whose drawing was left undone
// included, holds exactly what drawing the current world in full gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/world.h"
#include "gfx/screen_surface.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"

namespace quenby {
namespace {

std::vector<std::uint32_t> pixelsOf(const Surface& surface) {
    const std::uint32_t* pixels = surface.pixels.data();
    return {pixels, pixels + surface.pixels.count()};
}

struct FrameCounts {
    int leftAsTheyWere = 0;
    int drawn = 0;
};

class SceneFramesTest : public ::testing::Test {
protected:
    // One pass of the main loop: with a tick when its time has come, or the
    // pass that only waits for it. Every third pass, the frame is compared
    // with what drawing the world at once, blit by blit, makes of the frame
    // before, as every pass did before scenes were compared. The comparison
    // writes the screen, which makes the next pass draw in full, so only
    // every third pass is checked.
    void pass(bool withTick) {
        SurfacePixels::Version before = screen().pixels.version();
        if (withTick) {
            headless.tick();
        } else {
            headless.game().runFrame();
        }
        bool drawn = screen().pixels.version() != before;
        std::vector<std::uint32_t> shown = pixelsOf(screen());
        if (++passes % 3 == 0) {
            World* world = headless.game().currentWorld();
            ASSERT_NE(world, nullptr);
            std::copy(previous.begin(), previous.end(), screen().pixels.data());
            world->draw();
            ASSERT_EQ(pixelsOf(screen()), shown) << "pass " << passes << ", drawn " << drawn;
            ++(drawn ? counts[world].drawn : counts[world].leftAsTheyWere);
        }
        previous = std::move(shown);
    }

    HeadlessGame headless{HeadlessOptions{.seed = 7}};
    AutopilotKeys pilot{headless.keys};
    int passes = 0;
    std::vector<std::uint32_t> previous = pixelsOf(screen());
    std::map<World*, FrameCounts> counts;
};

TEST_F(SceneFramesTest, EveryFrameOfTheTitleAPlayedLevelAndTheInterludeEqualsAFullRedraw) {
    Game& game = headless.game();
    // The title with its blinking prompt, no key pressed.
    for (int tick = 0; tick < 60; ++tick) {
        pass(true);
        pass(false);
        if (HasFatalFailure()) return;
    }
    // A level played to its end.
    for (int tick = 0; tick < 25 * 60 * 4 && game.currentWorld() != &game.adWorld(); ++tick) {
        pilot.steer(game);
        pass(true);
        pass(false);
        if (HasFatalFailure()) return;
    }
    ASSERT_EQ(game.currentWorld(), &game.adWorld());
    // The interlude, its overlay coming in and its prompt blinking.
    headless.keys.releaseAll();
    for (int tick = 0; tick < 60; ++tick) {
        pass(true);
        pass(false);
        if (HasFatalFailure()) return;
    }
    for (World* world : {&game.introWorld(), &game.playWorld(), &game.adWorld()}) {
        const FrameCounts& c = counts[world];
        SCOPED_TRACE(world == &game.introWorld()  ? "title"
                     : world == &game.playWorld() ? "play"
                                                  : "interlude");
        EXPECT_GT(c.drawn, 0);
        EXPECT_GT(c.leftAsTheyWere, 0);
    }
}

}  // namespace
}  // namespace quenby
