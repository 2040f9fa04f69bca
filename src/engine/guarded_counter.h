#pragma once

#include <cstdint>

#include "engine/actor.h"

namespace quenby {

// The build-time constants of every guarded counter: stored values carry the
// bias, and the second copy is XORed with the mask.
extern const std::int32_t kCounterBias;
extern const std::int32_t kCounterMask;

// Raised by any guarded counter whose two copies disagree; cleared only by
// the new-game reset.
extern bool tamperFlag;

// An integer kept twice, as value + bias and as (value + bias) XOR mask, so
// that an outside change of one copy is noticed. All operations take and
// give stored units (value + bias); arithmetic wraps at 32 bits.
class GuardedCounter : public Actor {
public:
    GuardedCounter();

    // The plain copy; raises tamperFlag first when the copies disagree.
    std::int32_t get() const;
    // Holds stored − bias.
    void set(std::int32_t stored);
    // Adds storedDelta − bias: an award of 20 points is add(kCounterBias + 20).
    void add(std::int32_t storedDelta);
    // Copies both stored words to the given places and keeps them there;
    // ignored when either place is null.
    void relocate(std::int32_t* plainLocation, std::int32_t* maskedLocation);

    // value = get() − bias.
    std::int32_t value() const;
    bool consistent() const;
    const std::int32_t* plainLocation() const { return plain_; }
    const std::int32_t* maskedLocation() const { return masked_; }

private:
    std::int32_t plainSlot_;
    std::int32_t maskedSlot_;
    std::int32_t* plain_ = &plainSlot_;
    std::int32_t* masked_ = &maskedSlot_;
};

}  // namespace quenby
