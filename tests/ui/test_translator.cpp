/*
 * Checks Translator against the string tables embedded in the program and against small tables
 * written out in the tests. A table is one string of records of the form |key|...|str|..., which
 * loadTable splits into keys and texts that translate then looks up. Loading also rewrites the
 * menu of an attached window and the captions of a button bar, so those tests attach their targets
 * first, load a table, and then read the texts back from the menu or bar. Names to fill in are
 * likewise set before the load they should affect. The tests share nothing but constant key lists
 * and helper functions, and build a new Translator each time.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/embedded_resources.h"
#include "ui/button_bar.h"
#include "ui/menu.h"
#include "ui/translator.h"

namespace quenby {
namespace {

using namespace std::string_literals;

// Copies a raw data resource into a string, one char per byte, with the size passed explicitly so
// that a zero byte would not end the copy early. A resource that is not found gives an empty
// string, which loads as a table without keys, so the key list comparisons then fail instead of a
// null result being read.
std::string embeddedTable(const char* name) {
    auto bytes = embeddedResources().find(ResourceType::RawData, name);
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// The first 68 keys of the Swedish table, in table order. The order matters because the tests
// compare whole vectors, and englishKeys() derives its list from this one, so an entry added,
// moved or removed here changes what is expected of both languages.
const std::vector<std::string> kSwedishKeys = {"[txt_info_gamerules_head]",
                                               "[txt_info_gamerules_body]",
                                               "[txt_info_compoinfo_head]",
                                               "[txt_info_compoinfo_body]",
                                               "[txt_info_comporules_head]",
                                               "[txt_info_comporules_body]",
                                               "[txt_info_zentivo_head]",
                                               "[txt_info_zentivo_body]",
                                               "[ok]",
                                               "[cancel]",
                                               "[yes]",
                                               "[no]",
                                               "[regquery_head]",
                                               "[regquery_body]",
                                               "[reg_head_begin]",
                                               "[reg_head_end]",
                                               "[reg_body]",
                                               "[reg_newuser_btn]",
                                               "[reg_sending_btn]",
                                               "[reg_again_btn]",
                                               "[reg_user_grp]",
                                               "[reg_passwd_grp]",
                                               "[regok_head]",
                                               "[regok_body]",
                                               "[mnu_game]",
                                               "[mnu_game_new]",
                                               "[mnu_game_start]",
                                               "[mnu_game_quit]",
                                               "[mnu_info]",
                                               "[mnu_info_gamerules]",
                                               "[mnu_info_compoinfo]",
                                               "[mnu_info_comporules]",
                                               "[mnu_info_zentivo]",
                                               "[mnu_inet]",
                                               "[mnu_inet_reg]",
                                               "[mnu_inet_send]",
                                               "[mnu_inet_zentivo]",
                                               "[mnu_inet_client]",
                                               "[mnu_inet_client2]",
                                               "[mnu_settings]",
                                               "[mnu_settings_mus_on]",
                                               "[mnu_settings_mus_off]",
                                               "[mnu_settings_sfx_on]",
                                               "[mnu_settings_sfx_off]",
                                               "[mnu_lang]",
                                               "[mnu_lang_eng]",
                                               "[mnu_lang_swe]",
                                               "[mnu_help]",
                                               "[mnu_help_zentivo_head]",
                                               "[mnu_help_zentivo_body]",
                                               "[bgrp_gamerules]",
                                               "[bgrp_compoinfo]",
                                               "[bgrp_comporules]",
                                               "[bgrp_reg]",
                                               "[bgrp_send]",
                                               "[bgrp_zentivowww]",
                                               "[bgrp_clientwww]",
                                               "[bgrp_clientwww2]",
                                               "[sendgame_head]",
                                               "[sendgame_body]",
                                               "[sendgame_sender]",
                                               "[sendgame_recipient]",
                                               "[sendgame_send]",
                                               "[sent_head]",
                                               "[sent_body]",
                                               "[space_start]",
                                               "[space_continue]",
                                               "[game_over_score]"};

// Both tables end with the keys of the player's settings, the browser
// error, the window's settings and pause, the messages of settings that
// could not be saved, the pause menu, the mute switch, the high-score table,
// the key choices and the competition's high scores, in this order.
const std::vector<std::string> kSettingsKeys = {"[mnu_settings_mus_volume]",
                                                "[mnu_settings_sfx_volume]",
                                                "[mnu_settings_volume_0]",
                                                "[mnu_settings_volume_25]",
                                                "[mnu_settings_volume_50]",
                                                "[mnu_settings_volume_75]",
                                                "[mnu_settings_volume_100]",
                                                "[mnu_settings_lang]",
                                                "[mnu_settings_lang_swe]",
                                                "[mnu_settings_lang_eng]",
                                                "[browser_error_head]",
                                                "[browser_error_body]",
                                                "[mnu_settings_fullscreen]",
                                                "[mnu_settings_zoom_1x]",
                                                "[mnu_settings_zoom_2x]",
                                                "[mnu_settings_zoom_3x]",
                                                "[mnu_settings_zoom_4x]",
                                                "[mnu_settings_autopause]",
                                                "[txt_paused]",
                                                "[settings_unsaved]",
                                                "[settings_lost]",
                                                "[settings_why_busy]",
                                                "[settings_why_not_file]",
                                                "[settings_why_unreadable]",
                                                "[settings_why_too_large]",
                                                "[settings_why_full]",
                                                "[settings_why_read_only]",
                                                "[settings_why_denied]",
                                                "[settings_why_no_key]",
                                                "[pause_resume]",
                                                "[pause_newgame]",
                                                "[pause_settings]",
                                                "[pause_quit]",
                                                "[pause_hint]",
                                                "[confirm_newgame]",
                                                "[confirm_quit]",
                                                "[mnu_settings_mute]",
                                                "[txt_muted]",
                                                "[mnu_game_highscores]",
                                                "[hs_title]",
                                                "[hs_columns]",
                                                "[hs_empty]",
                                                "[hs_new]",
                                                "[hs_new_hint]",
                                                "[mnu_settings_keys]",
                                                "[keys_head]",
                                                "[keys_up]",
                                                "[keys_down]",
                                                "[keys_left]",
                                                "[keys_right]",
                                                "[keys_throw]",
                                                "[keys_pause]",
                                                "[keys_mute]",
                                                "[keys_press]",
                                                "[keys_taken]",
                                                "[keys_fixed]",
                                                "[keys_standard]",
                                                "[name_head]",
                                                "[name_ask]",
                                                "[name_hint]",
                                                "[key_space]",
                                                "[mnu_inet_scores]",
                                                "[scores_head]",
                                                "[scores_fetching]",
                                                "[scores_failed]",
                                                "[scores_empty]",
                                                "[scores_own]",
                                                "[scores_not_listed]",
                                                "[mnu_game_pause]",
                                                "[pause_hint_p]",
                                                "[mnu_game_watch_best]",
                                                "[mnu_game_watch_last]",
                                                "[txt_replay]",
                                                "[txt_demo]",
                                                "[mnu_game_save_best]",
                                                "[mnu_game_save_last]",
                                                "[mnu_game_open_replay]",
                                                "[txt_replay_refused]",
                                                "[txt_replay_none]",
                                                "[mnu_game_quit_page]",
                                                "[page_ended]",
                                                "[page_play_again]"};

// Takes the list by value, so the appending happens on a copy and the constant passed in by the
// Swedish check stays as it was.
std::vector<std::string> withSettingsKeys(std::vector<std::string> keys) {
    keys.insert(keys.end(), kSettingsKeys.begin(), kSettingsKeys.end());
    return keys;
}

// Builds the expected English list by walking the Swedish one and applying the differences at the
// places where they occur, so that the order can be compared as well as the content.
std::vector<std::string> englishKeys() {
    std::vector<std::string> keys;
    for (const std::string& key : kSwedishKeys) {
        // These two keys exist in the Swedish table alone; the lookup cases below expect the
        // English table to report the first of them as missing.
        if (key == "[mnu_help_zentivo_head]" || key == "[mnu_help_zentivo_body]") continue;
        // Pushed before the key itself, so the English order becomes [mnu_lang_eng],
        // [mnu_lang_fin], [mnu_lang_swe].
        if (key == "[mnu_lang_swe]") keys.push_back("[mnu_lang_fin]");
        keys.push_back(key);
        // Tested after the key has been pushed, so the stripped variant lands directly behind the
        // full text.
        if (key == "[txt_info_gamerules_body]")
            keys.push_back("[txt_info_gamerules_body_stripped]");
    }
    return withSettingsKeys(keys);
}

// Comparing the complete key vectors catches a key that is missing, added, repeated or out of
// place in either embedded table.
TEST(StringTables, HoldTheKeysInOrder) {
    Translator swedish;
    swedish.loadTable(embeddedTable("strings_sv"));
    EXPECT_EQ(swedish.keys(), withSettingsKeys(kSwedishKeys));
    Translator english;
    english.loadTable(embeddedTable("strings_en"));
    EXPECT_EQ(english.keys(), englishKeys());
    // Two keys are dropped and two are added on the way from Swedish to English, so 68 - 2 + 2 is
    // 68 again. The literal number also notices when the shared list itself changes length, which
    // the comparison above could miss if table and list changed together.
    EXPECT_EQ(english.keys().size(), 68u + kSettingsKeys.size());
}

// One lookup in one embedded table. The expected text is written in the table's own bytes, where
// an accented letter takes a single byte, such as \xF6 in "\xF6ver".
struct Lookup {
    const char* table;
    const char* key;
    std::string expected;
};

class TableLookups : public ::testing::TestWithParam<Lookup> {};

// Loads the table anew for each case, so no case depends on what another one looked up or on their
// order.
TEST_P(TableLookups, GiveTheTableText) {
    Translator translator;
    translator.loadTable(embeddedTable(GetParam().table));
    EXPECT_EQ(translator.translate(GetParam().key), GetParam().expected);
}

// Besides plain texts, the cases pin down three rules: keys are case-sensitive, so "[OK]" is
// missing though "[ok]" exists; a key held by the other language alone is missing; and a key whose
// text is empty gives "", not the missing marker. When adding texts, mind that a hex escape
// swallows any hex digits after it, so a letter from a to f right behind one needs the literal
// split in two.
INSTANTIATE_TEST_SUITE_P(
    Embedded, TableLookups,
    ::testing::Values(Lookup{"strings_sv", "[ok]", "OK"},
                      Lookup{"strings_sv", "[OK]", "[translation missing]"},
                      Lookup{"strings_sv", "[txt_info_gamerules_body_stripped]",
                             "[translation missing]"},
                      Lookup{"strings_sv", "[game_over_score]", "Spelet \xF6ver. Din po\xE4ng: "},
                      Lookup{"strings_sv", "[txt_info_comporules_body]", ""},
                      Lookup{"strings_sv", "[bgrp_compoinfo]", "T\xE4vlings-\ninformation"},
                      Lookup{"strings_sv", "[reg_head_begin]", "Registrera din po\xE4ng ("},
                      Lookup{"strings_sv", "[mnu_settings]", "Inst\xE4llningar"},
                      Lookup{"strings_en", "[bgrp_send]", "Send the game\nto a friend"},
                      Lookup{"strings_en", "[game_over_score]", "Game Over. Your score: "},
                      Lookup{"strings_en", "[mnu_help_zentivo_head]", "[translation missing]"},
                      Lookup{"strings_sv", "[mnu_settings_fullscreen]", "Helsk\xE4rm (F11)"},
                      Lookup{"strings_en", "[mnu_settings_fullscreen]", "Full screen (F11)"},
                      Lookup{"strings_sv", "[txt_paused]", "Pausat"},
                      Lookup{"strings_en", "[txt_paused]", "Paused"}),
    [](const ::testing::TestParamInfo<Lookup>& info) {
        // "strings_sv" and "[ok]" make "sv_ok".
        std::string name = std::string(info.param.table).substr(8) + "_";
        // GoogleTest accepts only letters, digits and underscores in these names and requires them
        // to be unique, so the brackets are left out. Case is kept, which is what separates
        // "sv_ok" from "sv_OK".
        for (const char* c = info.param.key; *c; ++c) {
            // The cast is needed because std::isalnum is undefined for negative values, which a
            // plain char may hold.
            if (std::isalnum(static_cast<unsigned char>(*c)) || *c == '_') name += *c;
        }
        return name;
    });

TEST(StringTables, LongTextsReadAsTheyShould) {
    Translator swedish;
    swedish.loadTable(embeddedTable("strings_sv"));
    const std::string& rules = swedish.translate("[txt_info_gamerules_body]");
    // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
    // prefix.
    EXPECT_EQ(rules.rfind("Kom ih\xE5g: det h\xE4r \xE4r bara ett spel!", 0), 0u);
    EXPECT_NE(rules.find("\r\n\r\n"), std::string::npos);
    const std::string& send = swedish.translate("[sendgame_body]");
    // Has to stop the test here: with fewer than four characters the unsigned subtraction below
    // would wrap around and substr would throw.
    ASSERT_GE(send.size(), 4u);
    EXPECT_EQ(send.substr(send.size() - 4), "\r\n\r\n");
    // Every caption of a button fits the 49 characters a button shows, in
    // both languages.
    Translator english;
    english.loadTable(embeddedTable("strings_en"));
    // Goes over pointers because a braced list would otherwise copy both translators.
    for (const Translator* table : {&swedish, &english}) {
        for (const std::string& key : table->keys()) {
            // Button captions are recognised by their key prefix, so a new "[bgrp_" key is covered
            // without a change here. The size counts bytes, which equals characters in these
            // tables, and a line break counts as one.
            if (key.rfind("[bgrp_", 0) == 0) {
                EXPECT_LE(table->translate(key).size(), Button::kMaxCaption) << key;
            }
        }
    }
}

// Fill-ins are put into the texts while a table is loaded, not when a text is looked up. The three
// records cover a name that occurs twice, names that cannot be replaced, and a value that contains
// its own name.
TEST(StringTables, FillInTheNamesGivenWhereverATextHoldsThem) {
    Translator texts;
    const std::string table = "|key|[a]|str|{p} or {p} ({m})|key|[b]|str|{q} {p|key|[c]|str|{m}";
    // The value for {m} holds {m} twice on purpose. If inserted text were searched again, the
    // replacement would find new matches without end, so the result must come from a single pass
    // over the original text.
    texts.setFillIns({{"{p}", "Space"}, {"{m}", "{m}{m}"}});
    texts.loadTable(table);
    EXPECT_EQ(texts.translate("[a]"), "Space or Space ({m}{m})");
    // A name not given, or one left open, stays as it is.
    EXPECT_EQ(texts.translate("[b]"), "{q} {p");
    // A value that holds its own name is put in once.
    EXPECT_EQ(texts.translate("[c]"), "{m}{m}");
    // Other names take effect with the next load.
    texts.setFillIns({{"{p}", "P"}});
    // The new set has been given but no load has followed, so the text from the first load must
    // still be there.
    EXPECT_EQ(texts.translate("[a]"), "Space or Space ({m}{m})");
    texts.loadTable(table);
    // The second set replaces the first one as a whole: {m} is no longer in it and therefore stays
    // as written, while {p} now becomes "P". It also shows that a load starts from the table's raw
    // text and not from texts already filled in.
    EXPECT_EQ(texts.translate("[a]"), "P or P ({m})");
}

// Searches the rules text of each language for the words that name the controls. The search is
// case-sensitive and no fill-ins are set, so the phrases must stand in the table exactly as
// listed; rewording the rules means updating these lists too.
TEST(StringTables, HowToPlayNamesEveryKeyAndThePadInBothLanguages) {
    struct Language {
        const char* table;
        std::vector<const char*> named;
    } languages[] = {
        {"strings_en",
         {"arrow keys", "W A S D", "Return", "P pauses", "Escape", "M turns", "F11",
          "zoom 1x to 4x", "gamepad", "Start"}},
        {"strings_sv",
         {"piltangenterna", "W A S D", "Retur", "P pausar", "Esc", "M st\xE4nger", "F11",
          "zoom 1x till 4x", "handkontroll", "Start"}},
    };
    for (const Language& language : languages) {
        Translator table;
        table.loadTable(embeddedTable(language.table));
        const std::string& rules = table.translate("[txt_info_gamerules_body]");
        for (const char* name : language.named) {
            EXPECT_NE(rules.find(name), std::string::npos) << language.table << ": " << name;
        }
    }
}

// A table written in the test, with the keys and texts it should split into. The two lists are
// matched by index, and texts may be the shorter one when a later key has no text that a lookup
// could reach.
struct ParseCase {
    const char* name;
    std::string table;
    std::vector<std::string> keys;
    std::vector<std::string> texts;
};

class TableParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TableParsing, SplitsRecords) {
    Translator translator;
    translator.loadTable(GetParam().table);
    EXPECT_EQ(translator.keys(), GetParam().keys);
    // Stops at the end of the shorter list. In the duplicate case there are two keys but one text,
    // so only the first record is looked up and must give "first".
    for (std::size_t i = 0; i < GetParam().keys.size() && i < GetParam().texts.size(); ++i) {
        EXPECT_EQ(translator.translate(GetParam().keys[i]), GetParam().texts[i]);
    }
}

// A text runs to the next |key| marker or to the end of the table, and may be empty. A repeated
// key stays in the key list twice, yet lookups find its first text. A last record without |str| is
// dropped, and a table without markers gives no keys. The s suffix on the "ends_at_zero" table is
// essential: it keeps the zero byte and what follows in the string, so that it is the parser that
// has to stop there.
INSTANTIATE_TEST_SUITE_P(
    Forms, TableParsing,
    ::testing::Values(
        ParseCase{"two", "|key|[a]|str|one|key|[b]|str|two", {"[a]", "[b]"}, {"one", "two"}},
        ParseCase{"empty_texts", "|key|[a]|str||key|[b]|str|", {"[a]", "[b]"}, {"", ""}},
        ParseCase{"duplicate_first_wins",
                  "|key|[a]|str|first|key|[a]|str|second",
                  {"[a]", "[a]"},
                  {"first"}},
        ParseCase{"ends_at_zero", "|key|[a]|str|x\0|key|[b]|str|y"s, {"[a]"}, {"x"}},
        ParseCase{"key_without_text_marker", "|key|[a]|str|x|key|[b]", {"[a]"}, {"x"}},
        ParseCase{"nothing", "", {}, {}}, ParseCase{"no_marker", "just text", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The 9000 characters must stay above kMaxTextLength, or nothing would be cut and the sizes would
// differ. Being a plain TEST, this one shares the name of the fixture above without using it; the
// parameterised cases run under the prefix "Forms/".
TEST(TableParsing, CutsOverlongFieldsToTheRecordLimits) {
    std::string longText(9000, 'x');
    Translator translator;
    translator.loadTable("|key|[a]|str|" + longText);
    EXPECT_EQ(translator.translate("[a]").size(), Translator::kMaxTextLength);
}

// A lookup before the first load is allowed and gives the same marker as an unknown key.
TEST(TableParsing, NoTableMeansEveryKeyIsMissing) {
    Translator translator;
    EXPECT_EQ(translator.translate("[ok]"), "[translation missing]");
}

// Stands in for a real window. It hands out a pointer to its own menu, so the translator's changes
// show up directly in menu_, and it counts redraw requests instead of drawing.
class MenuWindow : public MenuHost {
public:
    Menu* menu() override { return &menu_; }
    void redrawMenuBar() override { ++redraws; }

    Menu menu_;
    int redraws = 0;
};

// A menu with one item for each way the translation can go: a popup with an item inside it, an
// item whose key is in no table, and an item whose text is a single space. The texts start out as
// keys, as they must before the first load.
Menu sampleMenu() {
    Menu menu;
    MenuItem game;
    game.popup = true;
    game.text = "[mnu_game]";
    MenuItem quit;
    quit.id = 40024;
    quit.text = "[mnu_game_quit]";
    game.items = {quit};
    MenuItem unknown;
    unknown.id = 1;
    unknown.text = "[no_such_key]";
    MenuItem blank;
    blank.id = 65535;
    blank.text = " ";
    blank.enabled = false;
    menu.items = {game, unknown, blank};
    return menu;
}

TEST(TranslatorMenus, RewriteItemsAndKeepTheSingleSpace) {
    MenuWindow window;
    window.menu_ = sampleMenu();
    Translator translator;
    translator.attachWindow(&window);
    // The table deliberately holds a record for the key " ". The blank item keeps its space all
    // the same, which shows that such an item is skipped and not merely left alone for want of a
    // translation.
    translator.loadTable("|key|[mnu_game]|str|Spel|key|[mnu_game_quit]|str|Avsluta|key| |str|X");
    const Menu& menu = window.menu_;
    EXPECT_EQ(menu.items[0].text, "Spel");
    EXPECT_EQ(menu.items[0].items[0].text, "Avsluta");
    EXPECT_EQ(menu.items[1].text, "[translation missing]");
    EXPECT_EQ(menu.items[2].text, " ");
    // The redraw comes once for the whole load, not once for each rewritten item.
    EXPECT_EQ(window.redraws, 1);
}

class NullParent : public ButtonParent {
public:
    std::unique_ptr<ButtonWindow> createButton(const ButtonStyle&, std::string_view, int, int, int,
                                               int) override {
        return nullptr;
    }
};

// After the first load the menu and the buttons show Swedish texts, which are not keys. If the
// second load looked up what is shown, "Spel" would turn into the missing marker, so the
// translator has to remember the original keys of items and captions.
TEST(TranslatorMenus, SecondLoadStartsAgainFromTheKeys) {
    MenuWindow window;
    window.menu_ = sampleMenu();
    ButtonBar bar;
    bar.layoutVertical(422, 2, 130);
    bar.addButton("[bgrp_send]", 40031, 49);
    // An empty caption is no key. Were it looked up, it would come back as the missing marker and
    // appear on the button.
    bar.addButton("", 40002, 38);
    Translator translator;
    translator.attachWindow(&window);
    translator.setButtonBar(&bar);
    translator.loadTable(embeddedTable("strings_sv"));
    EXPECT_EQ(bar.buttons()[0]->caption(), "Skicka spelet\ntill en v\xE4n");
    translator.loadTable(embeddedTable("strings_en"));
    EXPECT_EQ(window.menu_.items[0].text, "Game");
    EXPECT_EQ(window.menu_.items[0].items[0].text, "Quit (Alt+F4)");
    EXPECT_EQ(window.menu_.items[2].text, " ");
    EXPECT_EQ(bar.buttons()[0]->caption(), "Send the game\nto a friend");
    EXPECT_EQ(bar.buttons()[1]->caption(), "");  // empty captions are not translated
}

// The program's own menu, popups within popups included: every item has a
// text of its own in each language, and a switch rewrites all of them.
TEST(TranslatorMenus, EveryItemOfTheProgramMenuIsTranslatedInBothLanguages) {
    auto bytes = embeddedResources().find(ResourceType::Menu, 128);
    // Ends the test if the menu resource is absent, since the next lines dereference the result.
    ASSERT_TRUE(bytes);
    MenuWindow window;
    window.menu_ = *parseMenu(*bytes);
    Translator translator;
    translator.attachWindow(&window);
    // Flattens the menu into a list of texts in the order of the visit. The window is captured by
    // reference, so each call reads the texts as they are at that moment, and lists taken after
    // different loads can be compared index by index.
    auto texts = [&window] {
        std::vector<std::string> all;
        forEachMenuItem(window.menu_.items,
                        [&all](const MenuItem& item, int) { all.push_back(item.text); });
        return all;
    };
    translator.loadTable(embeddedTable("strings_sv"));
    std::vector<std::string> swedish = texts();
    translator.loadTable(embeddedTable("strings_en"));
    std::vector<std::string> english = texts();
    // A load may change texts but not the number of items.
    ASSERT_EQ(swedish.size(), english.size());
    for (const auto* shown : {&swedish, &english}) {
        for (const std::string& text : *shown) {
            EXPECT_NE(text, Translator::kMissing);
            // A text that still starts with a bracket is a key that was never replaced.
            EXPECT_NE(text.front(), '[') << text;
        }
    }
    // The reference is kept across the next load and read again afterwards, which works because a
    // load rewrites the items in place. The indexes follow the menu resource: the volume popups
    // list 0, 25, 50, 75 and 100, so entry 2 is 50% and entry 4 is 100%. Reordering the menu means
    // changing them here.
    const MenuItem& settings = window.menu_.items[3];
    EXPECT_EQ(settings.text, "Settings");
    EXPECT_EQ(settings.items[2].text, "Music volume");
    EXPECT_EQ(settings.items[2].items[2].text, "50%");
    EXPECT_EQ(settings.items[8].text, "Spr\xE5k / Language");
    EXPECT_EQ(settings.items[8].items[0].text, "Svenska");
    EXPECT_EQ(settings.items[8].items[1].text, "English");

    translator.loadTable(embeddedTable("strings_sv"));
    // Going back to Swedish must restore every text exactly, so nothing of the keys may be lost in
    // the two switches before.
    EXPECT_EQ(texts(), swedish);
    EXPECT_EQ(settings.items[2].text, "Musikvolym");
    EXPECT_EQ(settings.items[6].items[4].text, "100 %");
}

// The inner block ends the translator's life while the window lives on. Its destructor must not
// put the keys back, so the menu still reads "Spel" afterwards.
TEST(TranslatorMenus, DestructionLeavesTheTranslatedTexts) {
    MenuWindow window;
    window.menu_ = sampleMenu();
    {
        Translator translator;
        translator.attachWindow(&window);
        translator.loadTable("|key|[mnu_game]|str|Spel");
    }
    EXPECT_EQ(window.menu_.items[0].text, "Spel");
}

}  // namespace
}  // namespace quenby
