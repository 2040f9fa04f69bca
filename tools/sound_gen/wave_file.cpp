/*
 * Builds a mono PCM WAVE file in memory in a single pass, which works because every chunk size
 * follows from the sample count and is known before the first byte is written.
 */
#include "sound_gen/wave_file.h"

#include <algorithm>
#include <cmath>

namespace quenby {
namespace {

void putTag(std::vector<std::uint8_t>& out, const char* tag) {
    for (int k = 0; k < 4; ++k) out.push_back(std::uint8_t(tag[k]));
}

void putLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
}

}  // namespace

std::vector<std::uint8_t> encodeWave(const std::vector<double>& samples, int sampleRate, int bits) {
    const std::uint32_t blockAlign = std::uint32_t(bits / 8);
    const std::uint32_t dataSize = std::uint32_t(samples.size()) * blockAlign;
    const std::uint32_t pad = dataSize & 1;
    std::vector<std::uint8_t> out;
    putTag(out, "RIFF");
    // Counts everything after this field, pad byte included, while the data chunk's own size
    // leaves the pad out: three 8-bit samples give dataSize 3, pad 1 and 42 here.
    putLE(out, 4 + (8 + 18) + (8 + dataSize + pad), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putLE(out, 18, 4);
    putLE(out, 1, 2);  // PCM
    putLE(out, 1, 2);  // mono
    putLE(out, std::uint32_t(sampleRate), 4);
    putLE(out, std::uint32_t(sampleRate) * blockAlign, 4);
    putLE(out, blockAlign, 2);
    putLE(out, std::uint32_t(bits), 2);
    putLE(out, 0, 2);  // no extra format bytes
    putTag(out, "data");
    putLE(out, dataSize, 4);
    for (double s : samples) {
        double x = std::clamp(s, -1.0, 1.0);
        if (bits == 8) {
            // Silence becomes 128, -1.0 becomes 1 and 1.0 becomes 255, so 0 is never a sample
            // value.
            out.push_back(std::uint8_t(std::clamp<long>(std::lround(x * 127.0) + 128, 1, 255)));
        } else {
            long v = std::clamp<long>(std::lround(x * 32767.0), -32767, 32767);
            // The mask keeps the low half of the two's complement value: -1.0 gives -32767, or
            // 0x8001, stored as 01 80.
            putLE(out, std::uint32_t(v) & 0xFFFF, 2);
        }
    }
    if (pad) out.push_back(0);
    return out;
}

}  // namespace quenby
