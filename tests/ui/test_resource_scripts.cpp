/*
 * Checks the parsers of the menu and dialog scripts and the Windows-1252 conversion. The scripts
 * built into the program are fetched by type and number, parsed, and compared with the numbers,
 * texts and flags that the rest of the program counts on. Short broken scripts, passed in through
 * bytesOf(), must be refused as a whole. The conversion is tried both ways with the same pairs.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/embedded_resources.h"
#include "ui/dialog_template.h"
#include "ui/menu.h"
#include "ui/windows1252.h"

namespace quenby {
namespace {

// Points into the string without owning it. A temporary made from a literal lives to the end of
// the full expression, long enough for a parse in the same statement but not for a span that is
// kept.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(MenuResource, Menu128HasTheFourMenusAndTheBlankItem) {
    auto bytes = embeddedResources().find(ResourceType::Menu, 128);
    ASSERT_TRUE(bytes);
    auto menu = parseMenu(*bytes);
    ASSERT_TRUE(menu);
    // Asserted, not just expected, since the items are reached by index below.
    ASSERT_EQ(menu->items.size(), 5u);
    const char* titles[] = {"[mnu_game]", "[mnu_info]", "[mnu_inet]", "[mnu_settings]"};
    // Inställningar: music on, off, its volume; a line; effects on, off,
    // their volume; a line; the language; a line; full screen and the four
    // zooms; a line; the automatic pause; the mute switch; the keys; the hidden line
    // that says why the settings are not saved. Spel: new game, start,
    // pause, the high scores, the best and the last game watched, quit.
    const std::size_t counts[] = {7, 3, 6, 20};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(menu->items[i].popup);
        EXPECT_EQ(menu->items[i].text, titles[i]);
        EXPECT_EQ(menu->items[i].items.size(), counts[i]);
    }
    EXPECT_EQ(menu->items[0].items[1].id, 40028);
    EXPECT_EQ(menu->items[0].items[2].text, "[mnu_game_pause]");
    EXPECT_EQ(menu->items[0].items[3].text, "[mnu_game_highscores]");
    EXPECT_EQ(menu->items[0].items[4].id, 40173);
    EXPECT_EQ(menu->items[0].items[5].text, "[mnu_game_watch_last]");
    EXPECT_EQ(menu->items[2].items[4].id, 40039);
    EXPECT_EQ(menu->items[2].items[5].id, 40050);
    const std::vector<MenuItem>& settings = menu->items[3].items;
    EXPECT_TRUE(settings[3].separator);
    EXPECT_TRUE(settings[7].separator);
    struct Choice {
        std::size_t at;
        const char* title;
        std::vector<int> ids;
    };
    for (const Choice& choice :
         {Choice{2, "[mnu_settings_mus_volume]", {40110, 40111, 40112, 40113, 40114}},
          Choice{6, "[mnu_settings_sfx_volume]", {40120, 40121, 40122, 40123, 40124}},
          Choice{8, "[mnu_settings_lang]", {40101, 40102}}}) {
        const MenuItem& popup = settings[choice.at];
        EXPECT_TRUE(popup.popup) << choice.title;
        EXPECT_EQ(popup.text, choice.title);
        std::vector<int> ids;
        for (const MenuItem& item : popup.items) ids.push_back(item.id);
        // Comparing whole lists catches a missing, an extra and a misplaced entry alike.
        EXPECT_EQ(ids, choice.ids) << choice.title;
    }
    EXPECT_TRUE(settings[9].separator);
    EXPECT_EQ(settings[10].id, 40161);
    EXPECT_EQ(settings[10].text, "[mnu_settings_fullscreen]");
    EXPECT_EQ(settings[14].id, 40165);
    EXPECT_TRUE(settings[15].separator);
    EXPECT_EQ(settings[16].text, "[mnu_settings_autopause]");
    EXPECT_EQ(settings[17].id, 40169);
    EXPECT_EQ(settings[17].text, "[mnu_settings_mute]");
    EXPECT_EQ(settings[18].id, 40172);
    EXPECT_EQ(settings[18].text, "[mnu_settings_keys]");
    EXPECT_EQ(settings[19].id, 40167);
    EXPECT_EQ(settings[19].text, "[settings_unsaved]");
    EXPECT_FALSE(settings[19].enabled);
    const MenuItem& blank = menu->items[4];
    // 65535 is the highest number that 16 bits hold; the test of malformed scripts has 70000
    // refused.
    EXPECT_EQ(blank.id, 65535);
    EXPECT_EQ(blank.text, " ");
    EXPECT_FALSE(blank.enabled);
}

TEST(MenuResource, RejectsMalformedScripts) {
    // One flaw each: a popup without its END, an END without a popup, no number, two texts, a
    // number too high, an open quote, an unknown word and a number with a letter stuck to it. The
    // last nests five popups, and each has its END.
    for (const char* script :
         {"POPUP \"a\"\n", "END\n", "ITEM \"no id\"\n", "ITEM 1 \"a\" \"b\"\n",
          "ITEM 70000 \"a\"\n", "ITEM 1 \"unterminated\n", "FOO 1 \"a\"\n", "ITEM 1x \"a\"\n",
          "POPUP \"1\"\nPOPUP \"2\"\nPOPUP \"3\"\nPOPUP \"4\"\nPOPUP "
          "\"5\"\nEND\nEND\nEND\nEND\nEND\n"}) {
        EXPECT_FALSE(parseMenu(bytesOf(script))) << script;
    }
    // Comments, blank lines and escaped quotes are accepted, which also shows that the parser
    // doesn't simply refuse everything.
    EXPECT_TRUE(parseMenu(bytesOf("# only a comment\n\nITEM 5 \"say \\\"hi\\\"\"\n")));
}

struct DialogCase {
    int id;
    int width, height;
    std::size_t controls;
    bool systemMenu;
};

// The instantiated tests run as Embedded/DialogResources, so the plain tests named DialogResources
// below form a suite of their own and don't use this class.
class DialogResources : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogResources, ParseWithTheirSizes) {
    auto bytes = embeddedResources().find(ResourceType::Dialog, GetParam().id);
    ASSERT_TRUE(bytes);
    auto dialog = parseDialog(*bytes);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->width, GetParam().width);
    EXPECT_EQ(dialog->height, GetParam().height);
    EXPECT_EQ(dialog->controls.size(), GetParam().controls);
    EXPECT_EQ(dialog->systemMenu, GetParam().systemMenu);
    EXPECT_EQ(dialog->fontPoints, 8);
    EXPECT_EQ(dialog->fontFamily, "MS Sans Serif");
}

INSTANTIATE_TEST_SUITE_P(Embedded, DialogResources,
                         ::testing::Values(DialogCase{129, 277, 169, 2, false},
                                           DialogCase{131, 236, 170, 8, false},
                                           DialogCase{135, 182, 85, 3, true},
                                           DialogCase{380, 186, 167, 7, true}),
                         [](const ::testing::TestParamInfo<DialogCase>& info) {
                             return "Dialog" + std::to_string(info.param.id);
                         });

TEST(DialogResources, ControlsKeepTheirPlacesAndFlags) {
    auto dialog = parseDialog(*embeddedResources().find(ResourceType::Dialog, 131));
    ASSERT_TRUE(dialog);
    const ControlTemplate* password = dialog->find(1004);
    ASSERT_TRUE(password);
    EXPECT_EQ(password->kind, ControlKind::Edit);
    EXPECT_TRUE(password->password);
    EXPECT_EQ(password->x, 12);
    EXPECT_EQ(password->y, 117);
    EXPECT_EQ(password->width, 215);
    const ControlTemplate* group = dialog->find(1006);
    ASSERT_TRUE(group);
    // \xE4 is "ä" as a single Windows-1252 byte: the parser hands texts on in that code page, not
    // as UTF-8.
    EXPECT_EQ(group->text, "Anv\xE4ndarnamn / Username (e-mail)");
    EXPECT_EQ(dialog->find(1)->kind, ControlKind::DefaultPushButton);
    // An unknown number gives null, so callers must check before they use the result.
    EXPECT_EQ(dialog->find(9999), nullptr);
}

TEST(DialogResources, RejectsMalformedScripts) {
    // Among the flaws are a control before the DIALOG line, a missing height, three numbers where
    // four are needed, an unknown kind, two kinds at once, a font of size 0 and sizes out of range
    // (99999 and 3000).
    for (const char* script :
         {"", "CONTROL 1 PUSHBUTTON \"a\" 1 2 3 4\n", "DIALOG 10\n", "DIALOG 10 10 EXTRA\n",
          "DIALOG 10 10\nCONTROL 1 PUSHBUTTON \"a\" 1 2 3\n",
          "DIALOG 10 10\nCONTROL 1 WIDGET \"a\" 1 2 3 4\n",
          "DIALOG 10 10\nCONTROL 1 PUSHBUTTON EDIT \"a\" 1 2 3 4\n",
          "DIALOG 10 10\nCONTROL 1 PUSHBUTTON \"a\" 1 2 3 99999\n", "DIALOG 10 10\nSTYLE WOBBLY\n",
          "DIALOG 10 10\nFONT 0 \"x\"\n", "DIALOG 3000 10\n"}) {
        EXPECT_FALSE(parseDialog(bytesOf(script))) << script;
    }
}

TEST(Windows1252, ConvertsBothWays) {
    struct Case {
        std::string utf8;
        std::string cp1252;
    };
    // The euro sign and the dash are bytes 0x80 and 0x96, in the range where Windows-1252 differs
    // from Latin-1, so a plain copy of code points would fail here. In such literals the character
    // after a \x escape must not be a hex digit, or it would become part of the escape.
    for (const Case& c :
         {Case{"abc", "abc"}, Case{"T\xC3\xA4vling \xC3\xA5\xC3\xB6", "T\xE4vling \xE5\xF6"},
          Case{"\xE2\x82\xAC \xE2\x80\x93", "\x80 \x96"}, Case{"", ""}}) {
        EXPECT_EQ(utf8ToWindows1252(c.utf8), c.cp1252) << c.utf8;
        EXPECT_EQ(windows1252ToUtf8(c.cp1252), c.utf8) << c.utf8;
    }
    // Characters outside the code page, broken and overlong sequences.
    for (const char* bad : {"\xE4\xB8\xAD", "\xC3", "\x80", "\xC0\xAF", "\xF0\x9F\x98\x80"}) {
        // In order: a Chinese character, a lead byte with nothing after it, a continuation byte on
        // its own, "/" spelled in two bytes, and an emoji. The result is no text at all, not one
        // with substitutes.
        EXPECT_FALSE(utf8ToWindows1252(bad)) << bad;
    }
    // Windows-1252 leaves 0x81 undefined; this way round it becomes the replacement character
    // instead of a failure.
    EXPECT_EQ(windows1252ToCodePoint(0x81), U'\uFFFD');
}

}  // namespace
}  // namespace quenby
