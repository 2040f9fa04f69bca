#pragma once

#include <cstdint>
#include <memory>

#include "gfx/grid.h"

namespace quenby {

class DataStream;

// The palette index that is transparent in every sprite.
constexpr std::uint8_t kTransparentIndex = 253;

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
    // Reads one frame at the stream's position; false leaves the image as it was.
    bool decode(DataStream& stream);

    Grid8 pixels;
};

}  // namespace quenby
