#include "platform/sdl/fluid_synthesizer.h"

#include <fluidsynth.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

#include "platform/loader/shared_library.h"
#include "platform/sdl/soundfont_subset.h"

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
    decltype(&new_fluid_defsfloader) newDefaultLoader = nullptr;
    decltype(&fluid_sfloader_set_callbacks) loaderSetCallbacks = nullptr;
    decltype(&fluid_synth_add_sfloader) addLoader = nullptr;
};

void discardLog(int, const char*, void*) {}

// The loaded library with its log silenced, or null when it cannot be
// loaded; loaded once, kept for the whole run.
const FluidLibrary* fluid() {
    static const FluidLibrary* loaded = []() -> const FluidLibrary* {
        static FluidLibrary f;
        bool ok = loadSharedLibrary(QUENBY_FLUIDSYNTH_LIBRARY,
                                    {{f.setLogFunction, "fluid_set_log_function"},
                                     {f.newSettings, "new_fluid_settings"},
                                     {f.deleteSettings, "delete_fluid_settings"},
                                     {f.settingsSetnum, "fluid_settings_setnum"},
                                     {f.settingsSetint, "fluid_settings_setint"},
                                     {f.settingsDupstr, "fluid_settings_dupstr"},
                                     {f.free, "fluid_free"},
                                     {f.newSynth, "new_fluid_synth"},
                                     {f.deleteSynth, "delete_fluid_synth"},
                                     {f.sfload, "fluid_synth_sfload"},
                                     {f.noteon, "fluid_synth_noteon"},
                                     {f.noteoff, "fluid_synth_noteoff"},
                                     {f.keyPressure, "fluid_synth_key_pressure"},
                                     {f.cc, "fluid_synth_cc"},
                                     {f.programChange, "fluid_synth_program_change"},
                                     {f.channelPressure, "fluid_synth_channel_pressure"},
                                     {f.pitchBend, "fluid_synth_pitch_bend"},
                                     {f.allNotesOff, "fluid_synth_all_notes_off"},
                                     {f.writeFloat, "fluid_synth_write_float"},
                                     {f.activeVoiceCount, "fluid_synth_get_active_voice_count"},
                                     {f.newDefaultLoader, "new_fluid_defsfloader"},
                                     {f.loaderSetCallbacks, "fluid_sfloader_set_callbacks"},
                                     {f.addLoader, "fluid_synth_add_sfloader"}});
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

// The soundfont subsets being read, by the name FluidSynth opens them by.
// FluidSynth opens the file again whenever a preset's samples are loaded,
// so a subset stays here as long as its synthesizer.
class SubsetFiles {
public:
    static SubsetFiles& instance() {
        static SubsetFiles files;
        return files;
    }
    std::string add(const std::string& path, SoundfontSubset subset) {
        std::lock_guard lock(mutex_);
        std::string name = "quenby-soundfont-subset-" + std::to_string(++count_);
        entries_[name] = {path, std::make_shared<const SoundfontSubset>(std::move(subset))};
        return name;
    }
    void remove(const std::string& name) {
        std::lock_guard lock(mutex_);
        entries_.erase(name);
    }
    struct Entry {
        std::string path;
        std::shared_ptr<const SoundfontSubset> subset;
    };
    std::optional<Entry> find(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(name);
        if (found == entries_.end()) return std::nullopt;
        return found->second;
    }

private:
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
    unsigned count_ = 0;
};

// An open subset: the file's bytes before its preset data, read from the
// file, and the rebuilt preset data after them.
struct OpenSubset {
    std::FILE* file;
    std::shared_ptr<const SoundfontSubset> subset;
    std::uint64_t position = 0;
};

void* openSubset(const char* name) {
    auto entry = SubsetFiles::instance().find(name);
    if (!entry) return nullptr;
    std::FILE* file = std::fopen(entry->path.c_str(), "rb");
    if (!file) return nullptr;
    return new OpenSubset{file, entry->subset};
}

int readSubset(void* buffer, fluid_long_long_t count, void* handle) {
    auto& open = *static_cast<OpenSubset*>(handle);
    const SoundfontSubset& subset = *open.subset;
    if (count < 0 || std::uint64_t(count) > subset.size() - open.position) return FLUID_FAILED;
    auto* to = static_cast<std::uint8_t*>(buffer);
    std::uint64_t left = std::uint64_t(count);
    while (left > 0) {
        std::uint64_t at = open.position, taken;
        if (at < subset.header.size()) {
            taken = std::min<std::uint64_t>(left, subset.header.size() - at);
            std::memcpy(to, subset.header.data() + at, taken);
        } else if (at < subset.presetDataOffset) {
            taken = std::min<std::uint64_t>(left, subset.presetDataOffset - at);
            if (::fseeko(open.file, off_t(at), SEEK_SET) != 0 ||
                std::fread(to, 1, taken, open.file) != taken) {
                return FLUID_FAILED;
            }
        } else {
            taken = left;
            std::memcpy(to, subset.presetData.data() + (at - subset.presetDataOffset), taken);
        }
        to += taken;
        left -= taken;
        open.position += taken;
    }
    return FLUID_OK;
}

int seekSubset(void* handle, fluid_long_long_t offset, int origin) {
    auto& open = *static_cast<OpenSubset*>(handle);
    fluid_long_long_t base = origin == SEEK_SET   ? 0
                             : origin == SEEK_CUR ? fluid_long_long_t(open.position)
                             : origin == SEEK_END ? fluid_long_long_t(open.subset->size())
                                                  : -1;
    if (base < 0 || base + offset < 0 || std::uint64_t(base + offset) > open.subset->size()) {
        return FLUID_FAILED;
    }
    open.position = std::uint64_t(base + offset);
    return FLUID_OK;
}

fluid_long_long_t tellSubset(void* handle) {
    return fluid_long_long_t(static_cast<OpenSubset*>(handle)->position);
}

int closeSubset(void* handle) {
    auto* open = static_cast<OpenSubset*>(handle);
    std::fclose(open->file);
    delete open;
    return FLUID_OK;
}

// Loads the soundfont with only the presets of programs (and program 0,
// which every channel starts on), through a loader of our own put before
// FluidSynth's. False when the file cannot be seen that way.
bool loadSubset(fluid_settings_t* settings, fluid_synth_t* synth, const std::string& soundfont,
                std::set<int> programs, std::string& name) {
    const FluidLibrary& f = *fluid();
    auto subset = readSoundfontSubset(soundfont, presetsForTunes(std::move(programs)));
    if (!subset) return false;
    fluid_sfloader_t* loader = f.newDefaultLoader(settings);
    if (!loader) return false;
    f.loaderSetCallbacks(loader, openSubset, readSubset, seekSubset, tellSubset, closeSubset);
    f.addLoader(synth, loader);
    name = SubsetFiles::instance().add(soundfont, std::move(*subset));
    if (f.sfload(synth, name.c_str(), 1) != FLUID_FAILED) return true;
    SubsetFiles::instance().remove(name);
    name.clear();
    return false;
}

}  // namespace

struct FluidSynthesizer::Handles {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    std::string subsetName;  // the subset the synthesizer reads, if any

    ~Handles() {
        if (synth) fluid()->deleteSynth(synth);
        if (settings) fluid()->deleteSettings(settings);
        if (!subsetName.empty()) SubsetFiles::instance().remove(subsetName);
    }
};

FluidSynthesizer::FluidSynthesizer(std::unique_ptr<Handles> handles)
    : handles_(std::move(handles)) {}

FluidSynthesizer::~FluidSynthesizer() = default;

std::unique_ptr<FluidSynthesizer> FluidSynthesizer::create(
    const std::string& soundfont, std::uint32_t sampleRate,
    const std::optional<std::set<int>>& programs) {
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
    bool loaded = (programs && loadSubset(handles->settings, handles->synth, soundfont, *programs,
                                          handles->subsetName)) ||
                  f->sfload(handles->synth, soundfont.c_str(), 1) != FLUID_FAILED;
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
