// The sound generator: turns one readable effect description into a WAVE
// file, or one tune description into a Standard MIDI File, and checks the
// tune with the game's own music player.
//
//   quenby_sound_gen effect DESCRIPTION.sfx OUT.wav
//   quenby_sound_gen tune DESCRIPTION.tune OUT.mid
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sound_gen/effect_description.h"
#include "sound_gen/effect_renderer.h"
#include "sound_gen/midi_writer.h"
#include "sound_gen/played_tune.h"
#include "sound_gen/tune_arranger.h"
#include "sound_gen/tune_description.h"
#include "sound_gen/wave_file.h"

namespace quenby {
namespace {

// Ticks per quarter note, handed to arrangeTune. It decides which step counts fit a bar: 4 beats
// make 12288 ticks, so 16 steps take 768 ticks each and 12 steps take 1024, while 5 steps leave a
// remainder and are refused.
constexpr std::uint16_t kDivision = 3072;
constexpr std::size_t kMaxKeptEvents = 2099;

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    // An empty file leaves text empty and still counts as read; false means the file could not be
    // opened.
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Writes beside the target and renames, so a failed run leaves no half file.
bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::string temporary = path + ".part";
    {
        // The enclosing block ends the stream's life, which closes the file before the rename
        // moves it into place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// The rules the game's music player relies on, checked on the written bytes
// as the player loads them.
bool checkTune(const std::vector<std::uint8_t>& bytes, const Score& score, std::string& error) {
    PlayedTune played;
    if (!readPlayedTune(bytes, played)) {
        error = "the game's music player cannot load the written file";
        return false;
    }
    // Counted here and judged after the loop, because a tune with no tempo event must fail just
    // like one with two.
    std::size_t tempos = 0;
    for (const PlayedEvent& e : played.events) {
        if (e.tempo()) ++tempos;
        if (e.tempo() && e.time != 0) {
            error = "a tempo event after time 0";
            return false;
        }
    }
    // The first rule that fails sets the message. The order matters: exactly one tempo event means
    // the event list is not empty, so front() and back() further down have an element to read.
    if (played.trackCount < 4 || played.trackCount > 6) {
        error = "the tune has " + std::to_string(played.trackCount) + " tracks, not 4 to 6";
    } else if (tempos != 1) {
        error = "the tune has " + std::to_string(tempos) + " tempo events, not one";
    } else if (played.events.size() > kMaxKeptEvents) {
        error = "the tune keeps " + std::to_string(played.events.size()) + " events, more than " +
                std::to_string(kMaxKeptEvents);
    } else if (played.events.front().time != 0) {
        error = "the first kept event is not at time 0";
    } else if (played.events.back().time != score.length) {
        error = "the last kept event is at tick " + std::to_string(played.events.back().time) +
                ", not at the end of the last bar (" + std::to_string(score.length) + ")";
    }
    // Success is read from the message itself, so error must arrive empty. It does in makeTune,
    // since parsing and arranging write to it only when they fail.
    return error.empty();
}

int makeEffect(const std::string& text, const std::string& outPath, std::string& error) {
    EffectDescription effect;
    if (!parseEffectDescription(text, effect, error)) return 1;
    std::vector<double> samples = renderEffect(effect);
    if (!writeBytes(outPath, encodeWave(samples, effect.sampleRate, effect.bits))) {
        error = "cannot write " + outPath;
        return 1;
    }
    return 0;
}

int makeTune(const std::string& text, const std::string& outPath, std::string& error) {
    TuneDescription tune;
    Score score;
    // arrangeTune depends on what the parser has checked, such as readable chords and at least one
    // step per bar, so the || must keep it from running after a failed parse.
    if (!parseTuneDescription(text, tune, error) || !arrangeTune(tune, kDivision, score, error))
        return 1;
    std::vector<std::uint8_t> bytes = writeMidiFile(score);
    // Checking before writing means a tune that breaks a rule leaves an earlier output file as it
    // was.
    if (!checkTune(bytes, score, error)) return 1;
    if (!writeBytes(outPath, bytes)) {
        error = "cannot write " + outPath;
        return 1;
    }
    return 0;
}

}  // namespace
}  // namespace quenby

int main(int argc, char** argv) {
    // argc is tested first so that argv[1] exists when it is read. Wrong usage exits with 2, a
    // failed run with 1.
    if (argc != 4 || (std::string(argv[1]) != "effect" && std::string(argv[1]) != "tune")) {
        std::fprintf(stderr, "usage: %s effect|tune DESCRIPTION OUTPUT\n", argv[0]);
        return 2;
    }
    std::string text;
    if (!quenby::readText(argv[2], text)) {
        std::fprintf(stderr, "%s: cannot read\n", argv[2]);
        return 1;
    }
    std::string error;
    int rc = std::string(argv[1]) == "effect" ? quenby::makeEffect(text, argv[3], error)
                                              : quenby::makeTune(text, argv[3], error);
    if (rc != 0) std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
    return rc;
}
