/*
 * Applies a volume to interleaved stereo samples and moves to a new volume in small steps per
 * frame, which avoids audible jumps. Each block picks up the target once at its start, so a change
 * made during a block takes effect with the next.
 */
#include "platform/gain_ramp.h"

#include <algorithm>

namespace quenby {

std::uint32_t gainRampFrames(std::uint32_t sampleRate) {
    return sampleRate * kGainRampMs / 1000;
}

float gainOfPercent(int percent) {
    // Squaring makes 50 percent a gain of 0.25; 150 is clamped to 1.
    float fraction = float(std::clamp(percent, 0, 100)) / 100.0f;
    return fraction * fraction;
}

GainRamp::GainRamp(std::uint32_t rampFrames, float gain)
    : target_(gain),
      rampFrames_(std::max<std::uint32_t>(rampFrames, 1)),
      current_(gain),
      rampTarget_(gain) {}

float GainRamp::next() {
    float gain = current_;
    if (framesLeft_ > 0) {
        --framesLeft_;
        // The last step takes the target itself, so rounding errors do not remain.
        current_ = framesLeft_ == 0 ? rampTarget_ : current_ + step_;
    }
    return gain;
}

void GainRamp::followTarget() {
    float target = this->target();
    if (target == rampTarget_) return;
    // A new target starts a new ramp from wherever the gain is now.
    rampTarget_ = target;
    framesLeft_ = rampFrames_;
    // From 1 to 0 over 4 frames the step is -0.25.
    step_ = (target - current_) / float(rampFrames_);
}

void GainRamp::settle() {
    followTarget();
    current_ = rampTarget_;
    framesLeft_ = 0;
}

void GainRamp::apply(float* stereo, std::size_t frames) {
    followTarget();
    // At a settled gain of 1 the samples stay untouched.
    if (framesLeft_ == 0 && current_ == 1.0f) return;
    for (std::size_t f = 0; f < frames; ++f) {
        float gain = next();
        stereo[2 * f] *= gain;
        stereo[2 * f + 1] *= gain;
    }
}

void GainRamp::addScaled(const float* from, float* out, std::size_t frames) {
    followTarget();
    for (std::size_t f = 0; f < frames; ++f) {
        float gain = next();
        out[2 * f] += from[2 * f] * gain;
        out[2 * f + 1] += from[2 * f + 1] * gain;
    }
}

}  // namespace quenby
