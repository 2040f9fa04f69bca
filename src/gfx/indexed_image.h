#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gfx/grid.h"

namespace quenby {

class DataStream;

// The palette index that is transparent in every sprite.
constexpr std::uint8_t kTransparentIndex = 253;

// The most pixels a frame may have: 2048 x 2048, far more than any picture
// of the game (the largest fills the 420 x 300 screen). A frame above it is
// not decoded, so a small damaged file cannot ask for gigabytes.
constexpr std::uint64_t kMaxFramePixels = 2048 * 2048;

// A frame of a sprite file above kMaxFramePixels: its index and size.
struct OversizedFrame {
    int index = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const OversizedFrame&) const = default;
};

// The width and height a frame header of a sprite file gives.
struct FrameSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint64_t pixels() const { return std::uint64_t(width) * height; }
    bool operator==(const FrameSize&) const = default;
};

// Reads a whole sprite file's frame headers, walking each frame's tokens
// without decoding them: the sizes of its frames, up to and with the first
// damaged one (a header cut short is left out).
std::vector<FrameSize> frameSizes(std::span<const std::uint8_t> file);

// The first frame of a sprite file above kMaxFramePixels, from frameSizes;
// none when there is none.
std::optional<OversizedFrame> findOversizedFrame(std::span<const std::uint8_t> file);

// Decodes the escape-byte run-length code of ".ani" frames: the first byte
// is the escape E; a byte B ≠ E is one pixel, E V C is C pixels of index V.
class RleDecoder {
public:
    static constexpr int kFailed = -1;

    virtual ~RleDecoder() = default;

    // Decodes count pixels from the size bytes at src. Returns the number of
    // bytes consumed, or kFailed when the data ends too soon or a run goes
    // past count pixels. Never reads or writes outside the given buffers.
    int decode(const std::uint8_t* src, std::uint32_t size, std::uint32_t count);
    const std::uint8_t* output() const { return output_.get(); }

    // The most pixels that size bytes of tokens can produce.
    static std::uint64_t maxPixels(std::uint32_t size);

private:
    std::unique_ptr<std::uint8_t[]> output_;
};

// An 8-bit palette-index picture, one frame of a sprite file.
class IndexedImage {
public:
    IndexedImage() : IndexedImage(16, 16) {}
    IndexedImage(int width, int height) { resize(width, height); }
    virtual ~IndexedImage() = default;

    IndexedImage(const IndexedImage&) = delete;
    IndexedImage& operator=(const IndexedImage&) = delete;

    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
    std::uint8_t pixel(int x, int y) const { return pixels.get(x, y); }

    void resize(int width, int height) { pixels.allocate(width, height); }
    void fill(std::uint8_t index) { pixels.fill(index); }
    // Reads one frame at the stream's position; false leaves the image as it
    // was. A frame above kMaxFramePixels is refused.
    bool decode(DataStream& stream);

    Grid8 pixels;
};

}  // namespace quenby
