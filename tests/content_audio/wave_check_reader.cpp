/*
 * Finds the format and sample data of a RIFF wave in memory and turns single samples into
 * fractions. readWaveContent walks the chunks and leaves a view of the data chunk in WaveContent,
 * which the two sample functions then read. The view does not own its bytes, so the input must
 * outlive it.
 */
#include "wave_check_reader.h"

#include <algorithm>

namespace quenby::content {
namespace {

std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}

std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint16_t(d[at] | d[at + 1] << 8);
}

}  // namespace

bool readWaveContent(std::span<const std::uint8_t> data, WaveContent& wave) {
    wave = WaveContent{};
    // The size test comes first because u16 and u32 check no bounds. The constants are "RIFF" and
    // "WAVE" read as little-endian words.
    if (data.size() < 12 || u32(data, 0) != 0x46464952u || u32(data, 8) != 0x45564157u)
        return false;
    wave.riffSize = u32(data, 4);
    // Chunks lie within the RIFF size (and, here, within the data).
    std::uint64_t end = std::min<std::uint64_t>(std::uint64_t(wave.riffSize) + 8, data.size());
    bool haveFormat = false;
    bool haveData = false;
    std::uint64_t at = 12;
    while (at + 8 <= end && !(haveFormat && haveData)) {
        std::uint32_t tag = u32(data, std::size_t(at));
        std::uint32_t size = u32(data, std::size_t(at + 4));
        std::uint64_t body = at + 8;
        if (body + size > end) return false;
        if (tag == 0x20746D66u && !haveFormat) {  // "fmt "
            if (size < 14) return false;
            wave.formatTag = u16(data, std::size_t(body));
            wave.channels = u16(data, std::size_t(body + 2));
            wave.sampleRate = u32(data, std::size_t(body + 4));
            wave.byteRate = u32(data, std::size_t(body + 8));
            wave.blockAlign = u16(data, std::size_t(body + 12));
            // A 14-byte format chunk ends before this field, so the depth is then 0.
            wave.bitsPerSample = size >= 16 ? u16(data, std::size_t(body + 14)) : 0;
            haveFormat = true;
        } else if (tag == 0x61746164u && !haveData) {  // "data"
            wave.samples = data.subspan(std::size_t(body), size);
            haveData = true;
        }
        // Chunks start at even offsets: a body of 5 bytes is followed by one pad byte, so the step
        // is 6.
        at = body + size + (size & 1);
    }
    return haveFormat && haveData;
}

std::size_t waveSampleCount(const WaveContent& wave) {
    // An incomplete last block is dropped: 10 bytes in blocks of 4 count as 2.
    return wave.blockAlign ? wave.samples.size() / wave.blockAlign : 0;
}

double waveSample(const WaveContent& wave, std::size_t k) {
    // Byte 0 gives -1, 128 gives 0 and 255 gives 127/128. Other depths take the 16-bit path below.
    if (wave.bitsPerSample == 8) return (double(wave.samples[k]) - 128.0) / 128.0;
    auto v = std::int16_t(u16(wave.samples, 2 * k));
    return double(v) / 32768.0;
}

}  // namespace quenby::content
