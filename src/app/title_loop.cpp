#include "app/title_loop.h"

#include "engine/picture_actor.h"
#include "gfx/data_stream.h"

namespace quenby {

TitleLoop::TitleLoop(LoopDevices devices) : GameLoop(devices) {
    openArchive(kArchiveId);
    // Frames are turned into colours through the screen's palette as they load.
    world_.palette.load("intro.pal");
    world_.palette.apply();
    intro_.load("intro.ani");
    closeArchive();
    if (Surface* picture = intro_.frame(0)) world_.create<PictureActor>(*picture);
    setWorld(&world_);
    resetForNewGame();
}

TitleLoop::~TitleLoop() = default;

}  // namespace quenby
