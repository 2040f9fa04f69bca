#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace quenby {

// A SoundFont 2 or 3 file (the two differ only in their sample data) seen
// with only some of its presets. The bytes before its preset data (the
// "pdta" list, the file's last part) are the file's own; the preset data is
// rebuilt with the presets of the kept programs, in every bank, and the
// instruments they use. The sample headers are kept whole, so sample
// numbers and the sample data stay those of the file.
struct SoundfontSubset {
    std::vector<std::uint8_t> header;      // the file's first 12 bytes, RIFF size fixed
    std::uint64_t presetDataOffset = 0;    // where the file's preset data begins
    std::vector<std::uint8_t> presetData;  // the rebuilt "pdta" list with its header
    std::uint64_t size() const { return presetDataOffset + presetData.size(); }
};

// Rebuilds a "pdta" list (its 12-byte header included) with the presets
// whose program number is in programs. None when the list is malformed.
std::optional<std::vector<std::uint8_t>> presetDataSubset(std::span<const std::uint8_t> list,
                                                          const std::set<int>& programs);

// The presets a synthesizer playing tunes with these program changes needs:
// those programs and program 0, which every channel starts on (in bank 128
// the drum kit).
std::set<int> presetsForTunes(std::set<int> programs);

// Reads the file's chunk layout and preset data and rebuilds it. None when
// the file cannot be read, is not laid out as INFO, sdta, pdta with pdta
// last (a list of odd size with or without its pad byte), or when its
// preset data is malformed.
std::optional<SoundfontSubset> readSoundfontSubset(const std::string& path,
                                                   const std::set<int>& programs);

// A whole SoundFont 2 file (in memory) cut down to what notes of the given
// keys on the given programs (a drum kit's as 128 + program, as tuneKeysIn
// gives them) can sound: the presets of those programs (and of program 0),
// the instruments they use and the samples of the zones those keys reach.
// A zone no key reaches stays, with the first kept sample in place of its
// own. The sample data holds only the kept samples, each followed by the 46
// zero points the format asks for; sample numbers and offsets are
// renumbered to match, and the 24-bit extension is left out. None when the
// file is not a version 2 file (SF2) laid out as INFO, sdta, pdta or any of
// its records points outside it.
std::optional<std::vector<std::uint8_t>> packSoundfont(
    std::span<const std::uint8_t> file, const std::map<int, std::set<int>>& tuneKeys);

}  // namespace quenby
