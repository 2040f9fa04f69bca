/*
 * Collects the member names of an archive and arranges sprite frames into one picture. A layout
 * pass walks the rows with a running x and y, records each frame's place and each caption's y, and
 * so finds the size of the sheet. Only when that size is within the limit is the picture
 * allocated, and a second pass then draws each frame at its recorded place, using the same row and
 * frame indices.
 */
#include "runner/contact_sheet.h"

#include <algorithm>
#include <limits>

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
    int x;
    std::int64_t y;
};

// A height that fits an int for the message; a sheet that large is not made.
int clampedHeight(std::int64_t y) {
    return int(std::min<std::int64_t>(y, std::numeric_limits<int>::max()));
}

}  // namespace

std::vector<std::string> archiveMembers(DataStream& archive) {
    std::vector<std::string> names;
    walkArchive(archive, [&](std::string_view name, std::span<const std::uint8_t>) {
        names.emplace_back(name);
        return false;
    });
    return names;
}

ContactSheet composeContactSheet(const std::vector<SheetRow>& rows, int maxWidth,
                                 std::uint64_t maxPixels) {
    std::vector<std::vector<Placement>> placed;
    ContactSheet sheet;
    // 64 bits: thousands of rows of tall frames must not wrap around.
    std::int64_t y = kGap;
    int width = 0;
    for (const SheetRow& row : rows) {
        sheet.captionY.push_back(clampedHeight(y));
        y += kCaptionHeight;
        int x = kGap;
        std::int64_t lineHeight = 0;
        std::vector<Placement> positions;
        for (const Surface* frame : row.frames) {
            // The test on x keeps a frame wider than maxWidth on the line it starts, instead of
            // leaving an empty line above it. With maxWidth 100 and frames 60 wide, the first sits
            // at 6, x becomes 72, and 72 + 60 wraps the second.
            if (x > kGap && x + frame->width() > maxWidth) {
                x = kGap;
                y += lineHeight + kGap;
                lineHeight = 0;
            }
            positions.push_back({x, y});
            x += frame->width() + kGap;
            width = std::max(width, x);
            lineHeight = std::max<std::int64_t>(lineHeight, frame->height());
        }
        y += lineHeight + kGap;
        placed.push_back(std::move(positions));
    }
    sheet.width = std::max(width, 200);
    sheet.height = clampedHeight(y);
    // Uses the unclamped y, so a height cut down for the message cannot slip under the limit.
    if (std::uint64_t(sheet.width) * std::uint64_t(y) > maxPixels) return sheet;
    sheet.picture = std::make_unique<Surface>(sheet.width, sheet.height);
    paintChecker(*sheet.picture);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t f = 0; f < rows[r].frames.size(); ++f) {
            sheet.picture->draw(*rows[r].frames[f], placed[r][f].x, int(placed[r][f].y));
        }
    }
    return sheet;
}

}  // namespace quenby
