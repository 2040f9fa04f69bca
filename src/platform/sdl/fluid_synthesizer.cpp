#include "platform/sdl/fluid_synthesizer.h"

#include <fluidsynth.h>
#include <omp.h>

#include <cstring>
#include <fstream>
#include <mutex>

namespace quenby {

namespace {

void discardLog(int, const char*, void*) {}

void silenceFluidLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            fluid_set_log_function(level, discardLog, nullptr);
        }
    });
}

// A SoundFont 2 or 3 file: "RIFF", a size, "sfbk".
bool isSoundfontFile(const std::string& path) {
    char header[12] = {};
    std::ifstream in(path, std::ios::binary);
    return in.read(header, sizeof header) && std::memcmp(header, "RIFF", 4) == 0 &&
           std::memcmp(header + 8, "sfbk", 4) == 0;
}

}  // namespace

struct FluidSynthesizer::Handles {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;

    ~Handles() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

FluidSynthesizer::FluidSynthesizer(std::unique_ptr<Handles> handles)
    : handles_(std::move(handles)) {}

FluidSynthesizer::~FluidSynthesizer() = default;

std::unique_ptr<FluidSynthesizer> FluidSynthesizer::create(const std::string& soundfont,
                                                           std::uint32_t sampleRate) {
    silenceFluidLog();
    // Other files are refused before FluidSynth sees them: its loaders for
    // other formats report on standard error past our log hook, and leak.
    if (!isSoundfontFile(soundfont)) return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->settings = new_fluid_settings();
    if (!handles->settings) return nullptr;
    fluid_settings_setnum(handles->settings, "synth.sample-rate", double(sampleRate));
    // Every call comes under the sequencer's lock, so FluidSynth's own
    // locking is not needed.
    fluid_settings_setint(handles->settings, "synth.threadsafe-api", 0);
    handles->synth = new_fluid_synth(handles->settings);
    if (!handles->synth) return nullptr;
    // FluidSynth loads the samples with OpenMP tasks; their worker threads
    // then spin for a while on every core, which costs far more than the
    // load of a small soundfont. One thread loads it in a few milliseconds.
    int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    bool loaded = fluid_synth_sfload(handles->synth, soundfont.c_str(), 1) != FLUID_FAILED;
    omp_set_num_threads(threads);
    if (!loaded) return nullptr;
    return std::make_unique<FluidSynthesizer>(std::move(handles));
}

std::string FluidSynthesizer::defaultSoundfontSetting() {
    silenceFluidLog();
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return "";
    char* value = nullptr;
    std::string result;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &value) == FLUID_OK && value) {
        result = value;
    }
    fluid_free(value);
    delete_fluid_settings(settings);
    return result;
}

void FluidSynthesizer::shortMessage(std::uint32_t message) {
    fluid_synth_t* synth = handles_->synth;
    int status = int(message & 0xFF);
    int channel = status & 0x0F;
    int data1 = int(message >> 8 & 0x7F);
    int data2 = int(message >> 16 & 0x7F);
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            // A note-on with velocity 0 is a note-off.
            if (data2 == 0) {
                fluid_synth_noteoff(synth, channel, data1);
            } else {
                fluid_synth_noteon(synth, channel, data1, data2);
            }
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
            break;
        default:
            break;
    }
}

void FluidSynthesizer::allNotesOff() {
    fluid_synth_all_notes_off(handles_->synth, -1);
}

void FluidSynthesizer::render(float* out, std::size_t frames) {
    if (frames == 0) return;
    fluid_synth_write_float(handles_->synth, int(frames), out, 0, 2, out, 1, 2);
}

}  // namespace quenby
