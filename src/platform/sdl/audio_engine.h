#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "platform/gain_ramp.h"
#include "platform/midi_sequencer.h"
#include "platform/sound_device.h"
#include "platform/sound_mixer.h"

namespace quenby {

// What runs in the audio callback: the MIDI sequencer with its synthesizer
// writes the music, our mixer adds the effects, and the sum is clipped. It
// is also the sound object: effects are converted to its format once, when
// their buffer is made, with SDL_AudioStream.
class AudioEngine : public SoundOutput {
public:
    static constexpr std::uint32_t kSampleRate = 44100;

    // Without a synthesizer there is no music: no MIDI stream can be opened.
    explicit AudioEngine(std::unique_ptr<MidiSynth> synth);
    ~AudioEngine() override;

    // Gives an engine made without one its synthesizer; only before the
    // engine is rendered and before its MIDI device is asked for.
    void setSynth(std::unique_ptr<MidiSynth> synth);

    std::unique_ptr<SoundBuffer> createBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override;
    std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original) override;
    MidiDevice* midiDevice() override { return sequencer_.get(); }
    // The music's gain applies to the synthesizer's output, the effects'
    // gain in the mixer; both ramp over kGainRampMs.
    void setMusicGain(float gain) override { musicGain_.setTarget(gain); }
    void setEffectsGain(float gain) override { mixer_.setGain(gain); }
    // Safe from any thread; takes effect at the next block. While paused
    // the engine counts as quiet, so the device may sleep; resuming wakes
    // it through the activity listener.
    void setPaused(bool paused) override;

    // Writes frames interleaved stereo float frames.
    void render(float* out, std::size_t frames);

    // Whether nothing has sounded for a quarter of a second of rendering:
    // no effect playing, no stream with buffers to play, no voice of the
    // synthesizer, and the output (its reverb's tail too) below hearing.
    // Until something starts again, rendering would only make silence.
    bool idle() const { return quietFrames_ >= kIdleFrames; }
    // Called, on the caller's thread, after an effect or a stream starts or
    // a stream is given a buffer (also for a synthesizer set later).
    void setActivityListener(std::function<void()> listener);

    SoundMixer& mixer() { return mixer_; }
    MidiSequencer* sequencer() { return sequencer_.get(); }

private:
    static constexpr std::size_t kIdleFrames = kSampleRate / 4;

    SoundMixer mixer_{gainRampFrames(kSampleRate)};
    GainRamp musicGain_{gainRampFrames(kSampleRate)};
    std::unique_ptr<MidiSequencer> sequencer_;
    std::function<void()> onActivity_;
    std::size_t quietFrames_ = 0;  // rendered in a row with nothing sounding
    std::atomic<bool> paused_{false};
};

// An engine with FluidSynth on the first soundfont found. Without one the
// music is off, which the program says once on standard error.
std::unique_ptr<AudioEngine> makeAudioEngine();
// FluidSynth on the first soundfont found; null (said as above) without.
// Given the programs the tunes choose, only their presets are loaded.
std::unique_ptr<MidiSynth> makeSynthesizer(
    const std::optional<std::set<int>>& programs = std::nullopt);

}  // namespace quenby
