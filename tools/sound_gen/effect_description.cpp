/*
 * Fills an EffectDescription from text, one property to a line. Lines before the first 'voice' set
 * the effect itself; each 'voice' line appends a voice, and the lines after it go to that voice,
 * so effect properties cannot follow. The property parsers only return success or failure, and
 * parseEffectDescription() adds the line number and message. Conditions that depend on several
 * lines are checked after the last one.
 */
#include "sound_gen/effect_description.h"

#include <map>

#include "sound_gen/description_text.h"

namespace quenby {
namespace {

// Reads the words from index first on as numbers. first must not exceed the word count, or the
// unsigned subtraction wraps; callers pass 1, and splitDescription() never returns a line without
// words.
bool numbersOf(const DescriptionLine& line, std::size_t first, std::size_t minCount,
               std::size_t maxCount, std::vector<double>& values) {
    values.clear();
    std::size_t count = line.words.size() - first;
    if (count < minCount || count > maxCount) return false;
    for (std::size_t k = first; k < line.words.size(); ++k) {
        double v = 0;
        if (!parseNumber(line.words[k], v)) return false;
        values.push_back(v);
    }
    return true;
}

bool waveformNamed(const std::string& name, Waveform& waveform) {
    static const std::map<std::string, Waveform> names = {
        {"sine", Waveform::Sine},     {"triangle", Waveform::Triangle},
        {"square", Waveform::Square}, {"saw", Waveform::Saw},
        {"noise", Waveform::Noise},   {"partials", Waveform::Partials}};
    auto it = names.find(name);
    if (it == names.end()) return false;
    waveform = it->second;
    return true;
}

bool filterNamed(const std::string& name, FilterKind& kind) {
    static const std::map<std::string, FilterKind> names = {{"lowpass", FilterKind::LowPass},
                                                            {"highpass", FilterKind::HighPass},
                                                            {"bandpass", FilterKind::BandPass}};
    auto it = names.find(name);
    if (it == names.end()) return false;
    kind = it->second;
    return true;
}

// "filter KIND F0 [F1] [q Q]"
bool parseFilter(const DescriptionLine& line, EffectVoice& voice) {
    const auto& w = line.words;
    // The size test must come first, as it guards w[1]; three words are the least, as in "filter
    // lowpass 800".
    if (w.size() < 3 || !filterNamed(w[1], voice.filter)) return false;
    std::vector<double> freqs;
    std::size_t k = 2;
    for (; k < w.size() && w[k] != "q"; ++k) {
        double v = 0;
        if (!parseNumber(w[k], v) || v <= 0) return false;
        freqs.push_back(v);
    }
    if (freqs.empty() || freqs.size() > 2) return false;
    voice.cutoffStart = freqs[0];
    // With a single frequency back() is the same element, so the cutoff starts and ends at one
    // value.
    voice.cutoffEnd = freqs.back();
    if (k < w.size()) {
        // "q" needs exactly one number after it and nothing more: in "filter lowpass 800 200 q 2"
        // k is 4 and the line has 6 words.
        if (k + 2 != w.size() || !parseNumber(w[k + 1], voice.resonance)) return false;
        if (voice.resonance <= 0.1) return false;
    }
    return true;
}

// Values are stored before their range is tested, so a refused line can leave the voice changed;
// the caller then gives up the whole description.
bool parseVoiceProperty(const DescriptionLine& line, EffectVoice& voice) {
    const std::string& key = line.words[0];
    std::vector<double> v;
    auto one = [&](double& field) {
        if (!numbersOf(line, 1, 1, 1, v)) return false;
        field = v[0];
        return true;
    };
    auto pair = [&](double& a, double& b, bool secondOptional) {
        if (!numbersOf(line, 1, secondOptional ? 1 : 2, 2, v)) return false;
        a = v[0];
        // When the second number is optional and absent, v.back() is the first one: "freq 440"
        // starts and ends at 440.
        b = v.back();
        return true;
    };
    if (key == "at") return one(voice.at) && voice.at >= 0;
    if (key == "dur") return one(voice.duration) && voice.duration > 0;
    if (key == "freq")
        return pair(voice.freqStart, voice.freqEnd, true) && voice.freqStart > 0 &&
               voice.freqEnd > 0;
    if (key == "vibrato") return pair(voice.vibratoRate, voice.vibratoDepth, false);
    if (key == "wobble") return pair(voice.wobbleRate, voice.wobbleDepth, false);
    if (key == "tremolo") return pair(voice.tremoloRate, voice.tremoloDepth, false);
    if (key == "attack") return one(voice.attack) && voice.attack >= 0;
    if (key == "hold") return one(voice.hold) && voice.hold >= 0;
    if (key == "decay") return one(voice.decay) && voice.decay >= 0;
    if (key == "drive") return one(voice.drive) && voice.drive >= 0;
    if (key == "gain") return one(voice.gain);
    if (key == "scatter") return pair(voice.scatterStart, voice.scatterEnd, false);
    if (key == "pitches") return pair(voice.pitchLow, voice.pitchHigh, false) && voice.pitchLow > 0;
    if (key == "filter") return parseFilter(line, voice);
    if (key == "partial") {
        // Each 'partial' line adds one entry, and its third number is 0 when left out.
        if (!numbersOf(line, 1, 2, 3, v) || v[0] <= 0) return false;
        voice.partials.push_back({v[0], v[1], v.size() == 3 ? v[2] : 0.0});
        return true;
    }
    if (key == "seed" || key == "grains") {
        int n = 0;
        // Refusing negative numbers here keeps the conversion to an unsigned seed from changing
        // the value.
        if (line.words.size() != 2 || !parseInteger(line.words[1], n) || n < 0) return false;
        if (key == "seed")
            voice.seed = std::uint32_t(n);
        else
            voice.grains = n;
        return true;
    }
    return false;
}

bool parseEffectProperty(const DescriptionLine& line, EffectDescription& effect) {
    const std::string& key = line.words[0];
    std::vector<double> v;
    if (key == "rate" || key == "bits") {
        int n = 0;
        if (line.words.size() != 2 || !parseInteger(line.words[1], n)) return false;
        if (key == "rate")
            effect.sampleRate = n;
        else
            effect.bits = n;
        // The rate must lie in 4000 to 96000, both included, and bits must be 8 or 16; the value
        // is already stored when this is tested.
        return key == "rate" ? n >= 4000 && n <= 96000 : n == 8 || n == 16;
    }
    if (key == "length") {
        // A length of 10 is still accepted, 0 is not.
        if (!numbersOf(line, 1, 1, 1, v) || v[0] <= 0 || v[0] > 10) return false;
        effect.length = v[0];
        return true;
    }
    if (key == "peak") {
        // Both limits are excluded, so a peak of exactly 1 is refused.
        if (!numbersOf(line, 1, 1, 1, v) || v[0] <= 0 || v[0] >= 1) return false;
        effect.peak = v[0];
        return true;
    }
    if (key == "fade") {
        if (!numbersOf(line, 1, 2, 2, v) || v[0] < 0 || v[1] < 0) return false;
        effect.fadeIn = v[0];
        effect.fadeOut = v[1];
        return true;
    }
    return false;
}

}  // namespace

bool parseEffectDescription(std::string_view text, EffectDescription& effect, std::string& error) {
    // Starts from the defaults, so nothing from an earlier parse remains. After a failure effect
    // holds what was read up to the bad line.
    effect = EffectDescription{};
    for (const DescriptionLine& line : splitDescription(text)) {
        if (line.words[0] == "voice") {
            EffectVoice voice;
            if (line.words.size() != 2 || !waveformNamed(line.words[1], voice.waveform)) {
                error = lineError(line.number,
                                  "expected 'voice sine|triangle|square|saw|noise|partials'");
                return false;
            }
            effect.voices.push_back(voice);
            continue;
        }
        // The same word can be right or wrong depending on its place: "rate" after the first voice
        // goes to parseVoiceProperty(), which does not know it, and the error says "here".
        bool ok = effect.voices.empty() ? parseEffectProperty(line, effect)
                                        : parseVoiceProperty(line, effect.voices.back());
        if (!ok) {
            error = lineError(line.number, "cannot read '" + line.words[0] + "' here");
            return false;
        }
    }
    // A 'length' line with 0 or less was refused above, so this finds a description that has no
    // such line.
    if (effect.length <= 0) {
        error = "the effect has no length";
        return false;
    }
    if (effect.voices.empty()) {
        error = "the effect has no voice";
        return false;
    }
    // Partials follow their 'voice' line, so whether a voice has none is known only now, and the
    // message carries no line number.
    for (const EffectVoice& voice : effect.voices) {
        if (voice.waveform == Waveform::Partials && voice.partials.empty()) {
            error = "a 'partials' voice lists no partial";
            return false;
        }
    }
    return true;
}

}  // namespace quenby
