#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "engine/actor.h"
#include "platform/resources.h"
#include "platform/sound_device.h"

namespace quenby {

// How a load went. BufferFailed means the sound object could not make the
// buffer or its duplicates: the caller shows the fatal message and ends
// the program.
enum class SoundLoadResult { Loaded, NoResource, BufferFailed };

// A short effect from a WAVE resource, held in a master buffer and two
// duplicates so that it can sound twice at the same time. It is an actor
// of category 0 that is never added to a world.
class SoundEffect : public Actor {
public:
    explicit SoundEffect(SoundDevice& device = soundDevice());
    ~SoundEffect() override;

    SoundLoadResult load(const ResourceName& resourceId);
    // Starts the next duplicate; silent when not loaded or muted.
    void play();

    bool loaded() const { return loaded_; }
    int nextBuffer() const { return nextBuffer_; }
    bool usesSoundBuffers() const { return useSoundBuffers_; }

    // DirectSound volume and pan; full volume and centred unless changed.
    std::int32_t volume = kSoundVolumeMax;
    std::int32_t pan = 0;

private:
    void releaseBuffers();

    SoundDevice& device_;
    ResourceName resourceId_{""};
    int nextBuffer_ = 0;
    bool useSoundBuffers_ = false;  // the device was ready at load
    bool loaded_ = false;
    // Master, first duplicate, second duplicate.
    std::array<std::unique_ptr<SoundBuffer>, 3> buffers_;
};

}  // namespace quenby
