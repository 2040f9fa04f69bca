#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenby::testing {

// Frame indexes of interleaved stereo output.
struct Span {
    std::size_t first = 0;
    std::size_t last = 0;  // inclusive
};

// The first and last frames of the left channel louder than threshold.
std::optional<Span> soundingSpan(const std::vector<float>& stereo, float threshold);
// Upward zero crossings per second of the left channel within span.
double frequencyOf(const std::vector<float>& stereo, Span span, double sampleRate);
// Largest absolute sample of the left channel.
float peakOf(const std::vector<float>& stereo);
// Frames at which the left channel rises above threshold after staying
// below it for at least quietFrames.
std::vector<std::size_t> onsets(const std::vector<float>& stereo, float threshold,
                                std::size_t quietFrames);

// How many trace lines "looooooop\n" the text holds.
std::size_t traceLines(const std::string& text);

}  // namespace quenby::testing
