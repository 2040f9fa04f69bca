#include "platform/sdl/sound_opener.h"

#include <SDL.h>

#include <chrono>

#include "platform/sdl/sdl_audio_device.h"

namespace quenby {

namespace {

// SDL counts its users of a subsystem: the device's own start later only
// adds one, and this reference is given back when the device has started.
bool startSdlAudio() {
    // Otherwise SDL takes over SIGINT and SIGTERM.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

int startSdlAudioThread(void* started) {
    *static_cast<bool*>(started) = startSdlAudio();
    return 0;
}

}  // namespace

SoundOpener::SoundOpener() : SoundOpener([] { return makeSynthesizer(); }) {}

SoundOpener::SoundOpener(std::function<std::unique_ptr<MidiSynth>()> makeSynth)
    : device_(SdlAudioDevice::create(std::make_unique<AudioEngine>(nullptr))),
      output_(device_.get()),
      makeSynth_(std::move(makeSynth)) {
    sdlStarting_ = SDL_CreateThread(startSdlAudioThread, "quenby-audio-start", &sdlStarted_);
    if (!sdlStarting_) sdlStarted_ = startSdlAudio();
}

void SoundOpener::waitForSdl() {
    if (!sdlStarting_) return;
    SDL_WaitThread(sdlStarting_, nullptr);
    sdlStarting_ = nullptr;
}

SoundOpener::~SoundOpener() {
    waitForSdl();
    // A synthesizer that came after the program stopped asking is dropped.
    if (synthLoading_.valid()) synthLoading_.wait();
    if (!finished_ && sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOpener::attachTo(SoundDevice& device) {
    if (!device_) return;
    waitForSdl();
    sdlHeld_ = sdlStarted_;
    attachedTo_ = &device;
    device.attach(std::move(device_));
    device.setMusicComing(true);
}

void SoundOpener::startLoadingSynth() {
    if (!synthLoading_.valid() && makeSynth_) {
        synthLoading_ = std::async(std::launch::async, std::move(makeSynth_));
    }
}

std::optional<bool> SoundOpener::poll() {
    if (finished_) return opened_;
    startLoadingSynth();
    if (synthLoading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return std::nullopt;
    }
    return finish();
}

bool SoundOpener::finish() {
    if (finished_) return opened_;
    finished_ = true;
    waitForSdl();
    sdlHeld_ = sdlStarted_;
    startLoadingSynth();
    output_->engine().setSynth(synthLoading_.get());
    opened_ = output_->start();
    if (sdlHeld_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (attachedTo_) attachedTo_->setMusicComing(false);
    if (!opened_) {
        reportNoSoundDevice();
        if (attachedTo_) attachedTo_->release();
        output_ = nullptr;
    }
    return opened_;
}

}  // namespace quenby
