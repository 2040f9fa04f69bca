/*
 * Checks a list of actors that is walked and edited through one cursor, can be kept in falling z
 * order, and counts its nodes in each actor's refCount. Actors made on the stack stay with their
 * creator, while those made by appendNew are destroyed when the last node holding them goes.
 * Tracked reports destructions through an outside counter, and ids turns the order of a list into
 * numbers to compare. Counter and stack actors are declared before the list, so they outlive it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/actor_list.h"

namespace quenby {
namespace {

// An actor that counts its destructions and carries a name for order checks.
class Tracked : public Actor {
public:
    Tracked(int& destroyed, int id = 0, float z = 0) : destroyed_(destroyed), id(id) {
        setPosition(0, 0, z);
    }
    // Counts into an int outside the object, so a test can still read the result once the actor is
    // gone.
    ~Tracked() override { ++destroyed_; }

    int& destroyed_;
    int id;
};

// The cast is unchecked, so this works only on lists that hold nothing but Tracked actors.
std::vector<int> ids(ActorList& list) {
    std::vector<int> out;
    list.forEach([&out](Actor& a) { out.push_back(static_cast<Tracked&>(a).id); });
    return out;
}

// Null becomes -1, which no test uses as an id.
int idOf(Actor* a) {
    return a ? static_cast<Tracked*>(a)->id : -1;
}

TEST(ActorListTest, CursorWalk) {
    int destroyed = 0;
    Tracked a(destroyed, 1), b(destroyed, 2);
    ActorList list;
    EXPECT_EQ(list.first(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    list.append(a);
    EXPECT_EQ(list.current(), &a);  // the cursor moves to the new node
    list.append(b);
    EXPECT_EQ(list.current(), &b);
    EXPECT_EQ(list.first(), &a);
    EXPECT_EQ(list.next(), &b);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(a.refCount(), 1);
    list.clear();
}

TEST(ActorListTest, InsertNextToTheCursor) {
    int destroyed = 0;
    Tracked a(destroyed, 1), b(destroyed, 2), c(destroyed, 3), d(destroyed, 4), e(destroyed, 5);
    ActorList list;
    list.insertBefore(a);  // null cursor: at the front, cursor on it
    EXPECT_EQ(list.current(), &a);
    list.insertAfter(b);  // the cursor stays on a
    EXPECT_EQ(list.current(), &a);
    // The cursor is still on a, so c goes directly in front of it and the order is 3, 1, 2.
    list.insertBefore(c);
    EXPECT_EQ(ids(list), (std::vector<int>{3, 1, 2}));
    list.first();
    list.next();
    list.next();
    list.next();  // cursor null
    list.insertAfter(d);
    EXPECT_EQ(list.current(), &d);
    // From d at the front, four steps pass 3, 1 and 2 and leave the cursor null, so e goes to the
    // front as well.
    list.next();
    list.next();
    list.next();
    list.next();
    list.insertBefore(e);
    EXPECT_EQ(ids(list), (std::vector<int>{5, 4, 3, 1, 2}));
    list.clear();
}

// Larger z comes first. b and c share z 5, and c, inserted later, lands in front of b: 3 before 2
// in the result.
TEST(ActorListTest, InsertByDepthGoesBeforeEqualZ) {
    int destroyed = 0;
    Tracked a(destroyed, 1, 10), b(destroyed, 2, 5), c(destroyed, 3, 5), d(destroyed, 4, 20),
        e(destroyed, 5, -1), f(destroyed, 6, 7);
    ActorList list;
    for (Tracked* t : {&a, &b, &c, &d, &e, &f}) list.insertByDepth(*t);
    EXPECT_EQ(ids(list), (std::vector<int>{4, 1, 6, 3, 2, 5}));
    list.clear();
}

TEST(ActorListTest, SortByDepthIsStable) {
    int destroyed = 0;
    std::vector<std::unique_ptr<Tracked>> actors;
    const float zs[] = {3, 1, 3, 2, 1, 3, 2};
    ActorList list;
    for (int i = 0; i < 7; ++i) {
        actors.push_back(std::make_unique<Tracked>(destroyed, i, zs[i]));
        list.append(*actors.back());
    }
    list.sortByDepth();
    EXPECT_EQ(ids(list), (std::vector<int>{0, 2, 5, 3, 6, 1, 4}));
    // Three rounds are an odd number, so a sort that reversed equal actors on each pass would not
    // end in the starting order.
    for (int round = 0; round < 3; ++round) list.sortByDepth();
    EXPECT_EQ(ids(list), (std::vector<int>{0, 2, 5, 3, 6, 1, 4}));
    // A changed z moves only that actor, past strictly smaller ones.
    actors[4]->setPosition(0, 0, 3);
    // Actor 4 passes 1, 6 and 3 from the back and stops behind 5, whose z is also 3.
    list.sortByDepth();
    EXPECT_EQ(ids(list), (std::vector<int>{0, 2, 5, 4, 3, 6, 1}));
    list.clear();
}

TEST(ActorListTest, CursorSurvivesTheSort) {
    int destroyed = 0;
    Tracked a(destroyed, 1, 1), b(destroyed, 2, 2);
    ActorList list;
    list.append(a);
    list.append(b);
    list.first();
    list.sortByDepth();
    // The cursor follows the actor, not the place: a has moved behind b, so nothing comes after
    // it.
    EXPECT_EQ(list.current(), &a);
    EXPECT_EQ(list.next(), nullptr);
    list.clear();
}

TEST(ActorListTest, RemoveCurrentStepsOnAndReleases) {
    int destroyed = 0;
    Tracked a(destroyed, 1), b(destroyed, 2);
    ActorList list;
    list.append(a);
    list.append(b);
    list.first();
    EXPECT_EQ(list.removeCurrent(), &a);  // creator-owned: never destroyed by a list
    EXPECT_EQ(list.current(), &b);
    EXPECT_EQ(a.refCount(), 0);
    EXPECT_EQ(list.removeCurrent(), &b);
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(list.removeCurrent(), nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(destroyed, 0);
}

TEST(ActorListTest, TheLastListToLetGoDestroysAListOwnedActor) {
    int destroyed = 0;
    ActorList first, second;
    Tracked& t = first.appendNew<Tracked>(destroyed, 7);
    EXPECT_TRUE(t.ownedByLists());
    second.append(t);
    EXPECT_EQ(t.refCount(), 2);
    first.first();
    EXPECT_EQ(first.removeCurrent(), &t);  // still held by second
    EXPECT_EQ(destroyed, 0);
    second.first();
    // Null tells the caller that the actor no longer exists, so t must not be used from here on.
    EXPECT_EQ(second.removeCurrent(), nullptr);  // destroyed
    EXPECT_EQ(destroyed, 1);
}

TEST(ActorListTest, ClearAndDestructionReleaseEveryNode) {
    int destroyed = 0;
    {
        ActorList list;
        list.appendNew<Tracked>(destroyed, 1);
        list.appendNew<Tracked>(destroyed, 2);
        Tracked& kept = list.appendNew<Tracked>(destroyed, 3);
        // Declared after list, so it is destroyed first and takes the kept actor with it; list
        // then takes the actor appended after the clear. That makes 2 + 1 + 1 = 4.
        ActorList other;
        other.append(kept);
        list.clear();
        EXPECT_EQ(list.count(), 0);
        EXPECT_EQ(list.first(), nullptr);
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(kept.refCount(), 1);
        list.appendNew<Tracked>(destroyed, 4);
    }
    EXPECT_EQ(destroyed, 4);
}

TEST(ActorListTest, AnActorInTheListTwiceCountsTwice) {
    int destroyed = 0;
    ActorList list;
    Tracked& t = list.appendNew<Tracked>(destroyed, 1);
    list.append(t);
    EXPECT_EQ(t.refCount(), 2);
    EXPECT_EQ(list.count(), 2);
    list.first();
    // Drops one of two references and steps on to the second node, which holds the same actor.
    list.removeCurrent();
    EXPECT_EQ(destroyed, 0);
    list.removeCurrent();
    EXPECT_EQ(destroyed, 1);
}

TEST(ActorListTest, RemoveDeadKeepsTheLiving) {
    int destroyed = 0;
    ActorList list;
    // Marks 0, 2, 4 and 5 dead, which covers the first node, the last node and two dead
    // neighbours.
    for (int i = 0; i < 6; ++i) list.appendNew<Tracked>(destroyed, i).dead = i % 2 == 0 || i == 5;
    list.removeDead();
    EXPECT_EQ(ids(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(destroyed, 4);
    list.removeDead();
    EXPECT_EQ(list.count(), 2);
}

TEST(ActorListTest, SavedCursorIsOneSlotAndForgetsARemovedNode) {
    int destroyed = 0;
    Tracked a(destroyed, 1), b(destroyed, 2), c(destroyed, 3);
    ActorList list;
    list.append(a);
    list.append(b);
    list.append(c);
    list.first();
    list.next();
    list.saveCursor();
    list.first();
    list.restoreCursor();
    EXPECT_EQ(list.current(), &b);
    // The saved node goes away: restoring gives a null cursor, not a stale one.
    list.saveCursor();
    // The cursor steps on to c here, so the null after restoring comes from the forgotten save and
    // not from the end of the list.
    list.removeCurrent();
    list.restoreCursor();
    EXPECT_EQ(list.current(), nullptr);
    EXPECT_EQ(idOf(list.first()), 1);
    list.clear();
}

}  // namespace
}  // namespace quenby
