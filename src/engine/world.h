#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/actor_list.h"
#include "gfx/palette.h"

namespace quenby {

class Sprite;

// One scene: its actors, updated, collided and drawn together, and the
// palette the screen uses while it is shown. Every actor is filed in the
// depth-ordered list of all actors and in the list of its (category, group).
//
// An actor whose category or group is outside 0..6 or 0..15 when it comes
// in is filed in the list of all actors only: it moves, thinks and is drawn,
// but no lookup or collision finds it.
class World {
public:
    static constexpr int kCategories = 7;
    static constexpr int kGroups = 16;
    static constexpr int kSpriteCategory = 1;

    World() = default;

    // Into the scene at the next flushPending.
    void add(Actor& actor) { pendingActors_.append(actor); }
    // Also put back by every reset.
    void addKept(Actor& actor);
    // Creates an actor owned by the world's lists and adds it.
    template <typename T, typename... Args>
    T& create(Args&&... args) {
        T& actor = ActorList::adopt(std::make_unique<T>(std::forward<Args>(args)...));
        add(actor);
        return actor;
    }
    template <typename T, typename... Args>
    T& createKept(Args&&... args) {
        T& actor = ActorList::adopt(std::make_unique<T>(std::forward<Args>(args)...));
        addKept(actor);
        return actor;
    }

    void flushPending();
    // Drops every actor but the kept ones, which are filed anew.
    void reset();

    // Symmetric; ignored for groups outside 0..15.
    void enableCollision(int groupA, int groupB);
    bool collisionEnabled(int groupA, int groupB) const;

    // 0 or null for a category or group out of range.
    int count(int category, int group) const;
    Actor* first(int category, int group);
    Actor* next();

    // Swallows the next ticks + 1 updates; a negative count counts as 0.
    void freeze(int ticks);
    bool frozen() const { return frozen_; }
    int freezeTicks() const { return freezeTicks_; }
    // Sets the count-down as it was: frozen or not, with ticks to go (a
    // world's state as a replayed game found it).
    void setFreeze(bool frozen, int ticks) {
        frozen_ = frozen;
        freezeTicks_ = frozen && ticks > 0 ? ticks : 0;
    }

    // One tick: count-down, pending in, dead out, move and animate, the
    // collision pass, think.
    void update();
    // Sorts by depth and draws every live actor, farthest first.
    void draw();

    const ActorList& actors() const { return actors_; }
    const ActorList& pendingActors() const { return pendingActors_; }
    const ActorList& keptActors() const { return keptActors_; }

    Palette palette;

private:
    static bool inRange(int category, int group) {
        return category >= 0 && category < kCategories && group >= 0 && group < kGroups;
    }
    void file(Actor& actor);
    void collisionPass();

    bool frozen_ = true;
    ActorList actors_;
    ActorList* groupCursor_ = nullptr;
    ActorList keptActors_;
    ActorList pendingActors_;
    std::array<std::array<ActorList, kGroups>, kCategories> lists_;
    std::array<std::uint32_t, kGroups> collisionMatrix_{};
    int freezeTicks_ = 0;
    // The sprites of each group, gathered for the collision pass.
    std::array<std::vector<Sprite*>, kGroups> colliders_;
};

}  // namespace quenby
