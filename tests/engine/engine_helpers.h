#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/sprite.h"
#include "gfx/image_list.h"
#include "gfx/screen_surface.h"
#include "gfx/surface.h"

namespace quenby::testing {

// A surface whose pixel (x, y) is opaque colour where solid(x, y) holds and
// transparent elsewhere, anchored at its top-left corner.
inline std::unique_ptr<Surface> shape(int width, int height,
                                      const std::function<bool(int, int)>& solid,
                                      std::uint32_t colour = 0xFFFF0000u) {
    auto surface = std::make_unique<Surface>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            surface->setPixel(solid(x, y) ? colour : 0x00000000u, x, y);
        }
    }
    surface->anchorX = 0;
    surface->anchorY = 0;
    surface->scanTransparency();
    return surface;
}

inline std::unique_ptr<Surface> solid(int width, int height, std::uint32_t colour = 0xFFFF0000u) {
    return shape(
        width, height, [](int, int) { return true; }, colour);
}

// Appends the surface to the list, which builds its masks and run list.
inline Surface& appendFrame(ImageList& list, std::unique_ptr<Surface> surface) {
    list.append(std::move(surface));
    return *list.last();
}

// A list of count solid frames; frame i is (i + 1) pixels wide so that the
// frame shown can be told from the image's width.
inline void fillNumbered(ImageList& list, int count, int height = 4) {
    for (int i = 0; i < count; ++i) appendFrame(list, solid(i + 1, height));
}

// The screen surface as the tests draw into it: 420 × 300, all zero.
inline ScreenSurface& clearedScreen() {
    ScreenSurface& s = screen();
    if (s.width() != 420 || s.height() != 300) s.resize(420, 300);
    s.fill(0);
    return s;
}

// A sprite that writes every operation the world calls into a shared log.
class LoggingSprite : public Sprite {
public:
    LoggingSprite(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}

    void move() override {
        log_.push_back(name_ + ".move");
        Sprite::move();
    }
    void animate() override {
        log_.push_back(name_ + ".animate");
        Sprite::animate();
    }
    void think() override {
        log_.push_back(name_ + ".think");
        Sprite::think();
    }
    void draw() override {
        log_.push_back(name_ + ".draw");
        Sprite::draw();
    }
    void onCollision(Actor& other) override {
        auto* named = dynamic_cast<LoggingSprite*>(&other);
        log_.push_back(name_ + ".hit(" + (named ? named->name_ : "?") + ")");
        Sprite::onCollision(other);
    }

    const std::string& name() const { return name_; }

private:
    std::vector<std::string>& log_;
    std::string name_;
};

}  // namespace quenby::testing
