#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gain_ramp.h"
#include "platform/sound_device.h"

namespace quenby {

// Sample frames in the mixer's format: interleaved stereo floats at the
// mixer's rate. A buffer and its duplicates share one block of them.
using StereoSamples = std::shared_ptr<const std::vector<float>>;

// Gain of a volume in hundredths of a decibel of attenuation (0 is full
// volume, kSoundVolumeMin silence).
float gainOfVolume(std::int32_t volume);

// The gains of the two sides for a volume and a pan: the pan attenuates
// the side it turns away from.
struct StereoGains {
    float left = 1.0f;
    float right = 1.0f;
};
StereoGains stereoGains(std::int32_t volume, std::int32_t pan);

// Our mixer: every buffer it made plays once from its position when
// started, adds itself into the output and stops at its end. Buffers may
// be used from one thread while another thread mixes; every call holds one
// small lock for a few instructions, and a mix holds it for one block.
class SoundMixer {
public:
    // A mixer whose gain takes rampFrames frames to reach a new value.
    explicit SoundMixer(std::uint32_t rampFrames = gainRampFrames(44100));
    ~SoundMixer();

    SoundMixer(const SoundMixer&) = delete;
    SoundMixer& operator=(const SoundMixer&) = delete;

    // A buffer over samples already in the mixer's format.
    std::unique_ptr<SoundBuffer> createBuffer(StereoSamples samples);
    // A second buffer over the same samples with the original's volume and
    // pan; null when original was not made by this mixer.
    std::unique_ptr<SoundBuffer> duplicateBuffer(const SoundBuffer& original);

    // Adds every playing buffer, times the mixer's gain, into out (frames
    // stereo frames).
    void mixInto(float* out, std::size_t frames);
    // The gain of everything the mixer plays (the effects' volume), reached
    // by a ramp so that a change does not click.
    void setGain(float gain);

    std::size_t playingCount() const;

    // Called after a buffer starts playing, on the caller's thread and
    // outside the mixer's lock: the device wakes up for it.
    void setActivityListener(std::function<void()> listener);

private:
    struct Shared;
    class Buffer;
    std::shared_ptr<Shared> shared_;
};

}  // namespace quenby
