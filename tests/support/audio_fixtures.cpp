/*
 * Builds WAVE and MIDI files in memory, byte by byte, and can install waves as the module's
 * resources for the length of a scope. RIFF numbers go out low byte first and MIDI header numbers
 * high byte first, hence the separate writers. The builders nest: sample helpers fill chunks for
 * the RIFF writer, and event helpers make tracks for the MIDI writer. Length fields can be
 * overridden, so a file can claim a size its content does not have.
 */
#include "support/audio_fixtures.h"

#include <cmath>

namespace quenby::testing {

namespace {

void putU16(Bytes& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void putU32(Bytes& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

void putU32BE(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void putTag(Bytes& out, const std::string& tag) {
    out.insert(out.end(), tag.begin(), tag.end());
}

}  // namespace

Bytes riffWave(const std::vector<RiffChunk>& chunks, std::optional<std::uint32_t> riffSize) {
    Bytes body;
    putTag(body, "WAVE");
    for (const RiffChunk& chunk : chunks) {
        putTag(body, chunk.tag);
        putU32(body, chunk.sizeField.value_or(std::uint32_t(chunk.body.size())));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        // RIFF chunks start at even offsets. A 3-byte body gets one zero byte after it, which the
        // chunk's own size leaves out but the RIFF size includes.
        if (chunk.body.size() % 2) body.push_back(0);
    }
    Bytes out;
    putTag(out, "RIFF");
    putU32(out, riffSize.value_or(std::uint32_t(body.size())));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

WaveFormat pcmFormat(int channels, std::uint32_t rate, int bits) {
    WaveFormat format;
    format.formatTag = 1;
    format.channels = std::uint16_t(channels);
    format.samplesPerSecond = rate;
    // Bytes per frame: 2 channels of 16 bits give 4, so 44100 frames a second make 176400 bytes a
    // second.
    format.blockAlign = std::uint16_t(channels * bits / 8);
    format.averageBytesPerSecond = rate * format.blockAlign;
    format.bitsPerSample = std::uint16_t(bits);
    return format;
}

Bytes formatBody(const WaveFormat& format, std::size_t length) {
    Bytes out;
    putU16(out, format.formatTag);
    putU16(out, format.channels);
    putU32(out, format.samplesPerSecond);
    putU32(out, format.averageBytesPerSecond);
    putU16(out, format.blockAlign);
    putU16(out, format.bitsPerSample);
    // The fields take 16 bytes. A greater length adds zeros, a smaller one cuts the fields short.
    out.resize(length, 0);
    return out;
}

Bytes pcm16Wave(std::uint32_t rate, const std::vector<std::int16_t>& samples) {
    Bytes data;
    for (std::int16_t sample : samples) putU16(data, std::uint16_t(sample));
    return riffWave({{"fmt ", formatBody(pcmFormat(1, rate, 16))}, {"data", data}});
}

Bytes pcm8Wave(std::uint32_t rate, const std::vector<std::uint8_t>& samples) {
    return riffWave({{"fmt ", formatBody(pcmFormat(1, rate, 8))}, {"data", samples}});
}

std::vector<std::int16_t> sine(std::uint32_t rate, double frequency, std::size_t frames,
                               double amplitude) {
    std::vector<std::int16_t> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        double phase = 2.0 * M_PI * frequency * double(i) / double(rate);
        out[i] = std::int16_t(std::lround(amplitude * 32767.0 * std::sin(phase)));
    }
    return out;
}

// Seven bits go in each byte, highest group first, with the top bit set on all but the last: 200
// becomes 0x81 0x48. The lowest group is stored before the loop, so 0 still gives one byte.
Bytes varLen(std::uint32_t value) {
    Bytes groups{std::uint8_t(value & 0x7F)};
    while (value >>= 7) groups.insert(groups.begin(), std::uint8_t(0x80 | (value & 0x7F)));
    return groups;
}

Bytes midiFile(std::uint16_t division, const std::vector<Bytes>& tracks, std::uint16_t format,
               std::optional<std::uint32_t> trackLength) {
    Bytes out;
    putTag(out, "MThd");
    putU32BE(out, 6);
    out.push_back(std::uint8_t(format >> 8));
    out.push_back(std::uint8_t(format));
    out.push_back(std::uint8_t(tracks.size() >> 8));
    out.push_back(std::uint8_t(tracks.size()));
    out.push_back(std::uint8_t(division >> 8));
    out.push_back(std::uint8_t(division));
    for (const Bytes& track : tracks) {
        putTag(out, "MTrk");
        putU32BE(out, trackLength.value_or(std::uint32_t(track.size())));
        out.insert(out.end(), track.begin(), track.end());
    }
    return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes event(std::uint32_t delta, Bytes bytes) {
    return concat({varLen(delta), bytes});
}

Bytes endOfTrack(std::uint32_t delta) {
    return event(delta, {0xFF, 0x2F, 0x00});
}

// The low 24 bits of the tempo, in microseconds per quarter note, go out high byte first: 500000
// becomes 07 A1 20.
Bytes tempoEvent(std::uint32_t delta, std::uint32_t tempo) {
    return event(delta, {0xFF, 0x51, 0x03, std::uint8_t(tempo >> 16), std::uint8_t(tempo >> 8),
                         std::uint8_t(tempo)});
}

// Each note lasts step ticks and the next starts as it ends; the end of track comes one step later
// still, so 4 notes of 10 ticks make 50. Keys start over after 24, so firstKey may be at most 104
// for a long track to stay within MIDI's 127.
Bytes noteTrack(int count, std::uint32_t step, int firstKey) {
    Bytes track;
    for (int i = 0; i < count; ++i) {
        auto key = std::uint8_t(firstKey + i % 24);
        Bytes on = event(0, {0x90, key, 100});
        track.insert(track.end(), on.begin(), on.end());
        Bytes off = event(step, {0x80, key, 0});
        track.insert(track.end(), off.begin(), off.end());
    }
    Bytes end = endOfTrack(step);
    track.insert(track.end(), end.begin(), end.end());
    return track;
}

ScopedWaveResources::ScopedWaveResources(std::vector<std::pair<int, Bytes>> waves)
    : blobs_(std::move(waves)) {
    std::vector<ResourceEntry> entries;
    for (const auto& [id, bytes] : blobs_) {
        // The entries point into the bytes of blobs_, which must therefore stay unchanged while
        // the table is in use.
        entries.push_back(
            ResourceEntry{ResourceType::Wave, id, "", bytes.data(), bytes.data() + bytes.size()});
    }
    table_ = ResourceTable(std::move(entries));
    // The table is registered by address, so this object must stay in place until its destructor
    // runs.
    setModuleResources(&table_);
}

ScopedWaveResources::~ScopedWaveResources() {
    // Leaves no table installed, whatever was set before, so these scopes cannot be nested.
    setModuleResources(nullptr);
}

}  // namespace quenby::testing
