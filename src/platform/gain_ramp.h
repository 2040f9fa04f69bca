#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace quenby {

// The gain of a volume setting in percent: the square of the fraction, so
// that the steps sound about evenly spaced (50 % is 12 dB down, 25 % 24 dB).
float gainOfPercent(int percent);

// How long a gain takes to reach a new target, and that in frames.
constexpr std::uint32_t kGainRampMs = 20;
std::uint32_t gainRampFrames(std::uint32_t sampleRate);

// A gain that moves to a new target in a straight line over a fixed number
// of frames instead of jumping, so that a volume change does not click.
// The target is set on any thread; the audio thread applies the gain.
class GainRamp {
public:
    explicit GainRamp(std::uint32_t rampFrames, float gain = 1.0f);

    void setTarget(float gain) { target_.store(gain, std::memory_order_relaxed); }
    float target() const { return target_.load(std::memory_order_relaxed); }

    // Audio thread: multiplies frames interleaved stereo frames by the gain,
    // moving it on as it goes.
    void apply(float* stereo, std::size_t frames);
    // Audio thread: adds from, times the gain, into out.
    void addScaled(const float* from, float* out, std::size_t frames);
    // Audio thread: the gain jumps to the target, when nothing sounds.
    void settle();
    // The gain the next frame gets.
    float current() const { return current_; }

private:
    void followTarget();
    // The gain of the next frame; moves one frame on.
    float next();

    std::atomic<float> target_;
    const std::uint32_t rampFrames_;
    float current_;
    float step_ = 0.0f;
    float rampTarget_;
    std::uint32_t framesLeft_ = 0;
};

}  // namespace quenby
