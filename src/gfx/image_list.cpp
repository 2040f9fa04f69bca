#include "gfx/image_list.h"

#include <algorithm>

#include "gfx/data_stream.h"
#include "gfx/screen_surface.h"

namespace quenby {

namespace {

// The smallest frame: the tag with its zero byte, the size and the escape.
constexpr std::uint32_t kSmallestFrameBytes = 13;

// Reads a sprite file's frame count, limited to the frames its remaining
// bytes can hold but at least one when it names any: a damaged count in a
// tiny file must not make thousands of blank frames. Every frame of a whole
// file fits, so such a file keeps its count.
int readFrameCount(DataStream& stream) {
    int named = stream.readU16BE();
    int fit = int(std::min<std::uint32_t>(stream.remaining() / kSmallestFrameBytes, 0xFFFF));
    return std::min(named, std::max(fit, 1));
}

}  // namespace

std::string alphaCompanionName(const std::string& name) {
    size_t at = name.find(".ani");
    if (at == std::string::npos) return "";
    return name.substr(0, at) + "_a.ani";
}

bool ImageList::load(const ResourceName& name) {
    return loadRange(name, 0, 0xFFFF);
}

bool ImageList::loadFrame(const ResourceName& name, int index) {
    return index >= 0 && loadRange(name, index, index) && count() == 1;
}

bool ImageList::loadRange(const ResourceName& name, int first, int last) {
    DataStream colours;
    if (!colours.open(name)) return false;
    DataStream alpha;
    int alphaFrames = 0;
    bool isResource = name.isId() || moduleResources().find(ResourceType::RawData, name);
    if (!isResource) {
        std::string companion = alphaCompanionName(name.text());
        if (!companion.empty() && alpha.open(companion)) alphaFrames = alpha.readU16BE();
    }
    clear();
    int n = std::min(readFrameCount(colours), last + 1);
    for (int i = 0; i < n; ++i) {
        if (i < first) {
            // Read past the frame as loadFrame would, keeping nothing.
            IndexedImage skipped;
            skipped.decode(colours);
            if (i < alphaFrames) skipped.decode(alpha);
            continue;
        }
        auto frame = std::make_unique<Surface>();
        if (i < alphaFrames) {
            frame->loadFrameWithAlpha(colours, alpha);
        } else {
            frame->loadFrame(colours);
        }
        append(std::move(frame));
    }
    return true;
}

void ImageList::append(std::unique_ptr<Surface> surface) {
    surface->buildMasks();
    surface->buildRuns();
    add(std::move(surface));
}

Surface* ImageList::appendNew(int width, int height) {
    return add(std::make_unique<Surface>(width, height));
}

Surface* ImageList::appendCopy(const Surface& surface) {
    append(surface.clone());
    return current();
}

Surface* ImageList::frame(int index) {
    Surface* remembered = current();
    int rememberedIndex = currentIndex();
    Surface* result = select(index);
    if (remembered) select(rememberedIndex);
    return result;
}

void ImageList::copyMasksFrom(ImageList& other) {
    for (int i = 0; i < count() && i < other.count(); ++i) at(i)->copyMasksFrom(*other.at(i));
}

void ImageList::drawCurrent(int x, int y) const {
    if (current()) screen().draw(*current(), x, y);
}

void ImageList::drawFrame(int x, int y, int index) {
    select(index);
    drawCurrent(x, y);
}

bool IndexedImageList::load(const ResourceName& name) {
    DataStream stream;
    if (!stream.open(name)) return false;
    clear();
    int n = readFrameCount(stream);
    for (int i = 0; i < n; ++i) {
        auto frame = std::make_unique<IndexedImage>();
        frame->decode(stream);
        append(std::move(frame));
    }
    return true;
}

void IndexedImageList::append(std::unique_ptr<IndexedImage> image) {
    add(std::move(image));
}

IndexedImage* IndexedImageList::appendNew(int width, int height) {
    return add(std::make_unique<IndexedImage>(width, height));
}

}  // namespace quenby
