/*
 * Collects templates and pixel art from parsed statements and finds them again by name. Templates
 * are kept as pointers to the caller's statements, while pixel art is turned into paints at once,
 * using the colours known at that time. The colour families must therefore be read first, and the
 * statements must outlive this object.
 */
#include "picture_gen/definitions.h"

#include "picture_gen/stroke_font.h"

namespace quenby::pictures {
namespace {

// Reads "C=COLOUR" pairs of a map line; C is one character (UTF-8).
void readMap(const Statement& line, const ColourBook& colours, std::map<std::string, Paint>& key,
             Diagnostics& diagnostics) {
    // Pairs can arrive as plain words or already split at "=" into options; the options are joined
    // again so that one loop handles both. If a character is mapped twice, the pair handled last
    // wins.
    std::vector<std::string> pairs = line.words;
    for (const auto& [k, v] : line.options) pairs.push_back(k + "=" + v);
    for (const std::string& pair : pairs) {
        // Searching from the second byte lets "=" itself be a map character: "==#ffffff" maps "="
        // to white.
        size_t eq = pair.find('=', 1);
        std::optional<Paint> paint =
            eq == std::string::npos ? std::nullopt : colours.parse(pair.substr(eq + 1));
        if (!paint) {
            diagnostics.error(line.where, "bad map entry " + pair);
            continue;
        }
        key[pair.substr(0, eq)] = *paint;
    }
}

}  // namespace

void Definitions::read(const std::vector<Statement>& statements, const ColourBook& colours,
                       Diagnostics& diagnostics) {
    for (const Statement& s : statements) {
        if (s.command == "def") {
            if (s.words.size() != 1) {
                diagnostics.error(s.where, "def needs one name");
                continue;
            }
            if (templates_.count(s.words[0]))
                diagnostics.error(s.where, "template defined twice: " + s.words[0]);
            // Holds the address of the statement, not a copy. After a duplicate has been reported
            // the later definition is the one kept.
            templates_[s.words[0]] = &s;
        } else if (s.command == "pixels") {
            if (s.words.size() != 1) {
                diagnostics.error(s.where, "pixels needs one name");
                continue;
            }
            std::map<std::string, Paint> key;
            // All map lines are gathered before any row is looked at, so their place in the block
            // does not matter.
            for (const Statement& line : s.body) {
                if (line.command == "map") {
                    readMap(line, colours, key, diagnostics);
                } else {
                    diagnostics.error(line.where, "only map lines and rows go in a pixels block");
                }
            }
            PixelArt art;
            art.height = int(s.rows.size());
            std::vector<std::vector<std::string>> rows;
            for (const std::string& row : s.rows) {
                rows.push_back(splitUtf8(row));
                // The longest row sets the width; shorter rows are padded on the right by the
                // default paint, which draws nothing.
                art.width = std::max(art.width, int(rows.back().size()));
            }
            art.pixels.assign(size_t(art.width * art.height), Paint{});
            for (int y = 0; y < art.height; ++y) {
                for (int x = 0; x < int(rows[size_t(y)].size()); ++x) {
                    const std::string& c = rows[size_t(y)][size_t(x)];
                    // A space needs no map entry, as the pixel already holds the empty paint.
                    if (c == " ") continue;
                    auto paint = key.find(c);
                    if (paint == key.end()) {
                        diagnostics.error(s.where,
                                          "pixel '" + c + "' has no colour in " + s.words[0]);
                        continue;
                    }
                    // Pixels lie row after row: in art 5 wide, x 2 of row 3 is element 17.
                    art.pixels[size_t(y * art.width + x)] = paint->second;
                }
            }
            pixelArt_[s.words[0]] = std::move(art);
        }
    }
}

const Statement* Definitions::templateNamed(const std::string& name) const {
    auto it = templates_.find(name);
    return it == templates_.end() ? nullptr : it->second;
}

// The address stays valid while further art is added, as map elements do not move, but art read
// again under this name replaces the contents behind it.
const PixelArt* Definitions::pixelArt(const std::string& name) const {
    auto it = pixelArt_.find(name);
    return it == pixelArt_.end() ? nullptr : &it->second;
}

}  // namespace quenby::pictures
