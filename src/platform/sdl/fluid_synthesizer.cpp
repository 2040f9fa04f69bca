#include "platform/sdl/fluid_synthesizer.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <omp.h>

#include <cstring>
#include <fstream>

namespace quenby {

namespace {

// FluidSynth is loaded when it is first needed, not with the program: its
// library and the thirty-odd libraries it needs take about 15 ms to map and
// relocate, which would all come before main. The program's sound opener
// thread pays that while the window is made.
struct FluidLibrary {
    decltype(&fluid_set_log_function) setLogFunction = nullptr;
    decltype(&new_fluid_settings) newSettings = nullptr;
    decltype(&delete_fluid_settings) deleteSettings = nullptr;
    decltype(&fluid_settings_setnum) settingsSetnum = nullptr;
    decltype(&fluid_settings_setint) settingsSetint = nullptr;
    decltype(&fluid_settings_dupstr) settingsDupstr = nullptr;
    decltype(&fluid_free) free = nullptr;
    decltype(&new_fluid_synth) newSynth = nullptr;
    decltype(&delete_fluid_synth) deleteSynth = nullptr;
    decltype(&fluid_synth_sfload) sfload = nullptr;
    decltype(&fluid_synth_noteon) noteon = nullptr;
    decltype(&fluid_synth_noteoff) noteoff = nullptr;
    decltype(&fluid_synth_key_pressure) keyPressure = nullptr;
    decltype(&fluid_synth_cc) cc = nullptr;
    decltype(&fluid_synth_program_change) programChange = nullptr;
    decltype(&fluid_synth_channel_pressure) channelPressure = nullptr;
    decltype(&fluid_synth_pitch_bend) pitchBend = nullptr;
    decltype(&fluid_synth_all_notes_off) allNotesOff = nullptr;
    decltype(&fluid_synth_write_float) writeFloat = nullptr;
    decltype(&fluid_synth_get_active_voice_count) activeVoiceCount = nullptr;
};

void discardLog(int, const char*, void*) {}

template <typename Function>
bool bind(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The loaded library with its log silenced, or null when it cannot be
// loaded; loaded once, kept for the whole run.
const FluidLibrary* fluid() {
    static const FluidLibrary* loaded = []() -> const FluidLibrary* {
        void* library = ::dlopen(QUENBY_FLUIDSYNTH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static FluidLibrary f;
        bool ok = bind(library, f.setLogFunction, "fluid_set_log_function") &&
                  bind(library, f.newSettings, "new_fluid_settings") &&
                  bind(library, f.deleteSettings, "delete_fluid_settings") &&
                  bind(library, f.settingsSetnum, "fluid_settings_setnum") &&
                  bind(library, f.settingsSetint, "fluid_settings_setint") &&
                  bind(library, f.settingsDupstr, "fluid_settings_dupstr") &&
                  bind(library, f.free, "fluid_free") &&
                  bind(library, f.newSynth, "new_fluid_synth") &&
                  bind(library, f.deleteSynth, "delete_fluid_synth") &&
                  bind(library, f.sfload, "fluid_synth_sfload") &&
                  bind(library, f.noteon, "fluid_synth_noteon") &&
                  bind(library, f.noteoff, "fluid_synth_noteoff") &&
                  bind(library, f.keyPressure, "fluid_synth_key_pressure") &&
                  bind(library, f.cc, "fluid_synth_cc") &&
                  bind(library, f.programChange, "fluid_synth_program_change") &&
                  bind(library, f.channelPressure, "fluid_synth_channel_pressure") &&
                  bind(library, f.pitchBend, "fluid_synth_pitch_bend") &&
                  bind(library, f.allNotesOff, "fluid_synth_all_notes_off") &&
                  bind(library, f.writeFloat, "fluid_synth_write_float") &&
                  bind(library, f.activeVoiceCount, "fluid_synth_get_active_voice_count");
        if (!ok) return nullptr;
        for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            f.setLogFunction(level, discardLog, nullptr);
        }
        return &f;
    }();
    return loaded;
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
        if (synth) fluid()->deleteSynth(synth);
        if (settings) fluid()->deleteSettings(settings);
    }
};

FluidSynthesizer::FluidSynthesizer(std::unique_ptr<Handles> handles)
    : handles_(std::move(handles)) {}

FluidSynthesizer::~FluidSynthesizer() = default;

std::unique_ptr<FluidSynthesizer> FluidSynthesizer::create(const std::string& soundfont,
                                                           std::uint32_t sampleRate) {
    // Other files are refused before FluidSynth sees them: its loaders for
    // other formats report on standard error past our log hook, and leak.
    if (!isSoundfontFile(soundfont)) return nullptr;
    const FluidLibrary* f = fluid();
    if (!f) return nullptr;
    auto handles = std::make_unique<Handles>();
    handles->settings = f->newSettings();
    if (!handles->settings) return nullptr;
    f->settingsSetnum(handles->settings, "synth.sample-rate", double(sampleRate));
    // Every call comes under the sequencer's lock, so FluidSynth's own
    // locking is not needed.
    f->settingsSetint(handles->settings, "synth.threadsafe-api", 0);
    // Only the samples of the instruments a tune chooses are read, when it
    // chooses them, instead of the whole soundfont at load.
    f->settingsSetint(handles->settings, "synth.dynamic-sample-loading", 1);
    handles->synth = f->newSynth(handles->settings);
    if (!handles->synth) return nullptr;
    // FluidSynth loads the samples with OpenMP tasks; their worker threads
    // then spin for a while on every core, which costs far more than the
    // load of a small soundfont. One thread loads it in a few milliseconds.
    int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    bool loaded = f->sfload(handles->synth, soundfont.c_str(), 1) != FLUID_FAILED;
    omp_set_num_threads(threads);
    if (!loaded) return nullptr;
    return std::make_unique<FluidSynthesizer>(std::move(handles));
}

std::string FluidSynthesizer::defaultSoundfontSetting() {
    const FluidLibrary* f = fluid();
    if (!f) return "";
    fluid_settings_t* settings = f->newSettings();
    if (!settings) return "";
    char* value = nullptr;
    std::string result;
    if (f->settingsDupstr(settings, "synth.default-soundfont", &value) == FLUID_OK && value) {
        result = value;
    }
    f->free(value);
    f->deleteSettings(settings);
    return result;
}

void FluidSynthesizer::shortMessage(std::uint32_t message) {
    const FluidLibrary& f = *fluid();
    fluid_synth_t* synth = handles_->synth;
    int status = int(message & 0xFF);
    int channel = status & 0x0F;
    int data1 = int(message >> 8 & 0x7F);
    int data2 = int(message >> 16 & 0x7F);
    switch (status & 0xF0) {
        case 0x80:
            f.noteoff(synth, channel, data1);
            break;
        case 0x90:
            // A note-on with velocity 0 is a note-off.
            if (data2 == 0) {
                f.noteoff(synth, channel, data1);
            } else {
                f.noteon(synth, channel, data1, data2);
            }
            break;
        case 0xA0:
            f.keyPressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            f.cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            f.programChange(synth, channel, data1);
            break;
        case 0xD0:
            f.channelPressure(synth, channel, data1);
            break;
        case 0xE0:
            f.pitchBend(synth, channel, data1 | data2 << 7);
            break;
        default:
            break;
    }
}

void FluidSynthesizer::allNotesOff() {
    fluid()->allNotesOff(handles_->synth, -1);
}

void FluidSynthesizer::render(float* out, std::size_t frames) {
    if (frames == 0) return;
    fluid()->writeFloat(handles_->synth, int(frames), out, 0, 2, out, 1, 2);
}

bool FluidSynthesizer::sounding() const {
    return fluid()->activeVoiceCount(handles_->synth) > 0;
}

}  // namespace quenby
