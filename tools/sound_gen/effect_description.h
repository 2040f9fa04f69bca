#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sound_gen/state_variable_filter.h"

namespace quenby {

enum class Waveform { Sine, Triangle, Square, Saw, Noise, Partials };

// One sine component of a "partials" voice: frequency ratio to the voice's
// frequency, amplitude, and its own decay time constant (0: none).
struct Partial {
    double ratio = 1.0;
    double amplitude = 1.0;
    double decay = 0.0;
};

// One layer of an effect. Times are in seconds, frequencies in hertz;
// sweeps are exponential from the first to the second value over the
// voice's duration.
struct EffectVoice {
    Waveform waveform = Waveform::Sine;
    double at = 0.0;
    double duration = -1.0;  // negative: to the end of the effect
    double freqStart = 440.0;
    double freqEnd = 440.0;
    double vibratoRate = 0.0;
    double vibratoDepth = 0.0;  // semitones
    std::vector<Partial> partials;
    FilterKind filter = FilterKind::None;
    double cutoffStart = 1000.0;
    double cutoffEnd = 1000.0;
    double resonance = 0.707;
    double wobbleRate = 0.0;
    double wobbleDepth = 0.0;  // octaves of cutoff movement
    double tremoloRate = 0.0;
    double tremoloDepth = 0.0;  // 0..1
    double attack = 0.002;
    double hold = 0.0;
    double decay = 0.0;  // time constant of the exponential decay; 0: none
    double drive = 0.0;  // tanh saturation; 0: clean
    double gain = 1.0;
    std::uint32_t seed = 1;
    // Grains: the voice is played this many times, each at a random start
    // in [scatterStart, scatterEnd], with frequency and cutoff scaled by a
    // random factor in [pitchLow, pitchHigh] and a random level.
    int grains = 0;
    double scatterStart = 0.0;
    double scatterEnd = 0.0;
    double pitchLow = 1.0;
    double pitchHigh = 1.0;
};

// A whole effect: the output format, its length, the level its loudest
// sample is scaled to, the fades at both edges, and its voices.
struct EffectDescription {
    int sampleRate = 22050;
    int bits = 16;
    double length = 0.0;
    double peak = 0.89;
    double fadeIn = 0.002;
    double fadeOut = 0.02;
    std::vector<EffectVoice> voices;
};

// Parses the text form (one property per line, "voice KIND" starts a
// layer). On failure returns false with a message naming the line.
bool parseEffectDescription(std::string_view text, EffectDescription& effect, std::string& error);

}  // namespace quenby
