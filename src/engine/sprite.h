#pragma once

#include "engine/image_actor.h"
#include "engine/vec3.h"

namespace quenby {

// An image actor that moves by a velocity, cycles through a range of frames,
// can die when hit and can carry other sprites along in a chain.
class Sprite : public ImageActor {
public:
    Sprite();
    explicit Sprite(Surface& image);
    // Frame range 0 .. count − 1 of the list.
    explicit Sprite(ImageList& frames);
    // Cuts itself out of its chain: the sprites behind it form a chain of their own.
    ~Sprite() override;

    // position += velocity.
    void move() override;
    // Clears the hit record; a chain root steps its frame and carries the chain.
    void animate() override;
    // Ages, then dies when dieOnHit is set and the sprite was hit.
    void think() override;
    Sprite* asSprite() override { return this; }

    // Keeps the animation's phase when the new range is long enough.
    void setFrameRange(int first, int last);
    // Each frame is shown for delay + 1 ticks.
    void setFrameDelay(int delay) { frameDelay_ = delay; }
    void setAnimating(bool on) { animating_ = on; }

    int frame() const { return frame_; }
    int firstFrame() const { return firstFrame_; }
    int lastFrame() const { return lastFrame_; }
    int frameDelay() const { return frameDelay_; }
    int frameTick() const { return frameTick_; }
    bool animating() const { return animating_; }

    // Puts child right behind this sprite; it follows the root at offset.
    // A child that is this sprite or already in its chain is refused, and
    // the child's old links are cut first, so the chain never loops.
    void attach(Sprite& child, const Vec3& offset);
    Sprite* chainPrev() const { return chainPrev_; }
    Sprite* chainNext() const { return chainNext_; }
    const Vec3& chainOffset() const { return chainOffset_; }
    bool inChainOf(const Sprite& member) const;

    bool wasHit = false;  // set by the world's collision pass, cleared only by the game
    bool dieOnHit = false;
    Vec3 velocity;

private:
    void initSprite(int lastFrame);

    Vec3 chainOffset_;
    Sprite* chainPrev_ = nullptr;
    Sprite* chainNext_ = nullptr;
    bool animating_ = false;
    int frameDelay_ = 0;
    int frameTick_ = 0;
    int frame_ = 0;
    int firstFrame_ = 0;
    int lastFrame_ = 0;
};

}  // namespace quenby
