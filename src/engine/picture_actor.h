#pragma once

#include "engine/actor.h"

namespace quenby {

class Surface;

// Draws one whole picture with its top-left corner at the actor's position.
class PictureActor : public Actor {
public:
    // At (0, 0, 200); the picture is not owned.
    explicit PictureActor(Surface& picture);

    void draw() override;

    Surface* picture;
};

}  // namespace quenby
