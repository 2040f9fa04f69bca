/*
 * Turns a parsed tune into timed notes. Arranger first checks the parts and the pattern step
 * counts, then lays the form out as a list of sections with their first bars and a chord timeline
 * over the whole tune. Each part is played against both: its step words become pitches through the
 * chord sounding at their tick, or fixed kit notes for the drum part. Held notes are closed as
 * later steps arrive, and a last pass trims overlaps of one pitch. The code leans on the parser
 * having refused bad chords, empty pattern lists and zero step counts.
 */
#include "sound_gen/tune_arranger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "sound_gen/chord.h"
#include "sound_gen/description_text.h"

namespace quenby {
namespace {

std::optional<int> drumNote(const std::string& name) {
    static const std::map<std::string, int> kit = {
        {"kick", 36},   {"kick2", 35},    {"snare", 38},   {"snare2", 40}, {"rim", 37},
        {"clap", 39},   {"hat", 42},      {"pedal", 44},   {"open", 46},   {"crash", 49},
        {"crash2", 57}, {"ride", 51},     {"bell", 53},    {"splash", 55}, {"china", 52},
        {"tom1", 50},   {"tom2", 48},     {"tom3", 47},    {"tom4", 45},   {"tom5", 43},
        {"tom6", 41},   {"tamb", 54},     {"cowbell", 56}, {"shaker", 70}, {"cabasa", 69},
        {"clave", 75},  {"woodblock", 76}};
    auto it = kit.find(name);
    if (it != kit.end()) return it->second;
    int n = 0;
    // A drum without a name in the kit can be given by its note number, so "60" yields 60, while
    // "20" is refused like an unknown name.
    if (parseInteger(name, n) && n >= 27 && n <= 87) return n;
    return std::nullopt;
}

struct TimedChord {
    std::uint32_t start;
    Chord chord;
};

// A pitched step word, resolved against the chord of its step.
enum class StepKind { Rest, Hold, Notes };

// For Notes, pitches holds at least one entry once resolveStep has succeeded; for Rest and Hold it
// stays empty.
struct Step {
    StepKind kind = StepKind::Rest;
    bool accent = false;
    std::vector<int> pitches;
};

// One element of a step word: a note name, a chord degree with optional
// accidental and octave marks, "x" (the chord) or "p" (a power chord).
bool resolveElement(const std::string& text, const Chord& chord, int floor,
                    std::vector<int>& pitches) {
    if (text == "x") {
        auto v = chord.voicing(floor);
        pitches.insert(pitches.end(), v.begin(), v.end());
        return true;
    }
    if (text == "p") {
        auto v = chord.powerChord(floor);
        pitches.insert(pitches.end(), v.begin(), v.end());
        return true;
    }
    if (auto note = parseNoteName(text)) {
        pitches.push_back(*note);
        return true;
    }
    std::size_t pos = 0;
    int accidental = 0;
    // Reads an optional accidental, one digit from 1 to 9, then any number of octave marks. "b3,"
    // gives accidental -1, degree 3 and octave -1, so the result is the flattened third placed
    // from floor, minus 12.
    if (pos < text.size() && (text[pos] == 'b' || text[pos] == '#')) {
        accidental = text[pos] == 'b' ? -1 : 1;
        ++pos;
    }
    if (pos >= text.size() || text[pos] < '1' || text[pos] > '9') return false;
    int degree = text[pos++] - '0';
    int octave = 0;
    for (; pos < text.size(); ++pos) {
        if (text[pos] == '\'')
            ++octave;
        else if (text[pos] == ',')
            --octave;
        else
            return false;
    }
    int note = chord.degreeNote(degree, accidental, floor) + 12 * octave;
    // Octave marks can push a degree outside the MIDI note range, which fails the whole step
    // instead of being clamped to a wrong pitch.
    if (note < 0 || note > 127) return false;
    pitches.push_back(note);
    return true;
}

// Splits a word such as "^1+5" into an accent and the elements "1" and "5", and gathers the
// pitches of both in one step. "." and "-" are matched whole before that, so neither can carry an
// accent.
bool resolveStep(const std::string& word, const Chord& chord, int floor, Step& step) {
    step = Step{};
    if (word == ".") return true;
    if (word == "-") {
        step.kind = StepKind::Hold;
        return true;
    }
    std::string text = word;
    if (!text.empty() && text[0] == '^') {
        step.accent = true;
        text.erase(0, 1);
    }
    step.kind = StepKind::Notes;
    std::size_t begin = 0;
    // The <= gives a trailing "+" one more round: "1+" hands an empty element to resolveElement
    // instead of silently dropping it.
    while (begin <= text.size()) {
        std::size_t plus = text.find('+', begin);
        if (plus == std::string::npos) plus = text.size();
        if (!resolveElement(text.substr(begin, plus - begin), chord, floor, step.pitches))
            return false;
        begin = plus + 1;
    }
    return !step.pitches.empty();
}

// The result 0 covers rests as well as unknown words, so playPart has to tell them apart itself.
int drumLevel(const std::string& word) {
    if (word == "x") return 115;
    if (word == "o") return 90;
    if (word == "g") return 50;
    return 0;
}

int clampVelocity(int v) {
    // The lower bound is 1 because a MIDI note-on with velocity 0 means note-off.
    return std::clamp(v, 1, 127);
}

// Louder on the beat, softer off the eighths: a light metric accent.
int metricAccent(std::uint32_t tick, std::uint16_t division) {
    // With a division of 3072, tick 3072 gets 4, tick 1536 gets 0, and the sixteenth at 768 or the
    // triplet at 1024 gets -6.
    if (tick % division == 0) return 4;
    if (tick % (division / 2) == 0) return 0;
    return -6;
}

// Ends earlier notes of a pitch where a later one starts and drops empty
// or duplicate notes.
void separateOverlaps(std::vector<ScoreNote>& notes) {
    // The loop below needs notes in start order. The sort is stable, so of two notes with the same
    // start and pitch the one added first comes first and is the one kept.
    std::stable_sort(notes.begin(), notes.end(), [](const ScoreNote& a, const ScoreNote& b) {
        return a.start != b.start ? a.start < b.start : a.pitch < b.pitch;
    });
    std::vector<ScoreNote> kept;
    // Holds indices into kept, not pointers, since push_back may move the elements.
    std::map<int, std::size_t> lastOfPitch;
    for (const ScoreNote& n : notes) {
        if (n.end <= n.start) continue;
        auto it = lastOfPitch.find(n.pitch);
        if (it != lastOfPitch.end()) {
            ScoreNote& previous = kept[it->second];
            if (previous.start == n.start) continue;
            // A note of pitch 60 from 0 to 3000 followed by one at 1536 is cut to end at 1536. It
            // cannot become empty, because equal starts were skipped on the line before.
            if (previous.end > n.start) previous.end = n.start;
        }
        lastOfPitch[n.pitch] = kept.size();
        kept.push_back(n);
    }
    notes = std::move(kept);
}

// Good for one run only: layOutForm appends to chords_ and playOrder_ without clearing them. It
// keeps references to the tune and the error text, and pointers to the tune's sections, so the
// tune must outlive it unchanged.
class Arranger {
public:
    Arranger(const TuneDescription& tune, std::uint16_t division, std::string& error)
        : tune_(tune),
          division_(division),
          error_(error),
          barTicks_(std::uint32_t(division) * std::uint32_t(tune.beatsPerBar)) {}

    bool run(Score& score) {
        score = Score{};
        score.title = tune_.title;
        score.division = division_;
        // Converts quarter notes per minute to microseconds per quarter note: 120 becomes 500000.
        score.tempo = std::uint32_t(std::lround(60'000'000.0 / tune_.tempo));
        score.beatsPerBar = tune_.beatsPerBar;
        // Both must succeed before any part is played: playPart divides bars by step counts
        // checked here and reads the timeline built here.
        if (!checkParts() || !layOutForm()) return false;
        score.length = totalBars_ * barTicks_;
        for (const TunePart& part : tune_.parts) {
            // Descriptions count channels from 1 to 16, the score from 0 to 15, so the drum
            // channel 10 becomes 9.
            ScoreTrack track{part.name, part.channel - 1, part.program, part.volume,
                             part.pan,  part.reverb,      part.chorus,  {}};
            if (!playPart(part, track.notes)) return false;
            for (ScoreNote& n : track.notes) n.end = std::min(n.end, score.length);
            separateOverlaps(track.notes);
            score.tracks.push_back(std::move(track));
        }
        return true;
    }

private:
    bool fail(const std::string& message) {
        error_ = message;
        return false;
    }

    const TunePattern* pattern(const std::string& name) const {
        for (const TunePattern& p : tune_.patterns) {
            if (p.name == name) return &p;
        }
        return nullptr;
    }

    bool checkParts() {
        for (std::size_t i = 0; i < tune_.parts.size(); ++i) {
            for (std::size_t j = 0; j < i; ++j) {
                if (tune_.parts[i].name == tune_.parts[j].name ||
                    tune_.parts[i].channel == tune_.parts[j].channel) {
                    return fail("parts '" + tune_.parts[j].name + "' and '" + tune_.parts[i].name +
                                "' share a name or a channel");
                }
            }
        }
        for (const TunePattern& p : tune_.patterns) {
            // Guarantees that steps fall on whole ticks, so the division in playPart has no
            // remainder and a bar's last step ends exactly at the next bar.
            if (barTicks_ % std::uint32_t(p.stepsPerBar) != 0) {
                return fail("pattern '" + p.name + "': " + std::to_string(p.stepsPerBar) +
                            " steps do not divide a bar evenly");
            }
        }
        return !tune_.parts.empty() || fail("the tune has no part");
    }

    // Sections in playing order with their first bar, and the chord timeline.
    bool layOutForm() {
        totalBars_ = 0;
        for (const std::string& name : tune_.form) {
            auto it = std::find_if(tune_.sections.begin(), tune_.sections.end(),
                                   [&](const TuneSection& s) { return s.name == name; });
            if (it == tune_.sections.end())
                return fail("the form names an unknown section '" + name + "'");
            const TuneSection& section = *it;
            // The chord bars repeat to fill the section: 2 of them play four times in 8 bars,
            // while 3 are refused. The empty test must come first, or the remainder would divide
            // by zero.
            if (section.chordBars.empty() || section.bars % int(section.chordBars.size()) != 0) {
                return fail("section '" + name + "': its chord bars do not fill it");
            }
            for (int bar = 0; bar < section.bars; ++bar) {
                const auto& chords = section.chordBars[std::size_t(bar) % section.chordBars.size()];
                // Rounding down is harmless, as a chord lasts until the next one starts: 5 chords
                // in 12288 ticks get 2457 each and the last one takes the 3 ticks left over.
                std::uint32_t share = barTicks_ / std::uint32_t(chords.size());
                for (std::size_t c = 0; c < chords.size(); ++c) {
                    std::uint32_t start =
                        std::uint32_t(totalBars_ + bar) * barTicks_ + std::uint32_t(c) * share;
                    // The parse result is used without a test because parseTuneDescription has
                    // already refused chord words that Chord::parse cannot read. Entries are added
                    // in time order, which the search in chordAt needs.
                    chords_.push_back({start, *Chord::parse(chords[c])});
                }
            }
            playOrder_.push_back({&section, totalBars_});
            totalBars_ += std::uint32_t(section.bars);
        }
        return true;
    }

    const Chord& chordAt(std::uint32_t tick) const {
        // Finds the first chord starting after tick and steps back one. That step is valid because
        // the first chord starts at tick 0, so a tick exactly on a chord's start gets that chord.
        auto it =
            std::upper_bound(chords_.begin(), chords_.end(), tick,
                             [](std::uint32_t t, const TimedChord& c) { return t < c.start; });
        return std::prev(it)->chord;
    }

    // The pattern bar each bar of the section plays for a part, or none.
    bool barsOf(const TunePart& part, const TuneSection& section,
                std::vector<std::pair<const TunePattern*, int>>& bars) {
        // Starts with every bar silent, which is the final answer for a part the section does not
        // list.
        bars.assign(std::size_t(section.bars), {nullptr, 0});
        auto uses = std::find_if(section.parts.begin(), section.parts.end(),
                                 [&](const PartUses& u) { return u.part == part.name; });
        if (uses == section.parts.end()) return true;
        std::vector<std::pair<const TunePattern*, int>> sequence;
        for (const PatternUse& use : uses->uses) {
            const TunePattern* p = use.pattern == "rest" ? nullptr : pattern(use.pattern);
            if (!p && use.pattern != "rest") {
                return fail("section '" + section.name + "': unknown pattern '" + use.pattern +
                            "'");
            }
            for (int r = 0; r < use.repeat; ++r) {
                for (int b = 0; b < (p ? p->bars : 1); ++b) sequence.push_back({p, b});
            }
        }
        // The sequence restarts with each section and is cut off at its end. With a 2-bar pattern
        // A, "A*2 rest" makes 5 bars, so an 8-bar section plays those five and then the first
        // three again. The parser's demand for at least one use keeps the sequence from being
        // empty.
        for (std::size_t bar = 0; bar < bars.size(); ++bar)
            bars[bar] = sequence[bar % sequence.size()];
        return true;
    }

    bool playPart(const TunePart& part, std::vector<ScoreNote>& notes) {
        // Notes still sounding, per voice line, that a "-" extends.
        std::vector<std::vector<std::size_t>> open;
        // Moves the end of a voice's sounding notes to tick. This is what gives held notes their
        // length, since a "-" step itself changes nothing.
        auto closeVoice = [&](std::size_t voice, std::uint32_t tick) {
            if (voice >= open.size()) return;
            for (std::size_t index : open[voice]) notes[index].end = tick;
            open[voice].clear();
        };
        for (const auto& [section, firstBar] : playOrder_) {
            std::vector<std::pair<const TunePattern*, int>> bars;
            if (!barsOf(part, *section, bars)) return false;
            for (std::size_t bar = 0; bar < bars.size(); ++bar) {
                std::uint32_t barStart = (firstBar + std::uint32_t(bar)) * barTicks_;
                const TunePattern* p = bars[bar].first;
                std::size_t voices = p ? p->voices.size() : 0;
                // Voices are matched by position, not by label. Those the new bar lacks stop at
                // its start, and a silent bar has none, so it stops them all. The others stay
                // open, which lets a leading "-" carry a note over the bar line or into the next
                // section.
                for (std::size_t v = voices; v < open.size(); ++v) closeVoice(v, barStart);
                if (!p) continue;
                if (open.size() < voices) open.resize(voices);
                std::uint32_t stepTicks = barTicks_ / std::uint32_t(p->stepsPerBar);
                for (std::size_t v = 0; v < voices; ++v) {
                    const PatternVoice& voice = p->voices[v];
                    std::optional<int> drum;
                    if (part.drums() && !(drum = drumNote(voice.label))) {
                        return fail("pattern '" + p->name + "': unknown drum '" + voice.label +
                                    "'");
                    }
                    for (int s = 0; s < p->stepsPerBar; ++s) {
                        const std::string& word =
                            voice.steps[std::size_t(bars[bar].second * p->stepsPerBar + s)];
                        std::uint32_t tick = barStart + std::uint32_t(s) * stepTicks;
                        // Drum hits last one step and never enter open, so a "-" here acts as a
                        // rest.
                        if (drum) {
                            int level = drumLevel(word);
                            if (level == 0 && word != "." && word != "-") {
                                return fail("pattern '" + p->name +
                                            "': drum steps are x, o, g or ., not '" + word + "'");
                            }
                            if (level > 0) {
                                notes.push_back({tick, tick + stepTicks, *drum,
                                                 clampVelocity(level * part.velocity / 100)});
                            }
                            continue;
                        }
                        Step step;
                        // The chord is looked up only where a step begins, so a note held across a
                        // chord change keeps its old pitches.
                        if (!resolveStep(word, chordAt(tick), part.low, step)) {
                            return fail("pattern '" + p->name + "': cannot read step '" + word +
                                        "'");
                        }
                        if (step.kind == StepKind::Hold) continue;
                        // Must come before the rest test, because a rest ends the sounding notes
                        // just as a new note does. For "1 - - ." in steps of 768 ticks, the note
                        // from 0 is closed here at tick 2304.
                        closeVoice(v, tick);
                        if (step.kind == StepKind::Rest) continue;
                        int velocity = clampVelocity(part.velocity + (step.accent ? 16 : 0) +
                                                     metricAccent(tick, division_));
                        for (int pitch : step.pitches) {
                            open[v].push_back(notes.size());
                            notes.push_back({tick, tick + stepTicks, pitch, velocity});
                        }
                    }
                }
            }
        }
        // Notes still open after the last bar ring until the end of the tune, the same tick as
        // score.length.
        for (std::size_t v = 0; v < open.size(); ++v) closeVoice(v, totalBars_ * barTicks_);
        return true;
    }

    const TuneDescription& tune_;
    std::uint16_t division_;
    std::string& error_;
    std::uint32_t barTicks_;
    std::uint32_t totalBars_ = 0;
    std::vector<TimedChord> chords_;
    std::vector<std::pair<const TuneSection*, std::uint32_t>> playOrder_;
};

}  // namespace

bool arrangeTune(const TuneDescription& tune, std::uint16_t division, Score& score,
                 std::string& error) {
    // A fresh Arranger for each call keeps the timeline of one tune out of the next.
    return Arranger(tune, division, error).run(score);
}

}  // namespace quenby
