#pragma once

#include <memory>
#include <vector>

#include "gfx/indexed_image.h"
#include "gfx/surface.h"
#include "platform/resources.h"

namespace quenby {

// An ordered list of frames with one current frame; owns its frames.
// Indices given to select are taken as unsigned 16-bit numbers, and one at
// or past the count selects frame 0.
template <typename Frame>
class FrameList {
public:
    virtual ~FrameList() = default;

    int count() const { return int(items_.size()); }
    Frame* current() const { return current_; }
    int currentIndex() const { return currentIndex_; }
    bool empty() const { return items_.empty(); }

    Frame* select(int index) {
        if (items_.empty()) return nullptr;
        unsigned slot = unsigned(index) & 0xFFFF;
        if (slot >= items_.size()) slot = 0;
        currentIndex_ = int(slot);
        current_ = items_[slot].get();
        return current_;
    }

    void clear() {
        items_.clear();
        current_ = nullptr;
        currentIndex_ = 0;
    }

protected:
    Frame* add(std::unique_ptr<Frame> frame) {
        items_.push_back(std::move(frame));
        return select(count() - 1);
    }
    Frame* at(int index) const { return items_[index].get(); }

private:
    Frame* current_ = nullptr;
    int currentIndex_ = 0;
    std::vector<std::unique_ptr<Frame>> items_;
};

// True-colour frames, each with masks and a run list once appended.
class ImageList : public FrameList<Surface> {
public:
    // Replaces the content with the frames of a sprite file, with per-pixel
    // alpha from its "_a.ani" companion when that exists.
    bool load(const ResourceName& name);
    // Replaces the content with frame index of a sprite file alone (with its
    // alpha): the frames before it are decoded one at a time and dropped,
    // so one frame of a file of many large ones costs one frame's memory.
    // False when the file cannot be opened or has no such frame.
    bool loadFrame(const ResourceName& name, int index);

    void append(std::unique_ptr<Surface> surface);
    Surface* appendNew(int width, int height);
    Surface* appendCopy(const Surface& surface);

    // The frame that select(index) would make current; the current frame stays.
    Surface* frame(int index);
    Surface* last() { return frame(count() - 1); }

    void copyMasksFrom(ImageList& other);

    // Draws the current frame onto the screen surface at (x, y).
    void drawCurrent(int x, int y) const;
    void drawFrame(int x, int y, int index);

private:
    // Loads the frames [first, last] of the file; false when it cannot be opened.
    bool loadRange(const ResourceName& name, int first, int last);
};

// 8-bit frames, for the playfield's drivability lookup.
class IndexedImageList : public FrameList<IndexedImage> {
public:
    bool load(const ResourceName& name);
    void append(std::unique_ptr<IndexedImage> image);
    IndexedImage* appendNew(int width, int height);
    IndexedImage* last() { return select(count() - 1); }
};

// The companion name that holds a sprite file's alpha: the first ".ani"
// becomes "_a.ani" and whatever followed it is dropped; "" when there is none.
std::string alphaCompanionName(const std::string& name);

}  // namespace quenby
