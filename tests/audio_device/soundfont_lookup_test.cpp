/*
 * Pins down how the soundfont search orders its places and which file it settles on. The candidate
 * tests compare the whole list of paths as text, touching no files. The last test builds a small
 * tree under the temporary directory and asks the finder to choose from it. Both functions take
 * their places as a SoundfontPlaces value, so the tests need not alter the environment.
 */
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

}  // namespace
}  // namespace quenby
