// Renders a Standard MIDI File through FluidSynth to a 44.1 kHz stereo
// 16-bit WAVE file, looping it the way the game's music player does (after
// the last kept event the first follows at once), so a tune can be heard
// and measured.
//
//   quenby_render_tune TUNE.mid OUT.wav [--passes N] [--tail SECONDS]
//                      [--soundfont FILE.sf2] [--gain G]
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sound_gen/played_tune.h"

namespace quenby {
namespace {

// Shared by the synth, the WAVE header and the conversion from seconds to frames; if they
// differed, pitch and speed would be wrong.
constexpr int kSampleRate = 44100;

// FluidSynth's messages: serious ones to standard error, the rest dropped.
void logMessage(int level, const char* message, void*) {
    if (level == FLUID_PANIC || level == FLUID_ERR)
        std::fprintf(stderr, "fluidsynth: %s\n", message);
}

void routeLog() {
    // FluidSynth keeps one log function per level, so each level is set. run() does this before it
    // creates the settings and the synth, so their messages pass through logMessage() too.
    for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
        fluid_set_log_function(level, logMessage, nullptr);
    }
}

// Tests by opening, so a file that exists but can't be read counts as missing.
bool fileExists(const std::string& path) {
    return !path.empty() && std::ifstream(path).good();
}

// The named soundfont, else FluidSynth's default, else the Debian defaults.
std::string chooseSoundfont(fluid_settings_t* settings, const std::string& named) {
    // Returned without a check: if it can't be loaded, run() reports it by name and no other
    // soundfont is used in its place.
    if (!named.empty()) return named;
    char* configured = nullptr;
    if (fluid_settings_dupstr(settings, "synth.default-soundfont", &configured) == FLUID_OK &&
        configured) {
        // FluidSynth hands out an allocated copy that the caller must free, so the text is moved
        // into path before the free.
        std::string path = configured;
        fluid_free(configured);
        if (fileExists(path)) return path;
    }
    if (fileExists("/usr/share/sounds/sf2/default-GM.sf2"))
        return "/usr/share/sounds/sf2/default-GM.sf2";
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An empty XDG_DATA_DIRS counts as unset. Both names are tried in one directory before the
    // next.
    std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
    for (std::string dir; std::getline(list, dir, ':');) {
        for (const char* name : {"TimGM6mb.sf2", "FluidR3_GM.sf2"}) {
            std::string path = dir + "/sounds/sf2/" + name;
            if (fileExists(path)) return path;
        }
    }
    return {};
}

// Low byte first, as WAVE needs: 44100 in four bytes is 0x44 0xAC 0x00 0x00.
void putLE(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(std::uint8_t(v >> (8 * k)));
}

// frames holds left and right samples in turn, so one second is 88200 values and 176400 bytes. If
// the file can't be opened, the stream stays failed and the result is false.
bool writeStereoWave(const std::string& path, const std::vector<std::int16_t>& frames) {
    const auto dataSize = std::uint32_t(frames.size() * 2);
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36.
    putLE(out, 36 + dataSize, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLE(out, 16, 4);
    // Format 1 is PCM; after it come the channels, frames per second, bytes per second, bytes per
    // frame and bits per sample.
    putLE(out, 1, 2);
    putLE(out, 2, 2);
    putLE(out, kSampleRate, 4);
    putLE(out, kSampleRate * 4, 4);
    putLE(out, 4, 2);
    putLE(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLE(out, dataSize, 4);
    for (std::int16_t s : frames) putLE(out, std::uint16_t(s), 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return bool(file);
}

void sendEvent(fluid_synth_t* synth, const PlayedEvent& e) {
    int ch = e.status() & 0x0F;
    switch (e.status() & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, ch, e.data1());
            break;
        case 0x90:
            // In MIDI a note-on with velocity 0 means note-off.
            if (e.data2() == 0)
                fluid_synth_noteoff(synth, ch, e.data1());
            else
                fluid_synth_noteon(synth, ch, e.data1(), e.data2());
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, ch, e.data1(), e.data2());
            break;
        case 0xB0:
            fluid_synth_cc(synth, ch, e.data1(), e.data2());
            break;
        case 0xC0:
            fluid_synth_program_change(synth, ch, e.data1());
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, ch, e.data1());
            break;
        case 0xE0:
            // The bend is 14 bits with the high half in data2: 64 and 0 give 8192, the centre.
            fluid_synth_pitch_bend(synth, ch, (e.data2() << 7) | e.data1());
            break;
        default:
            break;
    }
}

struct Options {
    std::string input;
    std::string output;
    std::string soundfont;
    int passes = 1;
    double tail = 0.0;
    double gain = 0.2;  // FluidSynth's own default
};

// An option given last without its value falls through to the "--" test and is refused, like an
// unknown one.
bool parseOptions(int argc, char** argv, Options& o) {
    std::vector<std::string> plain;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--passes" && hasValue)
            o.passes = std::atoi(argv[++i]);
        else if (a == "--tail" && hasValue)
            o.tail = std::atof(argv[++i]);
        else if (a == "--gain" && hasValue)
            o.gain = std::atof(argv[++i]);
        else if (a == "--soundfont" && hasValue)
            o.soundfont = argv[++i];
        else if (a.rfind("--", 0) == 0)
            return false;
        else
            plain.push_back(a);
    }
    // atoi() gives 0 for text that is not a number, so a bad --passes is refused here, while a bad
    // --tail counts as 0.
    if (plain.size() != 2 || o.passes < 1 || o.passes > 100 || o.tail < 0 || o.tail > 60)
        return false;
    o.input = plain[0];
    o.output = plain[1];
    return true;
}

int run(const Options& o) {
    std::ifstream in(o.input, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    PlayedTune tune;
    // The timing below divides by the division and takes it as ticks per quarter note. With the
    // top bit set it would mean SMPTE time instead.
    if (!in.is_open() || !readPlayedTune(bytes, tune) || tune.division == 0 ||
        tune.division >= 0x8000) {
        std::fprintf(stderr, "%s: not a tune the game can play\n", o.input.c_str());
        return 1;
    }
    routeLog();
    // Declared before synth and so destroyed after it, because the synth needs its settings for as
    // long as it lives.
    std::unique_ptr<fluid_settings_t, decltype(&delete_fluid_settings)> settings(
        new_fluid_settings(), delete_fluid_settings);
    fluid_settings_setnum(settings.get(), "synth.sample-rate", kSampleRate);
    fluid_settings_setnum(settings.get(), "synth.gain", o.gain);
    std::string soundfont = chooseSoundfont(settings.get(), o.soundfont);
    std::unique_ptr<fluid_synth_t, decltype(&delete_fluid_synth)> synth(
        new_fluid_synth(settings.get()), delete_fluid_synth);
    if (!synth || soundfont.empty() ||
        fluid_synth_sfload(synth.get(), soundfont.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "cannot load a soundfont (%s)\n",
                     soundfont.empty() ? "none found" : soundfont.c_str());
        return 1;
    }

    std::vector<std::int16_t> frames;
    // Extends frames to an absolute frame count, in blocks of at most 4096: from empty, 10000
    // takes 4096, 4096 and 1808. A target already reached renders nothing.
    auto renderUntil = [&](std::size_t frame) {
        while (frames.size() / 2 < frame) {
            int count = int(std::min<std::size_t>(frame - frames.size() / 2, 4096));
            std::size_t at = frames.size();
            frames.resize(at + std::size_t(count) * 2);
            // Both channels share one buffer: left starts at offset 0 and right at 1, each with a
            // stride of 2.
            fluid_synth_write_s16(synth.get(), count, frames.data() + at, 0, 2, frames.data() + at,
                                  1, 2);
        }
    };
    double seconds = 0.0;
    double microsPerQuarter = 500000.0;
    double passSeconds = 0.0;
    double bpm = 0.0;
    // The synth, the clock and the tempo are not reset between passes, so notes and reverb ring
    // across the loop point, and the last tempo holds until the next tempo event.
    for (int pass = 0; pass < o.passes; ++pass) {
        for (std::size_t i = 0; i < tune.events.size(); ++i) {
            const PlayedEvent& e = tune.events[i];
            std::uint32_t delta = i == 0 ? e.time : e.time - tune.events[i - 1].time;
            seconds += double(delta) * microsPerQuarter / 1e6 / tune.division;
            // Sound up to this event is rendered before the event takes effect. The frame comes
            // from the total time, so rounding errors don't add up: at division 480 and 500000
            // microseconds per quarter note, 480 ticks end at 0.5 s, frame 22050.
            renderUntil(std::size_t(std::llround(seconds * kSampleRate)));
            if (e.tempo()) {
                microsPerQuarter = e.microsPerQuarter();
                // The summary shows the first tempo only: 500000 gives 120 bpm, and a tune without
                // a tempo event shows 0.0.
                if (bpm == 0.0) bpm = 60e6 / microsPerQuarter;
            } else {
                sendEvent(synth.get(), e);
            }
        }
        if (pass == 0) passSeconds = seconds;
    }
    // The tail lets notes and reverb die away after the last event; with 0 the file stops right
    // there.
    renderUntil(std::size_t(std::llround((seconds + o.tail) * kSampleRate)));
    if (!writeStereoWave(o.output, frames)) {
        std::fprintf(stderr, "cannot write %s\n", o.output.c_str());
        return 1;
    }
    std::printf(
        "%s: %d tracks, division %u, %.1f bpm, %u ticks, %.2f s per pass, %zu kept events\n",
        o.input.c_str(), tune.trackCount, tune.division, bpm, tune.events.back().time, passSeconds,
        tune.events.size());
    return 0;
}

}  // namespace
}  // namespace quenby

// Exits with 2 for a bad command line, 1 when loading or writing fails and 0 on success.
int main(int argc, char** argv) {
    quenby::Options options;
    if (!quenby::parseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: %s TUNE.mid OUT.wav [--passes N] [--tail SECONDS] [--soundfont FILE] "
                     "[--gain G]\n",
                     argv[0]);
        return 2;
    }
    return quenby::run(options);
}
