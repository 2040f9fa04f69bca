/*
 * Turns family and palette statements into lookup tables, and colour text into ARGB paints. A
 * palette is built the moment read meets its statement, so it can use only the families read
 * before it. For colour text, parse deals with the keywords and the alpha suffix and hands the
 * rest to parseRgb, which calls itself for the two colours of a mix. Palette ramps, mixes and
 * fractional family positions all get their colour from mixRgb.
 */
#include "picture_gen/colour_book.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "picture_gen/expression.h"

namespace quenby::pictures {
namespace {

// The size test fixes the length and the end pointer must reach the end of the text, so "#12345g"
// gives nothing although strtoul could read five of its digits.
std::optional<std::uint32_t> parseHex(const std::string& text) {
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + text.size()) return std::nullopt;
    return std::uint32_t(value);
}

}  // namespace

// Interpolates blue, green and red one by one (shifts 0, 8 and 16), so the top byte of the result
// is zero. Halfway from 0x000000 to 0xFF0000 red is 127.5, which rounds up to 128 and gives
// 0x800000.
std::uint32_t mixRgb(std::uint32_t a, std::uint32_t b, double t) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        int c = int(std::lround(ca + (cb - ca) * t));
        // The T of a mix is not limited to 0..1, so a channel can leave its range; without the
        // clamp it would spill into the neighbouring channels.
        out |= std::uint32_t(std::clamp(c, 0, 255)) << shift;
    }
    return out;
}

void ColourBook::read(const std::vector<Statement>& statements, Diagnostics& diagnostics) {
    for (const Statement& s : statements) {
        if (s.command == "family") {
            if (s.words.size() < 2) {
                diagnostics.error(s.where, "family needs a name and at least one colour");
                continue;
            }
            std::vector<std::uint32_t> keys;
            for (size_t i = 1; i < s.words.size(); ++i) {
                std::optional<std::uint32_t> rgb = parseHex(s.words[i]);
                if (!rgb) {
                    diagnostics.error(s.where, "bad colour " + s.words[i]);
                    continue;
                }
                keys.push_back(*rgb);
            }
            // Reading a family name again replaces its keys, but palettes already built from the
            // old keys keep their colours.
            families_[s.words[0]] = keys;
        } else if (s.command == "palette") {
            readPalette(s, diagnostics);
        }
    }
}

// An entry line writes to a fixed index and a use line takes the next free ones. A slot is free
// only by what has been read so far, so entry lines belong before the use lines that must go round
// them. Bad lines are reported and skipped, but running out of slots drops the whole palette.
void ColourBook::readPalette(const Statement& block, Diagnostics& diagnostics) {
    if (block.words.size() != 1) {
        diagnostics.error(block.where, "palette needs one file name");
        return;
    }
    PaletteDefinition p;
    p.name = block.words[0];
    std::array<bool, 256> taken{};
    p.colours[0] = 0x000000;
    taken[0] = true;
    p.usable[0] = true;
    // Marked as taken but not as usable, so allocate passes over it and the quantiser is not
    // offered it.
    p.colours[kTransparent] = kMagenta;
    taken[kTransparent] = true;
    int next = 1;
    // The search never goes back, so a family's indices rise but may have gaps: with index 3 fixed
    // beforehand, four colours land on 1, 2, 4 and 5.
    auto allocate = [&](std::uint32_t rgb) -> int {
        while (next < 256 && taken[next]) ++next;
        if (next >= 256) return -1;
        p.colours[next] = rgb;
        taken[next] = true;
        p.usable[next] = true;
        return next;
    };
    for (const Statement& s : block.body) {
        if (s.command == "entry" && s.words.size() == 2) {
            int index = std::atoi(s.words[0].c_str());
            std::optional<std::uint32_t> rgb = parseHex(s.words[1]);
            if (index < 0 || index > 255 || index == kTransparent || !rgb) {
                diagnostics.error(s.where, "bad entry");
                continue;
            }
            p.colours[index] = *rgb;
            taken[index] = true;
            p.usable[index] = true;
        } else if (s.command == "use" && !s.words.empty()) {
            auto family = families_.find(s.words[0]);
            int steps = s.words.size() > 1 ? std::atoi(s.words[1].c_str()) : 1;
            if (family == families_.end() || steps < 1) {
                diagnostics.error(s.where, "unknown family or bad steps: " + s.words[0]);
                continue;
            }
            const std::vector<std::uint32_t>& keys = family->second;
            // A second use of the same family appends to this list, it does not replace it.
            std::vector<int>& entries = p.familyEntries[s.words[0]];
            for (size_t k = 0; k < keys.size(); ++k) {
                // Each interval leaves out its end, because the next key begins the next interval;
                // the last key adds one entry of its own. Three keys at 4 steps give 4 + 4 + 1 = 9
                // entries, with t at 0, 0.25, 0.5 and 0.75 inside an interval.
                int parts = k + 1 < keys.size() ? steps : 1;
                for (int j = 0; j < parts; ++j) {
                    int index = allocate(
                        mixRgb(keys[k], keys[std::min(k + 1, keys.size() - 1)], double(j) / steps));
                    if (index < 0) {
                        diagnostics.error(s.where,
                                          "palette " + p.name + " has more than 255 colours");
                        return;
                    }
                    entries.push_back(index);
                }
            }
        } else {
            diagnostics.error(s.where, "unknown palette line '" + s.command + "'");
        }
    }
    palettes_.push_back(std::move(p));
}

std::optional<std::uint32_t> ColourBook::parseRgb(const std::string& text) const {
    if (text.empty()) return std::nullopt;
    if (text[0] == '#') return parseHex(text);
    if (text.rfind("mix(", 0) == 0 && text.back() == ')') {
        // Drops the four characters of "mix(" and the closing parenthesis, five in all. An
        // argument may itself be a mix, since splitArguments leaves inner commas alone.
        std::vector<std::string> args = splitArguments(text.substr(4, text.size() - 5));
        if (args.size() != 3) return std::nullopt;
        std::optional<std::uint32_t> a = parseRgb(args[0]), b = parseRgb(args[1]);
        std::optional<double> t = evaluate(args[2]);
        if (!a || !b || !t) return std::nullopt;
        return mixRgb(*a, *b, *t);
    }
    // The first dot ends the family name, so the position may have a dot of its own: "skin.1.5" is
    // position 1.5 of skin, halfway between its second and third key.
    size_t dot = text.find('.');
    if (dot == std::string::npos) return std::nullopt;
    auto family = families_.find(text.substr(0, dot));
    std::optional<double> k = evaluate(text.substr(dot + 1));
    if (family == families_.end() || !k) return std::nullopt;
    const std::vector<std::uint32_t>& keys = family->second;
    double position = std::clamp(*k, 0.0, double(keys.size() - 1));
    size_t low = size_t(std::floor(position));
    // At the last key there is no next one; high then equals low and the fraction is 0, which
    // gives that key unchanged.
    size_t high = std::min(low + 1, keys.size() - 1);
    return mixRgb(keys[low], keys[high], position - double(low));
}

std::optional<Paint> ColourBook::parse(const std::string& text) const {
    if (text == "none") return Paint{Paint::None, 0};
    if (text == "clear") return Paint{Paint::Clear, 0};
    std::string body = text;
    double alpha = 1.0;
    // Alpha applies to the finished colour, not to the parts of a mix, because parseRgb does not
    // know the "@" suffix.
    size_t at = text.rfind('@');
    if (at != std::string::npos) {
        std::optional<double> a = evaluate(text.substr(at + 1));
        if (!a) return std::nullopt;
        alpha = std::clamp(*a, 0.0, 1.0);
        body = text.substr(0, at);
    }
    std::optional<std::uint32_t> rgb = parseRgb(body);
    if (!rgb) return std::nullopt;
    return Paint{Paint::Colour, std::uint32_t(std::lround(alpha * 255)) << 24 | *rgb};
}

// The first palette of that name wins. The pointer leads into palettes_, so it must not be kept
// across a later read, which may move the elements.
const PaletteDefinition* ColourBook::palette(const std::string& name) const {
    for (const PaletteDefinition& p : palettes_) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

}  // namespace quenby::pictures
