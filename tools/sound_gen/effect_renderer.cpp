/*
 * Turns an effect description into one channel of samples. renderEffect() sizes a buffer for the
 * whole effect; instancesOf() expands each voice into its instances, and renderInstance() adds
 * each one to the buffer sample by sample: source, filter, drive, tremolo, then envelope and gain.
 * The DC blocker, the edge fades and the peak scaling run once on the finished mix, in that order.
 * Noise and grain choices come from the voice's seed alone, so they repeat from run to run.
 */
#include "sound_gen/effect_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sound_gen/random_source.h"
#include "sound_gen/state_variable_filter.h"

namespace quenby {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Raised-cosine ramp from 0 to 1 as x goes from 0 to 1.
double smoothRamp(double x) {
    // x outside 0 to 1 is clamped, so callers can pass times beyond the ramp; x = 0.25 gives about
    // 0.146.
    return x <= 0 ? 0.0 : x >= 1 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * x);
}

// One instance of a voice, with the random choices of a grain made.
struct VoiceInstance {
    double start = 0.0;
    double pitch = 1.0;
    double level = 1.0;
    std::uint32_t noiseSeed = 1;
};

// Band-limited oscillator value at the given phase: the classic shapes are
// summed from their harmonics below the band limit, so nothing aliases.
double oscillator(Waveform waveform, double phase, double freq, double bandLimit) {
    switch (waveform) {
        case Waveform::Sine:
            return std::sin(phase);
        case Waveform::Saw:
        case Waveform::Square:
        case Waveform::Triangle: {
            double sum = 0.0;
            int step = waveform == Waveform::Saw ? 1 : 2;
            // The number of harmonics follows the current frequency: a 1000 Hz square at a 22050
            // Hz sample rate has a limit of 9922.5 Hz and sums k = 1, 3, 5, 7 and 9. A frequency
            // at or above the limit gives 0.
            for (int k = 1; k * freq < bandLimit; k += step) {
                if (waveform == Waveform::Triangle) {
                    // The sign alternates over the odd harmonics: k / 2 is 0, 1, 2 for k = 1, 3,
                    // 5, giving plus, minus, plus.
                    double sign = ((k / 2) % 2 == 0) ? 1.0 : -1.0;
                    sum += sign * std::sin(k * phase) / double(k * k);
                } else {
                    sum += std::sin(k * phase) / double(k);
                }
            }
            // These factors bring each full series to a swing of about -1 to 1.
            double scale = waveform == Waveform::Triangle
                               ? 8.0 / (std::numbers::pi * std::numbers::pi)
                           : waveform == Waveform::Square ? 4.0 / std::numbers::pi
                                                          : 2.0 / std::numbers::pi;
            return scale * sum;
        }
        case Waveform::Noise:
        case Waveform::Partials:
            break;
    }
    return 0.0;
}

// Level at t seconds into the voice. With attack 0.002, hold 0 and decay 0.1, t = 0.102 gives 1/e,
// about 0.37; with decay 0 the level stays at 1 until the release.
double envelope(const EffectVoice& v, double t, double duration) {
    double level;
    if (v.attack > 0 && t < v.attack) {
        level = smoothRamp(t / v.attack);
    } else if (t < v.attack + v.hold || v.decay <= 0) {
        level = 1.0;
    } else {
        level = std::exp(-(t - v.attack - v.hold) / v.decay);
    }
    // A short release at the voice's end, so a cut-off voice never clicks.
    double release = std::min(0.004, duration / 4);
    if (t > duration - release) level *= smoothRamp((duration - t) / release);
    return level;
}

void renderInstance(const EffectVoice& v, const VoiceInstance& inst, double effectLength, int rate,
                    std::vector<double>& out) {
    // A duration of zero, like a negative one, runs to the effect's end.
    double duration = v.duration > 0 ? v.duration : effectLength - inst.start;
    auto first = std::size_t(std::lround(inst.start * rate));
    auto count = std::size_t(std::lround(duration * rate));
    double bandLimit = 0.45 * rate;
    RandomSource noise(inst.noiseSeed);
    StateVariableFilter filter(v.filter, v.resonance);
    double phase = 0.0;
    // Partials that would pass the band limit at the highest frequency are left out.
    double topFreq = std::max(v.freqStart, v.freqEnd) * inst.pitch * std::exp2(v.vibratoDepth / 12);
    std::vector<Partial> partials;
    // Chosen once per instance, so no partial switches off in mid-sweep. At 22050 Hz with a top
    // frequency of 440 Hz, ratio 22 (9680 Hz) stays and ratio 23 (10120 Hz) goes.
    for (const Partial& p : v.partials) {
        if (p.ratio * topFreq < bandLimit) partials.push_back(p);
    }
    for (std::size_t i = 0; i < count && first + i < out.size(); ++i) {
        double t = double(i) / rate;
        double u = duration > 0 ? t / duration : 0.0;
        // Equal steps of u multiply the frequency by equal factors, so a sweep from 440 to 880
        // passes about 622 halfway. Both ends must be above zero.
        double freq = v.freqStart * std::pow(v.freqEnd / v.freqStart, u) * inst.pitch;
        if (v.vibratoDepth != 0)
            freq *= std::exp2(v.vibratoDepth * std::sin(kTwoPi * v.vibratoRate * t) / 12);
        double x;
        if (v.waveform == Waveform::Noise) {
            x = noise.noise();
        } else if (v.waveform == Waveform::Partials) {
            x = 0.0;
            for (const Partial& p : partials) {
                double amp = p.amplitude * (p.decay > 0 ? std::exp(-t / p.decay) : 1.0);
                x += amp * std::sin(p.ratio * phase);
            }
        } else {
            x = oscillator(v.waveform, phase, freq, bandLimit);
        }
        // Adding up the phase step by step keeps the wave continuous while freq moves; freq * t
        // would jump ahead of the sweep.
        phase += kTwoPi * freq / rate;  // unwrapped: inharmonic partials stay continuous
        double cutoff = v.cutoffStart * std::pow(v.cutoffEnd / v.cutoffStart, u) * inst.pitch;
        if (v.wobbleDepth != 0)
            cutoff *= std::exp2(v.wobbleDepth * std::sin(kTwoPi * v.wobbleRate * t));
        x = filter.process(x, cutoff, rate);
        // Dividing by tanh(drive) keeps an input of 1 at 1: drive 3 lifts 0.5 to about 0.91.
        if (v.drive > 0) x = std::tanh(v.drive * x) / std::tanh(v.drive);
        if (v.tremoloDepth > 0)
            x *= 1.0 - v.tremoloDepth * (0.5 - 0.5 * std::cos(kTwoPi * v.tremoloRate * t));
        out[first + i] += v.gain * inst.level * envelope(v, t, duration) * x;
    }
}

std::vector<VoiceInstance> instancesOf(const EffectVoice& v) {
    // Without grains the voice plays once, at v.at; with grains v.at is not used.
    if (v.grains == 0) return {VoiceInstance{v.at, 1.0, 1.0, v.seed}};
    std::vector<VoiceInstance> instances;
    RandomSource choices(v.seed * 2654435761u + 0x9E3779B9u);
    for (int g = 0; g < v.grains; ++g) {
        VoiceInstance inst;
        // All four draws come from one sequence, so changing their order or number changes how
        // existing effects sound.
        inst.start = choices.range(v.scatterStart, v.scatterEnd);
        // Interpolates by ratio: from 0.5 to 2, a draw of 0.5 gives 1, not 1.25.
        inst.pitch = v.pitchLow * std::pow(v.pitchHigh / v.pitchLow, choices.unit());
        inst.level = choices.range(0.45, 1.0);
        inst.noiseSeed = choices.next();
        instances.push_back(inst);
    }
    return instances;
}

}  // namespace

std::vector<double> renderEffect(const EffectDescription& effect) {
    const int rate = effect.sampleRate;
    std::vector<double> out(std::size_t(std::lround(effect.length * rate)), 0.0);
    for (const EffectVoice& voice : effect.voices) {
        for (const VoiceInstance& inst : instancesOf(voice))
            renderInstance(voice, inst, effect.length, rate, out);
    }
    // DC blocker (one pole at about 15 Hz).
    double r = 1.0 - kTwoPi * 15.0 / rate;
    // A constant input of 1 comes out as 1, r, r squared and so on, dying away; r is about 0.9957
    // at 22050 Hz. This runs before the fades, since its decaying output would not end at zero by
    // itself.
    double previousIn = 0.0, previousOut = 0.0;
    for (double& s : out) {
        double y = s - previousIn + r * previousOut;
        previousIn = s;
        previousOut = y;
        s = y;
    }
    const double n = double(out.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        double t = double(i) / rate;
        // Zero at the last sample, so a fade-out ends exactly on silence.
        double fromEnd = (n - 1 - double(i)) / rate;
        if (effect.fadeIn > 0) out[i] *= smoothRamp(t / effect.fadeIn);
        if (effect.fadeOut > 0) out[i] *= smoothRamp(fromEnd / effect.fadeOut);
    }
    double peak = 0.0;
    for (double s : out) peak = std::max(peak, std::abs(s));
    // A silent or empty mix stays as it is, since dividing by its peak would fail. Scaling comes
    // last because the steps above change the peak.
    if (peak > 0) {
        for (double& s : out) s *= effect.peak / peak;
    }
    return out;
}

}  // namespace quenby
