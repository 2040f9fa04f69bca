#include "platform/sdl/soundfont_subset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <map>

namespace quenby {

namespace {

std::uint32_t read16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}
std::uint32_t read32(const std::uint8_t* p) {
    return read16(p) | read16(p + 2) << 16;
}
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

struct LayerOut {
    std::vector<std::uint8_t> headers, bags, modulators, generators;
};

bool copyLayer(const Layer& in, const std::vector<std::size_t>& kept,
               const std::map<std::uint32_t, std::uint32_t>* instruments, LayerOut& out) {
    auto bagOf = [&](std::size_t h) { return read16(in.headers.at(h) + in.bagField); };
    auto append = [](std::vector<std::uint8_t>& to, const std::uint8_t* record, std::size_t size) {
        to.insert(to.end(), record, record + size);
    };
    std::uint32_t bagCount = 0, generatorCount = 0, modulatorCount = 0;
    for (std::size_t h : kept) {
        std::uint32_t firstBag = bagOf(h), endBag = bagOf(h + 1);
        if (firstBag > endBag || endBag >= in.bags.count) return false;
        append(out.headers, in.headers.at(h), in.headers.size);
        write16(out.headers.data() + out.headers.size() - in.headers.size + in.bagField, bagCount);
        for (std::uint32_t b = firstBag; b < endBag; ++b) {
            std::uint32_t firstGen = read16(in.bags.at(b)), endGen = read16(in.bags.at(b + 1));
            std::uint32_t firstMod = read16(in.bags.at(b) + 2),
                          endMod = read16(in.bags.at(b + 1) + 2);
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
    append(out.generators, in.generators.at(in.generators.count - 1), 4);
    append(out.modulators, in.modulators.at(in.modulators.count - 1), in.modulators.size);
    return true;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> presetDataSubset(std::span<const std::uint8_t> list,
                                                          const std::set<int>& programs) {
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
    std::vector<std::uint8_t> result(12);
    std::memcpy(result.data(), "LIST", 4);
    std::memcpy(result.data() + 8, "pdta", 4);
    for (std::size_t p = 0; p < kPartCount; ++p) {
        std::uint8_t chunk[8];
        std::memcpy(chunk, kPartIds[p], 4);
        write32(chunk + 4, std::uint32_t(out[p]->size()));
        result.insert(result.end(), chunk, chunk + 8);
        result.insert(result.end(), out[p]->begin(), out[p]->end());
    }
    write32(result.data() + 4, std::uint32_t(result.size() - 8));
    return result;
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

}  // namespace quenby
