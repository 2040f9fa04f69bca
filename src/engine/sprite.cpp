/*
 * Moves sprites, steps their frames and joins them into doubly linked chains. A chain's root runs
 * its own frame timer and then places the followers, measuring their offsets from itself. When the
 * destructor or attach cuts a link, the neighbour's pointer is cleared too, so that it does not
 * lead to a sprite that has left the chain.
 */
#include "engine/sprite.h"

#include "gfx/image_list.h"

namespace quenby {

Sprite::Sprite() {
    initSprite(0);
}

Sprite::Sprite(Surface& image) : ImageActor(image) {
    initSprite(0);
}

Sprite::Sprite(ImageList& frames) : ImageActor(frames) {
    initSprite(frames.count() - 1);
}

void Sprite::initSprite(int lastFrame) {
    category = 1;
    collidable = true;
    firstFrame_ = 0;
    lastFrame_ = lastFrame;
}

Sprite::~Sprite() {
    if (chainPrev_) chainPrev_->chainNext_ = nullptr;
    if (chainNext_) chainNext_->chainPrev_ = nullptr;
}

void Sprite::move() {
    moveBy(velocity);
}

void Sprite::animate() {
    ImageActor::animate();
    // Followers stop here, so their own frame and tick stand still while they are chained.
    if (chainPrev_) return;
    if (animating_ && ++frameTick_ > frameDelay_) {
        frameTick_ = 0;
        if (++frame_ > lastFrame_) frame_ = firstFrame_;
        setFrame(frame_);
    }
    for (Sprite* member = chainNext_; member; member = member->chainNext_) {
        member->setPosition(position());
        member->moveBy(member->chainOffset_);
    }
}

void Sprite::think() {
    ImageActor::think();
    if (dieOnHit && wasHit) dead = true;
}

void Sprite::setFrameRange(int first, int last) {
    if (first == firstFrame_ && last == lastFrame_) return;
    int offset = frame_ - firstFrame_;
    firstFrame_ = first;
    lastFrame_ = last;
    // From 4..7 at frame 6, the range 10..13 gives 12, while 10..11 is too short for offset 2 and
    // restarts at 10.
    frame_ = offset <= last - first ? first + offset : first;
    setFrame(frame_);
}

bool Sprite::inChainOf(const Sprite& member) const {
    const Sprite* root = &member;
    while (root->chainPrev_) root = root->chainPrev_;
    for (const Sprite* s = root; s; s = s->chainNext_) {
        if (s == this) return true;
    }
    return false;
}

void Sprite::attach(Sprite& child, const Vec3& offset) {
    if (child.inChainOf(*this)) return;
    if (child.chainPrev_) child.chainPrev_->chainNext_ = nullptr;
    // The sprites behind this one move behind the child, and the child's own followers are cut
    // off; with none here, the child brings its own along.
    if (chainNext_) {
        if (child.chainNext_) child.chainNext_->chainPrev_ = nullptr;
        chainNext_->chainPrev_ = &child;
        child.chainNext_ = chainNext_;
    }
    chainNext_ = &child;
    child.chainPrev_ = this;
    child.chainOffset_ = offset;
}

}  // namespace quenby
