#include "platform/sdl/soundfont_subset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

namespace quenby {

namespace {

// Values are put together byte by byte, low byte first, so records may lie at any alignment and
// the host's byte order does not matter.
std::uint32_t read16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t read32(const std::uint8_t* p) {
    return read16(p) | read16(p + 2) << 16;
}
// Stores the low 16 bits and drops the rest, which write32 relies on for its lower half.
void write16(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void write32(std::uint8_t* p, std::uint32_t v) {
    write16(p, v);
    write16(p + 2, v >> 16);
}

// The nine sub-chunks of the preset data, in file order, with the size of
// one record of each.
enum Part { Phdr, Pbag, Pmod, Pgen, Inst, Ibag, Imod, Igen, Shdr, kPartCount };
// Both tables are indexed by Part, and the parser and the writer walk them in that order, so a
// change to the enum must be made here too.
constexpr std::array<const char*, kPartCount> kPartIds = {"phdr", "pbag", "pmod", "pgen", "inst",
                                                          "ibag", "imod", "igen", "shdr"};
constexpr std::array<std::size_t, kPartCount> kRecordSize = {38, 4, 10, 4, 22, 4, 10, 4, 46};
// The generator that names a preset zone's instrument.
constexpr std::uint32_t kInstrumentGenerator = 41;
// Where a header record keeps its first bag.
constexpr std::size_t kPresetBagField = 24;
constexpr std::size_t kInstrumentBagField = 20;

// One sub-chunk's records, the last one being the terminal record.
struct Records {
    // Points into the caller's list and owns nothing. The count includes the terminal record.
    const std::uint8_t* data = nullptr;
    std::size_t count = 0;
    std::size_t size = 0;
    const std::uint8_t* at(std::size_t i) const { return data + i * size; }
};

// Copies a header list (presets or instruments) with its bags, generators
// and modulators, keeping the chosen headers; the instrument generator of a
// kept zone is renumbered through instruments when given. False when an
// index leaves its list or runs backwards.
struct Layer {
    Records headers, bags, modulators, generators;
    std::size_t bagField;
};

// Record bytes ready to become sub-chunk bodies. After a failed copyLayer they are incomplete and
// must be dropped.
struct LayerOut {
    std::vector<std::uint8_t> headers, bags, modulators, generators;
};

// Running counts replace the file's indices. If the kept headers own bags 0 to 1 and 5 to 7, the
// new headers start at bags 0 and 2, and the terminal header at 5. An index in kept must lie below
// the terminal header, because header h + 1 is read for the end of the range.
bool copyLayer(const Layer& in, const std::vector<std::size_t>& kept,
               const std::map<std::uint32_t, std::uint32_t>* instruments, LayerOut& out) {
    auto bagOf = [&](std::size_t h) { return read16(in.headers.at(h) + in.bagField); };
    auto append = [](std::vector<std::uint8_t>& to, const std::uint8_t* record, std::size_t size) {
        to.insert(to.end(), record, record + size);
    };
    std::uint32_t bagCount = 0, generatorCount = 0, modulatorCount = 0;
    for (std::size_t h : kept) {
        std::uint32_t firstBag = bagOf(h), endBag = bagOf(h + 1);
        // endBag may be the terminal bag but not lie beyond it, since the loop below reads bag b +
        // 1 up to endBag itself.
        if (firstBag > endBag || endBag >= in.bags.count) return false;
        append(out.headers, in.headers.at(h), in.headers.size);
        // Patches the header just appended, which starts one record size before the end of the
        // vector.
        write16(out.headers.data() + out.headers.size() - in.headers.size + in.bagField, bagCount);
        for (std::uint32_t b = firstBag; b < endBag; ++b) {
            std::uint32_t firstGen = read16(in.bags.at(b)), endGen = read16(in.bags.at(b + 1));
            std::uint32_t firstMod = read16(in.bags.at(b) + 2),
                          endMod = read16(in.bags.at(b + 1) + 2);
            // The same rule as for bags: an end may name the terminal record, so it must stay
            // below the count.
            if (firstGen > endGen || endGen >= in.generators.count || firstMod > endMod ||
                endMod >= in.modulators.count) {
                return false;
            }
            std::uint8_t bag[4];
            write16(bag, generatorCount);
            write16(bag + 2, modulatorCount);
            append(out.bags, bag, 4);
            ++bagCount;
            for (std::uint32_t g = firstGen; g < endGen; ++g) {
                std::uint8_t generator[4];
                std::memcpy(generator, in.generators.at(g), 4);
                // Only the preset layer passes a map. Instrument generators are copied as they
                // are, and their sample numbers stay right because the sample headers are kept
                // whole.
                if (instruments && read16(generator) == kInstrumentGenerator) {
                    auto found = instruments->find(read16(generator + 2));
                    if (found == instruments->end()) return false;
                    write16(generator + 2, found->second);
                }
                append(out.generators, generator, 4);
                ++generatorCount;
            }
            for (std::uint32_t m = firstMod; m < endMod; ++m) {
                append(out.modulators, in.modulators.at(m), in.modulators.size);
                ++modulatorCount;
            }
        }
    }
    // The terminal records: the last header points past the last bag, the
    // last bag past the last generator and modulator.
    append(out.headers, in.headers.at(in.headers.count - 1), in.headers.size);
    write16(out.headers.data() + out.headers.size() - in.headers.size + in.bagField, bagCount);
    std::uint8_t bag[4];
    write16(bag, generatorCount);
    write16(bag + 2, modulatorCount);
    append(out.bags, bag, 4);
    // The terminal generator and modulator hold no index that was renumbered, so the file's own
    // records serve.
    append(out.generators, in.generators.at(in.generators.count - 1), 4);
    append(out.modulators, in.modulators.at(in.modulators.count - 1), in.modulators.size);
    return true;
}

// The nine sub-chunks of a "pdta" list (its 12-byte header included), none
// empty, each a whole number of records.
std::optional<std::array<Records, kPartCount>> presetDataParts(std::span<const std::uint8_t> list) {
    if (list.size() < 12 || std::memcmp(list.data(), "LIST", 4) != 0 ||
        std::memcmp(list.data() + 8, "pdta", 4) != 0 || read32(list.data() + 4) + 8 > list.size()) {
        return std::nullopt;
    }
    std::array<Records, kPartCount> parts;
    std::size_t at = 12, end = 8 + std::size_t(read32(list.data() + 4));
    for (std::size_t p = 0; p < kPartCount; ++p) {
        if (at + 8 > end || std::memcmp(list.data() + at, kPartIds[p], 4) != 0) return std::nullopt;
        std::size_t size = read32(list.data() + at + 4);
        if (size > end - at - 8 || size % kRecordSize[p] != 0 || size == 0) return std::nullopt;
        parts[p] = {list.data() + at + 8, size / kRecordSize[p], kRecordSize[p]};
        at += 8 + size;
    }
    return parts;
}

// A "pdta" list of the nine sub-chunks' records.
std::vector<std::uint8_t> presetDataList(
    const std::array<const std::vector<std::uint8_t>*, kPartCount>& parts) {
    std::vector<std::uint8_t> result(12);
    std::memcpy(result.data(), "LIST", 4);
    std::memcpy(result.data() + 8, "pdta", 4);
    for (std::size_t p = 0; p < kPartCount; ++p) {
        std::uint8_t chunk[8];
        std::memcpy(chunk, kPartIds[p], 4);
        write32(chunk + 4, std::uint32_t(parts[p]->size()));
        result.insert(result.end(), chunk, chunk + 8);
        result.insert(result.end(), parts[p]->begin(), parts[p]->end());
    }
    write32(result.data() + 4, std::uint32_t(result.size() - 8));
    return result;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> presetDataSubset(std::span<const std::uint8_t> list,
                                                          const std::set<int>& programs) {
    auto read = presetDataParts(list);
    if (!read) return std::nullopt;
    const std::array<Records, kPartCount>& parts = *read;
    Layer presets{parts[Phdr], parts[Pbag], parts[Pmod], parts[Pgen], kPresetBagField};
    Layer instruments{parts[Inst], parts[Ibag], parts[Imod], parts[Igen], kInstrumentBagField};

    // The kept presets, and the instruments their zones name, renumbered in
    // their file order.
    std::vector<std::size_t> keptPresets;
    std::set<std::uint32_t> used;
    for (std::size_t h = 0; h + 1 < presets.headers.count; ++h) {
        if (!programs.contains(int(read16(presets.headers.at(h) + 20)))) continue;
        keptPresets.push_back(h);
        std::uint32_t firstBag = read16(presets.headers.at(h) + kPresetBagField);
        std::uint32_t endBag = read16(presets.headers.at(h + 1) + kPresetBagField);
        if (firstBag > endBag || endBag >= presets.bags.count) return std::nullopt;
        std::uint32_t firstGen = read16(presets.bags.at(firstBag));
        std::uint32_t endGen = read16(presets.bags.at(endBag));
        if (firstGen > endGen || endGen >= presets.generators.count) return std::nullopt;
        for (std::uint32_t g = firstGen; g < endGen; ++g) {
            const std::uint8_t* generator = presets.generators.at(g);
            if (read16(generator) != kInstrumentGenerator) continue;
            std::uint32_t instrument = read16(generator + 2);
            if (instrument + 1 >= instruments.headers.count) return std::nullopt;
            used.insert(instrument);
        }
    }
    std::map<std::uint32_t, std::uint32_t> renumbered;
    std::vector<std::size_t> keptInstruments;
    for (std::uint32_t instrument : used) {
        renumbered[instrument] = std::uint32_t(keptInstruments.size());
        keptInstruments.push_back(instrument);
    }

    LayerOut presetsOut, instrumentsOut;
    if (!copyLayer(presets, keptPresets, &renumbered, presetsOut) ||
        !copyLayer(instruments, keptInstruments, nullptr, instrumentsOut)) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> samples(
        parts[Shdr].data, parts[Shdr].data + parts[Shdr].count * kRecordSize[Shdr]);
    const std::array<const std::vector<std::uint8_t>*, kPartCount> out = {
        &presetsOut.headers,        &presetsOut.bags,           &presetsOut.modulators,
        &presetsOut.generators,     &instrumentsOut.headers,    &instrumentsOut.bags,
        &instrumentsOut.modulators, &instrumentsOut.generators, &samples};
    return presetDataList(out);
}

std::optional<SoundfontSubset> readSoundfontSubset(const std::string& path,
                                                   const std::set<int>& programs) {
    std::ifstream in(path, std::ios::binary);
    SoundfontSubset subset;
    subset.header.resize(12);
    if (!in.read(reinterpret_cast<char*>(subset.header.data()), 12) ||
        std::memcmp(subset.header.data(), "RIFF", 4) != 0 ||
        std::memcmp(subset.header.data() + 8, "sfbk", 4) != 0) {
        return std::nullopt;
    }
    const std::uint64_t riffEnd = 8 + std::uint64_t(read32(subset.header.data() + 4));
    // The top-level lists, in order: INFO, sdta, pdta, the last one ending
    // the file's RIFF chunk.
    // A list of odd size is followed by a pad byte, but SF3 files are
    // written without it: the next list is looked for at both places.
    std::uint64_t at = 12, unpadded = 12;
    for (const char* type : {"INFO", "sdta", "pdta"}) {
        std::uint8_t chunk[12];
        auto isList = [&](std::uint64_t where) {
            in.clear();
            in.seekg(std::streamoff(where));
            return in.read(reinterpret_cast<char*>(chunk), 12) &&
                   std::memcmp(chunk, "LIST", 4) == 0 && std::memcmp(chunk + 8, type, 4) == 0;
        };
        if (!isList(at)) {
            if (unpadded == at || !isList(unpadded)) return std::nullopt;
            at = unpadded;
        }
        std::uint64_t size = 8 + std::uint64_t(read32(chunk + 4));
        if (std::strcmp(type, "pdta") == 0) {
            // The list must end the file's RIFF chunk, and the file: a size
            // past the file's end is refused before anything is allocated.
            in.clear();
            in.seekg(0, std::ios::end);
            if (at + size != riffEnd || std::uint64_t(in.tellg()) < riffEnd) return std::nullopt;
            std::vector<std::uint8_t> list(size);
            in.seekg(std::streamoff(at));
            if (!in.read(reinterpret_cast<char*>(list.data()), std::streamsize(size))) {
                return std::nullopt;
            }
            auto rebuilt = presetDataSubset(list, programs);
            if (!rebuilt) return std::nullopt;
            subset.presetDataOffset = at;
            subset.presetData = std::move(*rebuilt);
            write32(subset.header.data() + 4, std::uint32_t(subset.size() - 8));
            return subset;
        }
        unpadded = at + size;
        at = unpadded + (size & 1);
    }
    return std::nullopt;
}

std::set<int> presetsForTunes(std::set<int> programs) {
    programs.insert(0);
    return programs;
}

namespace {

// The generator that names an instrument zone's sample, and the fields of a
// sample header.
constexpr std::uint32_t kSampleGenerator = 53;
constexpr std::size_t kSampleStart = 20, kSampleEnd = 24, kLoopStart = 28, kLoopEnd = 32,
                      kSampleLink = 42;
// The zero points after each sample.
constexpr std::uint32_t kSamplePadding = 46;

struct Chunk {
    std::size_t at = 0;  // of its data
    std::size_t size = 0;
};

// The chunk with id at `at` in data (a list's type counts as its first four
// bytes), inside end.
std::optional<Chunk> chunkAt(std::span<const std::uint8_t> data, std::size_t at, std::size_t end,
                             const char* id) {
    if (at + 8 > end || std::memcmp(data.data() + at, id, 4) != 0) return std::nullopt;
    std::size_t size = read32(data.data() + at + 4);
    if (size > end - at - 8) return std::nullopt;
    return Chunk{at + 8, size};
}

constexpr std::uint32_t kKeyRangeGenerator = 43;
constexpr std::size_t kPresetField = 20, kBankField = 22;
constexpr std::uint32_t kDrumBank = 128;

// The generators of each zone (bag) of header h of a layer, as index
// ranges; false when an index leaves its list.
struct ZoneGenerators {
    std::uint32_t first, end;
};
bool zonesOf(const Records& headers, std::size_t bagField, const Records& bags,
             const Records& generators, std::size_t h, std::vector<ZoneGenerators>& zones) {
    zones.clear();
    std::uint32_t firstBag = read16(headers.at(h) + bagField);
    std::uint32_t endBag = read16(headers.at(h + 1) + bagField);
    if (firstBag > endBag || endBag >= bags.count) return false;
    for (std::uint32_t b = firstBag; b < endBag; ++b) {
        std::uint32_t first = read16(bags.at(b)), end = read16(bags.at(b + 1));
        if (first > end || end >= generators.count) return false;
        zones.push_back({first, end});
    }
    return true;
}

// The keys of keys inside a zone's key range (every key without one).
std::set<int> keysInZone(const Records& generators, ZoneGenerators zone,
                         const std::set<int>& keys) {
    int low = 0, high = 127;
    for (std::uint32_t g = zone.first; g < zone.end; ++g) {
        if (read16(generators.at(g)) != kKeyRangeGenerator) continue;
        low = generators.at(g)[2];
        high = generators.at(g)[3];
    }
    std::set<int> inside;
    for (auto key = keys.lower_bound(low); key != keys.end() && *key <= high; ++key) {
        inside.insert(*key);
    }
    return inside;
}

// The zone's generator with the given operator, if any.
std::optional<std::uint32_t> generatorOf(const Records& generators, ZoneGenerators zone,
                                         std::uint32_t op) {
    for (std::uint32_t g = zone.first; g < zone.end; ++g) {
        if (read16(generators.at(g)) == op) return g;
    }
    return std::nullopt;
}

// The samples of the instrument zones that a note of the tunes can reach
// (a preset's keys through its zones' key ranges to the instrument, then
// through the instrument zones' ranges), with the stereo partners their
// headers link to; and the sample generators of the zones no note reaches.
struct SampleUse {
    std::set<std::uint32_t> used;
    std::vector<std::uint32_t> silentGenerators;
};

std::optional<SampleUse> usedSamples(const std::array<Records, kPartCount>& parts,
                                     const std::map<int, std::set<int>>& tuneKeys) {
    const Records &presets = parts[Phdr], &instruments = parts[Inst], &samples = parts[Shdr];
    std::map<std::uint32_t, std::set<int>> reaching;
    std::vector<ZoneGenerators> zones;
    const std::set<int> noKeys;
    for (std::size_t h = 0; h + 1 < presets.count; ++h) {
        if (!zonesOf(presets, kPresetBagField, parts[Pbag], parts[Pgen], h, zones)) {
            return std::nullopt;
        }
        int drums = read16(presets.at(h) + kBankField) == kDrumBank ? 128 : 0;
        auto found = tuneKeys.find(drums + int(read16(presets.at(h) + kPresetField)));
        const std::set<int>& keys = found == tuneKeys.end() ? noKeys : found->second;
        for (ZoneGenerators zone : zones) {
            auto instrument = generatorOf(parts[Pgen], zone, kInstrumentGenerator);
            if (!instrument) continue;
            reaching[read16(parts[Pgen].at(*instrument) + 2)].merge(
                keysInZone(parts[Pgen], zone, keys));
        }
    }
    SampleUse use;
    std::vector<std::uint32_t> next;
    for (std::size_t i = 0; i + 1 < instruments.count; ++i) {
        if (!zonesOf(instruments, kInstrumentBagField, parts[Ibag], parts[Igen], i, zones)) {
            return std::nullopt;
        }
        for (ZoneGenerators zone : zones) {
            auto sample = generatorOf(parts[Igen], zone, kSampleGenerator);
            if (!sample) continue;
            if (keysInZone(parts[Igen], zone, reaching[std::uint32_t(i)]).empty()) {
                use.silentGenerators.push_back(*sample);
            } else {
                next.push_back(read16(parts[Igen].at(*sample) + 2));
            }
        }
    }
    // With no note at all the first sample stands in for every zone.
    if (next.empty()) next.push_back(0);
    const std::size_t count = samples.count - 1;  // the last is the terminal record
    while (!next.empty()) {
        std::uint32_t sample = next.back();
        next.pop_back();
        if (sample >= count) return std::nullopt;
        if (!use.used.insert(sample).second) continue;
        std::uint32_t link = read16(samples.at(sample) + kSampleLink);
        if (link != 0 && link < count) next.push_back(link);
    }
    return use;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> packSoundfont(
    std::span<const std::uint8_t> file, const std::map<int, std::set<int>>& tuneKeys) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "sfbk", 4) != 0) {
        return std::nullopt;
    }
    const std::size_t riffEnd = std::min<std::size_t>(file.size(), 8 + read32(file.data() + 4));
    auto info = chunkAt(file, 12, riffEnd, "LIST");
    if (!info || std::memcmp(file.data() + info->at, "INFO", 4) != 0) return std::nullopt;
    // Version 3 (SF3) holds compressed samples, whose offsets are not points.
    auto version = chunkAt(file, info->at + 4, info->at + info->size, "ifil");
    if (!version || version->size < 4 || read16(file.data() + version->at) != 2)
        return std::nullopt;
    std::size_t sdtaAt = info->at + info->size + (info->size & 1);
    auto sdta = chunkAt(file, sdtaAt, riffEnd, "LIST");
    if (!sdta || sdta->size < 4 || std::memcmp(file.data() + sdta->at, "sdta", 4) != 0) {
        return std::nullopt;
    }
    auto smpl = chunkAt(file, sdta->at + 4, sdta->at + sdta->size, "smpl");
    std::size_t pdtaAt = sdta->at + sdta->size + (sdta->size & 1);
    auto pdta = chunkAt(file, pdtaAt, riffEnd, "LIST");
    if (!smpl || !pdta) return std::nullopt;

    std::set<int> programs;
    for (const auto& [program, keys] : tuneKeys) programs.insert(program % 128);
    auto rebuilt =
        presetDataSubset(file.subspan(pdtaAt, pdta->size + 8), presetsForTunes(programs));
    if (!rebuilt) return std::nullopt;
    auto parts = presetDataParts(*rebuilt);
    if (!parts) return std::nullopt;
    const Records& headers = (*parts)[Shdr];
    const Records& generators = (*parts)[Igen];
    auto use = usedSamples(*parts, tuneKeys);
    if (!use) return std::nullopt;
    const std::set<std::uint32_t>& used = use->used;

    // The kept samples' points, in their file order, and their headers
    // moved to where their points now lie.
    const std::uint8_t* points = file.data() + smpl->at;
    const std::uint32_t pointCount = std::uint32_t(smpl->size / 2);
    std::map<std::uint32_t, std::uint32_t> renumbered;
    std::vector<std::uint8_t> samples, sampleHeaders;
    for (std::uint32_t sample : used) {
        const std::uint8_t* header = headers.at(sample);
        std::uint32_t start = read32(header + kSampleStart), end = read32(header + kSampleEnd);
        if (start > end || end > pointCount) return std::nullopt;
        std::uint32_t moved = std::uint32_t(samples.size() / 2);
        samples.insert(samples.end(), points + 2 * std::size_t(start),
                       points + 2 * std::size_t(end));
        samples.resize(samples.size() + 2 * kSamplePadding, 0);
        renumbered[sample] = std::uint32_t(renumbered.size());
        sampleHeaders.insert(sampleHeaders.end(), header, header + kRecordSize[Shdr]);
        std::uint8_t* out = sampleHeaders.data() + sampleHeaders.size() - kRecordSize[Shdr];
        for (std::size_t field : {kSampleStart, kSampleEnd, kLoopStart, kLoopEnd}) {
            write32(out + field, read32(out + field) - start + moved);
        }
    }
    for (std::size_t h = 0; h < renumbered.size(); ++h) {
        std::uint8_t* out = sampleHeaders.data() + h * kRecordSize[Shdr];
        auto link = renumbered.find(read16(out + kSampleLink));
        write16(out + kSampleLink, link == renumbered.end() ? 0 : link->second);
    }
    const std::uint8_t* terminal = headers.at(headers.count - 1);
    sampleHeaders.insert(sampleHeaders.end(), terminal, terminal + kRecordSize[Shdr]);

    std::vector<std::uint8_t> instrumentGenerators(
        generators.data, generators.data + generators.count * generators.size);
    // A zone no note reaches keeps its place with the first kept sample.
    for (std::uint32_t g : use->silentGenerators) {
        write16(instrumentGenerators.data() + g * generators.size + 2, *used.begin());
    }
    for (std::size_t g = 0; g + 1 < generators.count; ++g) {
        std::uint8_t* generator = instrumentGenerators.data() + g * generators.size;
        if (read16(generator) != kSampleGenerator) continue;
        auto found = renumbered.find(read16(generator + 2));
        if (found == renumbered.end()) return std::nullopt;
        write16(generator + 2, found->second);
    }
    std::array<std::vector<std::uint8_t>, kPartCount> copies;
    std::array<const std::vector<std::uint8_t>*, kPartCount> out;
    for (std::size_t p = 0; p < kPartCount; ++p) {
        const Records& part = (*parts)[p];
        copies[p].assign(part.data, part.data + part.count * part.size);
        out[p] = &copies[p];
    }
    out[Igen] = &instrumentGenerators;
    out[Shdr] = &sampleHeaders;
    const std::vector<std::uint8_t> presetData = presetDataList(out);

    // RIFF sfbk: the file's INFO list, the new sample data, the new preset data.
    std::vector<std::uint8_t> result(12);
    std::memcpy(result.data(), "RIFF", 4);
    std::memcpy(result.data() + 8, "sfbk", 4);
    const std::uint8_t* infoList = file.data() + info->at - 8;
    result.insert(result.end(), infoList, infoList + 8 + info->size + (info->size & 1));
    std::uint8_t sdtaHeader[20];
    std::memcpy(sdtaHeader, "LIST", 4);
    write32(sdtaHeader + 4, std::uint32_t(12 + samples.size()));
    std::memcpy(sdtaHeader + 8, "sdtasmpl", 8);
    write32(sdtaHeader + 16, std::uint32_t(samples.size()));
    result.insert(result.end(), sdtaHeader, sdtaHeader + 20);
    result.insert(result.end(), samples.begin(), samples.end());
    result.insert(result.end(), presetData.begin(), presetData.end());
    write32(result.data() + 4, std::uint32_t(result.size() - 8));
    return result;
}

}  // namespace quenby
