#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/midi_sequencer.h"
#include "platform/sound_device.h"

namespace quenby {

// The page's sound object: every effect becomes a Web Audio buffer at its
// own rate and channels (the browser resamples it on the way out), and
// playing it starts a buffer source through its own gain and pan into the
// page's output. The music comes from the MIDI sequencer, which plays the
// tunes' events on the General MIDI synthesizer of the page; the page's
// audio node pulls its frames with renderMusic.
class WebSoundOutput : public SoundOutput {
public:
    explicit WebSoundOutput(std::uint32_t sampleRate);
    ~WebSoundOutput() override;

    std::unique_ptr<SoundBuffer> createBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override;
    std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original) override;
    MidiDevice* midiDevice() override { return &sequencer_; }
    // The page's gain nodes of the music and of the effects glide to them.
    void setMusicGain(float gain) override;
    void setEffectsGain(float gain) override;
    // The page's audio context stops and starts again.
    void setPaused(bool paused) override;
    // The page's audio graph stops while switched off, as the desktop
    // closes its device.
    bool setSwitchedOff(bool off) override;

    // The next frames of music, interleaved stereo, valid until the next call.
    const float* renderMusic(std::size_t frames);

private:
    MidiSequencer sequencer_;
    std::vector<float> music_;
    int nextBufferId_ = 1;
};

// PCM of a playable wave format as float samples, one block per channel
// (planar), the way Web Audio buffers hold them.
std::vector<float> planarSamples(const WaveFormat& format, std::span<const std::uint8_t> samples);

// The synthesizer of the page (js-synthesizer, FluidSynth compiled for the
// web, with the same soundfont as the desktop). Until the page has it ready
// messages are dropped and render writes silence.
class PageSynthesizer : public MidiSynth {
public:
    void shortMessage(std::uint32_t message) override;
    void allNotesOff() override;
    void render(float* out, std::size_t frames) override;
    bool sounding() const override;
};

}  // namespace quenby
