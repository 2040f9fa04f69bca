// The pictures against the places the game draws them: the car and its
// passengers, the head-up display, the end of the track, the title and the
// advertisements with their prompts.
#include <gtest/gtest.h>

#include <algorithm>

#include "picture_assets.h"

namespace quenby::testing {
namespace {

// The painted extent of a frame: left, top, right, bottom (inclusive).
struct Extent {
    int left, top, right, bottom;
};

Extent paintedExtent(const IndexedImage& frame) {
    Extent e{frame.width(), frame.height(), -1, -1};
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < frame.width(); ++x) {
            if (frame.pixel(x, y) == 253) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
        }
    }
    return e;
}

class PictureLayout : public ::testing::Test {
protected:
    OpenArchive archive_;
};

TEST_F(PictureLayout, CarIsAboutEightyFivePixelsLongAndCoversItsProbes) {
    std::unique_ptr<IndexedImageList> mask = loadIndexed("bilen_mask.ani");
    IndexedImage* m = mask->select(0);
    Extent e = paintedExtent(*m);
    int length = e.right - e.left + 1;
    EXPECT_GE(length, 80);
    EXPECT_LE(length, 90);
    // The track probes at (x +- 40, y) and (x +- 40, y + 20) touch the
    // ground where the car visibly is.
    int cx = m->width() / 2, cy = m->height() / 2;
    for (int dx : {-40, 40}) {
        for (int dy : {0, 20}) EXPECT_NE(m->pixel(cx + dx, cy + dy), 253) << dx << "," << dy;
    }
}

TEST_F(PictureLayout, PassengersAreDrawnAtTheCarsSize) {
    std::unique_ptr<IndexedImageList> car = loadIndexed("bilen.ani");
    IndexedImage* body = car->select(0);
    for (const char* name : {"orvel.ani", "pemko.ani", "ruzzo.ani", "damli.ani"}) {
        std::unique_ptr<IndexedImageList> frames = loadIndexed(name);
        for (int i = 0; i < frames->count(); ++i) {
            IndexedImage* f = frames->select(i);
            EXPECT_EQ(f->width(), body->width()) << name << " " << i;
            EXPECT_EQ(f->height(), body->height()) << name << " " << i;
            EXPECT_GT(paintedExtent(*f).right, 0) << name << " " << i << " is empty";
        }
    }
    EXPECT_EQ(car->select(2)->width(), body->width());
    EXPECT_EQ(car->select(2)->height(), body->height());
}

TEST_F(PictureLayout, BoostShowsBehindTheCar) {
    // Frame 1 is drawn with its centre 10 pixels behind the car's centre:
    // some of it must lie behind the car's rear bumper.
    std::unique_ptr<IndexedImageList> car = loadIndexed("bilen.ani");
    IndexedImage* body = car->select(0);
    IndexedImage* boost = car->select(1);
    int rear = paintedExtent(*body).left - body->width() / 2;  // relative to the car's centre
    Extent flames = paintedExtent(*boost);
    EXPECT_LT(flames.left - boost->width() / 2 - 10, rear - 10);
}

TEST_F(PictureLayout, RotatedFramesFitTheirNewFrames) {
    // The knocked-over teacher is teacher frame 1 drawn at (20, 0) into a
    // 65 x 65 frame and turned; the flying can's first two frames are
    // turned in place, so they are square.
    std::unique_ptr<IndexedImageList> teachers = loadIndexed("slips.ani");
    EXPECT_LE(teachers->select(1)->width() + 20, 65);
    EXPECT_LE(teachers->select(1)->height(), 65);
    std::unique_ptr<IndexedImageList> cans = loadIndexed("beercan.ani");
    for (int i = 0; i < 2; ++i) EXPECT_EQ(cans->select(i)->width(), cans->select(i)->height()) << i;
}

TEST_F(PictureLayout, HeadUpDisplayFitsItsLine) {
    std::unique_ptr<IndexedImageList> hud = loadIndexed("font.ani");
    ASSERT_EQ(hud->count(), 15);
    IndexedImage* zero = hud->select(0);
    for (int d = 1; d < 10; ++d) {
        EXPECT_EQ(hud->select(d)->width(), zero->width()) << d;
        EXPECT_EQ(hud->select(d)->height(), zero->height()) << d;
    }
    EXPECT_LE(285 + zero->height(), 300) << "the digits run off the screen";
    // Five digits from x 120 stay clear of the start icon at x 180.
    int startIconLeft = 180 - hud->select(14)->width() / 2;
    EXPECT_LT(120 + 5 * (zero->width() + 1), startIconLeft);
    // The label centred at x 90 sits between the lives (up to x 58) and the digits.
    int labelHalf = hud->select(10)->width() / 2;
    EXPECT_GT(90 - labelHalf, 58);
    EXPECT_LE(90 + hud->select(10)->width() - labelHalf, 120);
    // The bar spans the whole width on the bottom line.
    IndexedImage* bar = hud->select(12);
    EXPECT_EQ(bar->width(), 420);
    EXPECT_LE(291 + bar->height() - bar->height() / 2, 300);
    // The school icon at x 400 stays on the screen.
    EXPECT_LE(400 + hud->select(13)->width() - hud->select(13)->width() / 2, 420);
    std::unique_ptr<IndexedImageList> lives = loadIndexed("liv.ani");
    ASSERT_EQ(lives->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(lives->select(i)->width(), 10);
        EXPECT_LE(lives->select(i)->width(), 14) << "the faces are 14 pixels apart";
        EXPECT_LE(lives->select(i)->height(), 14);
    }
}

TEST_F(PictureLayout, SchoolEndSceneStaysOnTheScreen) {
    // Centred at (210, 80), the school stays clear of the car's lane at
    // y 180; the sign (centred at (176, 17)) and the logo over it (at
    // (176, 19)) fit on the screen, and the logo covers the sign.
    std::unique_ptr<IndexedImageList> schools = loadIndexed("school.ani");
    std::unique_ptr<IndexedImageList> signs = loadIndexed("school_skylt.ani");
    std::unique_ptr<IndexedImageList> logo = loadIndexed("quenby.ani");
    IndexedImage* l = logo->select(0);
    int logoTop = 19 - l->height() / 2, logoLeft = 176 - l->width() / 2;
    EXPECT_GE(logoTop, 0);
    for (int i = 0; i < 4; ++i) {
        IndexedImage* school = schools->select(i);
        EXPECT_LE(80 - school->height() / 2 + paintedExtent(*school).bottom, 165) << i;
        EXPECT_LE(school->width(), 420) << i;
        IndexedImage* sign = signs->select(i);
        int signTop = 17 - sign->height() / 2, signLeft = 176 - sign->width() / 2;
        EXPECT_GE(signTop, 0) << i;
        EXPECT_LE(logoLeft, signLeft) << i;
        EXPECT_GE(logoLeft + l->width(), signLeft + sign->width()) << i;
        EXPECT_GE(logoTop + l->height(), signTop + sign->height()) << i;
    }
}

struct PromptArea {
    const char* picture;
    const char* palette;
    int x0, y0, x1, y1;
    bool dark;  // the prompt is white there
};

TEST_F(PictureLayout, PromptsHaveABackgroundToBeReadOn) {
    // The title prompt "Tryck mellanslag..." in black at (10, 277); the
    // advertisement prompts at (190, 270), white on the second picture;
    // the game-over line there is up to 28 characters of 8 x 14.
    const PromptArea areas[] = {
        {"intro.ani", "intro.pal", 10, 277, 170, 290, false},
        {"annons1.ani", "ad1.pal", 190, 270, 419, 283, false},
        {"annons2.ani", "ad2.pal", 190, 270, 419, 283, true},
        {"annons4.ani", "ad4.pal", 190, 270, 419, 283, false},
    };
    for (const PromptArea& a : areas) {
        std::unique_ptr<IndexedImageList> frames = loadIndexed(a.picture);
        PaletteColours palette = loadPalette(a.palette);
        double light = meanLuminance(*frames->select(0), palette, a.x0, a.y0, a.x1, a.y1);
        if (a.dark) {
            EXPECT_LT(light, 0.25) << a.picture;
        } else {
            EXPECT_GT(light, 0.7) << a.picture;
        }
        // The overlay of an advertisement does not cover the prompt.
        if (frames->count() == 2) {
            IndexedImage* overlay = frames->select(1);
            for (int y = a.y0; y <= a.y1; ++y) {
                for (int x = a.x0; x <= a.x1; ++x)
                    ASSERT_EQ(overlay->pixel(x, y), 253) << a.picture;
            }
        }
    }
}

TEST_F(PictureLayout, AdvertisementOverlaysAddSomethingButLeaveMostOfThePicture) {
    for (const char* name : {"annons1.ani", "annons2.ani", "annons4.ani"}) {
        std::unique_ptr<IndexedImageList> frames = loadIndexed(name);
        IndexedImage* base = frames->select(0);
        IndexedImage* overlay = frames->select(1);
        int painted = 0, holes = 0;
        for (int y = 0; y < 300; ++y) {
            for (int x = 0; x < 420; ++x) {
                painted += overlay->pixel(x, y) != 253;
                holes += base->pixel(x, y) == 253;
            }
        }
        EXPECT_GT(painted, 2000) << name;
        EXPECT_LT(painted, 420 * 300 / 3) << name;
        EXPECT_EQ(holes, 0) << name << ": the base picture has transparent pixels";
    }
}

}  // namespace
}  // namespace quenby::testing
