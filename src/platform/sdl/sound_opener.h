#pragma once

#include <functional>
#include <future>
#include <memory>
#include <optional>

struct SDL_Thread;

namespace quenby {

class MidiSynth;
class SdlAudioDevice;
class SoundDevice;

// Opens the program's sound device while the rest of start-up goes on.
// SDL audio starts up on a thread of its own (a few milliseconds). The
// device object exists at once, so the game can make its sound buffers on
// it meanwhile. The first frame needs neither the music synthesizer nor
// SDL audio: the first poll, after that frame, starts loading FluidSynth
// with its soundfont (about 35 ms) on another thread, since loading its
// libraries holds the dynamic loader, which the toolkit needs while it
// starts. Once the synthesizer is there, poll gives it to the device and
// opens SDL audio, which is then quick. Until then the sound device says
// its music is still coming, so tunes wait for it instead of failing.
class SoundOpener {
public:
    // Starts SDL audio's thread; the synthesizer is FluidSynth on the
    // first soundfont found.
    SoundOpener();
    // The same with the synthesizer that makeSynth returns (on the loading
    // thread; null: no music).
    explicit SoundOpener(std::function<std::unique_ptr<MidiSynth>()> makeSynth);
    // Waits for both threads; what they made and nobody took is let go.
    ~SoundOpener();

    SoundOpener(const SoundOpener&) = delete;
    SoundOpener& operator=(const SoundOpener&) = delete;

    // Waits until SDL audio is up, so that sound buffers can be converted,
    // and gives the device object to device, which is then ready (once);
    // its music is coming until finish.
    void attachTo(SoundDevice& device);
    // finish's answer once the synthesizer has loaded (or is known to be
    // missing); nothing, and no waiting, before. The first call starts
    // loading it.
    std::optional<bool> poll();
    // Waits for the synthesizer, gives it to the device and opens SDL
    // audio: what openSoundDevice would answer. Without an audio device it
    // says so once on standard error and the sound device lets the object
    // go; buffers made on it stay silent. Later calls give the same answer.
    bool finish();

private:
    void waitForSdl();
    void startLoadingSynth();

    std::unique_ptr<SdlAudioDevice> device_;  // until attached
    SdlAudioDevice* output_ = nullptr;
    SoundDevice* attachedTo_ = nullptr;
    // SDL audio starts on a thread of SDL's own, which frees what SDL keeps
    // per thread when it ends.
    SDL_Thread* sdlStarting_ = nullptr;
    bool sdlStarted_ = false;
    std::function<std::unique_ptr<MidiSynth>()> makeSynth_;  // until loading starts
    std::future<std::unique_ptr<MidiSynth>> synthLoading_;
    bool sdlHeld_ = false;  // a reference to SDL audio of our own
    bool finished_ = false;
    bool opened_ = false;
};

}  // namespace quenby
