/*
 * Latches key presses as requests and hits as a signed offset; nothing here clears fire or
 * throwCan, so they stay set until their reader does.
 */
#include "game/car.h"

#include "engine/controller.h"
#include "game/game_constants.h"

namespace quenby {

Car::Car(Surface& image, const Controller& keyboard) : Sprite(image), keyboard_(keyboard) {
    group = GroupCar;
    setPixelCollision(true);
}

void Car::think() {
    if (keyboard_.firePressed || keyboard_.actionPressed) {
        fire = true;
        throwCan = true;
    }
}

void Car::onCollision(Actor& other) {
    // An equal coordinate takes the negative side.
    impactOffsetX = other.position().x > position().x ? 50.0f : -50.0f;
    impactOffsetY = other.position().y > position().y ? 10.0f : -10.0f;
    Sprite::onCollision(other);
}

}  // namespace quenby
