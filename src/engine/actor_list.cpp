/*
 * Keeps actors in a linked list walked by a cursor, and counts each membership in the actor.
 * Insertions go through insert and removals through release, which keeps the count right and
 * destroys a list-owned actor with its last membership. Erasing also protects the saved cursor.
 */
#include "engine/actor_list.h"

namespace quenby {

Actor* ActorList::first() {
    cursor_ = nodes_.begin();
    return current();
}

Actor* ActorList::next() {
    if (cursor_ != nodes_.end()) ++cursor_;
    return current();
}

Actor* ActorList::current() const {
    return cursor_ != nodes_.end() ? *cursor_ : nullptr;
}

ActorList::Nodes::iterator ActorList::insert(Nodes::iterator at, Actor& actor) {
    ++actor.refCount_;
    return nodes_.insert(at, &actor);
}

ActorList::Nodes::iterator ActorList::erase(Nodes::iterator at) {
    // A saved cursor on the erased node would dangle, so it becomes null.
    if (saved_ == at) saved_ = nodes_.end();
    return nodes_.erase(at);
}

bool ActorList::release(Actor& actor) {
    if (--actor.refCount_ > 0 || !actor.listOwned_) return false;
    // The owning pointer lives inside the actor it owns, so it moves to a local before the actor
    // is destroyed.
    std::unique_ptr<Actor> last = std::move(actor.listOwned_);
    last.reset();
    return true;
}

void ActorList::append(Actor& actor) {
    cursor_ = insert(nodes_.end(), actor);
}

void ActorList::insertBefore(Actor& actor) {
    if (cursor_ == nodes_.end()) {
        cursor_ = insert(nodes_.begin(), actor);
    } else {
        insert(cursor_, actor);
    }
}

void ActorList::insertAfter(Actor& actor) {
    if (cursor_ == nodes_.end()) {
        cursor_ = insert(nodes_.begin(), actor);
    } else {
        insert(std::next(cursor_), actor);
    }
}

void ActorList::insertByDepth(Actor& actor) {
    float z = actor.position().z;
    for (Actor* here = first(); here; here = next()) {
        // With >=, a new actor goes ahead of those of equal z.
        if (z >= here->position().z) {
            insertBefore(actor);
            return;
        }
    }
    append(actor);
}

Actor* ActorList::removeCurrent() {
    if (cursor_ == nodes_.end()) return nullptr;
    Actor* actor = *cursor_;
    cursor_ = erase(cursor_);
    return release(*actor) ? nullptr : actor;
}

void ActorList::removeDead() {
    int n = count();
    first();
    for (int i = 0; i < n && cursor_ != nodes_.end(); ++i) {
        if ((*cursor_)->dead) {
            // Removal already steps the cursor on; calling next here too would skip an actor.
            removeCurrent();
        } else {
            next();
        }
    }
}

void ActorList::clear() {
    // The list is emptied before any actor is released, so a destructor that looks at it finds no
    // stale nodes.
    Nodes taken;
    taken.swap(nodes_);
    cursor_ = nodes_.end();
    saved_ = nodes_.end();
    for (Actor* actor : taken) release(*actor);
}

void ActorList::sortByDepth() {
    if (nodes_.size() < 2) return;
    for (auto node = std::next(nodes_.begin()); node != nodes_.end();) {
        auto following = std::next(node);
        float z = (*node)->position().z;
        // The strict < stops at equal z. For 5, 1, 3 the 3 passes the 1 and stops behind the 5.
        auto place = node;
        while (place != nodes_.begin() && (*std::prev(place))->position().z < z) --place;
        if (place != node) nodes_.splice(place, nodes_, node);
        node = following;
    }
}

}  // namespace quenby
