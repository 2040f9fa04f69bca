#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/resources.h"

namespace quenby {

class MidiDevice;
class SoundMixer;

// The wave format of a "fmt " chunk (PCM: format tag 1).
struct WaveFormat {
    std::uint16_t formatTag = 0;
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSecond = 0;
    std::uint32_t averageBytesPerSecond = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;

    // PCM that a sound buffer accepts: 8 or 16 bits, mono or stereo, a
    // rate of 4 to 192 kHz and a block size that matches.
    bool isPlayablePcm() const;
};

// Volume is attenuation in hundredths of a decibel, pan the attenuation of
// the other side (negative: towards the left), both as DirectSound has them.
constexpr std::int32_t kSoundVolumeMax = 0;
constexpr std::int32_t kSoundVolumeMin = -10000;
constexpr std::int32_t kSoundPanLeft = -10000;
constexpr std::int32_t kSoundPanRight = 10000;

// One effect's samples held by the sound object, played once per start.
class SoundBuffer {
public:
    static constexpr std::uint32_t kStatusPlaying = 0x1;
    static constexpr std::uint32_t kStatusBufferLost = 0x2;

    virtual ~SoundBuffer() = default;

    virtual std::uint32_t status() const = 0;
    // Gets back memory the system took away; contents are not refilled.
    virtual bool restore() = 0;
    // Both fail (false) for values outside their ranges.
    virtual bool setVolume(std::int32_t volume) = 0;
    virtual bool setPan(std::int32_t pan) = 0;
    // Starts from the current position without looping; a buffer that is
    // still playing carries on. The position returns to 0 at the end.
    virtual bool play() = 0;
};

// The platform's sound object: makes buffers and their duplicates.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // A buffer holding the samples converted once to the output's format;
    // null when the format is not playable PCM or the conversion fails.
    virtual std::unique_ptr<SoundBuffer> createBuffer(const WaveFormat& format,
                                                      std::span<const std::uint8_t> samples) = 0;
    // A buffer sharing the original's samples, with its own position.
    virtual std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original) = 0;
    // The synthesizer that plays MIDI streams through this output, if any.
    virtual MidiDevice* midiDevice() { return nullptr; }
    // The gains of the music and of the effects, 0 to 1; an output reaches
    // a new gain smoothly, so that the change does not click.
    virtual void setMusicGain(float gain) = 0;
    virtual void setEffectsGain(float gain) = 0;
    // While paused the output is silent and the music and every playing
    // effect stand still; they go on from there when it resumes.
    virtual void setPaused(bool paused) = 0;
    // Switched off while the player has both the music and the effects off:
    // nothing can sound then, so an output may let its device go, and take
    // it again when switched on. False when it cannot take it again (it
    // says so); the output is then of no more use.
    virtual bool setSwitchedOff(bool /*off*/) { return true; }
};

// The sound device of the program: the sound object (none until the
// window opens one), whether it is usable, and the mute flag of the
// effects. Main thread only.
class SoundDevice {
public:
    using SystemSoundCall = std::function<void(const ResourceName& waveId)>;

    SoundDevice() = default;
    ~SoundDevice() { release(); }

    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // Takes the sound object; the device is ready when there is one.
    void attach(std::unique_ptr<SoundOutput> output);
    void release();

    SoundOutput* output() const { return output_.get(); }
    bool ready() const { return ready_; }
    // Set while the output's synthesizer is still loading (by whoever
    // attached it; release clears it): until then nobody can say whether
    // the output plays music.
    void setMusicComing(bool coming) { musicComing_ = coming; }
    bool musicComing() const { return musicComing_; }
    // Pauses or resumes the sound object's music and effects.
    void setPaused(bool paused);
    bool paused() const { return paused_; }
    // Switches the sound object off while the music and the effects are
    // both off, and on again (kept for an output attached later). An output
    // that cannot come back is let go: the game runs silent.
    void setSwitchedOff(bool off);
    bool switchedOff() const { return switchedOff_; }

    // The volumes in percent (0 to 100, default 100), kept for an output
    // attached later and given to the output as gains (gainOfPercent).
    void setMusicVolume(int percent);
    void setEffectsVolume(int percent);
    int musicVolume() const { return musicVolume_; }
    int effectsVolume() const { return effectsVolume_; }

    // The simple asynchronous sound call that effects use without a ready
    // sound object. This platform has no sound path besides the sound
    // object, so nothing is installed and the call is silent unless a test
    // installs a recorder.
    void setSystemSound(SystemSoundCall call) { systemSound_ = std::move(call); }
    void playSystemSound(const ResourceName& waveId) const;

    bool muted = false;

private:
    std::unique_ptr<SoundOutput> output_;
    bool ready_ = false;
    bool musicComing_ = false;
    int musicVolume_ = 100;
    int effectsVolume_ = 100;
    bool paused_ = false;
    bool switchedOff_ = false;
    SystemSoundCall systemSound_;
};

// The program-wide sound device, bundled by the system object.
SoundDevice& soundDevice();

}  // namespace quenby
