#include "runner/contact_sheet.h"

#include <algorithm>

namespace quenby {
namespace {

constexpr int kGap = 6;
constexpr int kCaptionHeight = 16;
constexpr int kChecker = 8;

void paintChecker(Surface& s) {
    for (int y = 0; y < s.height(); ++y) {
        for (int x = 0; x < s.width(); ++x) {
            bool dark = ((x / kChecker) + (y / kChecker)) % 2 != 0;
            s.setPixel(dark ? 0xFFB8B8C0 : 0xFFDCDCE4, x, y);
        }
    }
}

// Places the frames of every row, returning each frame's position and the
// sheet's height.
struct Placement {
    int x, y;
};

}  // namespace

std::vector<std::string> archiveMembers(DataStream& archive) {
    std::vector<std::string> names;
    walkArchive(archive, [&](std::string_view name, std::span<const std::uint8_t>) {
        names.emplace_back(name);
        return false;
    });
    return names;
}

ContactSheet composeContactSheet(const std::vector<SheetRow>& rows, int maxWidth) {
    std::vector<std::vector<Placement>> placed;
    ContactSheet sheet;
    int y = kGap;
    int width = 0;
    for (const SheetRow& row : rows) {
        sheet.captionY.push_back(y);
        y += kCaptionHeight;
        int x = kGap, lineHeight = 0;
        std::vector<Placement> positions;
        for (const Surface* frame : row.frames) {
            if (x > kGap && x + frame->width() > maxWidth) {
                x = kGap;
                y += lineHeight + kGap;
                lineHeight = 0;
            }
            positions.push_back({x, y});
            x += frame->width() + kGap;
            width = std::max(width, x);
            lineHeight = std::max(lineHeight, frame->height());
        }
        y += lineHeight + kGap;
        placed.push_back(std::move(positions));
    }
    sheet.picture = std::make_unique<Surface>(std::max(width, 200), y);
    paintChecker(*sheet.picture);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t f = 0; f < rows[r].frames.size(); ++f) {
            sheet.picture->draw(*rows[r].frames[f], placed[r][f].x, placed[r][f].y);
        }
    }
    return sheet;
}

}  // namespace quenby
