/*
 * Builds an ordered list of paths where a soundfont may lie, and picks the first that is a regular
 * file. The list is made from the given places alone, without looking at the disk.
 */
#include "platform/sdl/soundfont_lookup.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/sdl/fluid_synthesizer.h"

#ifndef QUENBY_SOUNDFONT
#define QUENBY_SOUNDFONT ""
#endif

namespace quenby {

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one look the same to the callers; a std::string must not be
    // built from null.
    return value ? value : "";
}

bool isFile(const std::string& path) {
    struct stat info;
    // stat follows symbolic links, so a link to a regular file counts, while a directory does not.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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
    // Ends because from always moves past colon: "/a/:/b" gives "/a", then "/b", and from stops at
    // 7, beyond size 6.
    for (std::size_t from = 0; from <= list.size();) {
        std::size_t colon = list.find(':', from);
        if (colon == std::string::npos) colon = list.size();
        std::string dir = list.substr(from, colon - from);
        while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
        if (!dir.empty()) dirs.push_back(dir);
        from = colon + 1;
    }
    // The name outranks the directory: TimGM6mb.sf2 in the last directory comes before
    // FluidR3_GM.sf2 in the first.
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
    for (const std::string& candidate : soundfontCandidates(places)) {
        if (isFile(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace quenby
