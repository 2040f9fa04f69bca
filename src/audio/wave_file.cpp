/*
 * Finds the format and the samples in a RIFF image held in memory. The header check comes first,
 * then a walk from chunk to chunk that stops as soon as both parts are known. Nothing is copied,
 * so the bytes must outlive the returned samples.
 */
#include "audio/wave_file.h"

#include <algorithm>

namespace quenby {

namespace {

std::uint16_t readU16(const std::uint8_t* at) {
    return std::uint16_t(at[0] | at[1] << 8);
}

std::uint32_t readU32(const std::uint8_t* at) {
    // The low half comes first: bytes 10 00 01 00 (hex) give 0x0010 and 0x0001, so 0x00010010.
    return std::uint32_t(readU16(at)) | std::uint32_t(readU16(at + 2)) << 16;
}

constexpr std::uint32_t kRiff = 0x46464952;  // "RIFF" read little-endian
constexpr std::uint32_t kWave = 0x45564157;  // "WAVE"
constexpr std::uint32_t kFmt = 0x20746D66;   // "fmt "
constexpr std::uint32_t kData = 0x61746164;  // "data"
constexpr std::uint32_t kShortestFormat = 14;

}  // namespace

std::optional<WaveData> findWaveData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12) return std::nullopt;
    const std::uint8_t* base = bytes.data();
    if (readU32(base) != kRiff || readU32(base + 8) != kWave) return std::nullopt;
    // The chunks lie within the RIFF size, which counts from byte 8, and
    // within the bytes we were given.
    std::uint64_t end = std::min<std::uint64_t>(8 + std::uint64_t(readU32(base + 4)), bytes.size());

    WaveData wave;
    bool haveFormat = false;
    bool haveData = false;
    // Offsets are 64-bit, so adding a chunk size near the 32-bit limit cannot wrap past the bounds
    // check.
    std::uint64_t at = 12;
    while (at + 8 <= end) {
        std::uint32_t tag = readU32(base + at);
        std::uint32_t size = readU32(base + at + 4);
        std::uint64_t body = at + 8;
        if (body + size > end) return std::nullopt;
        const std::uint8_t* chunk = base + body;
        if (tag == kFmt && !haveFormat) {
            if (size < kShortestFormat) return std::nullopt;
            wave.format.formatTag = readU16(chunk);
            wave.format.channels = readU16(chunk + 2);
            wave.format.samplesPerSecond = readU32(chunk + 4);
            wave.format.averageBytesPerSecond = readU32(chunk + 8);
            wave.format.blockAlign = readU16(chunk + 12);
            // The shortest format ends before this field, and 0 then marks it as absent.
            wave.format.bitsPerSample = size >= 16 ? readU16(chunk + 14) : 0;
            haveFormat = true;
        } else if (tag == kData && !haveData) {
            wave.samples = bytes.subspan(std::size_t(body), size);
            haveData = true;
        }
        if (haveFormat && haveData) return wave;
        // Chunks start at even offsets: a body at 20 with size 5 ends at 25, so the next header is
        // read at 26.
        at = body + size + (size & 1u);
    }
    return std::nullopt;
}

}  // namespace quenby
