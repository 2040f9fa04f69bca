/*
 * Reads the text form of a tune line by line into a TuneDescription. The first word of a line
 * decides its meaning: a top-level word ends the open block and starts something new, while other
 * words belong to the pattern or section opened last. A pattern's bar count is known only when its
 * block ends, so finishPattern runs at the next top-level word or after the last line. Parsing
 * stops at the first error. Whether a form's sections and a section's patterns exist is left to
 * arrangeTune.
 */
#include "sound_gen/tune_description.h"

#include <algorithm>

#include "sound_gen/chord.h"
#include "sound_gen/description_text.h"

namespace quenby {
namespace {

enum class Context { Top, Pattern, Section };

bool parsePart(const DescriptionLine& line, TunePart& part) {
    const auto& w = line.words;
    // "part" and the name make two words and each setting adds a key and a value, so an odd count
    // means one of them is missing.
    if (w.size() < 2 || w.size() % 2 != 0) return false;
    part.name = w[1];
    bool hasChannel = false;
    for (std::size_t k = 2; k + 1 < w.size(); k += 2) {
        const std::string& key = w[k];
        // Handled apart from the other keys because its value is a note name, not a plain number.
        if (key == "low") {
            auto note = parseNoteName(w[k + 1]);
            if (!note) return false;
            part.low = *note;
            continue;
        }
        int v = 0;
        if (!parseInteger(w[k + 1], v)) return false;
        int limit = 127;
        // Each branch only picks the target and its limit; the shared range check below then
        // guards the store. The range is 0 to 127, or 1 to 16 for the channel.
        int* field = nullptr;
        if (key == "channel")
            field = &part.channel, limit = 16, hasChannel = true;
        else if (key == "program")
            field = &part.program;
        else if (key == "volume")
            field = &part.volume;
        else if (key == "pan")
            field = &part.pan;
        else if (key == "reverb")
            field = &part.reverb;
        else if (key == "chorus")
            field = &part.chorus;
        else if (key == "velocity")
            field = &part.velocity;
        else
            return false;
        if (v < (key == "channel" ? 1 : 0) || v > limit) return false;
        *field = v;
    }
    // The channel is the one setting without a usable default: parts may not share one, so each
    // must name its own.
    return hasChannel;
}

// "NAME" or "NAME*N"
bool parseUse(const std::string& word, PatternUse& use) {
    std::size_t star = word.find('*');
    // Without a star, find gives npos and substr takes the whole word. "A*3" becomes pattern A
    // with repeat 3, while "*3" has an empty name and fails.
    use.pattern = word.substr(0, star);
    use.repeat = 1;
    if (star != std::string::npos &&
        (!parseInteger(word.substr(star + 1), use.repeat) || use.repeat < 1)) {
        return false;
    }
    return !use.pattern.empty();
}

bool finishPattern(TunePattern& pattern, std::string& message) {
    if (pattern.voices.empty()) {
        message = "pattern '" + pattern.name + "' has no lines";
        return false;
    }
    std::size_t steps = pattern.voices[0].steps.size();
    for (const PatternVoice& v : pattern.voices) {
        // With 16 steps per bar, 32 words on every line make 2 bars; 24 words, or lines of
        // different lengths, are refused. playPart relies on this when it indexes the steps of
        // each voice.
        if (v.steps.size() != steps || steps % std::size_t(pattern.stepsPerBar) != 0) {
            message = "pattern '" + pattern.name +
                      "': every line must hold the same whole number of bars";
            return false;
        }
    }
    pattern.bars = int(steps / std::size_t(pattern.stepsPerBar));
    return pattern.bars > 0;
}

}  // namespace

bool parseTuneDescription(std::string_view text, TuneDescription& tune, std::string& error) {
    tune = TuneDescription{};
    Context context = Context::Top;
    std::string message;
    auto fail = [&](int line, const std::string& what) {
        error = lineError(line, what);
        return false;
    };
    // These words are recognised in any context, so a pattern line or a section's part line cannot
    // start with one of them.
    static const std::vector<std::string> topWords = {"title",   "tempo",   "meter", "part",
                                                      "pattern", "section", "form"};
    for (const DescriptionLine& line : splitDescription(text)) {
        const auto& w = line.words;
        const std::string& key = w[0];
        bool topLevel = std::find(topWords.begin(), topWords.end(), key) != topWords.end();
        // Must run before the context is reset and before another pattern is added, while back()
        // is still the pattern being closed.
        if (topLevel && context == Context::Pattern &&
            !finishPattern(tune.patterns.back(), message)) {
            return fail(line.number, message);
        }
        // A block cannot be resumed: after a "tempo" line, for example, further voice lines are
        // unknown words until a new pattern opens.
        if (topLevel) context = Context::Top;
        if (key == "title") {
            for (std::size_t k = 1; k < w.size(); ++k) tune.title += (k > 1 ? " " : "") + w[k];
        } else if (key == "tempo") {
            if (w.size() != 2 || !parseNumber(w[1], tune.tempo) || tune.tempo < 30 ||
                tune.tempo > 300) {
                return fail(line.number, "expected 'tempo BPM' (30 to 300)");
            }
        } else if (key == "meter") {
            if (w.size() != 2 || !parseInteger(w[1], tune.beatsPerBar) || tune.beatsPerBar < 1 ||
                tune.beatsPerBar > 12) {
                return fail(line.number, "expected 'meter BEATS'");
            }
        } else if (key == "part") {
            TunePart part;
            if (!parsePart(line, part)) {
                return fail(
                    line.number,
                    "expected 'part NAME channel C [program|volume|pan|reverb|chorus|velocity N] "
                    "[low NOTE]'");
            }
            tune.parts.push_back(part);
        } else if (key == "pattern") {
            TunePattern pattern;
            if (w.size() != 3 || !parseInteger(w[2], pattern.stepsPerBar) ||
                pattern.stepsPerBar < 1) {
                return fail(line.number, "expected 'pattern NAME STEPS_PER_BAR'");
            }
            pattern.name = w[1];
            tune.patterns.push_back(pattern);
            // The lines that follow reach this pattern through patterns.back(), so it has to be
            // stored before any of them is read.
            context = Context::Pattern;
        } else if (key == "section") {
            TuneSection section;
            if (w.size() != 3 || !parseInteger(w[2], section.bars) || section.bars < 1) {
                return fail(line.number, "expected 'section NAME BARS'");
            }
            section.name = w[1];
            tune.sections.push_back(section);
            context = Context::Section;
        } else if (key == "form") {
            // Replaces the list, so a later form line overrides an earlier one.
            tune.form.assign(w.begin() + 1, w.end());
            if (tune.form.empty()) return fail(line.number, "the form names no section");
        } else if (context == Context::Pattern) {
            TunePattern& pattern = tune.patterns.back();
            // A label seen before continues its voice, so a long voice can be spread over several
            // lines.
            auto it = std::find_if(pattern.voices.begin(), pattern.voices.end(),
                                   [&](const PatternVoice& v) { return v.label == key; });
            if (it == pattern.voices.end()) {
                pattern.voices.push_back({key, {}});
                it = pattern.voices.end() - 1;
            }
            for (std::size_t k = 1; k < w.size(); ++k) {
                // Bar marks are only for the reader and are not checked against the step count.
                if (w[k] != "|") it->steps.push_back(w[k]);
            }
        } else if (context == Context::Section && key == "chords") {
            TuneSection& section = tune.sections.back();
            std::vector<std::string> bar;
            // Runs one past the last word so that the end of the line closes the last bar: "C | F
            // G" gives the bars {C} and {F, G}. The size test comes first in the condition, so
            // w[k] is not read there. A trailing "|" leaves an empty bar and fails.
            for (std::size_t k = 1; k <= w.size(); ++k) {
                if (k == w.size() || w[k] == "|") {
                    if (bar.empty()) return fail(line.number, "a bar without a chord");
                    section.chordBars.push_back(bar);
                    bar.clear();
                } else if (!Chord::parse(w[k])) {
                    // Refusing unreadable chords here is what lets layOutForm use the result of
                    // Chord::parse without testing it.
                    return fail(line.number, "unknown chord '" + w[k] + "'");
                } else {
                    bar.push_back(w[k]);
                }
            }
        } else if (context == Context::Section) {
            PartUses uses{key, {}};
            for (std::size_t k = 1; k < w.size(); ++k) {
                PatternUse use;
                if (!parseUse(w[k], use)) return fail(line.number, "expected PATTERN or PATTERN*N");
                uses.uses.push_back(use);
            }
            // barsOf takes a remainder by the length of this list's bars, so an empty list must
            // not get through.
            if (uses.uses.empty()) return fail(line.number, "no pattern for part '" + key + "'");
            tune.sections.back().parts.push_back(uses);
        } else {
            return fail(line.number, "unknown word '" + key + "'");
        }
    }
    // A pattern that ends the text has no later top-level word to close it, so its bars are
    // counted here.
    if (context == Context::Pattern && !finishPattern(tune.patterns.back(), message)) {
        error = message;
        return false;
    }
    if (tune.form.empty()) {
        error = "the tune has no form";
        return false;
    }
    return true;
}

}  // namespace quenby
