#include "platform/sdl/soundfont_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace quenby {
namespace {

TEST(SoundfontLookup, CandidatesComeInTheirOrder) {
    SoundfontPlaces places{"/env.sf2", "/build.sf2", "/fluid.sf3", "/a/:/b"};
    // Each font name is tried in both data directories before the next name: TimGM6mb in /b comes
    // ahead of FluidR3_GM in /a.
    std::vector<std::string> expected{"/env.sf2",
                                      "/build.sf2",
                                      "/fluid.sf3",
                                      "/usr/share/sounds/sf2/default-GM.sf2",
                                      "/a/sounds/sf2/TimGM6mb.sf2",
                                      "/b/sounds/sf2/TimGM6mb.sf2",
                                      "/a/sounds/sf2/FluidR3_GM.sf2",
                                      "/b/sounds/sf2/FluidR3_GM.sf2"};
    EXPECT_EQ(soundfontCandidates(places), expected);
}

TEST(SoundfontLookup, UnsetPlacesAreLeftOutAndTheDataDirectoriesDefault) {
    std::vector<std::string> expected{
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/local/share/sounds/sf2/TimGM6mb.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/local/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/FluidR3_GM.sf2"};
    EXPECT_EQ(soundfontCandidates(SoundfontPlaces{}), expected);
    // Empty entries of the list are skipped.
    auto withEmpty = soundfontCandidates(SoundfontPlaces{"", "", "", "::/c:"});
    // "::/c:" leaves just /c, which gives the fixed default path plus two font names under /c.
    EXPECT_EQ(withEmpty.size(), 3u);
    EXPECT_EQ(withEmpty[1], "/c/sounds/sf2/TimGM6mb.sf2");
}

TEST(SoundfontLookup, TheFirstExistingFileWins) {
    std::string dir = ::testing::TempDir() + "soundfont_lookup_" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    std::string data = dir + "/data";
    ::mkdir(data.c_str(), 0700);
    ::mkdir((data + "/sounds").c_str(), 0700);
    ::mkdir((data + "/sounds/sf2").c_str(), 0700);
    std::string fluidR3 = data + "/sounds/sf2/FluidR3_GM.sf2";
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // search.
    std::ofstream(fluidR3) << "x";
    // A directory and a dangling link named like soundfonts do not count.
    std::string folder = dir + "/folder.sf2";
    ::mkdir(folder.c_str(), 0700);
    // symlink fails if the name already exists, so a leftover link is removed first.
    std::string dangling = dir + "/dangling.sf2";
    ::unlink(dangling.c_str());
    ASSERT_EQ(::symlink((dir + "/nowhere").c_str(), dangling.c_str()), 0);

    // Pointing the default place away is not possible, so it only counts
    // when the machine lacks it.
    bool systemDefault = ::access("/usr/share/sounds/sf2/default-GM.sf2", F_OK) == 0;
    // All three named places fail here, and data holds no TimGM6mb, so the search must go on to
    // its last name.
    auto found = findSoundfont(SoundfontPlaces{folder, dangling, dir + "/missing.sf2", data});
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, systemDefault ? "/usr/share/sounds/sf2/default-GM.sf2" : fluidR3);

    std::string named = dir + "/named.sf2";
    std::ofstream(named) << "x";
    EXPECT_EQ(findSoundfont(SoundfontPlaces{named, folder, "", data}), named);
    EXPECT_EQ(findSoundfont(SoundfontPlaces{folder, named, "", data}), named);
}

// The first 36 bytes of a soundfont of the given version: RIFF, sfbk,
// the INFO list and its version chunk.
void writeSoundfontHead(const std::string& path, int version) {
    const unsigned char head[36] = {
        'R', 'I', 'F', 'F', 28,  0,   0, 0, 's', 'f', 'b',
        'k', 'L', 'I', 'S', 'T', 16,  0, 0, 0,   'I', 'N',
        'F', 'O', 'i', 'f', 'i', 'l', 4, 0, 0,   0,   std::uint8_t(version),
        0,   1,   0};
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(head), sizeof head);
}

TEST(SoundfontLookup, ASoundfont2OfTheSystemsComesBeforeASoundfont3) {
    std::string dir = ::testing::TempDir() + "soundfont_versions_" + std::to_string(::getpid());
    std::string data = dir + "/data";
    for (const std::string& folder : {dir, data, data + "/sounds", data + "/sounds/sf2"})
        ::mkdir(folder.c_str(), 0700);
    // FluidSynth's default names an SF3 file, as Debian's does.
    std::string fluidDefault = dir + "/default-GM.sf3", tim = data + "/sounds/sf2/TimGM6mb.sf2";
    writeSoundfontHead(fluidDefault, 3);
    writeSoundfontHead(tim, 2);
    bool systemDefault = ::access("/usr/share/sounds/sf2/default-GM.sf2", F_OK) == 0;
    EXPECT_EQ(findSoundfont(SoundfontPlaces{"", "", fluidDefault, data}),
              systemDefault ? "/usr/share/sounds/sf2/default-GM.sf2" : tim);
    // The SF3 file when the system has no other; an SF2 file named .sf3 is one.
    if (!systemDefault) {
        EXPECT_EQ(findSoundfont(SoundfontPlaces{"", "", fluidDefault, dir}), fluidDefault);
    }
    std::string named2 = dir + "/named.sf3";
    writeSoundfontHead(named2, 2);
    EXPECT_EQ(findSoundfont(SoundfontPlaces{"", "", named2, data}), named2);
    // What the player or the build names is taken whatever its version.
    EXPECT_EQ(findSoundfont(SoundfontPlaces{fluidDefault, "", "", data}), fluidDefault);
    EXPECT_EQ(findSoundfont(SoundfontPlaces{"", fluidDefault, "", data}), fluidDefault);
}

}  // namespace
}  // namespace quenby
