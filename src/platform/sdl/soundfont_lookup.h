#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quenby {

// Where a General MIDI soundfont may be named or found.
struct SoundfontPlaces {
    std::string environment;   // $QUENBY_SOUNDFONT
    std::string buildSetting;  // the QUENBY_SOUNDFONT build setting
    std::string fluidDefault;  // FluidSynth's "synth.default-soundfont"
    std::string xdgDataDirs;   // $XDG_DATA_DIRS
};

// The candidate files in order: the environment, the build setting,
// FluidSynth's default, /usr/share/sounds/sf2/default-GM.sf2, then
// TimGM6mb.sf2 and FluidR3_GM.sf2 in sounds/sf2/ of each data directory
// ("/usr/local/share:/usr/share" when none are set). Empty names are left out.
std::vector<std::string> soundfontCandidates(const SoundfontPlaces& places);

// The places of this process.
SoundfontPlaces currentSoundfontPlaces();

// The first candidate that exists as a file, but that one of the system's
// (FluidSynth's default, say) that is a SoundFont 3 file only when none of
// them is a SoundFont 2 file. What the player or the build names is taken
// whatever its version.
std::optional<std::string> findSoundfont(const SoundfontPlaces& places);

}  // namespace quenby
