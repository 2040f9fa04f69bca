#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sdl/audio_engine.h"
#include "platform/sound_device.h"

namespace quenby {

// The one SDL audio device: 44.1 kHz stereo floats in blocks of 1024
// frames, with the engine in its callback. It is the program's sound
// object; the engine does the work.
class SdlAudioDevice : public SoundOutput {
public:
    static constexpr int kBlockFrames = 1024;

    // Null when SDL has no audio device (no driver, no sound server): the
    // program then runs without sound.
    static std::unique_ptr<SdlAudioDevice> open(std::unique_ptr<AudioEngine> engine);
    // The device before SDL audio is opened: buffers can be made on it while
    // start is still to come (null without an engine).
    static std::unique_ptr<SdlAudioDevice> create(std::unique_ptr<AudioEngine> engine);
    // Opens SDL audio and starts calling back, once; false when SDL has no
    // audio device (SDL_GetError says why on the calling thread). While
    // switched off it only starts SDL audio; the device opens when switched on.
    bool start();
    ~SdlAudioDevice() override;

    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    std::unique_ptr<SoundBuffer> createBuffer(const WaveFormat& format,
                                              std::span<const std::uint8_t> samples) override {
        return engine_->createBuffer(format, samples);
    }
    std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original) override {
        return engine_->duplicateBuffer(original);
    }
    MidiDevice* midiDevice() override { return engine_->midiDevice(); }
    void setMusicGain(float gain) override { engine_->setMusicGain(gain); }
    void setEffectsGain(float gain) override { engine_->setEffectsGain(gain); }
    void setPaused(bool paused) override { engine_->setPaused(paused); }
    // Switched off, the device is closed, so SDL's audio thread is gone;
    // switched on again it opens as before and the engine goes on where it
    // stood. False when it cannot open again, which is said on standard
    // error as at start-up.
    bool setSwitchedOff(bool off) override;

    AudioEngine& engine() { return *engine_; }

    // Whether the device is paused because nothing sounds.
    bool pausedWhileSilent() const { return paused_; }
    // Whether an SDL audio device is open (none before start, none while
    // switched off).
    bool deviceOpen() const { return deviceId_ != 0; }

private:
    explicit SdlAudioDevice(std::unique_ptr<AudioEngine> engine);
    static void callback(void* self, std::uint8_t* stream, int bytes);
    bool openDevice();
    void closeDevice();
    // In the callback: pauses the device when the engine is idle and
    // nothing started since the callback began (activity was seen then).
    void pauseWhenIdle(std::uint32_t activitySeen);
    // On any thread: resumes the device paused by pauseWhenIdle.
    void wake();

    std::unique_ptr<AudioEngine> engine_;
    bool sdlStarted_ = false;  // SDL audio is initialised for this device
    bool switchedOff_ = false;
    std::atomic<std::uint32_t> deviceId_ = 0;
    // The device went away (SDL keeps calling back and drops what we mix).
    std::atomic<bool> lost_ = false;
    // While nothing sounds the device is paused: SDL then plays silence
    // without calling back, so no synthesizer or mixer work is done.
    std::atomic<bool> paused_ = false;
    std::atomic<std::uint32_t> activity_ = 0;  // starts of effects and streams
};

// Opens the audio device with the music synthesizer and gives it to the
// sound device, which is then ready; false when there is no audio device.
// Either way the game runs: without a device, and after the device goes
// away, it is silent, which the program says once on standard error.
bool openSoundDevice(SoundDevice& device);

// The line on standard error that says there is no sound device.
void reportNoSoundDevice();

}  // namespace quenby
