#pragma once

#include <cstdint>
#include <map>
#include <set>

namespace quenby {

// Which key presses may answer a dialog. A key answers only when it is
// pressed after lying still: up, and neither pressed nor released for
// kStillMs. A key held or hammered since before the dialog opened never
// answers it and never types into its fields, however long the hammering
// goes on; a press after the player has let go for kStillMs answers at
// once. Once a key's press has gone through, the key is the player's own
// for the rest of the dialog (typing, its repeats). Every key's moves are
// noted all the time, so that a dialog knows what came before it.
class FreshPressRule {
public:
    static constexpr std::uint32_t kStillMs = 400;
    // The rule's name for a pad's Start (the front ends' keys are all
    // positive).
    static constexpr int kPadStart = -1;

    enum class Move : std::uint8_t {
        Press,
        Release,
        Repeat,  // a press or release the toolkit marks as the key's repeat
        Check,   // asked before a press whether it will go through
    };

    // From now on (a dialog opened) only fresh presses go through.
    void startGuarding();
    void stopGuarding();
    bool guarding() const { return guarding_; }

    // Notes the move at nowMs; true when it goes through.
    bool pass(int key, Move move, std::uint32_t nowMs);
    // Every key is up (the program lost the focus and misses the releases).
    void releaseAll(std::uint32_t nowMs);

private:
    struct Motion {
        bool down = false;
        std::uint32_t lastMoveMs = 0;
    };
    bool fresh(int key, std::uint32_t nowMs) const;

    std::map<int, Motion> keys_;
    std::set<int> trusted_;
    bool guarding_ = false;
};

}  // namespace quenby
