/*
 * Draws a borrowed picture at the actor's pixel position, and nothing while hidden or without a
 * picture or target.
 */
#include "engine/picture_actor.h"

#include "gfx/surface.h"

namespace quenby {

PictureActor::PictureActor(Surface& image) : picture(&image) {
    category = 2;
    setPosition(0.0f, 0.0f, 200.0f);
}

void PictureActor::draw() {
    if (visible && picture && target) target->draw(*picture, pixelX(), pixelY());
}

}  // namespace quenby
