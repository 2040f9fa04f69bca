#pragma once

#include <cstdint>

namespace quenby {

// A small xorshift generator: the same seed always gives the same
// sequence, on every machine, so generated sounds are reproducible.
class RandomSource {
public:
    explicit RandomSource(std::uint32_t seed) : state_(seed ? seed : 0x6D2B79F5u) {}

    std::uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Uniform in [0, 1).
    double unit() { return double(next() >> 8) / double(1u << 24); }

    // Uniform in [low, high).
    double range(double low, double high) { return low + (high - low) * unit(); }

    // Uniform in [-1, 1): white noise.
    double noise() { return 2.0 * unit() - 1.0; }

private:
    std::uint32_t state_;
};

}  // namespace quenby
