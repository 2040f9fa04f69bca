// Sprite files whose frame count promises more frames than their bytes can
// hold: the lists stay as small as the data, so a few hostile bytes cannot
// make tens of thousands of blank frames, while whole files keep every frame
// of their count, blank ones included.
#include <gtest/gtest.h>

#include "gfx/image_list.h"
#include "support/fixtures.h"

namespace quenby {
namespace {

using testing::Bytes;
using testing::solidFrame;

// The file with its frame count replaced.
Bytes withCount(int count, Bytes file) {
    file[0] = std::uint8_t(count >> 8);
    file[1] = std::uint8_t(count);
    return file;
}

TEST(HostileSpriteFileTest, FrameCountIsBoundByTheBytes) {
    const Bytes oneFrame = writeAni({solidFrame(2, 2, 7)});
    const Bytes threeFrames =
        writeAni({solidFrame(2, 2, 7), solidFrame(3, 1, 8), solidFrame(1, 1, 9)});
    struct Case {
        const char* what;
        Bytes file;
        int frames;
        int firstWidth;
        int lastWidth;
    };
    const Case cases[] = {
        // Two bytes that name 65535 frames and hold none.
        {"count only", {0xFF, 0xFF}, 1, 16, 16},
        {"count and one frame", withCount(0xFFFF, oneFrame), 1, 2, 2},
        {"whole file", threeFrames, 3, 2, 1},
        {"count of none", withCount(0, oneFrame), 0, 0, 0},
        // A frame that does not decode but whose bytes are there stays blank.
        {"garbage frame",
         withCount(2,
                   [&] {
                       Bytes bytes = oneFrame;
                       bytes.insert(bytes.end(), 13, 0x55);
                       return bytes;
                   }()),
         2, 2, 16},
    };
    for (const Case& c : cases) {
        testing::ScopedResources resources({{247, testing::makeArchive({{"x.ani", c.file}})}});
        openArchive(247);
        ImageList list;
        ASSERT_TRUE(list.load("x.ani")) << c.what;
        EXPECT_EQ(list.count(), c.frames) << c.what;
        IndexedImageList indexed;
        ASSERT_TRUE(indexed.load("x.ani")) << c.what;
        EXPECT_EQ(indexed.count(), c.frames) << c.what;
        if (c.frames > 0) {
            EXPECT_EQ(list.frame(0)->width(), c.firstWidth) << c.what;
            EXPECT_EQ(indexed.select(0)->width(), c.firstWidth) << c.what;
            EXPECT_EQ(list.last()->width(), c.lastWidth) << c.what;
        }
    }
}

}  // namespace
}  // namespace quenby
