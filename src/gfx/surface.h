#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/grid.h"

namespace quenby {

class DataStream;
class IndexedImage;

// One solidity mask of a surface: bit t of byte j in row y is set when pixel
// (8j + s + t, y) exists and has alpha above 0x40, s being the mask's shift.
using ShiftedMask = Grid8;

// The run-length description of a surface, row after row.
enum RunKind : std::int32_t { kRunOpaque = 0, kRunTransparent = 1, kRunBlended = 2 };
struct PixelRun {
    std::int32_t kind;
    std::int32_t length;
};
using RunList = std::vector<PixelRun>;

// Where a source of w × h placed at (x, y) overlaps a destination.
struct ClipResult {
    enum : int { kRight = 1, kBottom = 2, kLeft = 4, kTop = 8, kNone = -1 };
    int flags = kNone;  // kNone when nothing overlaps
    int srcX0 = 0, srcX1 = 0;
    int srcY0 = 0, srcY1 = 0;
    int srcOffset = 0;  // source index of the first visited row's element 0
    int dstOffset = 0;  // destination index matching source element (0, srcY0)
    bool empty() const { return flags == kNone; }
};

// Rows first to last of a picture, both included.
struct RowBand {
    int first = 0;
    int last = -1;
    bool operator==(const RowBand&) const = default;
};

// The pixels of a surface. Every access that can write gives them a new
// version, so two equal versions of one surface mean equal pixels: the
// generation comes from one program-wide count at each allocation, and the
// edit count goes up at every writing access. A surface that is shown (the
// screen) also marks the rows each writing access may change, so that only
// those are shown again.
class SurfacePixels {
public:
    struct Version {
        std::uint64_t generation = 0;
        std::uint64_t edits = 0;
        bool operator==(const Version&) const = default;
    };

    SurfacePixels() { newGeneration(); }

    Version version() const { return version_; }

    void allocate(int width, int height) {
        newGeneration();
        grid_.allocate(width, height);
        markAllRows();
    }
    void borrow(std::uint32_t* data, int width, int height) {
        newGeneration();
        grid_.borrow(data, width, height);
        markAllRows();
    }

    std::uint32_t* data() {
        markAllRows();
        return writeRows(0, -1);
    }
    const std::uint32_t* data() const { return grid_.data(); }
    std::uint32_t* row(int y) {
        markRows(y, y);
        ++version_.edits;
        return grid_.row(y);
    }
    const std::uint32_t* row(int y) const { return grid_.row(y); }
    // A pixel outside the picture is left alone.
    void set(std::uint32_t value, int x, int y) {
        if (!grid_.inBounds(x, y)) return;
        markRows(y, y);
        ++version_.edits;
        grid_.set(value, x, y);
    }
    void fill(std::uint32_t value) {
        markAllRows();
        ++version_.edits;
        grid_.fill(value);
    }
    // The whole memory, for a write that changes rows first to last only.
    std::uint32_t* writeRows(int first, int last) {
        markRows(first, last);
        ++version_.edits;
        return grid_.data();
    }

    // From now on marks the rows that writes may change, all of them first.
    void trackChangedRows();
    bool tracksChangedRows() const { return tracking_; }
    // The rows marked since the last call, as bands of neighbouring rows
    // top to bottom; the marks are cleared.
    std::vector<RowBand> takeChangedRows();
    // Runs write without marking what it writes, for a writer that marks
    // what really changed itself.
    template <typename Write>
    void writeUnmarked(Write&& write) {
        bool was = tracking_;
        tracking_ = false;
        write();
        tracking_ = was;
    }
    // Marks rows first to last (clipped to the picture).
    void markRows(int first, int last);

    int width() const { return grid_.width(); }
    int height() const { return grid_.height(); }
    int count() const { return grid_.count(); }
    bool ownsData() const { return grid_.ownsData(); }
    std::uint32_t get(int x, int y) const { return grid_.get(x, y); }
    bool inBounds(int x, int y) const { return grid_.inBounds(x, y); }

private:
    void newGeneration();
    void markAllRows() { markRows(0, grid_.height() - 1); }

    Grid32 grid_;
    Version version_;
    bool tracking_ = false;
    // One flag per row while tracking.
    std::vector<std::uint8_t> changed_;
};

// A 32-bit 0xAARRGGBB picture with an anchor, a collision box, eight shifted
// solidity masks and a run list; `draw` is the one blit of the program.
class Surface {
public:
    static constexpr int kMaskCount = 8;
    static constexpr std::uint32_t kSolidAlpha = 0x40;  // solid when alpha is above this

    Surface() : Surface(16, 16) {}
    Surface(int width, int height) { resize(width, height); }
    virtual ~Surface() = default;

    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
    std::uint32_t pixel(int x, int y) const { return pixels.get(x, y); }
    void setPixel(std::uint32_t value, int x, int y) { pixels.set(value, x, y); }

    void resize(int width, int height);
    void fill(std::uint32_t value) { pixels.fill(value); }
    void resetBox();
    void scanTransparency();

    ClipResult clip(const Surface& src, int x, int y) const;
    void copyOpaque(const Surface& src, int x, int y);
    // Blits src with its top left corner at (x, y); a surface gathering a
    // scene (see ScreenSurface) records the blit instead.
    void draw(const Surface& src, int x, int y);

    void buildMasks();
    void buildRuns();
    void copyMasksFrom(const Surface& other);
    bool hasMasks() const { return masks != nullptr; }
    const ShiftedMask& mask(int shift) const { return (*masks)[shift]; }
    bool hasRuns() const { return runs != nullptr; }

    void fadeAlpha(int amount);
    void rotate90();
    std::unique_ptr<Surface> clone() const;

    // Writes the colour of every pixel of image whose index is not 253 at
    // (x, y), through the screen surface's palette table.
    void paintIndexed(const IndexedImage& image, int x, int y);
    // Decodes one ".ani" frame from the stream into this surface.
    bool loadFrame(DataStream& stream);
    // As loadFrame, then takes each pixel's alpha from a frame of alphaStream.
    bool loadFrameWithAlpha(DataStream& colourStream, DataStream& alphaStream);

    SurfacePixels pixels;
    int anchorX = 0, anchorY = 0;
    int boxLeft = 0, boxTop = 0, boxRight = -1, boxBottom = -1;
    bool hasTransparency = false;
    std::unique_ptr<std::array<ShiftedMask, kMaskCount>> masks;
    std::unique_ptr<RunList> runs;

protected:
    // Everything a blit's result depends on besides the destination.
    struct Blit {
        const Surface* source;
        SurfacePixels::Version version;
        const RunList* runs;
        bool hasTransparency;
        int x, y;
        // The source's size when gathered: the source itself may be gone
        // when the blit is looked at again.
        int width, height;
        bool operator==(const Blit&) const = default;
    };
    void blit(const Surface& src, int x, int y);
    // The rows of this surface a blit of a source of that height at y
    // covers; empty when none.
    RowBand rowsCovered(int y, int sourceHeight) const;

    std::vector<Blit>* gathering_ = nullptr;

private:
    std::uint32_t* writeTarget(const ClipResult& clip, int y);
    void blendRect(const Surface& src, const ClipResult& clip, int y);
    void drawRuns(const Surface& src, const ClipResult& clip, int y);
};

}  // namespace quenby
