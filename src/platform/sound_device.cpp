/*
 * Holds the program's sound settings apart from the output that carries them out, so they can be
 * set before one exists. Each setter stores its value and forwards it if there is an output, and
 * attach replays the stored values to a new one. Letting an output go keeps the settings.
 */
#include "platform/sound_device.h"

#include <algorithm>

#include "platform/gain_ramp.h"
#include "platform/sound_mixer.h"

namespace quenby {

bool WaveFormat::isPlayablePcm() const {
    // For 16-bit stereo the block size must be 2 * 16 / 8 = 4.
    return formatTag == 1 && (channels == 1 || channels == 2) &&
           (bitsPerSample == 8 || bitsPerSample == 16) && samplesPerSecond >= 4000 &&
           samplesPerSecond <= 192000 && blockAlign == channels * bitsPerSample / 8;
}

void SoundDevice::attach(std::unique_ptr<SoundOutput> output) {
    output_ = std::move(output);
    ready_ = output_ != nullptr;
    if (output_) {
        output_->setMusicGain(gainOfPercent(musicVolume_));
        output_->setEffectsGain(gainOfPercent(effectsVolume_));
        output_->setPaused(paused_);
        // Comes last because release destroys the output that the calls above use.
        if (!output_->setSwitchedOff(switchedOff_)) release();
    }
}

void SoundDevice::setMusicVolume(int percent) {
    musicVolume_ = std::clamp(percent, 0, 100);
    if (output_) output_->setMusicGain(gainOfPercent(musicVolume_));
}

void SoundDevice::setEffectsVolume(int percent) {
    effectsVolume_ = std::clamp(percent, 0, 100);
    if (output_) output_->setEffectsGain(gainOfPercent(effectsVolume_));
}

void SoundDevice::release() {
    ready_ = false;
    musicComing_ = false;
    output_.reset();
}

void SoundDevice::setPaused(bool paused) {
    paused_ = paused;
    if (output_) output_->setPaused(paused);
}

void SoundDevice::setSwitchedOff(bool off) {
    switchedOff_ = off;
    if (output_ && !output_->setSwitchedOff(off)) release();
}

void SoundDevice::playSystemSound(const ResourceName& waveId) const {
    if (systemSound_) systemSound_(waveId);
}

SoundDevice& soundDevice() {
    static SoundDevice device;
    return device;
}

}  // namespace quenby
