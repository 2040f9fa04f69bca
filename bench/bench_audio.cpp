// The audio callback's cost: one second of output with a tune and two
// effects playing, as a share of one core's real time, and FluidSynth's
// share of that cost (timed in the same run around every call into it).
// Costs are the thread's CPU time, so a busy machine does not inflate them.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "audio/music_player.h"
#include "audio/sound_effect.h"
#include "platform/embedded_resources.h"
#include "platform/sdl/audio_engine.h"
#include "platform/sdl/fluid_synthesizer.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/soundfont_lookup.h"

namespace quenby {
namespace {

// The CPU time of the calling thread.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using time_point = std::chrono::time_point<Clock, duration>;

    static time_point now() {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec));
    }
};

constexpr std::size_t kBlock = SdlAudioDevice::kBlockFrames;
constexpr std::size_t kBlocksPerSecond = AudioEngine::kSampleRate / kBlock;
constexpr double kSecondsPerIteration =
    double(kBlocksPerSecond * kBlock) / AudioEngine::kSampleRate;

// Adds up the time spent inside the synthesizer it wraps.
class TimedSynth : public MidiSynth {
public:
    explicit TimedSynth(std::unique_ptr<MidiSynth> inner) : inner_(std::move(inner)) {}

    void shortMessage(std::uint32_t message) override {
        auto start = Clock::now();
        inner_->shortMessage(message);
        spent += Clock::now() - start;
    }
    void allNotesOff() override { inner_->allNotesOff(); }
    bool sounding() const override { return inner_->sounding(); }
    void render(float* out, std::size_t frames) override {
        auto start = Clock::now();
        inner_->render(out, frames);
        spent += Clock::now() - start;
    }

    Clock::duration spent{};

private:
    std::unique_ptr<MidiSynth> inner_;
};

// Two effects from the resources and, unless tuneId is 0, a tune playing on
// FluidSynth, as the game would have them.
struct Scene {
    SoundDevice device;
    AudioEngine* engine = nullptr;
    TimedSynth* synth = nullptr;
    std::vector<std::unique_ptr<SoundEffect>> effects;
    std::unique_ptr<MusicPlayer> player;

    bool build(int tuneId) {
        std::unique_ptr<TimedSynth> timed;
        if (tuneId != 0) {
            auto soundfont = findSoundfont(currentSoundfontPlaces());
            if (!soundfont) return false;
            auto fluid = FluidSynthesizer::create(*soundfont, AudioEngine::kSampleRate);
            if (!fluid) return false;
            timed = std::make_unique<TimedSynth>(std::move(fluid));
            synth = timed.get();
        }
        auto owned = std::make_unique<AudioEngine>(std::move(timed));
        engine = owned.get();
        device.attach(std::move(owned));

        setModuleResources(&embeddedResources());
        for (int id : {397, 398}) {
            auto effect = std::make_unique<SoundEffect>(device);
            if (effect->load(id) != SoundLoadResult::Loaded) return false;
            effects.push_back(std::move(effect));
        }
        if (tuneId == 0) return true;
        auto tune = moduleResources().find(ResourceType::RawData, tuneId);
        if (!tune) return false;
        player = std::make_unique<MusicPlayer>(*engine->midiDevice());
        player->load(*tune);
        player->play();
        return player->state() == MusicPlayer::State::Playing;
    }

    // One second of callbacks; the effects are started again whenever they
    // have ended, so both sound all the time.
    void renderSecond(std::vector<float>& out) {
        for (std::size_t block = 0; block < kBlocksPerSecond; ++block) {
            for (auto& effect : effects) effect->play();
            engine->render(out.data(), kBlock);
        }
    }
};

void reportShares(benchmark::State& state, Clock::duration total, Clock::duration fluid) {
    double seconds = std::chrono::duration<double>(total).count();
    double realTime = double(state.iterations()) * kSecondsPerIteration;
    state.counters["percent_of_real_time"] = 100.0 * seconds / realTime;
    state.counters["fluidsynth_percent_of_cost"] =
        seconds > 0 ? 100.0 * std::chrono::duration<double>(fluid).count() / seconds : 0.0;
}

// The whole callback: tune plus two effects.
void BM_AudioCallbackTuneAndTwoEffects(benchmark::State& state) {
    Scene scene;
    if (!scene.build(int(state.range(0)))) {
        state.SkipWithError("no soundfont or no audio resources");
        return;
    }
    std::vector<float> out(2 * kBlock);
    Clock::duration total{};
    scene.synth->spent = {};
    for (auto _ : state) {
        auto start = Clock::now();
        scene.renderSecond(out);
        total += Clock::now() - start;
        benchmark::DoNotOptimize(out.data());
    }
    reportShares(state, total, scene.synth->spent);
    scene.player->stop();
}
BENCHMARK(BM_AudioCallbackTuneAndTwoEffects)->DenseRange(271, 275)->Unit(benchmark::kMillisecond);

// The title tune alone, rendered at the device's pace: one block, then a
// sleep until the next block is due, as SDL calls back. The cost is the
// thread's whole CPU time, its wake-ups included, as for SDL's thread on the
// title screen. It is more per second of sound than the loop above: each
// callback starts on cold caches, and each wake-up costs the kernel's time.
void BM_AudioCallbackTitleTuneAtTheDevicesPace(benchmark::State& state) {
    constexpr int kTitleTune = 274;
    Scene scene;
    if (!scene.build(kTitleTune)) {
        state.SkipWithError("no soundfont or no audio resources");
        return;
    }
    const std::chrono::nanoseconds period(1'000'000'000LL * kBlock / AudioEngine::kSampleRate);
    std::vector<float> out(2 * kBlock);
    scene.synth->spent = {};
    auto due = std::chrono::steady_clock::now();
    auto start = Clock::now();
    for (auto _ : state) {
        for (std::size_t block = 0; block < kBlocksPerSecond; ++block) {
            scene.engine->render(out.data(), kBlock);
            benchmark::DoNotOptimize(out.data());
            due += period;
            std::this_thread::sleep_until(due);
        }
    }
    reportShares(state, Clock::now() - start, scene.synth->spent);
    scene.player->stop();
}
BENCHMARK(BM_AudioCallbackTitleTuneAtTheDevicesPace)->Iterations(10)->Unit(benchmark::kMillisecond);

// Our mixer alone, for comparison: two effects, no synthesizer.
void BM_AudioCallbackTwoEffectsOnly(benchmark::State& state) {
    Scene scene;
    if (!scene.build(0)) {
        state.SkipWithError("no audio resources");
        return;
    }
    std::vector<float> out(2 * kBlock);
    Clock::duration total{};
    for (auto _ : state) {
        auto start = Clock::now();
        scene.renderSecond(out);
        total += Clock::now() - start;
        benchmark::DoNotOptimize(out.data());
    }
    reportShares(state, total, {});
}
BENCHMARK(BM_AudioCallbackTwoEffectsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenby

BENCHMARK_MAIN();
