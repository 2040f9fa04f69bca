#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/sound_device.h"

namespace quenby {

// The format and samples of a RIFF "WAVE" resource; the samples point into
// the resource's bytes.
struct WaveData {
    WaveFormat format;
    std::span<const std::uint8_t> samples;
};

// Walks the chunks of a RIFF "WAVE" image for the first "fmt " chunk and the
// first "data" chunk. Fails for a bad header, a "fmt " chunk shorter than 14
// bytes, a chunk that runs past the RIFF size or the bytes, and when the
// chunks run out before both were found.
std::optional<WaveData> findWaveData(std::span<const std::uint8_t> bytes);

}  // namespace quenby
