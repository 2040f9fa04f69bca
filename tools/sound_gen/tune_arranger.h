#pragma once

#include <cstdint>
#include <string>

#include "sound_gen/score.h"
#include "sound_gen/tune_description.h"

namespace quenby {

// Plays a tune description out into notes: the form's sections in order,
// each part's patterns against the section's chords. Notes of one pitch on
// one channel never overlap (an earlier note ends where the next starts)
// and every note ends by the end of the last bar. On failure returns false
// with a message.
bool arrangeTune(const TuneDescription& tune, std::uint16_t division, Score& score,
                 std::string& error);

}  // namespace quenby
