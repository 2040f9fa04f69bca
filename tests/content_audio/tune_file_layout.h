#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quenby::content {

// One track chunk where the chunk lengths put it.
struct TrackChunk {
    std::size_t begin = 0;
    std::uint64_t end = 0;   // past the chunk's last byte, as its length says
    bool tagged = false;     // "MTrk"
    bool readToEnd = false;  // the game's reader ends the track on its last byte
};

// What the checks need of a Standard MIDI File beyond what the game's music
// player keeps: the header's length and format words, the track chunks and
// the first time signature. The player ignores chunk lengths and reads each
// track from where the one before ended, so a tune plays as written only
// when every track ends exactly where its chunk ends.
struct TuneFileLayout {
    std::uint32_t headerLength = 0;
    std::uint16_t format = 0;
    std::uint16_t trackCount = 0;
    std::vector<TrackChunk> chunks;  // as many as the header counts and the bytes hold
    int beatsPerBar = 4;             // of the first time signature; 4/4 without one
    int beatUnit = 4;
};

// False when the data does not start with a 14-byte "MThd" header. Each
// track is read by the game's reader from a file of the header and that
// chunk alone, the running status carried from chunk to chunk as the
// reader carries it from track to track. The time signature is looked for
// among the meta events that open the first track at tick 0, which is where
// the sound generator writes it. Never reads outside the data.
bool readTuneFileLayout(std::span<const std::uint8_t> data, TuneFileLayout& layout);

}  // namespace quenby::content
