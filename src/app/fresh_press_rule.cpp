/*
 * Judges key moves against each key's recent history. pass notes every move except a Check,
 * guarding or not, while starting and stopping only empty the set of keys already let through.
 */
#include "app/fresh_press_rule.h"

namespace quenby {

void FreshPressRule::startGuarding() {
    guarding_ = true;
    trusted_.clear();
}

void FreshPressRule::stopGuarding() {
    guarding_ = false;
    trusted_.clear();
}

bool FreshPressRule::fresh(int key, std::uint32_t nowMs) const {
    auto motion = keys_.find(key);
    if (motion == keys_.end()) return true;
    // Unsigned subtraction survives the counter's wrap: a last move at 4294967196 and now at 300
    // give 400, just still enough.
    return !motion->second.down && nowMs - motion->second.lastMoveMs >= kStillMs;
}

bool FreshPressRule::pass(int key, Move move, std::uint32_t nowMs) {
    // fresh has to be asked before the motion is updated below, or the press would count against
    // itself.
    bool through = !guarding_ || trusted_.count(key) != 0 ||
                   ((move == Move::Press || move == Move::Check) && fresh(key, nowMs));
    if (move == Move::Check) return through;
    if (guarding_ && through) trusted_.insert(key);
    Motion& motion = keys_[key];
    motion.lastMoveMs = nowMs;
    if (move == Move::Press) motion.down = true;
    if (move == Move::Release) motion.down = false;
    return through;
}

void FreshPressRule::releaseAll(std::uint32_t nowMs) {
    for (auto& [key, motion] : keys_) {
        if (!motion.down) continue;
        motion.down = false;
        motion.lastMoveMs = nowMs;
    }
}

}  // namespace quenby
