#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace quenby {

// The game's sprite files, in the order it loads them.
enum SpriteFile {
    SpriteIntro,
    SpriteAsphalt,
    SpriteGirl,
    SpriteNerd,
    SpriteTeacher,
    SpriteTeacherMask,
    SpriteTrackTiles,
    SpriteHud,
    SpriteCan,
    SpriteCar,
    SpriteCarMask,
    SpriteBystander,
    SpritePassenger1,
    SpritePassenger2,
    SpritePassenger3,
    SpritePassenger4,
    SpriteObstacle,
    SpriteObstacleMask,
    SpriteHeart,
    SpriteLife,
    SpriteSplash,
    SpriteSchool,
    SpriteParadeGirl,
    SpriteSchoolSign,
    SpriteLogo,
    SpriteBand,
    SpriteAd1,
    SpriteAd2,
    SpriteAd3,
    kSpriteFileCount,
};

// One sprite file of the archive: its member, the palette its frames are
// converted with, how many frames it holds and how many its alpha companion
// ("_a") holds, 0 when it has none.
struct SpriteAsset {
    SpriteFile file;
    const char* member;
    const char* palette;
    int frames;
    int alphaFrames;
};

// The game's asset set: every sprite file of the archive, each with its
// palette. The game loads from it; the content tests and the picture
// preview read it.
inline constexpr std::array<SpriteAsset, kSpriteFileCount> kSpriteAssets = {{
    {SpriteIntro, "intro.ani", "intro.pal", 1, 0},
    {SpriteAsphalt, "asfalt.ani", "game.pal", 6, 0},
    {SpriteGirl, "bitch.ani", "game.pal", 4, 0},
    {SpriteNerd, "guy.ani", "game.pal", 4, 0},
    {SpriteTeacher, "slips.ani", "game.pal", 2, 0},
    {SpriteTeacherMask, "slips_mask.ani", "game.pal", 2, 0},
    {SpriteTrackTiles, "spelplan.ani", "game.pal", 11, 0},
    {SpriteHud, "font.ani", "game.pal", 15, 0},
    {SpriteCan, "beercan.ani", "game.pal", 3, 0},
    {SpriteCar, "bilen.ani", "game.pal", 3, 1},
    {SpriteCarMask, "bilen_mask.ani", "game.pal", 1, 0},
    {SpriteBystander, "statist.ani", "game.pal", 5, 0},
    {SpritePassenger1, "orvel.ani", "game.pal", 3, 0},
    {SpritePassenger2, "pemko.ani", "game.pal", 2, 0},
    {SpritePassenger3, "ruzzo.ani", "game.pal", 2, 0},
    {SpritePassenger4, "damli.ani", "game.pal", 1, 0},
    {SpriteObstacle, "hinder.ani", "game.pal", 5, 0},
    {SpriteObstacleMask, "hinder_mask.ani", "game.pal", 5, 0},
    {SpriteHeart, "heart.ani", "game.pal", 2, 0},
    {SpriteLife, "liv.ani", "game.pal", 4, 0},
    {SpriteSplash, "splash.ani", "game.pal", 1, 0},
    {SpriteSchool, "school.ani", "game.pal", 4, 0},
    {SpriteParadeGirl, "t_girls.ani", "game.pal", 4, 0},
    {SpriteSchoolSign, "school_skylt.ani", "game.pal", 4, 0},
    {SpriteLogo, "quenby.ani", "game.pal", 1, 0},
    {SpriteBand, "bm_boys.ani", "game.pal", 2, 0},
    {SpriteAd1, "annons1.ani", "ad1.pal", 2, 0},
    {SpriteAd2, "annons2.ani", "ad2.pal", 2, 0},
    {SpriteAd3, "annons4.ani", "ad4.pal", 2, 0},
}};

// Each row sits at the index of its file.
constexpr bool spriteAssetsInOrder() {
    for (std::size_t i = 0; i < kSpriteAssets.size(); ++i) {
        if (kSpriteAssets[i].file != SpriteFile(i)) return false;
    }
    return true;
}
static_assert(spriteAssetsInOrder());

// The palettes of the asset set, each once, in the order they are first used.
inline std::vector<std::string_view> paletteAssets() {
    std::vector<std::string_view> palettes;
    for (const SpriteAsset& asset : kSpriteAssets) {
        if (std::find(palettes.begin(), palettes.end(), asset.palette) == palettes.end()) {
            palettes.push_back(asset.palette);
        }
    }
    return palettes;
}

// The picture archive and the font strip among the program's resources.
constexpr int kArchiveResource = 247;
constexpr int kFontResource = 248;

}  // namespace quenby
