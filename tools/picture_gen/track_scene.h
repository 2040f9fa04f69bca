#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gfx/image_list.h"
#include "gfx/surface.h"

namespace quenby::pictures {

// Loads the generated assets the way the game does (each list converted
// with its palette, tiles composed, rotated frames added) and lays out a
// sample level with its actors by the track rules, for looking at.
class TrackScene {
public:
    static constexpr int kColumns = 60;
    static constexpr int kTile = 105;
    static constexpr int kRows = 4;

    // Loads every list from the archive file and the font strip file.
    bool load(const std::string& archivePath, const std::string& stripPath);

    // A new track for level (0..3) from seed, with its actors.
    void generate(std::uint32_t seed, int level);

    // The whole track with its actors.
    std::unique_ptr<Surface> drawTrack() const;
    // The 420 x 300 view at scroll position scrollX, with the car at (carX,
    // carY) in track coordinates, the head-up display and, at the start, the
    // level title; endScene adds the won level end at the school.
    std::unique_ptr<Surface> drawScreen(int scrollX, float carX, float carY, bool endScene) const;
    // The title picture with its prompt, and advertisement i with its
    // overlay and prompt.
    std::unique_ptr<Surface> drawTitle() const;
    std::unique_ptr<Surface> drawAdvertisement(int index) const;

    // Writes text in the game's font with its top-left corner at (x, y), as
    // a text box does (one colour, 8 x 14 cells, newlines start a row).
    void drawText(Surface& target, int x, int y, const std::string& text,
                  std::uint32_t colour) const;

private:
    struct Placed {
        const Surface* frame;
        float x, y, z;
    };

    int random(int n);
    void placeEncounterOrTeacher(int type, int c);
    void placeDecoration(int type, int c);
    void add(ImageList& list, int frame, float x, float y, float z);
    void drawActors(Surface& target, int scrollX, const std::vector<Placed>& actors) const;
    void drawHud(Surface& target, int percent, int score) const;

    // Reading a frame of a list selects it, so the drawing functions change
    // the lists' current frames.
    mutable ImageList intro_, asphalt_, girls_, nerds_, teachers_, teacherMasks_, tileSource_, hud_,
        cans_, car_, carMasks_, bystanders_, obstacles_, obstacleMasks_, hearts_, lives_, splash_,
        schools_, paradeGirls_, signs_, logo_, band_, font_;
    mutable ImageList passengers_[4];
    mutable ImageList ads_[3];
    mutable ImageList tiles_;
    std::vector<std::unique_ptr<Surface>> glyphs_;

    std::mt19937 rng_;
    int level_ = 0;
    std::vector<int> cells_;  // column-major: cells_[c * kRows + r]
    std::vector<Placed> actors_;
    int lastEncounter_ = 0, lastTeacher_ = 0, lastBystander_ = 0, lastFixed_ = 0;
    bool obstacleFromTop_ = false;
};

}  // namespace quenby::pictures
