// The game on a damaged picture archive: members missing, cut short, full
// of rubbish, or an archive whose walk ends half way. What cannot be loaded
// shows as a blank, and the game still plays under the autopilot.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "game/car.h"
#include "game/game.h"
#include "gfx/data_stream.h"
#include "harness/autopilot_keys.h"
#include "harness/headless_game.h"
#include "platform/embedded_resources.h"
#include "writers/zip_writer.h"

namespace quenby {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Members = std::vector<std::pair<std::string, Bytes>>;

constexpr int kArchiveId = 247;

// Copies the names and bytes the walk reports, in its order, so the tests can alter them without
// touching the embedded data. If the archive is not found the list is empty, which both tests
// reject before they go on.
Members embeddedMembers() {
    Members members;
    auto archive = embeddedResources().find(ResourceType::RawData, kArchiveId);
    if (!archive) return members;
    DataStream stream;
    stream.borrow(archive->data(), std::uint32_t(archive->size()));
    walkArchive(stream, [&](std::string_view name, std::span<const std::uint8_t> data) {
        members.emplace_back(std::string(name), Bytes(data.begin(), data.end()));
        return false;
    });
    return members;
}

// The program's resources with the archive replaced.
class DamagedResources {
public:
    // The first entry points into archive_, not at the caller's bytes, so archive_ must stay
    // unchanged for as long as the table is in use.
    explicit DamagedResources(Bytes archive) : archive_(std::move(archive)) {
        std::vector<ResourceEntry> entries = {{ResourceType::RawData, kArchiveId, "",
                                               archive_.data(), archive_.data() + archive_.size()}};
        // Carries an embedded resource over by pointing at its original bytes. An id that is not
        // found is skipped, and the table then has no entry for it.
        auto keep = [&](ResourceType type, int id) {
            if (auto found = embeddedResources().find(type, id)) {
                entries.push_back({type, id, "", found->data(), found->data() + found->size()});
            }
        };
        keep(ResourceType::RawData, 248);
        for (int id = 271; id <= 275; ++id) keep(ResourceType::RawData, id);
        for (int id : {397, 398, 399, 400, 401, 402, 406}) keep(ResourceType::Wave, id);
        table_ = ResourceTable(std::move(entries));
    }
    // The destructor body runs before the members are destroyed, so the module setting is reset
    // while table_ and archive_ still exist.
    ~DamagedResources() { setModuleResources(nullptr); }

    const ResourceTable& table() const { return table_; }

private:
    Bytes archive_;
    ResourceTable table_;
};

// What a session of play showed.
struct Played {
    // Counts entries into the play world: in play on ticks 40 to 90 and again from 120 gives 2.
    int levelsStarted = 0;
    std::uint32_t ticks = 0;
    // Tells of the last tick in play on which the car had an image; it stays false if there was no
    // such tick.
    bool carBlank = false;
};

// The autopilot plays for the given ticks on the given resources.
Played play(const DamagedResources& resources, int ticks) {
    HeadlessGame headless(HeadlessOptions{.seed = 5, .resources = &resources.table()});
    Game& game = headless.game();
    AutopilotKeys pilot(headless.keys);
    Played played;
    bool inPlay = false;
    for (int i = 0; i < ticks; ++i) {
        // The keys are set before the tick so that this very tick can act on them.
        pilot.steer(game);
        headless.tick();
        bool nowInPlay = game.currentWorld() == &game.playWorld();
        if (nowInPlay && !inPlay) ++played.levelsStarted;
        inPlay = nowInPlay;
        if (nowInPlay && game.car() && game.car()->image()) {
            const Surface& image = *game.car()->image();
            // Blank means that the top eight bits, the alpha, are zero in all pixels. One pixel
            // with any alpha makes it false, and an image without pixels counts as blank.
            bool blank = true;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    blank = blank && (image.pixel(x, y) >> 24) == 0;
            }
            played.carBlank = blank;
        }
    }
    played.ticks = game.tickCount();
    return played;
}

// Writes a fresh archive around the altered members, so the damage lies in a member's contents or
// absence and not in the archive's own structure.
Bytes archiveOf(const Members& members) {
    StoredZipWriter zip;
    for (const auto& [name, data] : members) zip.add(name, data);
    return zip.finish();
}

enum class Damage { Missing, CutInHalf, Rubbish };

class MemberDamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(MemberDamageTest, EveryMemberInTurnAndTheGameStillPlays) {
    const Members whole = embeddedMembers();
    ASSERT_FALSE(whole.empty());
    // Seeded once, outside the loop: each member gets different rubbish, yet the whole run repeats
    // exactly.
    std::mt19937 random(247);
    for (std::size_t m = 0; m < whole.size(); ++m) {
        const std::string& name = whole[m].first;
        // Every round starts from the intact list, so just one member is damaged at a time.
        Members members = whole;
        switch (GetParam()) {
            case Damage::Missing:
                members.erase(members.begin() + std::ptrdiff_t(m));
                break;
            case Damage::CutInHalf:
                // Integer division rounds down: 7 bytes become 3, and a single byte leaves an
                // empty member that is still listed.
                members[m].second.resize(members[m].second.size() / 2);
                break;
            case Damage::Rubbish:
                for (std::uint8_t& byte : members[m].second) byte = std::uint8_t(random());
                break;
        }
        DamagedResources resources(archiveOf(members));
        // The 300 ticks must be enough for the autopilot to reach the play world at least once, as
        // the check on levelsStarted demands.
        Played played = play(resources, 300);
        EXPECT_GE(played.ticks, 300u) << name;
        EXPECT_GE(played.levelsStarted, 1) << name;
        if (name == "bilen.ani" && GetParam() == Damage::Missing) {
            EXPECT_TRUE(played.carBlank) << "the car without its pictures shows as a blank";
        }
    }
}

std::string damageName(Damage damage) {
    switch (damage) {
        case Damage::Missing:
            return "Missing";
        case Damage::CutInHalf:
            return "CutInHalf";
        case Damage::Rubbish:
            return "Rubbish";
    }
    return "Unknown";
}

// GoogleTest finds this through the argument's namespace and prints the name in place of raw bytes
// when it shows the parameter.
void PrintTo(Damage damage, std::ostream* out) {
    *out << damageName(damage);
}

INSTANTIATE_TEST_SUITE_P(Damages, MemberDamageTest,
                         ::testing::Values(Damage::Missing, Damage::CutInHalf, Damage::Rubbish),
                         [](const auto& info) { return damageName(info.param); });

// A local header that claims a compressed member ends the archive walk
// there: every member from it on is missing, and the game still plays.
TEST(AssetFaultTest, AnArchiveWhoseWalkEndsHalfWay) {
    const Members whole = embeddedMembers();
    ASSERT_FALSE(whole.empty());
    Bytes archive = archiveOf(whole);
    // The header of the member in the middle: find its name after a local
    // header signature and set its compression method to 8.
    const std::string& middle = whole[whole.size() / 2].first;
    // Zero doubles as "not found". The first local header sits at offset 0, so the middle member
    // must not be the first; with two or more members, size / 2 is at least 1.
    std::size_t at = 0;
    // A local header has 30 fixed bytes and then the name; the bound keeps the whole name
    // comparison inside the archive.
    for (std::size_t i = 0; i + 30 + middle.size() <= archive.size(); ++i) {
        if (archive[i] == 'P' && archive[i + 1] == 'K' && archive[i + 2] == 3 &&
            archive[i + 3] == 4 &&
            std::string_view(reinterpret_cast<const char*>(&archive[i + 30]), middle.size()) ==
                middle) {
            at = i;
            break;
        }
    }
    ASSERT_NE(at, 0u);
    // The method is a two-byte field at offset 8, low byte first, so changing this one byte turns
    // 0 (stored) into 8 (deflated) while the data itself stays as it was.
    archive[at + 8] = 8;
    DamagedResources resources(archive);
    Played played = play(resources, 1500);
    EXPECT_GE(played.ticks, 1500u);
    EXPECT_GE(played.levelsStarted, 1);
}

}  // namespace
}  // namespace quenby
