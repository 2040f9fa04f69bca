#include "engine/image_actor.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/tile_map.h"
#include "gfx/image_list.h"
#include "gfx/surface.h"

namespace quenby {

namespace {

// The mask that puts column dx of the image at bit 0, when it matches the
// image's size (masks built for another size are not trusted).
const ShiftedMask* maskFor(const Surface* image, int dx) {
    if (!image || !image->hasMasks()) return nullptr;
    const ShiftedMask& mask = image->mask(dx & 7);
    if (mask.width() != (image->width() + 7) / 8 || mask.height() != image->height()) {
        return nullptr;
    }
    return &mask;
}

// Whether bytes bytes from a and from b have a set bit in common.
bool bytesOverlap(const std::uint8_t* a, const std::uint8_t* b, int bytes) {
    for (int k = 0; k < bytes; ++k) {
        if ((a[k] & b[k]) != 0) return true;
    }
    return false;
}

// The mask rows compared by the pixel test: rows of both masks, bytes bytes
// each from the given starts. Where eight bytes can be read from both, they
// are compared as one word.
bool maskRowsOverlap(const ShiftedMask& maskA, const std::uint8_t* rowA, const ShiftedMask& maskB,
                     const std::uint8_t* rowB, int rows, int bytes) {
    const std::uint8_t* endA = maskA.data() + maskA.count();
    const std::uint8_t* endB = maskB.data() + maskB.count();
    int strideA = maskA.width(), strideB = maskB.width();
    if (std::endian::native != std::endian::little || bytes > 8) {
        for (int r = 0; r < rows; ++r, rowA += strideA, rowB += strideB) {
            if (bytesOverlap(rowA, rowB, bytes)) return true;
        }
        return false;
    }
    std::uint64_t keep = bytes == 8 ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * bytes)) - 1;
    for (int r = 0; r < rows; ++r, rowA += strideA, rowB += strideB) {
        if (endA - rowA >= 8 && endB - rowB >= 8) {
            std::uint64_t wordA, wordB;
            std::memcpy(&wordA, rowA, 8);
            std::memcpy(&wordB, rowB, 8);
            if ((wordA & wordB & keep) != 0) return true;
        } else if (bytesOverlap(rowA, rowB, bytes)) {
            return true;
        }
    }
    return false;
}

}  // namespace

ImageActor::ImageActor() : ownedImage_(std::make_unique<Surface>()) {
    show(*ownedImage_);
    setPosition(100.0f, 100.0f, 100.0f);
}

ImageActor::ImageActor(Surface& image) {
    show(image);
    setPosition(100.0f, 100.0f, 100.0f);
}

ImageActor::ImageActor(ImageList& frames) : frames_(&frames) {
    setFrame(0);
    setPosition(100.0f, 100.0f, 100.0f);
}

ImageActor::~ImageActor() = default;

void ImageActor::show(Surface& image) {
    if (ownedImage_ && ownedImage_.get() != &image) ownedImage_.reset();
    image_ = &image;
    hotSpot_ = {image.anchorX, image.anchorY};
    boxInFrame_ = {image.boxLeft, image.boxTop, image.boxRight, image.boxBottom};
    boxesDirty = true;
}

void ImageActor::setImage(Surface& image) {
    show(image);
}

void ImageActor::setFrame(int index) {
    if (!frames_) return;
    if (Surface* frame = frames_->select(index)) show(*frame);
}

void ImageActor::draw() {
    if (dead || !visible || !image_ || !target) return;
    int x = pixelX() - hotSpot_.x;
    int y = pixelY() - hotSpot_.y;
    if (reference_) {
        x -= reference_->pixelX();
        y -= reference_->pixelY();
    }
    target->draw(*image_, x, y);
}

void ImageActor::updateBoxes() {
    if (!boxesDirty) return;
    int x = pixelX() - hotSpot_.x;
    int y = pixelY() - hotSpot_.y;
    collisionBox_ = {x + boxInFrame_.left, y + boxInFrame_.top, x + boxInFrame_.right,
                     y + boxInFrame_.bottom};
    int width = image_ ? image_->width() : 0;
    int height = image_ ? image_->height() : 0;
    frameBox_ = {x, y, x + width - 1, y + height - 1};
    boxesDirty = false;
}

bool ImageActor::collidesWith(ImageActor& other) {
    updateBoxes();
    other.updateBoxes();
    const Box& a = collisionBox_;
    const Box& b = other.collisionBox_;
    // An empty box (a frame of no pixels) touches nothing.
    if (a.empty() || b.empty()) return false;
    if (a.left > b.right || b.left > a.right || a.top > b.bottom || b.top > a.bottom) return false;
    if (!pixelCollision_ || !other.pixelCollision_) return true;
    return masksOverlap(other);
}

bool ImageActor::masksOverlap(const ImageActor& other) const {
    const Box& fa = frameBox_;
    const Box& fb = other.frameBox_;
    int left = std::max(fa.left, fb.left);
    int right = std::min(fa.right, fb.right);
    int top = std::max(fa.top, fb.top);
    int bottom = std::min(fa.bottom, fb.bottom);
    int dxA = left - fa.left, dxB = left - fb.left;
    const ShiftedMask* maskA = maskFor(image_, dxA);
    const ShiftedMask* maskB = maskFor(other.image_, dxB);
    if (!maskA || !maskB) return true;
    if (right < left || bottom < top) return false;

    // Both bytes of a pair cover the same eight target columns; bits beyond
    // either frame's width are 0, so the comparison never reads a neighbour.
    int bytes = (right - left + 8) / 8;
    const std::uint8_t* rowA = maskA->row(top - fa.top) + dxA / 8;
    const std::uint8_t* rowB = maskB->row(top - fb.top) + dxB / 8;
    return maskRowsOverlap(*maskA, rowA, *maskB, rowB, bottom - top + 1, bytes);
}

}  // namespace quenby
