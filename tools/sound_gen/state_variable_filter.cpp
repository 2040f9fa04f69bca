/*
 * Filters a sound sample by sample: process derives its coefficients from the current cutoff and
 * advances two stored states, so one signal's samples must pass through one object in order.
 */
#include "sound_gen/state_variable_filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quenby {

double StateVariableFilter::process(double input, double cutoff, double sampleRate) {
    if (kind_ == FilterKind::None) return input;
    // Staying below half the sample rate keeps the tangent finite and positive: at 44100 Hz the
    // cap is 19845 Hz.
    double fc = std::clamp(cutoff, 10.0, 0.45 * sampleRate);
    double g = std::tan(std::numbers::pi * fc / sampleRate);
    double a1 = 1.0 / (1.0 + g * (g + damping_));
    double a2 = g * a1;
    double a3 = g * a2;
    double v3 = input - state2_;
    double v1 = a1 * state1_ + a2 * v3;
    double v2 = state2_ + a2 * state1_ + a3 * v3;
    state1_ = 2.0 * v1 - state1_;
    state2_ = 2.0 * v2 - state2_;
    switch (kind_) {
        case FilterKind::LowPass:
            return v2;
        case FilterKind::HighPass:
            return input - damping_ * v1 - v2;
        case FilterKind::BandPass:
            return damping_ * v1;
        case FilterKind::None:
            break;
    }
    return input;
}

}  // namespace quenby
