#pragma once

#include <memory>

#include "engine/actor.h"

namespace quenby {

class ImageList;
class Surface;
class TileMap;

// A rectangle in pixels, inclusive on all sides.
struct Box {
    int left = 0, top = 0, right = -1, bottom = -1;

    bool empty() const { return right < left || bottom < top; }
    friend bool operator==(const Box&, const Box&) = default;
};

struct Point {
    int x = 0, y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// An actor that shows one image, either a surface of its own or the current
// frame of an image list, and owns the collision geometry.
class ImageActor : public Actor {
public:
    // A blank 16 × 16 image of its own.
    ImageActor();
    // The given surface, not owned.
    explicit ImageActor(Surface& image);
    // Frame 0 of the list.
    explicit ImageActor(ImageList& frames);
    ~ImageActor() override;

    void draw() override;
    const ImageActor* asImageActor() const override { return this; }

    // Releases an owned image, then shows the given one (not owned).
    void setImage(Surface& image);
    // Shows frame index of the list (frame 0 for an index past its end);
    // does nothing without a list.
    void setFrame(int index);
    void setPixelCollision(bool on) { pixelCollision_ = on; }
    // Positions in the map's coordinates: drawing subtracts its scroll position.
    void setReference(TileMap* map) { reference_ = map; }

    // Recomputes the boxes from the pixel position when it or the frame changed.
    void updateBoxes();
    // Overlapping collision boxes, then, when both ask for it and both frames
    // have masks, at least one solid pixel in common.
    bool collidesWith(ImageActor& other);

    Surface* image() const { return image_; }
    bool ownsImage() const { return ownedImage_ != nullptr; }
    ImageList* frames() const { return frames_; }
    bool pixelCollision() const { return pixelCollision_; }
    TileMap* reference() const { return reference_; }
    const Box& collisionBox() const { return collisionBox_; }
    const Box& frameBox() const { return frameBox_; }
    const Point& hotSpot() const { return hotSpot_; }
    const Box& boxInFrame() const { return boxInFrame_; }

private:
    void show(Surface& image);
    bool masksOverlap(const ImageActor& other) const;

    Surface* image_ = nullptr;
    Box collisionBox_;
    Box frameBox_;
    std::unique_ptr<Surface> ownedImage_;
    bool pixelCollision_ = false;
    ImageList* frames_ = nullptr;
    Point hotSpot_;
    Box boxInFrame_;
    TileMap* reference_ = nullptr;
};

}  // namespace quenby
