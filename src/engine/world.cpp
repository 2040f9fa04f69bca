/*
 * Runs a scene tick by tick. New actors wait in a pending list until a flush files them by depth
 * and, when their category and group are in range, in a lookup list as well. An update that isn't
 * frozen flushes, removes the dead, moves and animates, collides, then lets actors think, so
 * thinking sees this tick's hits. Collisions read the lookup lists; drawing uses the depth list.
 */
#include "engine/world.h"

#include <algorithm>

#include "engine/sprite.h"

namespace quenby {

void World::addKept(Actor& actor) {
    keptActors_.append(actor);
    pendingActors_.append(actor);
}

void World::file(Actor& actor) {
    actors_.insertByDepth(actor);
    if (inRange(actor.category, actor.group)) lists_[actor.category][actor.group].append(actor);
}

void World::flushPending() {
    pendingActors_.forEach([this](Actor& actor) { file(actor); });
    pendingActors_.clear();
}

void World::reset() {
    // addKept puts an actor in both lists, so one left pending here would be filed a second time
    // by the next flush.
    pendingActors_.clear();
    actors_.clear();
    for (auto& row : lists_) {
        for (ActorList& list : row) list.clear();
    }
    groupCursor_ = nullptr;
    keptActors_.forEach([this](Actor& actor) { file(actor); });
}

void World::enableCollision(int groupA, int groupB) {
    if (groupA < 0 || groupA >= kGroups || groupB < 0 || groupB >= kGroups) return;
    // The pair is stored once, under the smaller group: (5, 2) sets bit 5 of entry 2.
    collisionMatrix_[std::min(groupA, groupB)] |= 1u << std::max(groupA, groupB);
}

bool World::collisionEnabled(int groupA, int groupB) const {
    if (groupA < 0 || groupA >= kGroups || groupB < 0 || groupB >= kGroups) return false;
    return (collisionMatrix_[std::min(groupA, groupB)] >> std::max(groupA, groupB) & 1u) != 0;
}

int World::count(int category, int group) const {
    return inRange(category, group) ? lists_[category][group].count() : 0;
}

Actor* World::first(int category, int group) {
    if (!inRange(category, group)) {
        groupCursor_ = nullptr;
        return nullptr;
    }
    // The cursor is shared, so starting another walk abandons the one in progress.
    groupCursor_ = &lists_[category][group];
    return groupCursor_->first();
}

Actor* World::next() {
    return groupCursor_ ? groupCursor_->next() : nullptr;
}

void World::freeze(int ticks) {
    frozen_ = true;
    freezeTicks_ = std::max(ticks, 0);
}

void World::update() {
    // Read before the count-down, so the update that clears the flag is swallowed too: freeze(2)
    // counts 2, 1, 0, clears on the third update and plays on the fourth.
    bool wasFrozen = frozen_;
    if (freezeTicks_ != 0) {
        --freezeTicks_;
    } else {
        frozen_ = false;
    }
    if (wasFrozen) return;

    flushPending();
    actors_.removeDead();
    for (auto& row : lists_) {
        for (ActorList& list : row) list.removeDead();
    }
    actors_.forEach([](Actor& actor) {
        actor.move();
        actor.animate();
    });
    collisionPass();
    actors_.forEach([](Actor& actor) { actor.think(); });
}

void World::collisionPass() {
    std::uint32_t used = 0;
    for (int i = 0; i < kGroups; ++i) {
        // Marks both sides of a pair: bit 5 in entry 2 marks groups 2 and 5.
        if (collisionMatrix_[i] != 0) used |= collisionMatrix_[i] | 1u << i;
    }
    for (int g = 0; g < kGroups; ++g) {
        std::vector<Sprite*>& sprites = colliders_[g];
        sprites.clear();
        if ((used >> g & 1u) == 0) continue;
        lists_[kSpriteCategory][g].forEach([&sprites](Actor& actor) {
            if (Sprite* sprite = actor.asSprite()) sprites.push_back(sprite);
        });
    }
    for (int i = 0; i < kGroups; ++i) {
        for (int j = i; j < kGroups; ++j) {
            if ((collisionMatrix_[i] >> j & 1u) == 0) continue;
            for (Sprite* a : colliders_[i]) {
                for (Sprite* b : colliders_[j]) {
                    // The flags are read anew for each pair, so a sprite whose handler clears
                    // collidable takes no further hits in this pass.
                    if (b == a || !b->collidable || !a->collidable) continue;
                    if (!b->collidesWith(*a)) continue;
                    b->wasHit = true;
                    b->onCollision(*a);
                    a->wasHit = true;
                    a->onCollision(*b);
                }
            }
        }
    }
}

void World::draw() {
    // Moving may have changed depths since the actors were filed.
    actors_.sortByDepth();
    actors_.forEach([](Actor& actor) {
        if (!actor.dead) actor.draw();
    });
}

}  // namespace quenby
