/*
 * Measures rendered sound for the tests, reading interleaved stereo floats by their left sample
 * alone, at index 2 * f for frame f. The functions keep no state; soundingSpan can supply the
 * frame range that frequencyOf counts in. Empty input gives no span, a peak of 0 and no onsets.
 */
#include "audio_signal.h"

#include <cmath>

namespace quenby::testing {

std::optional<Span> soundingSpan(const std::vector<float>& stereo, float threshold) {
    std::optional<Span> span;
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::fabs(stereo[2 * f]) > threshold) {
            if (!span) span = Span{f, f};
            span->last = f;
        }
    }
    return span;
}

double frequencyOf(const std::vector<float>& stereo, Span span, double sampleRate) {
    int crossings = 0;
    std::size_t firstCrossing = 0;
    std::size_t lastCrossing = 0;
    for (std::size_t f = span.first + 1; f <= span.last; ++f) {
        if (stereo[2 * (f - 1)] < 0.0f && stereo[2 * f] >= 0.0f) {
            if (crossings == 0) firstCrossing = f;
            lastCrossing = f;
            ++crossings;
        }
    }
    // Two crossings enclose one period and n enclose n - 1, so crossings at frames 100, 200 and
    // 300 at 44100 Hz give 2 * 44100 / 200 = 441. This check also keeps the divisor above zero.
    if (crossings < 2) return 0.0;
    return double(crossings - 1) * sampleRate / double(lastCrossing - firstCrossing);
}

float peakOf(const std::vector<float>& stereo) {
    float peak = 0.0f;
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        peak = std::fmax(peak, std::fabs(stereo[2 * f]));
    }
    return peak;
}

std::vector<std::size_t> onsets(const std::vector<float>& stereo, float threshold,
                                std::size_t quietFrames) {
    std::vector<std::size_t> found;
    std::size_t quiet = quietFrames;  // the start counts as quiet
    for (std::size_t f = 0; f < stereo.size() / 2; ++f) {
        if (std::fabs(stereo[2 * f]) > threshold) {
            // A wave passes through zero inside a note too; asking for quietFrames in a row keeps
            // such short dips from starting a new onset.
            if (quiet >= quietFrames) found.push_back(f);
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return found;
}

std::size_t traceLines(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find("looooooop\n"); at != std::string::npos;
         at = text.find("looooooop\n", at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace quenby::testing
