/*
 * Finds a soundfont file for the synthesizer. currentSoundfontPlaces gathers the settings,
 * soundfontCandidates turns them into an ordered list of paths without touching the disk, and
 * findSoundfont tests that list against the file system. The order matters to findSoundfont, which
 * tells named files from the system's by their position.
 */
#include "platform/sdl/soundfont_lookup.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/sdl/fluid_synthesizer.h"

#ifndef QUENBY_SOUNDFONT
#define QUENBY_SOUNDFONT ""
#endif

namespace quenby {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
bool isFile(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Whether the file is a SoundFont of version 3 (its samples compressed),
// by the version at the start of its INFO list.
bool isVersion3Soundfont(const std::string& path) {
    unsigned char head[34] = {};
    std::ifstream in(path, std::ios::binary);
    // A file shorter than 34 bytes fails the read and gives false. The version is little-endian:
    // bytes 3 and 0 make 3.
    return in.read(reinterpret_cast<char*>(head), sizeof head) &&
           std::memcmp(head + 8, "sfbk", 4) == 0 && std::memcmp(head + 20, "INFO", 4) == 0 &&
           std::memcmp(head + 24, "ifil", 4) == 0 && (head[32] | head[33] << 8) >= 3;
}

}  // namespace

std::vector<std::string> soundfontCandidates(const SoundfontPlaces& places) {
    std::vector<std::string> out;
    for (const std::string* named :
         {&places.environment, &places.buildSetting, &places.fluidDefault}) {
        if (!named->empty()) out.push_back(*named);
    }
    out.push_back("/usr/share/sounds/sf2/default-GM.sf2");

    std::vector<std::string> dirs;
    std::string list =
        places.xdgDataDirs.empty() ? "/usr/local/share:/usr/share" : places.xdgDataDirs;
    // Each pass takes one entry: "/a:/b" has size 5, so from goes 0, 3, 6 and the loop ends. Empty
    // entries are dropped.
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t colon = list.find(':', from);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(from, colon - from);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (!dir.empty()) dirs.push_back(dir);
        from = colon + 1;
    }
    // The name is the outer loop, so the first name is tried in every directory before the second.
    for (const char* name : {"TimGM6mb.sf2", "FluidR3_GM.sf2"}) {
        for (const std::string& dir : dirs) out.push_back(dir + "/sounds/sf2/" + name);
    }
    return out;
}

SoundfontPlaces currentSoundfontPlaces() {
    return SoundfontPlaces{environment("QUENBY_SOUNDFONT"), QUENBY_SOUNDFONT,
                           FluidSynthesizer::defaultSoundfontSetting(),
                           environment("XDG_DATA_DIRS")};
}

std::optional<std::string> findSoundfont(const SoundfontPlaces& places) {
    // How many candidates at the front of the list were named by the player or the build; with
    // both set it is 2, so indexes 0 and 1 skip the version check. It relies on
    // soundfontCandidates putting these two first and omitting empty ones.
    const std::size_t named =
        std::size_t(!places.environment.empty()) + std::size_t(!places.buildSetting.empty());
    std::vector<std::string> candidates = soundfontCandidates(places);
    std::optional<std::string> version3;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (!isFile(candidates[i])) continue;
        // Of the system's soundfonts an SF3 one comes last: FluidSynth
        // decodes its compressed samples whole, several times the memory of
        // an SF2 file's samples.
        if (i < named || !isVersion3Soundfont(candidates[i])) return candidates[i];
        if (!version3) version3 = candidates[i];
    }
    return version3;
}

}  // namespace quenby
