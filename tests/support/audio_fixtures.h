#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/sound_device.h"

namespace quenby::testing {

using Bytes = std::vector<std::uint8_t>;

// One RIFF chunk; sizeField, when set, is written instead of the body's size.
struct RiffChunk {
    std::string tag;
    Bytes body;
    std::optional<std::uint32_t> sizeField = std::nullopt;
};

// "RIFF", the size (the real one unless riffSize is given), "WAVE", then the
// chunks, each padded to an even length.
Bytes riffWave(const std::vector<RiffChunk>& chunks,
               std::optional<std::uint32_t> riffSize = std::nullopt);
WaveFormat pcmFormat(int channels, std::uint32_t rate, int bits);
// The body of a "fmt " chunk of the given length (16 for PCM).
Bytes formatBody(const WaveFormat& format, std::size_t length = 16);
// A complete mono 16-bit PCM WAVE image of the samples.
Bytes pcm16Wave(std::uint32_t rate, const std::vector<std::int16_t>& samples);
// A complete mono 8-bit PCM WAVE image of the samples.
Bytes pcm8Wave(std::uint32_t rate, const std::vector<std::uint8_t>& samples);
std::vector<std::int16_t> sine(std::uint32_t rate, double frequency, std::size_t frames,
                               double amplitude);

// A variable-length number as in a Standard MIDI File.
Bytes varLen(std::uint32_t value);
// "MThd" with length 6, format, track count and division, then each track
// as "MTrk", its length (the real one unless given) and its bytes.
Bytes midiFile(std::uint16_t division, const std::vector<Bytes>& tracks, std::uint16_t format = 1,
               std::optional<std::uint32_t> trackLength = std::nullopt);
Bytes concat(std::initializer_list<Bytes> parts);
// Delta time then the event bytes.
Bytes event(std::uint32_t delta, Bytes bytes);
Bytes endOfTrack(std::uint32_t delta = 0);
Bytes tempoEvent(std::uint32_t delta, std::uint32_t microsecondsPerQuarter);
// A track that plays count notes on channel 0, one every step ticks, each
// one step long, and ends step ticks after the last one.
Bytes noteTrack(int count, std::uint32_t step, int firstKey = 60);

// Installs a resource table of WAVE resources for the life of the object.
class ScopedWaveResources {
public:
    explicit ScopedWaveResources(std::vector<std::pair<int, Bytes>> waves);
    ~ScopedWaveResources();

private:
    std::vector<std::pair<int, Bytes>> blobs_;
    ResourceTable table_;
};

}  // namespace quenby::testing
