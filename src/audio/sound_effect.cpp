/*
 * Loads a WAVE resource into a master buffer and two duplicates, and sounds the duplicates in
 * turn. The device's readiness at load decides between these buffers and the system sound call,
 * and play keeps to that choice until the next load. A failed load leaves no buffers behind and
 * the effect silent.
 */
#include "audio/sound_effect.h"

#include "audio/wave_file.h"

namespace quenby {

SoundEffect::SoundEffect(SoundDevice& device) : device_(device) {}

SoundEffect::~SoundEffect() {
    releaseBuffers();
}

void SoundEffect::releaseBuffers() {
    for (auto& buffer : buffers_) buffer.reset();
}

SoundLoadResult SoundEffect::load(const ResourceName& resourceId) {
    useSoundBuffers_ = device_.ready();
    auto resource = moduleResources().find(ResourceType::Wave, resourceId);
    if (!resource) {
        releaseBuffers();
        loaded_ = false;
        return SoundLoadResult::NoResource;
    }
    releaseBuffers();
    resourceId_ = resourceId;
    if (!useSoundBuffers_) {
        // Played with the system sound call instead.
        loaded_ = true;
        return SoundLoadResult::Loaded;
    }

    SoundOutput& output = *device_.output();
    if (auto wave = findWaveData(*resource)) {
        buffers_[0] = output.createBuffer(wave->format, wave->samples);
    }
    // Without a master both duplicates stay null, so the one check below also covers a missing
    // wave or a failed master.
    if (buffers_[0]) {
        buffers_[1] = output.duplicateBuffer(*buffers_[0]);
        buffers_[2] = output.duplicateBuffer(*buffers_[0]);
    }
    if (!buffers_[1] || !buffers_[2]) {
        releaseBuffers();
        loaded_ = false;
        return SoundLoadResult::BufferFailed;
    }
    loaded_ = true;
    return SoundLoadResult::Loaded;
}

void SoundEffect::play() {
    if (!loaded_ || device_.muted) return;
    if (!useSoundBuffers_) {
        device_.playSystemSound(resourceId_);
        return;
    }

    bool lost = false;
    // One lost buffer is enough to restore all three; the first failed restore ends the attempt.
    for (auto& buffer : buffers_) {
        if (buffer->status() & SoundBuffer::kStatusBufferLost) lost = true;
    }
    if (lost) {
        for (auto& buffer : buffers_) {
            if (!buffer->restore()) break;
        }
    }
    buffers_[0]->setPan(pan);
    for (auto& buffer : buffers_) buffer->setVolume(volume);

    // The index runs 1, 2, 1, 2: the master at 0 is never started itself.
    buffers_[std::size_t(1 + nextBuffer_)]->play();
    nextBuffer_ = (nextBuffer_ + 1) % 2;
}

}  // namespace quenby
