/*
 * Checks how the portal picks a page's language and what its text tables hold. A table of cases
 * drives chooseLanguage with a browser header and an explicit choice, and the PageTexts tests
 * cover fill and the two sets of texts.
 */
#include <gtest/gtest.h>

#include "portal/pages_texts.h"

namespace quenby::portal {
namespace {

struct LanguageCase {
    const char* name;
    const char* acceptLanguage;
    const char* choice;
    Language expected;
};

class ChooseLanguage : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(ChooseLanguage, FollowsTheChoiceThenTheHeaderThenSwedish) {
    EXPECT_EQ(chooseLanguage(GetParam().acceptLanguage, GetParam().choice), GetParam().expected);
}

// A weight that cannot be read drops its entry: in "en;q=abc, sv;q=0.1" English would win if the
// bad weight counted as 1. An entry with q=0 is dropped too, so "en;q=0" falls back to Swedish.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseLanguage,
    ::testing::Values(
        LanguageCase{"nothing", "", "", Language::Swedish},
        LanguageCase{"english_browser", "en-US,en;q=0.9", "", Language::English},
        LanguageCase{"swedish_browser", "sv-SE,sv;q=0.9,en;q=0.8", "", Language::Swedish},
        LanguageCase{"weights_decide", "en;q=0.3, sv;q=0.7", "", Language::Swedish},
        LanguageCase{"first_of_equal_weights", "en, sv", "", Language::English},
        LanguageCase{"other_languages_skipped", "de-DE,fr;q=0.9,en;q=0.5", "", Language::English},
        LanguageCase{"only_others", "de,fr", "", Language::Swedish},
        LanguageCase{"refused_with_zero", "en;q=0", "", Language::Swedish},
        LanguageCase{"malformed_weight_ignored", "en;q=abc, sv;q=0.1", "", Language::Swedish},
        LanguageCase{"choice_wins", "sv", "en", Language::English},
        LanguageCase{"choice_swedish", "en", "sv", Language::Swedish},
        LanguageCase{"bad_choice_ignored", "en", "english", Language::English}),
    [](const auto& info) { return std::string(info.param.name); });

// The last case shows that an inserted value is not searched again, so a value holding the mark
// stays as it is.
TEST(PageTexts, FillPutsTheValueInPlaceOfTheMark) {
    EXPECT_EQ(fill("Plats {} i listan", "3"), "Plats 3 i listan");
    EXPECT_EQ(fill("no mark", "3"), "no mark");
    EXPECT_EQ(fill("{}", "{}"), "{}");
}

TEST(PageTexts, HaveEveryTextInBothLanguages) {
    for (Language language : {Language::Swedish, Language::English}) {
        const PageTexts& t = pageTexts(language);
        EXPECT_EQ(t.htmlLang, languageCode(language));
        for (std::string_view text : {t.allTimeTitle, t.personalTitle, t.helpTitle,
                                      t.reminderMailed, t.sendDone, t.confirmBody, t.gameBody}) {
            EXPECT_FALSE(text.empty());
        }
    }
    // Comparing one known word from each table catches swapped tables, which the check for empty
    // texts would let through.
    EXPECT_EQ(pageTexts(Language::Swedish).scoreColumn, "Poäng");
    EXPECT_EQ(pageTexts(Language::English).scoreColumn, "Score");
}

}  // namespace
}  // namespace quenby::portal
