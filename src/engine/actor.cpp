/*
 * Ages actors, records which groups hit them and keeps their integer pixel position in step with
 * the float one.
 */
#include "engine/actor.h"

#include <cmath>
#include <limits>

#include "gfx/screen_surface.h"

namespace quenby {

int truncateToPixel(float value) {
    if (std::isnan(value)) return 0;
    // 2^31 is exact as a float while the largest int is not, so the bound is tested with >=.
    constexpr float kTwoTo31 = 2147483648.0f;
    if (value >= kTwoTo31) return std::numeric_limits<int>::max();
    if (value < -kTwoTo31) return std::numeric_limits<int>::min();
    return int(value);
}

Actor::Actor() : target(&screen()) {
    setPosition(0.0f, 0.0f, 0.0f);
}

void Actor::think() {
    age_ = nextAge(age_);
    // Ages stop one below kNeverDies, so that lifetime is never passed.
    if (age_ > lifetime_) dead = true;
}

void Actor::onCollision(Actor& other) {
    hitGroups_ |= 1u << (unsigned(other.group) & 31u);
}

bool Actor::wasHitBy(int group) const {
    return group >= 0 && group < 32 && (hitGroups_ >> group & 1u) != 0;
}

void Actor::setPosition(float x, float y, float z) {
    position_ = {x, y, z};
    pixelX_ = truncateToPixel(x);
    pixelY_ = truncateToPixel(y);
    pixelZ_ = truncateToPixel(z);
    boxesDirty = true;
}

void Actor::moveBy(float dx, float dy, float dz) {
    setPosition(position_.x + dx, position_.y + dy, position_.z + dz);
}

}  // namespace quenby
