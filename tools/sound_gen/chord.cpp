/*
 * Reads note names and chord symbols and places chord tones in a register. Both parsers start with
 * pitchClassAt(), which moves the position past the letter and accidental, so that they go on with
 * the octave or the chord quality. A parsed Chord holds no octave; degreeNote(), voicing() and
 * powerChord() get MIDI notes from placeAtOrAbove() once a floor is given.
 */
#include "sound_gen/chord.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <map>

namespace quenby {
namespace {

// Pitch class of a note letter with an optional sharp or flat; advances pos.
std::optional<int> pitchClassAt(const std::string& text, std::size_t& pos) {
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (pos >= text.size() || text[pos] < 'A' || text[pos] > 'G') return std::nullopt;
    int pc = letters[text[pos] - 'A'];
    ++pos;
    if (pos < text.size() && (text[pos] == '#' || text[pos] == 'b')) {
        pc += text[pos] == '#' ? 1 : -1;
        ++pos;
    }
    // Wraps both ways: Cb is 0 - 1 + 12 = 11, and B# is 24 % 12 = 0.
    return (pc + 12) % 12;
}

// Entry 0 is a filler, so that a degree can be the index.
const int kMajorScale[] = {0, 0, 2, 4, 5, 7, 9, 11, 12, 14};  // by degree 1..9

}  // namespace

std::optional<int> parseNoteName(const std::string& name) {
    std::size_t pos = 0;
    auto pc = pitchClassAt(name, pos);
    if (!pc || pos >= name.size()) return std::nullopt;
    // The octave: C4 is 60; a flat or sharp may cross into the next octave (B#3 = C4).
    int octave = 0;
    for (; pos < name.size(); ++pos) {
        if (!std::isdigit(static_cast<unsigned char>(name[pos]))) return std::nullopt;
        octave = octave * 10 + (name[pos] - '0');
        if (octave > 9) return std::nullopt;
    }
    static const int letters[] = {9, 11, 0, 2, 4, 5, 7};
    int natural = letters[name[0] - 'A'];
    // Recovers the accidental from the wrapped pitch class: for B# it is (0 - 11 + 18) % 12 - 6 =
    // 1. B#3 then gives 12 * 4 + 11 + 1 = 60.
    int alteration = (*pc - natural + 18) % 12 - 6;
    int note = 12 * (octave + 1) + natural + alteration;
    if (note < 0 || note > 127) return std::nullopt;
    return note;
}

std::optional<Chord> Chord::parse(const std::string& symbol) {
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},          {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},   {"6", {0, 4, 7, 9}},
        {"m6", {0, 3, 7, 9}},     {"sus4", {0, 5, 7}},       {"sus2", {0, 2, 7}},
        {"7sus4", {0, 5, 7, 10}}, {"add9", {0, 4, 7, 14}},   {"madd9", {0, 3, 7, 14}},
        {"9", {0, 4, 7, 10, 14}}, {"m9", {0, 3, 7, 10, 14}}, {"5", {0, 7}},
        {"dim", {0, 3, 6}},       {"aug", {0, 4, 8}}};
    std::size_t pos = 0;
    auto root = pitchClassAt(symbol, pos);
    if (!root) return std::nullopt;
    std::size_t slash = symbol.find('/', pos);
    std::string quality =
        symbol.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    auto it = qualities.find(quality);
    if (it == qualities.end()) return std::nullopt;
    Chord chord;
    chord.root_ = *root;
    chord.bass_ = *root;
    chord.intervals_ = it->second;
    if (slash != std::string::npos) {
        std::size_t bassPos = slash + 1;
        auto bass = pitchClassAt(symbol, bassPos);
        // The bass must fill the rest of the symbol, so "C/E7" is refused.
        if (!bass || bassPos != symbol.size()) return std::nullopt;
        chord.bass_ = *bass;
    }
    return chord;
}

int Chord::degreeNote(int degree, int accidental, int floor) const {
    int rootNote = placeAtOrAbove(root_, floor);
    if (degree < 1 || degree > 9) return rootNote;
    // Comes before the switch, so an altered degree ignores the chord's own tones and bass: 7 with
    // -1 is always 10 above the root.
    if (accidental != 0) return rootNote + kMajorScale[degree] + accidental;
    auto has = [&](int semis) {
        return std::find(intervals_.begin(), intervals_.end(), semis) != intervals_.end();
    };
    auto first = [&](std::initializer_list<int> choices, int fallback) {
        for (int s : choices) {
            if (has(s)) return s;
        }
        return fallback;
    };
    switch (degree) {
        case 1:
            return placeAtOrAbove(bass_, floor);
        case 8:
            return placeAtOrAbove(bass_, floor) + 12;
        case 3:
            // The first interval the chord has wins: a sus4 chord gives 5, and a power chord,
            // having none of them, falls back to the major third.
            return rootNote + first({4, 3, 5, 2}, 4);
        case 5:
            return rootNote + first({7, 6, 8}, 7);
        case 7:
            return rootNote + first({10, 11}, 10);
        default:
            return rootNote + kMajorScale[degree];
    }
}

int Chord::placeAtOrAbove(int pitchClass, int floor) {
    // The second modulo corrects negative remainders: class 0 with floor 40 gives -4, then 8, so
    // note 48.
    int note = floor + ((pitchClass - floor) % 12 + 12) % 12;
    return note;
}

std::vector<int> Chord::voicing(int floor) const {
    std::vector<int> notes;
    for (int interval : intervals_) {
        // Intervals beyond an octave fold back: the 14 of Cadd9 at floor 60 gives 62, hence the
        // sort below.
        int n = placeAtOrAbove((root_ + interval) % 12, floor);
        if (std::find(notes.begin(), notes.end(), n) == notes.end()) notes.push_back(n);
    }
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::vector<int> Chord::powerChord(int floor) const {
    int r = placeAtOrAbove(root_, floor);
    return {r, r + 7, r + 12};
}

}  // namespace quenby
