#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/midi_stream.h"

namespace quenby {

// A stream event of the game's music player at its absolute tick.
struct PlayedEvent {
    std::uint32_t time = 0;
    std::uint32_t event = 0;  // the stream event word

    bool tempo() const { return event >> 24 == kMidiEventTempo; }
    std::uint32_t microsPerQuarter() const { return event & 0xFFFFFF; }
    std::uint8_t status() const { return std::uint8_t(event); }
    std::uint8_t data1() const { return std::uint8_t(event >> 8); }
    std::uint8_t data2() const { return std::uint8_t(event >> 16); }
};

// A Standard MIDI File as the game's music player loads it: the header's
// track count and division, and one pass of the events in play order.
struct PlayedTune {
    int trackCount = 0;
    std::uint16_t division = 0;
    std::vector<PlayedEvent> events;
};

// Loads the file into a music player on a recording MIDI device; false
// when the player fails (no "MThd", a read past the data, no kept event).
bool readPlayedTune(std::span<const std::uint8_t> file, PlayedTune& tune);

}  // namespace quenby
