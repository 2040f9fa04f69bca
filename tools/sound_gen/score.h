#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quenby {

// A note in ticks from the start of the tune, end exclusive.
struct ScoreNote {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    int pitch = 60;
    int velocity = 96;
};

// One instrument track: channel 0 to 15 (9 is the drum kit), its setup and
// its notes ordered by start.
struct ScoreTrack {
    std::string name;
    int channel = 0;
    int program = 0;
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    std::vector<ScoreNote> notes;
};

// A whole tune ready to be written as a Standard MIDI File; length is the
// loop length in ticks (a whole number of bars).
struct Score {
    std::string title;
    std::uint16_t division = 3072;
    std::uint32_t tempo = 500000;  // microseconds per quarter note
    int beatsPerBar = 4;
    std::uint32_t length = 0;
    std::vector<ScoreTrack> tracks;
};

}  // namespace quenby
