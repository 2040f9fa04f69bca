#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quenby {

// One instrument of a tune: its MIDI channel (1 to 16; 10 is the drum
// kit), General MIDI program (0 to 127), mixer settings, the lowest note of
// its register (chord-relative notes are placed from there) and the base
// velocity of its notes.
struct TunePart {
    std::string name;
    int channel = 1;
    int program = 0;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    int low = 48;
    int velocity = 96;
    bool drums() const { return channel == 10; }
};

// One line of a pattern: a drum name (for the drum part) or any label for
// one voice of a pitched part, and one word per step.
struct PatternVoice {
    std::string label;
    std::vector<std::string> steps;
};

// A pattern: whole bars of steps, stepsPerBar words per bar.
struct TunePattern {
    std::string name;
    int stepsPerBar = 8;
    int bars = 0;
    std::vector<PatternVoice> voices;
};

// One pattern a part plays in a section, repeat times in a row; the name
// "rest" stands for one silent bar.
struct PatternUse {
    std::string pattern;
    int repeat = 1;
};

struct PartUses {
    std::string part;
    std::vector<PatternUse> uses;
};

// A section: its length in bars, the chords of each bar (each bar split
// evenly among its chords), and the patterns each part plays. The pattern
// list of a part repeats until the section is full; a part without a list
// is silent.
struct TuneSection {
    std::string name;
    int bars = 0;
    std::vector<std::vector<std::string>> chordBars;
    std::vector<PartUses> parts;
};

struct TuneDescription {
    std::string title;
    double tempo = 120.0;  // quarter notes per minute
    int beatsPerBar = 4;   // quarter notes per bar
    std::vector<TunePart> parts;
    std::vector<TunePattern> patterns;
    std::vector<TuneSection> sections;
    std::vector<std::string> form;  // section names, in playing order
};

// Parses the text form of a tune. On failure returns false with a message
// naming the line.
bool parseTuneDescription(std::string_view text, TuneDescription& tune, std::string& error);

}  // namespace quenby
