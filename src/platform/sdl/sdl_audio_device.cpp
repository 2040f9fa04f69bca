#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include <cstdio>

namespace quenby {

SdlAudioDevice::SdlAudioDevice(std::unique_ptr<AudioEngine> engine) : engine_(std::move(engine)) {
    engine_->setActivityListener([this] { wake(); });
}

SdlAudioDevice::~SdlAudioDevice() {
    closeDevice();
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::open(std::unique_ptr<AudioEngine> engine) {
    auto device = create(std::move(engine));
    if (!device || !device->start()) return nullptr;
    return device;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::create(std::unique_ptr<AudioEngine> engine) {
    if (!engine) return nullptr;
    return std::unique_ptr<SdlAudioDevice>(new SdlAudioDevice(std::move(engine)));
}

bool SdlAudioDevice::start() {
    if (sdlStarted_) return switchedOff_ || deviceId_ != 0;
    // Otherwise SDL takes over SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    sdlStarted_ = true;
    return switchedOff_ || openDevice();
}

bool SdlAudioDevice::setSwitchedOff(bool off) {
    if (off == switchedOff_) return true;
    switchedOff_ = off;
    if (!sdlStarted_) return true;  // start opens it, or not
    if (off) {
        closeDevice();
        return true;
    }
    if (openDevice()) return true;
    reportNoSoundDevice();
    return false;
}

bool SdlAudioDevice::openDevice() {
    // A new device: neither lost nor paused yet.
    lost_ = false;
    paused_ = false;
    SDL_AudioSpec wanted{};
    wanted.freq = int(AudioEngine::kSampleRate);
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 2;
    wanted.samples = kBlockFrames;
    wanted.callback = &SdlAudioDevice::callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware wants.
    deviceId_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (deviceId_ == 0) return false;
    SDL_PauseAudioDevice(deviceId_, 0);
    return true;
}

void SdlAudioDevice::closeDevice() {
    if (deviceId_ == 0) return;
    // Closing stops the device too; that is no loss to report. The
    // callback runs under this lock.
    SDL_LockAudioDevice(deviceId_);
    lost_ = true;
    SDL_UnlockAudioDevice(deviceId_);
    SDL_CloseAudioDevice(deviceId_);
    deviceId_ = 0;
}

void SdlAudioDevice::callback(void* self, std::uint8_t* stream, int bytes) {
    auto* device = static_cast<SdlAudioDevice*>(self);
    std::uint32_t activitySeen = device->activity_;
    device->engine_->render(reinterpret_cast<float*>(stream),
                            std::size_t(bytes) / (2 * sizeof(float)));
    if (device->engine_->idle()) device->pauseWhenIdle(activitySeen);
    // The status reads two flags of SDL's, without a lock.
    if (!device->lost_ && SDL_GetAudioDeviceStatus(device->deviceId_) == SDL_AUDIO_STOPPED &&
        !device->lost_.exchange(true)) {
        std::fprintf(stderr, "quenby: the sound device has gone away; the game runs silent\n");
    }
}

void SdlAudioDevice::pauseWhenIdle(std::uint32_t activitySeen) {
    // Whatever starts after paused_ is set sees it and wakes the device;
    // whatever started before is caught by the second look at activity_.
    paused_ = true;
    if (activity_ != activitySeen) {
        paused_ = false;
        return;
    }
    // The callback runs under the device's lock, which is recursive.
    SDL_PauseAudioDevice(deviceId_, 1);
}

void SdlAudioDevice::wake() {
    ++activity_;
    if (!paused_ || deviceId_ == 0) return;
    // Waits for a callback that is just pausing the device to end.
    SDL_LockAudioDevice(deviceId_);
    if (paused_.exchange(false)) SDL_PauseAudioDevice(deviceId_, 0);
    SDL_UnlockAudioDevice(deviceId_);
}

bool openSoundDevice(SoundDevice& device) {
    auto output = SdlAudioDevice::open(makeAudioEngine());
    if (!output) {
        reportNoSoundDevice();
        return false;
    }
    device.attach(std::move(output));
    return true;
}

void reportNoSoundDevice() {
    std::fprintf(stderr, "quenby: no sound device (%s); the game runs silent\n", SDL_GetError());
}

}  // namespace quenby
