#pragma once

#include <list>
#include <memory>
#include <utility>

#include "engine/actor.h"

namespace quenby {

// A reference-counted list of actors with its own cursor and one saved copy
// of it. Every membership counts once in the actor's refCount; the removal
// that takes the last reference of a list-owned actor destroys it.
class ActorList {
public:
    ActorList() = default;
    ~ActorList() { clear(); }

    ActorList(const ActorList&) = delete;
    ActorList& operator=(const ActorList&) = delete;

    // Cursor walk: first and next give the actor under the cursor, or null
    // (cursor null) past the end.
    Actor* first();
    Actor* next();
    Actor* current() const;

    // At the end; the cursor moves to the new node.
    void append(Actor& actor);
    // Next to the cursor, which stays; with a null cursor, at the front with
    // the cursor on the new node.
    void insertBefore(Actor& actor);
    void insertAfter(Actor& actor);
    // Before the first actor whose z is not greater than the new one's, so
    // the list runs from the largest z to the smallest.
    void insertByDepth(Actor& actor);

    // Unlinks the cursor's node and steps the cursor on; gives the actor, or
    // null when there was none or it was destroyed.
    Actor* removeCurrent();
    void removeDead();
    void clear();

    int count() const { return int(nodes_.size()); }
    void saveCursor() { saved_ = cursor_; }
    void restoreCursor() { cursor_ = saved_; }
    // Stable: actors of equal z keep their order.
    void sortByDepth();

    // Creates an actor that belongs to the lists, and appends it.
    template <typename T, typename... Args>
    T& appendNew(Args&&... args) {
        T& actor = adopt(std::make_unique<T>(std::forward<Args>(args)...));
        append(actor);
        return actor;
    }

    // Visits every actor in order without touching the cursor. The visitor
    // must not remove actors from this list.
    template <typename Visit>
    void forEach(Visit&& visit) const {
        for (Actor* actor : nodes_) visit(*actor);
    }

private:
    friend class World;
    using Nodes = std::list<Actor*>;

    // Hands a new actor to the lists: it must be inserted into one at once.
    template <typename T>
    static T& adopt(std::unique_ptr<T> owned) {
        T& actor = *owned;
        actor.listOwned_ = std::move(owned);
        return actor;
    }
    Nodes::iterator insert(Nodes::iterator at, Actor& actor);
    Nodes::iterator erase(Nodes::iterator at);
    // Drops one reference; true when that destroyed the actor.
    static bool release(Actor& actor);

    Nodes nodes_;
    Nodes::iterator cursor_ = nodes_.end();
    Nodes::iterator saved_ = nodes_.end();
};

}  // namespace quenby
