#pragma once

#include <cstdint>
#include <memory>

#include "engine/vec3.h"

namespace quenby {

class ImageActor;
class Sprite;
class Surface;

// Converts a float coordinate to a pixel by truncation toward zero. Values
// beyond the int range saturate and NaN gives 0, so no position is undefined.
int truncateToPixel(float value);

// Every object of a scene. The world calls the five virtual operations in
// their fixed order every tick: move, animate, (collisions), think; draw
// after the ticks of a frame.
//
// Lifetime: an actor made with World::create or ActorList::appendNew belongs
// to the lists that hold it; the list that drops its last reference destroys
// it. Any other actor belongs to its creator, and lists only point at it.
class Actor {
public:
    static constexpr std::uint32_t kNeverDies = 0xFFFFFFFFu;
    static constexpr std::uint32_t kMaxAge = 0xFFFFFFFEu;

    Actor();
    virtual ~Actor() = default;

    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    virtual void move() {}
    // Clears the record of the groups that hit the actor in the last tick.
    virtual void animate() { hitGroups_ = 0; }
    // The aging step: the actor dies when its age passes its lifetime.
    virtual void think();
    virtual void draw() {}
    // Records that an actor of the other's group hit this one.
    virtual void onCollision(Actor& other);

    // The actor as an image actor or a sprite, null when it is none: asked
    // of every actor in every tick, where a dynamic_cast would cost more.
    virtual const ImageActor* asImageActor() const { return nullptr; }
    virtual Sprite* asSprite() { return nullptr; }

    // Each of these stores the floats, refreshes the three pixel copies and
    // marks the collision boxes for recomputation.
    void setPosition(float x, float y, float z);
    void setPosition(const Vec3& p) { setPosition(p.x, p.y, p.z); }
    void setPositionXY(float x, float y) { setPosition(x, y, position_.z); }
    void moveBy(float dx, float dy, float dz);
    void moveBy(const Vec3& d) { moveBy(d.x, d.y, d.z); }
    void moveByXY(float dx, float dy) { moveBy(dx, dy, 0.0f); }

    const Vec3& position() const { return position_; }
    int pixelX() const { return pixelX_; }
    int pixelY() const { return pixelY_; }
    int pixelZ() const { return pixelZ_; }

    // Dies at the (n + 1)-th aging step from now.
    void setLifetime(std::uint32_t n) { lifetime_ = age_ + n; }
    std::uint32_t lifetime() const { return lifetime_; }
    std::uint32_t age() const { return age_; }
    // The age after one aging step: it stops at kMaxAge, below kNeverDies.
    static std::uint32_t nextAge(std::uint32_t age) { return age >= kMaxAge ? kMaxAge : age + 1; }

    std::uint32_t hitGroups() const { return hitGroups_; }
    bool wasHitBy(int group) const;

    int refCount() const { return refCount_; }
    bool ownedByLists() const { return listOwned_ != nullptr; }

    int category = 0;  // row of the world's lists, 0..6
    int group = 0;     // column of the world's lists and collision group, 0..15
    bool visible = true;
    bool collidable = false;
    bool dead = false;  // removed from the lists at the start of the next update
    Surface* target;    // where draw puts the actor; the screen surface by default

protected:
    bool boxesDirty = true;

private:
    friend class ActorList;

    Vec3 position_;
    int pixelX_ = 0, pixelY_ = 0, pixelZ_ = 0;
    std::uint32_t lifetime_ = kNeverDies;
    std::uint32_t age_ = 0;
    std::uint32_t hitGroups_ = 0;
    int refCount_ = 0;
    // Holds the actor itself while the lists own it; released by the list
    // that drops the last reference.
    std::unique_ptr<Actor> listOwned_;
};

}  // namespace quenby
