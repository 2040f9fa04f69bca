// RIFF "WAVE" resources: the chunk walk for the format and the samples,
// then an effect made of them on the real mixer with SDL's converter, played
// and mixed for a few blocks.
#include <array>
#include <memory>

#include "audio/sound_effect.h"
#include "audio/wave_file.h"
#include "fuzz_support.h"
#include "platform/sdl/audio_engine.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

constexpr int kWaveId = 397;

struct Output {
    SoundDevice device;
    AudioEngine* engine = nullptr;

    Output() {
        auto made = std::make_unique<AudioEngine>(nullptr);
        engine = made.get();
        device.attach(std::move(made));
    }
};

Output& output() {
    static Output instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::optional<WaveData> wave = findWaveData({data, size});
    if (wave) {
        // The samples lie inside the bytes, after the header.
        require(wave->samples.data() >= data + 12 || wave->samples.empty());
        require(wave->samples.data() + wave->samples.size() <= data + size);
    }

    ResourceTable table({{ResourceType::Wave, kWaveId, "", data, data + size}});
    setModuleResources(&table);
    Output& out = output();
    {
        SoundEffect effect(out.device);
        SoundLoadResult result = effect.load(kWaveId);
        require(result != SoundLoadResult::NoResource);
        // Only playable PCM makes buffers.
        if (result == SoundLoadResult::Loaded) require(wave && wave->format.isPlayablePcm());
        effect.play();
        effect.play();
        std::array<float, 2 * 512> block;
        for (int i = 0; i < 4; ++i) {
            out.engine->render(block.data(), block.size() / 2);
            for (float sample : block) require(sample >= -1.0f && sample <= 1.0f);
        }
    }
    setModuleResources(nullptr);
    return 0;
}
