/*
 * Holds pictures, blits them onto one another with clipping, and derives the masks and run lists
 * that describe their pixels. A draw is either recorded in the gathering list or goes straight to
 * a blit, which copies rows for opaque sources, walks the run list when no edge but the bottom is
 * cut, and otherwise blends a rectangle. These paths take their destination pointer through
 * writeTarget, so the pixel version and the row marks follow what is drawn. Masks and runs
 * describe the pixels as they were when built.
 */
#include "gfx/surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "gfx/blend.h"

namespace quenby {

void SurfacePixels::newGeneration() {
    // Surfaces are loaded on the game's own thread while the main thread
    // makes the window.
    static std::atomic<std::uint64_t> generations{0};
    // Numbers start at 1, so a default Version, with generation 0, equals none given here. Relaxed
    // order is enough because only the uniqueness of the number matters.
    version_ = {generations.fetch_add(1, std::memory_order_relaxed) + 1, 0};
}

void SurfacePixels::trackChangedRows() {
    tracking_ = true;
    markAllRows();
}

void SurfacePixels::markRows(int first, int last) {
    if (!tracking_) return;
    std::size_t rows = std::size_t(std::max(grid_.height(), 0));
    // A length that differs from the height means no marks exist yet for this picture, so every
    // row starts out marked, not just the ones asked for.
    if (changed_.size() != rows) changed_.assign(rows, 1);
    first = std::max(first, 0);
    last = std::min(last, grid_.height() - 1);
    if (first > last) return;
    std::fill(changed_.begin() + first, changed_.begin() + last + 1, std::uint8_t(1));
}

std::vector<RowBand> SurfacePixels::takeChangedRows() {
    std::vector<RowBand> bands;
    if (changed_.size() != std::size_t(std::max(grid_.height(), 0))) {
        // Tracking began or the picture was made anew: every row.
        changed_.assign(std::size_t(std::max(grid_.height(), 0)), 0);
        if (tracking_ && grid_.height() > 0) bands.push_back({0, grid_.height() - 1});
        return bands;
    }
    int rows = int(changed_.size());
    for (int y = 0; y < rows; ++y) {
        // Flags 0 1 1 0 1 give the bands {1, 2} and {4, 4}.
        if (!changed_[std::size_t(y)]) continue;
        int first = y;
        while (y + 1 < rows && changed_[std::size_t(y + 1)]) ++y;
        bands.push_back({first, y});
    }
    std::fill(changed_.begin(), changed_.end(), std::uint8_t(0));
    return bands;
}

// Masks and runs go first, as they describe the old pixels. The transparency flag stays false
// until scanTransparency or buildRuns looks at the new ones.
void Surface::resize(int width, int height) {
    masks.reset();
    runs.reset();
    pixels.allocate(width, height);
    anchorX = this->width() / 2;
    anchorY = this->height() / 2;
    hasTransparency = false;
    resetBox();
}

// Right and bottom are inclusive: a 16 × 16 surface gets a box from 0 to 15.
void Surface::resetBox() {
    boxLeft = 0;
    boxTop = 0;
    boxRight = width() - 1;
    boxBottom = height() - 1;
}

void Surface::scanTransparency() {
    // The const view selects the reading overload; the writing one would raise the version and
    // mark every row for a mere scan.
    const std::uint32_t* p = std::as_const(pixels).data();
    int n = pixels.count();
    hasTransparency = false;
    for (int i = 0; i < n; ++i) {
        if ((p[i] >> 24) != 0xFF) {
            hasTransparency = true;
            return;
        }
    }
}

ClipResult Surface::clip(const Surface& src, int x, int y) const {
    ClipResult r;
    int w = src.width(), h = src.height();
    int W = width(), H = height();
    // A source that just touches the left or top edge passes this test: w = 16 at x = -16 gives
    // srcX0 = srcX1 = 16. The result is then not empty() but has no width, which is why callers
    // also check the span.
    if (x + w < 0 || x >= W || y + h < 0 || y >= H) return r;
    r.flags = 0;
    r.srcX1 = w;
    r.srcY1 = h;
    if (x < 0) {
        r.srcX0 = -x;
        r.flags |= ClipResult::kLeft;
    }
    if (x + w > W) {
        r.srcX1 = W - x;
        r.flags |= ClipResult::kRight;
    }
    if (y < 0) {
        r.srcY0 = -y;
        // Both offsets refer to source column 0, so dstOffset may be negative until the caller
        // adds srcX0. With w = 10 at (-3, -2), srcOffset is 20, dstOffset -3 and srcX0 3, which
        // lands on destination index 0.
        r.srcOffset = -y * w;
        r.dstOffset = x;
        r.flags |= ClipResult::kTop;
    } else {
        r.dstOffset = x + y * W;
    }
    if (y + h > H) {
        r.srcY1 = H - y;
        r.flags |= ClipResult::kBottom;
    }
    return r;
}

void Surface::copyOpaque(const Surface& src, int x, int y) {
    ClipResult c = clip(src, x, y);
    if (c.empty()) return;
    int span = c.srcX1 - c.srcX0;
    if (span <= 0) return;
    int w = src.width(), W = width();
    const std::uint32_t* s = std::as_const(src.pixels).data() + c.srcOffset + c.srcX0;
    std::uint32_t* d = writeTarget(c, y) + c.dstOffset + c.srcX0;
    for (int r = 0; r < c.srcY1 - c.srcY0; ++r) {
        std::memcpy(d + r * W, s + r * w, size_t(span) * sizeof(std::uint32_t));
    }
}

RowBand Surface::rowsCovered(int y, int sourceHeight) const {
    return {std::max(y, 0), std::min(y + sourceHeight, height()) - 1};
}

std::uint32_t* Surface::writeTarget(const ClipResult& c, int y) {
    // The pointer is to the start of the whole picture, so callers still add dstOffset; the rows
    // only say what to mark. A source 10 high at y = -2 marks rows 0 to 7.
    return pixels.writeRows(y + c.srcY0, y + c.srcY1 - 1);
}

void Surface::blendRect(const Surface& src, const ClipResult& c, int y) {
    int span = c.srcX1 - c.srcX0;
    if (span <= 0) return;
    int w = src.width(), W = width();
    const std::uint32_t* s = std::as_const(src.pixels).data() + c.srcOffset + c.srcX0;
    std::uint32_t* d = writeTarget(c, y) + c.dstOffset + c.srcX0;
    for (int r = 0; r < c.srcY1 - c.srcY0; ++r) {
        blendSpan(d + r * W, s + r * w, span);
    }
}

void Surface::drawRuns(const Surface& src, const ClipResult& c, int y) {
    // Only reached when no edge but the bottom is cut, so every visited row is
    // whole and the runs of the rows cut off at the bottom are never reached.
    const PixelRun* first = src.runs->data();
    // With left and top uncut, srcX0 and srcOffset are 0, so the pixels and the run list both
    // start at the source's first pixel.
    drawRunRows(writeTarget(c, y) + c.dstOffset, width(), std::as_const(src.pixels).data(),
                src.width(), c.srcY1 - c.srcY0, first, first + src.runs->size());
}

void Surface::draw(const Surface& src, int x, int y) {
    if (gathering_) {
        // Only the pointer to the source is kept, so the source must live until the gathered blits
        // are carried out. Version, runs and size are stored to let a later scene compare equal or
        // not.
        gathering_->push_back({&src, src.pixels.version(), src.runs.get(), src.hasTransparency, x,
                               y, src.width(), src.height()});
        return;
    }
    blit(src, x, y);
}

void Surface::blit(const Surface& src, int x, int y) {
    // The flag alone decides here, not the pixels: with it false, alpha values are copied along
    // unblended.
    if (!src.hasTransparency) {
        copyOpaque(src, x, y);
        return;
    }
    ClipResult c = clip(src, x, y);
    if (c.empty()) return;
    constexpr int kSideOrTop = ClipResult::kLeft | ClipResult::kRight | ClipResult::kTop;
    // The run list has no index by row or column, so a blit that starts inside the picture cannot
    // find its first run and blends the rectangle instead.
    if (!src.runs || (c.flags & kSideOrTop) != 0) {
        blendRect(src, c, y);
    } else {
        drawRuns(src, c, y);
    }
}

void Surface::buildMasks() {
    masks.reset();
    int w = width(), h = height();
    // Rounded up, so a width of 10 takes 2 bytes.
    int bytesPerRow = (w + 7) / 8;
    auto built = std::make_unique<std::array<ShiftedMask, kMaskCount>>();
    for (ShiftedMask& m : *built) m.allocate(bytesPerRow, h);
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = std::as_const(pixels).row(y);
        auto group = [&](int g) {
            unsigned bits = 0;
            for (int k = 0; k < 8; ++k) {
                int column = 8 * g + k;
                if (column < w && (row[column] >> 24) > kSolidAlpha) bits |= 1u << k;
            }
            return bits;
        };
        // Bits 0-7 hold group g, bits 8-15 group g + 1; shifting right by s
        // gives the row seen from s pixels further right.
        unsigned accumulator = group(0);
        for (int g = 0; g < bytesPerRow; ++g) {
            // Past the last group this adds zeros. For 10 solid pixels the accumulator is 0x3FF at
            // g = 0; shift 3 stores 0x7F, pixels 3 to 9, with bit 7 clear because pixel 10 does
            // not exist.
            accumulator |= group(g + 1) << 8;
            for (int s = 0; s < kMaskCount; ++s) {
                (*built)[s].set(std::uint8_t((accumulator >> s) & 0xFF), g, y);
            }
            accumulator >>= 8;
        }
    }
    masks = std::move(built);
}

// Runs never cross a row end, so the lengths of each row add up to the width. The transparency
// flag is only ever raised here, not cleared.
void Surface::buildRuns() {
    auto built = std::make_unique<RunList>();
    int w = width(), h = height();
    auto kindOf = [](std::uint32_t p) {
        std::uint32_t a = p >> 24;
        return a == 0xFF ? kRunOpaque : a == 0 ? kRunTransparent : kRunBlended;
    };
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = std::as_const(pixels).row(y);
        if (w > 0 && kindOf(row[0]) != kRunOpaque) hasTransparency = true;
        int x = 0;
        while (x < w) {
            std::int32_t kind = kindOf(row[x]);
            int start = x;
            while (x < w && kindOf(row[x]) == kind) ++x;
            if (kind != kRunOpaque) hasTransparency = true;
            // Alphas FF FF 00 80 become opaque 2, transparent 1, blended 1.
            built->push_back({kind, x - start});
        }
    }
    built->shrink_to_fit();
    runs = std::move(built);
}

// Copies into masks that already exist and does nothing when either side has none; a differing
// byte count ends the copying.
void Surface::copyMasksFrom(const Surface& other) {
    if (!masks || !other.masks) return;
    for (int s = 0; s < kMaskCount; ++s) {
        ShiftedMask& to = (*masks)[s];
        const ShiftedMask& from = (*other.masks)[s];
        if (to.count() != from.count()) return;
        std::memcpy(to.data(), from.data(), size_t(to.count()));
    }
}

void Surface::fadeAlpha(int amount) {
    // Only the low byte counts, so 256 fades nothing. Alpha stops at 0 rather than wrapping into
    // the colour bits.
    int step = amount & 0xFF;
    std::uint32_t* p = pixels.data();
    for (int i = 0, n = pixels.count(); i < n; ++i) {
        int alpha = int(p[i] >> 24) - step;
        if (alpha < 0) alpha = 0;
        p[i] = std::uint32_t(alpha) << 24 | (p[i] & 0xFFFFFF);
    }
}

// Turns the picture a quarter clockwise within its unchanged size. When it is not square, pixels
// that land outside are dropped and places none reaches keep the fill value: at 4 × 2, (3, 0)
// would go to (1, 3) and is lost.
void Surface::rotate90() {
    int w = width(), h = height();
    Grid32 scratch(w, h);
    scratch.fill(0x000000FD);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int tx = h - 1 - y, ty = x;
            if (scratch.inBounds(tx, ty)) scratch.set(pixels.get(x, y), tx, ty);
        }
    }
    std::memcpy(pixels.data(), scratch.data(), size_t(pixels.count()) * sizeof(std::uint32_t));
}

std::unique_ptr<Surface> Surface::clone() const {
    auto copy = std::make_unique<Surface>(width(), height());
    // Copies alpha along with colour and bypasses draw, so nothing is gathered. The constructor
    // has set default anchors, box and flag, which the lines below replace.
    copy->copyOpaque(*this, 0, 0);
    copy->anchorX = anchorX;
    copy->anchorY = anchorY;
    copy->boxLeft = boxLeft;
    copy->boxTop = boxTop;
    copy->boxRight = boxRight;
    copy->boxBottom = boxBottom;
    copy->hasTransparency = hasTransparency;
    if (runs) copy->runs = std::make_unique<RunList>(*runs);
    if (masks) {
        copy->masks = std::make_unique<std::array<ShiftedMask, kMaskCount>>();
        for (int s = 0; s < kMaskCount; ++s) {
            const ShiftedMask& from = (*masks)[s];
            ShiftedMask& to = (*copy->masks)[s];
            to.allocate(from.width(), from.height());
            std::memcpy(to.data(), from.data(), size_t(from.count()));
        }
    }
    return copy;
}

}  // namespace quenby
