#pragma once

#include <cstdint>
#include <span>

namespace quenby::content {

// What a RIFF "WAVE" resource holds, found the way the game finds it: the
// first "fmt " chunk and the first "data" chunk inside the RIFF size.
struct WaveContent {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint32_t riffSize = 0;
    std::span<const std::uint8_t> samples;
};

// False when the header is not "RIFF" ... "WAVE", the "fmt " chunk is
// shorter than 14 bytes, or the chunks run out before both are found.
// Never reads outside the data.
bool readWaveContent(std::span<const std::uint8_t> data, WaveContent& wave);

// Sample k as a fraction of full scale in [-1, 1): 16-bit signed, or 8-bit
// unsigned around 128.
double waveSample(const WaveContent& wave, std::size_t k);

std::size_t waveSampleCount(const WaveContent& wave);

}  // namespace quenby::content
