#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quenby::content {

// An event the music player keeps: a channel message or a tempo change,
// at its absolute time in ticks.
struct TuneEvent {
    std::uint32_t time = 0;
    bool tempo = false;
    std::uint32_t microsPerQuarter = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
    int track = 0;
};

// A Standard MIDI File as the music player parses it, plus what a check
// needs beyond the parse: the header's length and format words, where each
// track's parse ended against where its chunk ends, and the first time
// signature.
struct TuneContent {
    std::uint32_t headerLength = 0;
    std::uint16_t format = 0;
    std::uint16_t trackCount = 0;
    std::uint16_t division = 0;
    std::vector<TuneEvent> events;  // sorted by time, stably (track order, then file order)
    std::vector<std::size_t> trackParseEnds;
    std::vector<std::size_t> trackChunkEnds;
    bool chunksTagged = true;  // every track chunk is tagged "MTrk"
    int beatsPerBar = 4;       // numerator of the first time signature
    int beatUnit = 4;          // its denominator
};

// Parses the data: "MThd"; the track count and division from bytes 10 and
// 12; each track from byte 14 on, past its 8-byte chunk header, until its
// end-of-track event; channel messages and tempo events kept; system and
// other meta events skipped; running status follows every status byte,
// meta and system ones included, and carries over between tracks. Never
// reads outside the data. False when the data does not start with "MThd".
bool readTuneContent(std::span<const std::uint8_t> data, TuneContent& tune);

}  // namespace quenby::content
