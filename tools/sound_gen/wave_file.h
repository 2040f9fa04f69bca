#pragma once

#include <cstdint>
#include <vector>

namespace quenby {

// A RIFF "WAVE" file: an 18-byte "fmt " chunk (PCM, mono, extra size 0)
// and a "data" chunk, padded to an even length. Samples in [-1, 1] are
// rounded to 16-bit signed or 8-bit unsigned (offset 128) values.
std::vector<std::uint8_t> encodeWave(const std::vector<double>& samples, int sampleRate, int bits);

}  // namespace quenby
