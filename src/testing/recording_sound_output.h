#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/sound_device.h"

namespace quenby {

// A sound object for tests. It mixes in memory with our mixer at its own
// rate and converts only the sample format (PCM to float, mono to stereo),
// so it refuses buffers of another rate. Every call on it and on its
// buffers is recorded with the frame at which it happened.
class RecordingSoundOutput : public SoundOutput {
public:
    enum class Op { Create, Duplicate, Status, Restore, SetVolume, SetPan, Play };
    struct Call {
        int buffer;  // index in creation order; -1 for a refused creation
        Op op;
        std::int64_t value;  // volume, pan, status, the original of a duplicate
        std::uint64_t frame;
    };

    explicit RecordingSoundOutput(std::uint32_t sampleRate);
    ~RecordingSoundOutput() override;

    std::unique_ptr<SoundBuffer> createBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override;
    std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original) override;
    MidiDevice* midiDevice() override { return midi_; }
    // The effects' gain goes to the mixer; the music's is kept, since the
    // music plays on the MIDI device of the test.
    void setMusicGain(float gain) override { musicGain_ = gain; }
    void setEffectsGain(float gain) override;
    float musicGain() const { return musicGain_; }
    void setPaused(bool paused) override { paused_ = paused; }

    // Mixes the next frames of output and returns them (stereo floats).
    std::vector<float> render(std::size_t frames);

    const std::vector<Call>& calls() const;
    void clearCalls();
    std::vector<Call> callsOf(Op op) const;
    int bufferCount() const;

    // What a test can make happen.
    void setLost(int buffer, bool lost);
    void setRestoreFails(int buffer, bool fails);
    void refuseCreation(bool refuse) { refuseCreate_ = refuse; }
    // Allows count more duplicates, then refuses them (negative: no limit).
    void limitDuplicates(int count) { duplicatesLeft_ = count; }
    void setMidiDevice(MidiDevice* device) { midi_ = device; }

private:
    class Buffer;
    struct Recorder;

    std::unique_ptr<SoundBuffer> wrap(std::unique_ptr<SoundBuffer> inner);

    std::uint32_t sampleRate_;
    std::unique_ptr<SoundMixer> mixer_;
    // Shared with the buffers, which may outlive the output.
    std::shared_ptr<Recorder> recorder_;
    bool refuseCreate_ = false;
    int duplicatesLeft_ = -1;
    MidiDevice* midi_ = nullptr;
    float musicGain_ = 1.0f;
    bool paused_ = false;
};

}  // namespace quenby
