// The browser build's files: only those under the folder.
#include <gtest/gtest.h>

#include <fstream>

#include "portal/web_files.h"
#include "support/temp_folder.h"

namespace quenby::portal::test {
namespace {

// Each refused path tries a different way out of the folder or names something that is no served
// file. The accepted paths show that the checks don't refuse too much.
TEST(WebFiles, OnlyFilesUnderTheFolderAreServed) {
    quenby::test::TempFolder top;
    std::filesystem::path root = top.path() / "web";
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<!doctype html>";
    std::ofstream(root / "assets" / "game.wasm") << "wasm";
    std::ofstream(root / ".secret") << "no";
    std::ofstream(top.path() / "outside.txt") << "no";
    // This link leads out of root, so link.txt is refused; the next one stays inside, and
    // home.html resolves to index.html.
    std::filesystem::create_symlink(top.path() / "outside.txt", root / "link.txt");
    std::filesystem::create_symlink(root / "index.html", root / "home.html");

    // An empty path stands for index.html. Expected paths are canonical because webFile returns
    // them with links resolved.
    EXPECT_EQ(webFile(root, ""), std::filesystem::canonical(root / "index.html"));
    EXPECT_EQ(webFile(root, "assets/game.wasm"),
              std::filesystem::canonical(root / "assets" / "game.wasm"));
    EXPECT_EQ(webFile(root, "home.html"), std::filesystem::canonical(root / "index.html"));
    for (std::string_view bad :
         {"../outside.txt", "assets/../../outside.txt", "link.txt", ".secret", "assets",
          "assets//game.wasm", "missing.js", "assets\\game.wasm", "/etc/passwd"}) {
        EXPECT_EQ(webFile(root, bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace quenby::portal::test
