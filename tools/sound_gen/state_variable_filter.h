#pragma once

namespace quenby {

enum class FilterKind { None, LowPass, HighPass, BandPass };

// A two-pole state-variable filter (trapezoidal form) whose cutoff may
// change every sample without zipper noise. The band-pass output is scaled
// to unity gain at the centre frequency.
class StateVariableFilter {
public:
    StateVariableFilter(FilterKind kind, double resonance)
        : kind_(kind), damping_(1.0 / resonance) {}

    double process(double input, double cutoff, double sampleRate);

private:
    FilterKind kind_;
    double damping_;
    double state1_ = 0.0;
    double state2_ = 0.0;
};

}  // namespace quenby
