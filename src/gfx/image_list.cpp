#include "gfx/image_list.h"

#include "gfx/data_stream.h"
#include "gfx/screen_surface.h"

namespace quenby {

std::string alphaCompanionName(const std::string& name) {
    size_t at = name.find(".ani");
    if (at == std::string::npos) return "";
    return name.substr(0, at) + "_a.ani";
}

bool ImageList::load(const ResourceName& name) {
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
    int n = colours.readU16BE();
    for (int i = 0; i < n; ++i) {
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
    int n = stream.readU16BE();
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
