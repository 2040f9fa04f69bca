#pragma once

#include "app/game_loop.h"
#include "engine/world.h"
#include "gfx/image_list.h"

namespace quenby {

// The frame clock showing the title picture of the archive ("intro.ani" in
// the colours of "intro.pal"), for as long as the program runs without the
// game. A picture that is missing leaves the screen black.
class TitleLoop : public GameLoop {
public:
    static constexpr int kArchiveId = 247;

    explicit TitleLoop(LoopDevices devices = programDevices());
    ~TitleLoop() override;

    // The title screen has no logic of its own.
    void onTick() override {}
    void newGame() { resetForNewGame(); }

    bool hasPicture() const { return !intro_.empty(); }
    World& world() { return world_; }

private:
    World world_;
    ImageList intro_;
};

}  // namespace quenby
