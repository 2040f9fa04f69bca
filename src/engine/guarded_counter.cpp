/*
 * Keeps each counter as a biased plain word and its XOR with a mask, and sets tamperFlag when the
 * two stop matching. Writers compare the words before changing either, because afterwards an
 * earlier mismatch could no longer be seen. Both words are reached through pointers, so relocate
 * can move them.
 */
#include "engine/guarded_counter.h"

#if !defined(QUENBY_COUNTER_BIAS) || !defined(QUENBY_COUNTER_MASK)
#error "QUENBY_COUNTER_BIAS and QUENBY_COUNTER_MASK come from the build settings"
#endif

namespace quenby {

const std::int32_t kCounterBias = std::int32_t(std::uint32_t(QUENBY_COUNTER_BIAS));
const std::int32_t kCounterMask = std::int32_t(std::uint32_t(QUENBY_COUNTER_MASK));
static_assert(QUENBY_COUNTER_BIAS > 0, "the counter bias must be positive");
static_assert(std::uint32_t(QUENBY_COUNTER_MASK) != 0, "the counter mask must be nonzero");

bool tamperFlag = false;

namespace {
// Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined.
std::int32_t wrappingAdd(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) + std::uint32_t(b));
}
std::int32_t wrappingSub(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) - std::uint32_t(b));
}
}  // namespace

GuardedCounter::GuardedCounter()
    : plainSlot_(kCounterBias), maskedSlot_(kCounterBias ^ kCounterMask) {}

bool GuardedCounter::consistent() const {
    return (*masked_ ^ kCounterMask) == *plain_;
}

std::int32_t GuardedCounter::get() const {
    if (!consistent()) tamperFlag = true;
    return *plain_;
}

std::int32_t GuardedCounter::value() const {
    return wrappingSub(get(), kCounterBias);
}

void GuardedCounter::set(std::int32_t stored) {
    bool intact = consistent();
    *plain_ = stored;
    // After a mismatch the masked word stays untouched; rewriting it would make the counter look
    // intact again.
    if (intact) {
        *masked_ = stored ^ kCounterMask;
    } else {
        tamperFlag = true;
    }
}

void GuardedCounter::add(std::int32_t storedDelta) {
    // With a bias of 100, stored 105 and storedDelta 120 give 105 + (120 - 100) = 125, so the
    // value goes from 5 to 25.
    bool intact = consistent();
    *plain_ = wrappingAdd(*plain_, wrappingSub(storedDelta, kCounterBias));
    if (intact) {
        *masked_ = *plain_ ^ kCounterMask;
    } else {
        tamperFlag = true;
    }
}

void GuardedCounter::relocate(std::int32_t* plainLocation, std::int32_t* maskedLocation) {
    if (!plainLocation || !maskedLocation) return;
    *plainLocation = *plain_;
    *maskedLocation = *masked_;
    plain_ = plainLocation;
    masked_ = maskedLocation;
}

}  // namespace quenby
