/*
 * Run-length encodes 8-bit frames and joins them behind a frame count. Each frame is first cut
 * into stretches of equal pixels, which are used twice: to pick the escape byte and then to emit
 * the data. The cost functions mirror the emitting loop, so the rule for when a run is written has
 * to change in both places together.
 */
#include "writers/ani_writer.h"

#include <array>

namespace quenby {
namespace {

constexpr std::uint32_t kMaxRun = 255;

// Bytes for a stretch of `length` equal pixels whose value is not the escape.
std::uint32_t literalCost(std::uint32_t length) {
    // Up to 3 left-over pixels go out as literals and more become one 3-byte run, so 258 pixels
    // cost 3 + 3 = 6 bytes.
    std::uint32_t rest = length % kMaxRun;
    return length / kMaxRun * 3 + (rest > 3 ? 3 : rest);
}

// Bytes for the same stretch when its value is the escape: runs only.
std::uint32_t escapeCost(std::uint32_t length) {
    return (length + kMaxRun - 1) / kMaxRun * 3;
}

struct Stretch {
    std::uint8_t value;
    std::uint32_t length;
};

// Stretches ignore row ends and may exceed kMaxRun; the encoder splits them later.
std::vector<Stretch> stretchesOf(const std::vector<std::uint8_t>& pixels) {
    std::vector<Stretch> stretches;
    for (std::uint8_t p : pixels) {
        if (!stretches.empty() && stretches.back().value == p) {
            ++stretches.back().length;
        } else {
            stretches.push_back({p, 1});
        }
    }
    return stretches;
}

// The escape byte whose stretches cost least extra when they must be runs.
std::uint8_t chooseEscape(const std::vector<Stretch>& stretches) {
    std::array<std::uint64_t, 256> extra{};
    for (const Stretch& s : stretches) {
        // The unsigned difference cannot wrap, as a forced run is never shorter: length 1 adds 3 -
        // 1 = 2, length 4 adds 0.
        extra[s.value] += escapeCost(s.length) - literalCost(s.length);
    }
    int best = 0;
    for (int v = 1; v < 256; ++v) {
        // The strict comparison keeps the lowest value on a tie. A value absent from the frame has
        // an extra cost of 0, which nothing can beat.
        if (extra[v] < extra[best]) best = v;
    }
    return std::uint8_t(best);
}

void putU16BE(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

}  // namespace

std::vector<std::uint8_t> encodeAniFrame(const AniFrame& frame) {
    std::vector<std::uint8_t> out = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0};
    putU16BE(out, std::uint32_t(frame.width));
    putU16BE(out, std::uint32_t(frame.height));
    std::vector<Stretch> stretches = stretchesOf(frame.indices);
    std::uint8_t escape = chooseEscape(stretches);
    out.push_back(escape);
    for (const Stretch& s : stretches) {
        std::uint32_t left = s.length;
        while (left > 0) {
            std::uint32_t chunk = std::min(left, kMaxRun);
            // A literal must never equal the escape, which marks the start of a run, so even a
            // single escape pixel takes three bytes.
            if (s.value == escape || chunk > 3) {
                out.insert(out.end(), {escape, s.value, std::uint8_t(chunk)});
            } else {
                out.insert(out.end(), chunk, s.value);
            }
            left -= chunk;
        }
    }
    return out;
}

std::vector<std::uint8_t> writeAni(const std::vector<AniFrame>& frames) {
    std::vector<std::uint8_t> out;
    putU16BE(out, std::uint32_t(frames.size()));
    for (const AniFrame& frame : frames) {
        std::vector<std::uint8_t> encoded = encodeAniFrame(frame);
        out.insert(out.end(), encoded.begin(), encoded.end());
    }
    return out;
}

}  // namespace quenby
