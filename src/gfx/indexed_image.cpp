/*
 * Unpacks run-length coded sprite frames into 8-bit pixel grids, and separately measures a whole
 * file's frames without unpacking them. IndexedImage::decode reads a header from the stream, hands
 * the bytes at the cursor to RleDecoder and skips what that consumed, so successive calls read
 * successive frames. frameSizes follows the same token rules on a raw span, so a format change
 * must be made in both.
 */
#include "gfx/indexed_image.h"

#include <algorithm>
#include <cstring>

#include "gfx/data_stream.h"

namespace quenby {

std::uint64_t RleDecoder::maxPixels(std::uint32_t size) {
    // A three-byte run gives at most 255 pixels, any other byte one pixel.
    return std::uint64_t(size / 3) * 255 + size % 3;
}

int RleDecoder::decode(const std::uint8_t* src, std::uint32_t size, std::uint32_t count) {
    output_.reset();
    if (size == 0 || size > std::uint32_t(INT32_MAX)) return kFailed;
    std::uint8_t escape = src[0];
    std::uint32_t in = 1;
    if (count == 0) return int(in);
    // Checked before allocating, so a short input cannot ask for a large buffer: 4 token bytes
    // give at most 255 + 1 = 256 pixels.
    if (RleDecoder::maxPixels(size - 1) < count) return kFailed;
    output_ = std::make_unique<std::uint8_t[]>(count);
    std::uint8_t* out = output_.get();
    std::uint32_t produced = 0;
    while (produced < count) {
        if (in >= size) return kFailed;
        std::uint8_t b = src[in];
        if (b != escape) {
            out[produced++] = b;
            in += 1;
            continue;
        }
        // A pixel equal to the escape can only be written as a run. A run of length 0 is accepted
        // and yields nothing.
        if (size - in < 3) return kFailed;
        std::uint8_t value = src[in + 1];
        std::uint32_t length = src[in + 2];
        if (length > count - produced) return kFailed;
        std::memset(out + produced, value, length);
        produced += length;
        in += 3;
    }
    return int(in);
}

bool IndexedImage::decode(DataStream& stream) {
    if (!stream.matchTag("hgf/rle")) return false;
    // Reads past the end return 0, so a cut header could pass for an empty frame.
    if (stream.remaining() < 4) return false;
    std::uint32_t w = stream.readU16BE();
    std::uint32_t h = stream.readU16BE();
    if (std::uint64_t(w) * h > kMaxFramePixels) return false;
    RleDecoder decoder;
    int consumed = decoder.decode(stream.cursor(), stream.remaining(), w * h);
    if (consumed == RleDecoder::kFailed) return false;
    stream.skip(std::uint32_t(consumed));
    // Resized only once decoding has succeeded, so a refusal keeps the old pixels.
    resize(int(w), int(h));
    if (w * h > 0) std::memcpy(pixels.data(), decoder.output(), size_t(w) * h);
    return true;
}

std::vector<FrameSize> frameSizes(std::span<const std::uint8_t> file) {
    static constexpr std::uint8_t kTag[] = {'h', 'g', 'f', '/', 'r', 'l', 'e', 0};
    std::vector<FrameSize> sizes;
    if (file.size() < 2) return sizes;
    const int count = file[0] << 8 | file[1];
    std::size_t at = 2;
    for (int index = 0; index < count; ++index) {
        if (file.size() - at < sizeof kTag + 5 ||
            !std::equal(kTag, kTag + sizeof kTag, &file[at])) {
            return sizes;
        }
        at += sizeof kTag;
        const FrameSize size{std::uint32_t(file[at] << 8 | file[at + 1]),
                             std::uint32_t(file[at + 2] << 8 | file[at + 3])};
        // Recorded before its tokens are walked and with no pixel limit, so findOversizedFrame
        // also sees a frame that is huge or damaged.
        sizes.push_back(size);
        const std::uint8_t escape = file[at + 4];
        at += 5;
        // The frame's tokens, counted as the decoder reads them.
        std::uint64_t produced = 0;
        while (produced < size.pixels()) {
            if (at >= file.size()) return sizes;
            if (file[at] != escape) {
                ++produced;
                ++at;
                continue;
            }
            if (file.size() - at < 3) return sizes;
            produced += file[at + 2];
            at += 3;
        }
        // The last run overshot the frame, which RleDecoder refuses too.
        if (produced > size.pixels()) return sizes;
    }
    return sizes;
}

std::optional<OversizedFrame> findOversizedFrame(std::span<const std::uint8_t> file) {
    std::vector<FrameSize> sizes = frameSizes(file);
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        if (sizes[i].pixels() > kMaxFramePixels)
            return OversizedFrame{int(i), sizes[i].width, sizes[i].height};
    }
    return std::nullopt;
}

}  // namespace quenby
