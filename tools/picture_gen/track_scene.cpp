/*
 * Rebuilds game scenes from a finished archive and font strip. load must succeed first: it reads
 * the sprite lists and derives the track tiles, extra frames and text glyphs. generate then fills
 * the table of track cells and the actor list from a seed, and drawTrack and drawScreen render
 * both, while the title and advertisement pictures need only load. Tiles are drawn first, actors
 * over them from high z to low, then the status bar and text.
 */
#include "picture_gen/track_scene.h"

#include <algorithm>

#include "gfx/data_stream.h"
#include "gfx/palette.h"
#include "gfx/screen_surface.h"

namespace quenby::pictures {
namespace {

// Picked by level % 4, as are the frames of schools_ and signs_, so the three orders have to
// agree.
const char* const kSchoolNames[4] = {"Suckertown", "Squareville", "Shitcreek", "Nerdville"};
// A character's position here is its column in the font strip: '0' is 0, '#' is 11 and 'a' is 20.
// The accented letters are single Latin-1 bytes, which keeps one byte per column.
const char* const kGlyphOrder =
    "0123456789:#.+-*/=, abcdefghijklmnopqrstuvwxyz\xE5\xE4\xF6!?\"'()&@~_\\<>;[]"
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC5\xC4\xD6";

// The next column types after each type; -1 marks an empty entry.
const int kTransitions[11][6] = {
    {0, 0, 1, 5, -1, -1},     {2, 3, 4, -1, -1, -1},    {0, 0, 1, 1, 5, -1},
    {2, 4, -1, -1, -1, -1},   {2, 3, -1, -1, -1, -1},   {6, 6, 10, -1, -1, -1},
    {0, 0, 1, 1, -1, -1},     {-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1},
    {-1, -1, -1, -1, -1, -1}, {6, -1, -1, -1, -1, -1}};

// True when c lies fewer than n columns to the right of last: with last 10 and n 4, columns 11 to
// 13 are refused and 14 is allowed. A last further right never refuses, so a value left from an
// earlier level doesn't block the start of the next.
bool spacingRefuses(int c, int last, int n) {
    return c - last < n && c > last;
}

// The palette must be applied before the load, since the sprites are converted with the palette in
// force at that moment.
void loadWithPalette(ImageList& list, const char* name, Palette& palette) {
    palette.apply();
    list.load(name);
}

}  // namespace

bool TrackScene::load(const std::string& archivePath, const std::string& stripPath) {
    {
        // Opened only to find out whether the strip can be read, before font_ loads it.
        DataStream strip;
        if (!strip.open(stripPath)) return false;
    }
    font_.load(stripPath);
    openArchive(archivePath);
    if (resourceArchive().size() == 0) return false;

    Palette introPalette, gamePalette, adPalette;
    introPalette.load("intro.pal");
    gamePalette.load("game.pal");
    adPalette.load("ad1.pal");
    loadWithPalette(intro_, "intro.ani", introPalette);
    gamePalette.apply();
    const std::pair<ImageList*, const char*> lists[] = {{&asphalt_, "asfalt.ani"},
                                                        {&girls_, "bitch.ani"},
                                                        {&nerds_, "guy.ani"},
                                                        {&teachers_, "slips.ani"},
                                                        {&teacherMasks_, "slips_mask.ani"},
                                                        {&tileSource_, "spelplan.ani"},
                                                        {&hud_, "font.ani"},
                                                        {&cans_, "beercan.ani"},
                                                        {&car_, "bilen.ani"},
                                                        {&carMasks_, "bilen_mask.ani"},
                                                        {&bystanders_, "statist.ani"},
                                                        {&passengers_[0], "orvel.ani"},
                                                        {&passengers_[1], "pemko.ani"},
                                                        {&passengers_[2], "ruzzo.ani"},
                                                        {&passengers_[3], "damli.ani"},
                                                        {&obstacles_, "hinder.ani"},
                                                        {&obstacleMasks_, "hinder_mask.ani"},
                                                        {&hearts_, "heart.ani"},
                                                        {&lives_, "liv.ani"},
                                                        {&splash_, "splash.ani"},
                                                        {&schools_, "school.ani"},
                                                        {&paradeGirls_, "t_girls.ani"},
                                                        {&signs_, "school_skylt.ani"},
                                                        {&logo_, "quenby.ani"},
                                                        {&band_, "bm_boys.ani"}};
    for (const auto& [list, name] : lists) list->load(name);
    loadWithPalette(ads_[0], "annons1.ani", adPalette);
    adPalette.load("ad2.pal");
    loadWithPalette(ads_[1], "annons2.ani", adPalette);
    adPalette.load("ad4.pal");
    loadWithPalette(ads_[2], "annons4.ani", adPalette);
    closeArchive();
    // The advertisements leave their own palette applied, so the game's is put back before the
    // frames below are built.
    gamePalette.apply();
    // These counts back the fixed frame numbers used later: tiles take frames 0 to 10 of
    // tileSource_ and 0 to 5 of asphalt_, and drawHud goes up to frame 14. Two teacher frames also
    // make the one appended below number 2.
    if (intro_.count() != 1 || tileSource_.count() != 11 || asphalt_.count() != 6 ||
        teachers_.count() != 2 || cans_.count() != 3 || hud_.count() != 15 || car_.count() != 3 ||
        ads_[2].count() != 2) {
        return false;
    }

    // The knocked-over teacher and the rotated cans, as the game builds them.
    Surface* fallen = teachers_.appendNew(65, 65);
    fallen->fill(0);
    fallen->draw(*teachers_.frame(1), 20, 0);
    fallen->rotate90();
    // Transparency and masks are worked out after the turn, so that they describe the rotated
    // pixels.
    fallen->scanTransparency();
    fallen->buildMasks();
    // With three cans loaded, the turned copies of frames 0 and 1 become frames 3 and 4.
    for (int i = 0; i < 2; ++i) {
        Surface* copy = cans_.appendCopy(*cans_.frame(i));
        copy->rotate90();
        copy->buildMasks();
        copy->buildRuns();
    }
    // Track tiles 0..16.
    for (int i = 0; i < 17; ++i) {
        Surface* tile = tiles_.appendNew(kTile, 75);
        tile->fill(0);
        // Every tile starts as plain asphalt. Tile 5 gets track frame 5 on top, tile 11 stays
        // bare, and tile 14 gets asphalt frame 3.
        tile->draw(*asphalt_.frame(0), 0, 0);
        if (i <= 10) tile->draw(*tileSource_.frame(i), 0, 0);
        if (i >= 12) tile->draw(*asphalt_.frame(i - 11), 0, 0);
    }
    hud_.frame(12)->fadeAlpha(128);
    // The runs are built after the fade so that they come from the changed alpha values.
    hud_.frame(12)->buildRuns();
    hud_.frame(11)->fadeAlpha(64);
    hud_.frame(11)->buildRuns();
    // The text boxes cut the strip into 8 x 14 glyphs.
    if (font_.count() == 1) {
        const Surface& strip = *font_.frame(0);
        for (int i = 0; i < strip.width() / 8; ++i) {
            auto glyph = std::make_unique<Surface>(8, 14);
            glyph->fill(0);
            // Shifting the strip left by whole glyphs brings column i into the 8-pixel surface:
            // 'a', column 20, is drawn from -160.
            glyph->draw(strip, -8 * i, 0);
            glyph->scanTransparency();
            glyphs_.push_back(std::move(glyph));
        }
    }
    return true;
}

// n must be above 0. Each call advances the generator, so adding, dropping or reordering calls
// changes the rest of the level for a given seed.
int TrackScene::random(int n) {
    return int(rng_() % std::uint32_t(n));
}

void TrackScene::add(ImageList& list, int frame, float x, float y, float z) {
    actors_.push_back({list.frame(frame), x, y, z});
}

// Works from left to right, choosing each column's type from the one before it. Row 3 of the cells
// holds the type itself, which is also its tile number; the rows above get tiles that suit it.
void TrackScene::generate(std::uint32_t seed, int level) {
    rng_.seed(seed);
    level_ = level;
    cells_.assign(kColumns * kRows, 11);
    actors_.clear();
    int prev = 0;
    // Cells are stored column by column, and the drawing methods use the same formula.
    auto cell = [&](int c, int r) -> int& { return cells_[size_t(c * kRows + r)]; };
    // The first six columns are fixed, because prev starts at 0 and fixed columns don't change it.
    // Near the right end random columns go on until prev is 0, 2 or 6, so a sequence such as 5,
    // 10, 6 isn't cut short.
    for (int c = 0; c < kColumns; ++c) {
        bool randomColumn =
            (c >= 6 && kColumns - c >= 10) || !(prev == 0 || prev == 2 || prev == 6);
        if (randomColumn) {
            int type = -1;
            while (type < 0) type = kTransitions[prev][random(6)];
            if (type == 4 && random(3) == 0) {
                // Tiles 8 and 9 form a pair across two columns, so the top cell of the previous
                // column is overwritten. c - 1 is valid because type 4 can't occur before column
                // 6.
                cell(c, 0) = 9;
                cell(c - 1, 0) = 8;
            } else if (type == 10) {
                cell(c, 0) = 11;
            } else if (type == 5) {
                // The top row opens with tile 8, either here or one column earlier, and type 6
                // closes it with tile 9. Types 5, 10, 6 thus give 8, 11, 9, or 8, 11, 11, 9 with
                // the early start.
                if (random(2) == 1) {
                    cell(c, 0) = 8;
                } else {
                    cell(c - 1, 0) = 8;
                    cell(c, 0) = 11;
                }
            } else if (type == 6) {
                cell(c, 0) = 9;
                // Obstacles alternate between the upper edge, frames 2 and 3, and the lower edge,
                // frames 0 and 1.
                if (obstacleFromTop_) {
                    add(obstacles_, 2 + random(2), 105.0f * c + 15, 0, 0);
                    obstacleFromTop_ = false;
                } else {
                    // Shown part way across, so that it is visible in the picture.
                    add(obstacles_, random(2), 105.0f * c + 15, 270, -270);
                    obstacleFromTop_ = true;
                }
            } else {
                cell(c, 0) = 7;
            }
            // One cell in ten here, and one in twenty in the next row, gets an asphalt variant
            // over the plain tile 11.
            cell(c, 1) = random(10) == 0 ? 13 + random(4) : 11;
            cell(c, 2) = random(20) == 0 ? 12 + random(5) : 11;
            cell(c, 3) = type;
            if (c >= 6 && kColumns - c >= 6) placeEncounterOrTeacher(type, c);
            prev = type;
        } else {
            cell(c, 0) = 7;
            cell(c, 1) = 11;
            cell(c, 2) = c == 3 ? 12 : 11;
            // Columns 1 to 3 were already written as type 0; this replaces them with the sequence
            // 1, 4, 2, which the transition table also permits.
            if (c == 4) {
                cell(1, 3) = 1;
                cell(2, 3) = 4;
                cell(3, 3) = 2;
            }
            cell(c, 3) = 0;
        }
        placeDecoration(prev, c);
    }
    // Both stand about two columns before the end. The sign's z is one lower, so it is drawn over
    // the school.
    add(schools_, level % 4, kColumns * 105.0f - 210, 80, 100);
    add(signs_, level % 4, kColumns * 105.0f - 244, 17, 99);
}

void TrackScene::placeEncounterOrTeacher(int type, int c) {
    // Only types 0, 1 and 4 get past this test. Half of those columns stay empty, and the rest
    // split evenly between an encounter and a teacher, unless the spacing refuses.
    if (type == 2 || type == 3 || type == 5 || type == 6 || type == 10) return;
    if (random(2) == 1) return;
    if (random(2) == 0) {
        if (spacingRefuses(c, lastEncounter_, 4)) return;
        lastEncounter_ = c;
        float nx = 105.0f * c + 20, gx = 105.0f * c - 25, y = 260;
        float ngx = 0, ggx = 0;
        if (type == 0 || type == 1) y -= 35;
        // The offsets move the pair to suit the column type: for type 4 in column 10 the nerds_
        // figure stands at x 1120 and the girls_ figure at 1080, both at y 225.
        if (type == 4) {
            y -= 35;
            ngx = 50;
            ggx = 55;
        }
        if (type == 1) {
            ngx = 30;
            ggx = 30;
        }
        // A mix of guarded girls and freed ones (nerd drinking), as in play.
        bool freed = random(3) == 0;
        int girlFrame = random(2);
        // Frame 0 goes with girls_ frames 2 and 3, frames 1 to 3 with girls_ frames 0 and 1, so
        // both calls must use the same freed value.
        add(nerds_, freed ? 1 + random(3) : 0, nx + ngx, y, -y);
        add(girls_, freed ? girlFrame : girlFrame + 2, gx + ggx, y, -y);
        // The heart shares the z of the figure below it and is added later, so the stable sort
        // draws it on top.
        if (freed) add(hearts_, random(2), gx + ggx, y - 32, -y);
    } else {
        if (spacingRefuses(c, lastTeacher_, 4)) return;
        lastTeacher_ = c;
        int r = random(2);
        float y = 75.0f * r + 80;
        // Frame 2 is the fallen teacher that load appends; it appears one time in six. y is 80 or
        // 155.
        add(teachers_, random(6) == 0 ? 2 : random(2), 105.0f * c + 20, y, -y);
    }
}

void TrackScene::placeDecoration(int type, int c) {
    if (random(2) == 0) return;
    // k is drawn before the column is checked, so moving this line below the test would change
    // later draws for the same seed.
    int k = random(6);
    if (type == 5 || type == 6 || type == 10 || c < 6 || kColumns - c < 8) return;
    if (k == 0 || k == 3) {
        add(bystanders_, k, 105.0f * c + 50, 280, -280);
    } else if (k == 1 || k == 2) {
        if (k == 1 && spacingRefuses(c, lastBystander_, 4)) return;
        if (k == 1) lastBystander_ = c;
        // z 250 is the highest in the scene, so these figures are drawn first and end up behind
        // the other actors.
        add(bystanders_, k, 105.0f * c, 80.0f + random(200), 250);
    } else {
        if (spacingRefuses(c, lastFixed_, 2)) return;
        lastFixed_ = c;
        float y = 80.0f + random(200);
        // An obstacle with a bystander 60 pixels to its left or right. The spacing of 2 only keeps
        // such groups out of adjacent columns.
        add(obstacles_, 4, 105.0f * c, y, -y);
        add(bystanders_, 0, 105.0f * c + (random(2) == 1 ? 60 : -60), y, -y);
    }
}

void TrackScene::drawActors(Surface& target, int scrollX, const std::vector<Placed>& actors) const {
    std::vector<Placed> sorted = actors;
    // Higher z is drawn first. Most actors use z = -y, so one at y 155 covers one at y 80. Equal z
    // keeps the order of adding, which layered sprites such as the car depend on.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Placed& a, const Placed& b) { return a.z > b.z; });
    for (const Placed& a : sorted) {
        // x and y give the place of the frame's anchor point, not of its corner.
        target.draw(*a.frame, int(a.x) - scrollX - a.frame->anchorX, int(a.y) - a.frame->anchorY);
    }
}

std::unique_ptr<Surface> TrackScene::drawTrack() const {
    // The height of 300 holds four tile rows of 75 pixels.
    auto out = std::make_unique<Surface>(kColumns * kTile, 300);
    out->fill(0xFF000000);
    for (int c = 0; c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            out->draw(*tiles_.frame(cells_[size_t(c * kRows + r)]), c * kTile, r * 75);
        }
    }
    drawActors(*out, 0, actors_);
    return out;
}

// The text is read byte by byte in the encoding of kGlyphOrder. In UTF-8 an accented letter would
// be two unknown bytes and show as two '#'.
void TrackScene::drawText(Surface& target, int x, int y, const std::string& text,
                          std::uint32_t colour) const {
    std::string order = kGlyphOrder;
    int column = 0, row = 0;
    for (char ch : text) {
        if (ch == '\n') {
            column = 0;
            ++row;
            continue;
        }
        if (ch != ' ') {
            size_t g = order.find(ch);
            if (g == std::string::npos) g = 11;
            if (g < glyphs_.size()) {
                // The glyph is recoloured in a copy, so glyphs_ keeps its pixels for the next call
                // and colour.
                Surface glyph(8, 14);
                glyph.fill(0);
                glyph.draw(*glyphs_[g], 0, 0);
                for (int py = 0; py < 14; ++py) {
                    for (int px = 0; px < 8; ++px) {
                        // Pixels with any alpha become fully opaque in the wanted colour; the
                        // others stay clear.
                        if (glyph.pixel(px, py) >> 24) glyph.setPixel(0xFF000000 | colour, px, py);
                    }
                }
                glyph.scanTransparency();
                target.draw(glyph, x + column * 8, y + row * 14);
            }
        }
        ++column;
    }
}

void TrackScene::drawHud(Surface& target, int percent, int score) const {
    ImageList& hud = hud_;
    ImageList& lives = lives_;
    auto centred = [&](const Surface& s, int x, int y) {
        target.draw(s, x - s.anchorX, y - s.anchorY);
    };
    centred(*hud.frame(12), 210, 291);
    centred(*hud.frame(13), 400, 291);
    centred(*hud.frame(14), 180, 291);
    // The marker moves 1.7 pixels per percent: x is 210 at 0, 295 at 50 and 380 at 100.
    centred(*hud.frame(11), int(210 + percent * 1.7f), 289);
    centred(*hud.frame(10), 90, 291);
    for (int i = 0; i < 4; ++i) centred(*lives.frame(i), 14 * i + 10, 291);
    std::string digits = std::to_string(score);
    int step = hud.frame(0)->width() + 1;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Digits are hud frames 0 to 9, spaced by the width of frame 0, so the score must not be
        // negative.
        target.draw(*hud.frame(digits[i] - '0'), 120 + int(i) * step, 285);
    }
}

std::unique_ptr<Surface> TrackScene::drawScreen(int scrollX, float carX, float carY,
                                                bool endScene) const {
    auto out = std::make_unique<Surface>(420, 300);
    out->fill(0xFF000000);
    // Five columns are drawn because a scrolled view shows parts of both outer ones: with
    // 105-pixel columns and scrollX 50 they start at -50, 55, 160, 265 and 370. scrollX must not
    // be negative.
    for (int c = scrollX / kTile; c <= scrollX / kTile + 4 && c < kColumns; ++c) {
        for (int r = 0; r < kRows; ++r) {
            out->draw(*tiles_.frame(cells_[size_t(c * kRows + r)]), c * kTile - scrollX, r * 75);
        }
    }
    // The car and its companions go into a copy, so actors_ stays as generate left it and further
    // screens can be drawn from the same level.
    std::vector<Placed> actors = actors_;
    auto put = [&](ImageList& list, int frame, float x, float y, float z) {
        actors.push_back({list.frame(frame), x, y, z});
    };
    if (endScene) {
        float end = kColumns * 105.0f;
        put(car_, 0, carX, carY, -carY);
        put(car_, 2, carX, carY, -carY - 1);
        // This x equals the end minus 244, the same as the sign's, so band, logo and sign share
        // one anchor column. z 73 puts the band before the sign but behind the parade.
        put(band_, 1, (kColumns - 2) * 105.0f - 34, 107, 73);
        // Two groups of four spread outwards in steps of 16, from 0 to the left and from 100 to
        // the right, each using frames 0 to 3.
        const int dx[8] = {0, 100, -16, 116, -32, 132, -48, 148};
        for (int i = 0; i < 8; ++i) put(paradeGirls_, i % 4, end - 296 + dx[i], 106, 0);
        put(logo_, 0, (kColumns - 2) * 105.0f - 34, 19, 0);
    } else {
        // Has the same z as the next frame and must be added first to lie beneath it.
        put(car_, 1, carX - 10, carY, -carY);
        put(car_, 0, carX, carY, -carY);
        for (int i = 0; i < 4; ++i) put(passengers_[i], 0, carX, carY, -carY - 1);
        put(hearts_, 0, carX - 25, carY - 30, -carY - 20);
        put(splash_, 0, carX + 200, carY + 40, -300);
    }
    drawActors(*out, scrollX, actors);
    drawHud(*out, int((carX * 100) / (kColumns * 105.0f)), endScene ? 1285 : 340);
    // The level caption appears only while the car is near the start. level_ counts from 0, so the
    // text adds 1.
    if (!endScene && carX < 200) {
        drawText(*out, 150, 110,
                 "     Level " + std::to_string(level_ + 1) + "\n" + kSchoolNames[level_ % 4] +
                     " High School",
                 0x000000);
    }
    return out;
}

std::unique_ptr<Surface> TrackScene::drawTitle() const {
    auto out = std::make_unique<Surface>(420, 300);
    out->fill(0xFF000000);
    out->draw(*intro_.frame(0), 0, 0);
    drawText(*out, 10, 277, "Tryck mellanslag...", 0x000000);
    return out;
}

std::unique_ptr<Surface> TrackScene::drawAdvertisement(int index) const {
    auto out = std::make_unique<Surface>(420, 300);
    out->fill(0xFF000000);
    ImageList& ad = ads_[index];
    out->draw(*ad.frame(0), 0, 0);
    out->draw(*ad.frame(1), 0, 0);
    // Index 1 is the game-over picture with white text. Its score is written out and matches the
    // 1285 that drawScreen shows in the end scene.
    drawText(*out, 190, 270,
             index == 1 ? "Spelet \xF6ver. Din po\xE4ng: 1285" : "Tryck mellanslag...",
             index == 1 ? 0xFFFFFF : 0x000000);
    return out;
}

}  // namespace quenby::pictures
