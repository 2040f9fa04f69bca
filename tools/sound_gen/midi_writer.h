#pragma once

#include <cstdint>
#include <vector>

#include "sound_gen/score.h"

namespace quenby {

// A Standard MIDI File of format 1: a conductor track (name, time
// signature, the one tempo event at time 0) and one track per score track
// (name; program, volume, pan, reverb and chorus at time 0; the notes as
// note-on and note-off pairs). Every channel message carries its own
// status byte, and every track ends at the loop length.
std::vector<std::uint8_t> writeMidiFile(const Score& score);

}  // namespace quenby
