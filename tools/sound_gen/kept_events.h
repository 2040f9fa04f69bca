#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quenby {

// An event the game's music player keeps from a Standard MIDI File: a
// channel message (status and up to two data bytes) or a tempo change, at
// its absolute time in ticks.
struct KeptEvent {
    std::uint32_t time = 0;
    bool tempo = false;
    std::uint32_t microsPerQuarter = 0;  // tempo events
    std::uint8_t status = 0;             // channel messages
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct KeptTune {
    std::uint16_t division = 0;
    int trackCount = 0;
    std::vector<KeptEvent> events;  // ordered by time, then track, then file order
};

// Reads a file the way the game's music player does: only "MThd", the
// track count and the division are read from the header; each track's
// events are read until its end-of-track event (chunk lengths are not
// used); channel messages and tempo events are kept, everything else is
// skipped; running status also follows meta and system status bytes.
// Never reads outside the data; false when the data is not a MIDI file or
// keeps no event.
bool readKeptEvents(std::span<const std::uint8_t> data, KeptTune& tune);

}  // namespace quenby
