#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/name_entry.h"

namespace quenby {
namespace {

struct Typing {
    const char* name;
    const char* previous;
    std::vector<int> keys;  // virtual-key codes
    const char* typed;
};

class NameEntryTyping : public ::testing::TestWithParam<Typing> {};

TEST_P(NameEntryTyping, GivesTheNameAsNamesAreWritten) {
    NameEntry entry;
    entry.open(GetParam().previous);
    for (int key : GetParam().keys) EXPECT_EQ(entry.press(key), NameEntry::Outcome::None);
    EXPECT_EQ(entry.typed(), GetParam().typed);
}

constexpr int kBack = 0x08;
constexpr int kSpace = 0x20;

INSTANTIATE_TEST_SUITE_P(
    Keys, NameEntryTyping,
    ::testing::Values(
        Typing{"prefilled", "tarvo", {}, "tarvo"},
        Typing{"capitals_begin_each_word",
               "",
               {'A', 'N', 'N', 'A', kSpace, 'L', 'I', 'N', 'D'},
               "Anna Lind"},
        Typing{"backspace_takes_back", "tarvo", {kBack, kBack, 'I', 'N'}, "tarin"},
        Typing{"backspace_on_nothing", "", {kBack, 'B'}, "B"},
        Typing{"digits", "", {'K', '2', '0', '2', '7'}, "K2027"},
        Typing{"no_leading_or_double_space", "", {kSpace, 'E', kSpace, kSpace, 'V'}, "E V"},
        Typing{"other_keys_type_nothing", "", {0x10, 0x70, 0x25, 'O'}, "O"},
        Typing{"sixteen_characters_at_most", "abcdefghijklmnop", {'Q'}, "abcdefghijklmnop"},
        Typing{"a_longer_previous_name_is_cut", "abcdefghijklmnopqrst", {}, "abcdefghijklmnop"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NameEntry, ReturnKeepsTheTypedNameAndEscapeTheOneBefore) {
    NameEntry entry;
    EXPECT_EQ(entry.press('A'), NameEntry::Outcome::None);
    entry.open("tarvo");
    EXPECT_TRUE(entry.isOpen());
    entry.press(kBack);
    EXPECT_EQ(entry.press(0x0D), NameEntry::Outcome::Keep);
    EXPECT_EQ(entry.name(NameEntry::Outcome::Keep), "tarv");
    EXPECT_EQ(entry.press(0x1B), NameEntry::Outcome::KeepPrevious);
    EXPECT_EQ(entry.name(NameEntry::Outcome::KeepPrevious), "tarvo");
    entry.close();
    EXPECT_FALSE(entry.isOpen());
}

}  // namespace
}  // namespace quenby
