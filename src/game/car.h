#pragma once

#include "engine/sprite.h"

namespace quenby {

class Controller;

// The player's car. Space or Return requests a paper shot and a can throw
// at once; the play tick decides which may happen. It never ages out and
// does not die on hits: a hit marks it, and the play tick turns that into
// a crash.
class Car : public Sprite {
public:
    Car(Surface& image, const Controller& keyboard);

    void think() override;
    // Remembers on which side the other actor was, for the crash picture.
    void onCollision(Actor& other) override;

    bool fire = false;
    bool throwCan = false;
    float impactOffsetX = 0;
    float impactOffsetY = 0;

private:
    const Controller& keyboard_;
};

}  // namespace quenby
