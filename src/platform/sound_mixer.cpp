/*
 * Plays stereo float buffers by adding them into a block the caller provides. Each Buffer holds a
 * Voice; play puts a pointer to it on the list in Shared, and mixInto advances the listed voices
 * and takes them off at their end. The mutex in Shared guards that list and the voices' state.
 * Buffers share ownership of Shared, so they may outlive the mixer.
 */
#include "platform/sound_mixer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>

namespace quenby {

// 2000 units make a factor of ten, so -2000 gives 0.1 and -600 about 0.5. The lower end is cut to
// true silence, where the formula would still give 0.00001.
float gainOfVolume(std::int32_t volume) {
    if (volume <= kSoundVolumeMin) return 0.0f;
    if (volume >= kSoundVolumeMax) return 1.0f;
    return float(std::pow(10.0, double(volume) / 2000.0));
}

StereoGains stereoGains(std::int32_t volume, std::int32_t pan) {
    const float gain = gainOfVolume(volume);
    // A pan of 1000 leaves the right side alone and multiplies the left by about 0.32; at either
    // extreme the far side is silent.
    return {pan > 0 ? gain * gainOfVolume(-pan) : gain, pan < 0 ? gain * gainOfVolume(pan) : gain};
}

namespace {

struct Voice {
    StereoSamples samples;
    std::size_t position = 0;  // in frames
    std::int32_t volume = kSoundVolumeMax;
    std::int32_t pan = 0;
    float left = 1.0f;
    float right = 1.0f;
    bool playing = false;

    // Worked out when volume or pan changes, so the mixing loop only multiplies.
    void updateGains() {
        const StereoGains gains = stereoGains(volume, pan);
        left = gains.left;
        right = gains.right;
    }
};

}  // namespace

struct SoundMixer::Shared {
    explicit Shared(std::uint32_t rampFrames) : gain(rampFrames) {}

    std::mutex mutex;
    // Plain pointers into live Buffers, each listed at most once: play checks the flag first and
    // the destructor removes its own.
    std::vector<Voice*> playing;
    GainRamp gain;  // its ramp is moved on under the mutex
    std::function<void()> onActivity;
};

class SoundMixer::Buffer : public SoundBuffer {
public:
    Buffer(std::shared_ptr<Shared> shared, StereoSamples samples) : shared_(std::move(shared)) {
        voice_.samples = std::move(samples);
    }

    ~Buffer() override {
        // A mix holds this lock throughout, so the voice cannot vanish while it is being read.
        std::lock_guard lock(shared_->mutex);
        std::erase(shared_->playing, &voice_);
    }

    std::uint32_t status() const override {
        std::lock_guard lock(shared_->mutex);
        return voice_.playing ? kStatusPlaying : 0;
    }

    bool restore() override { return true; }

    bool setVolume(std::int32_t volume) override {
        if (volume < kSoundVolumeMin || volume > kSoundVolumeMax) return false;
        std::lock_guard lock(shared_->mutex);
        voice_.volume = volume;
        voice_.updateGains();
        return true;
    }

    bool setPan(std::int32_t pan) override {
        if (pan < kSoundPanLeft || pan > kSoundPanRight) return false;
        std::lock_guard lock(shared_->mutex);
        voice_.pan = pan;
        voice_.updateGains();
        return true;
    }

    bool play() override {
        std::unique_lock lock(shared_->mutex);
        // A second entry in the list would mix the voice twice and advance it at double speed.
        if (voice_.playing) return true;
        voice_.playing = true;
        shared_->playing.push_back(&voice_);
        // Copied under the lock and called after it is released, so the listener may call the
        // mixer without deadlocking.
        std::function<void()> listener = shared_->onActivity;
        lock.unlock();
        if (listener) listener();
        return true;
    }

    const Shared* owner() const { return shared_.get(); }

    // The copy starts stopped at position 0, even when the original is playing.
    std::unique_ptr<Buffer> duplicate() const {
        std::lock_guard lock(shared_->mutex);
        auto copy = std::make_unique<Buffer>(shared_, voice_.samples);
        copy->voice_.volume = voice_.volume;
        copy->voice_.pan = voice_.pan;
        copy->voice_.updateGains();
        return copy;
    }

private:
    std::shared_ptr<Shared> shared_;
    Voice voice_;  // guarded by the shared mutex
};

SoundMixer::SoundMixer(std::uint32_t rampFrames) : shared_(std::make_shared<Shared>(rampFrames)) {}

SoundMixer::~SoundMixer() = default;

std::unique_ptr<SoundBuffer> SoundMixer::createBuffer(StereoSamples samples) {
    if (!samples) return nullptr;
    return std::make_unique<Buffer>(shared_, std::move(samples));
}

std::unique_ptr<SoundBuffer> SoundMixer::duplicateBuffer(const SoundBuffer& original) {
    auto* buffer = dynamic_cast<const Buffer*>(&original);
    // A buffer of another mixer is guarded by that mixer's mutex, and its duplicate would play
    // there.
    if (!buffer || buffer->owner() != shared_.get()) return nullptr;
    return buffer->duplicate();
}

void SoundMixer::mixInto(float* out, std::size_t frames) {
    std::lock_guard lock(shared_->mutex);
    auto& playing = shared_->playing;
    if (playing.empty()) {
        shared_->gain.settle();
        return;
    }
    // The voices are summed a chunk at a time on the stack, and the sum goes
    // into out through the gain.
    constexpr std::size_t kChunkFrames = 256;
    // A block of 600 frames is mixed as 256, 256 and 88.
    std::array<float, 2 * kChunkFrames> sum;
    for (std::size_t done = 0; done < frames;) {
        std::size_t chunk = std::min(frames - done, kChunkFrames);
        std::fill_n(sum.begin(), 2 * chunk, 0.0f);
        for (std::size_t i = 0; i < playing.size();) {
            Voice& voice = *playing[i];
            const std::vector<float>& samples = *voice.samples;
            std::size_t total = samples.size() / 2;
            // Clamping the position keeps the unsigned subtraction from wrapping. Empty samples
            // give a count of 0, and the voice ends at once below.
            std::size_t count = std::min(chunk, total - std::min(voice.position, total));
            const float* from = samples.data() + 2 * voice.position;
            for (std::size_t f = 0; f < count; ++f) {
                sum[2 * f] += from[2 * f] * voice.left;
                sum[2 * f + 1] += from[2 * f + 1] * voice.right;
            }
            voice.position += count;
            if (voice.position >= total) {
                voice.playing = false;
                voice.position = 0;
                // The last voice fills the gap and i stays put, so that voice is mixed next: when
                // A of A, B, C ends, C follows, then B.
                playing[i] = playing.back();
                playing.pop_back();
            } else {
                ++i;
            }
        }
        shared_->gain.addScaled(sum.data(), out + 2 * done, chunk);
        done += chunk;
    }
}

void SoundMixer::setGain(float gain) {
    shared_->gain.setTarget(gain);
}

std::size_t SoundMixer::playingCount() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->playing.size();
}

void SoundMixer::setActivityListener(std::function<void()> listener) {
    // A play that copied the former listener before this change may still call it afterwards.
    std::lock_guard lock(shared_->mutex);
    shared_->onActivity = std::move(listener);
}

}  // namespace quenby
