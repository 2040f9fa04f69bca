/*
 * Checks the text conversions between the program and the web page: registry values as storage
 * strings, addresses, JSON and text coming from the page. Inside the program text is Windows-1252,
 * while the page uses UTF-8, so most cases contain a byte above 0x7F. Storage strings and
 * addresses that do not fit are refused with an empty result, whereas page text is always
 * converted and loses just the characters that cannot be shown.
 */
#include <gtest/gtest.h>

#include "web/web_text.h"

namespace quenby {
namespace {

RegistryValue value(RegistryType type, std::vector<std::uint8_t> data) {
    return {type, std::move(data)};
}

struct StoredCase {
    const char* name;
    RegistryValue value;
    const char* stored;
};

class StoredValueTest : public testing::TestWithParam<StoredCase> {};

// Encodes the value, then decodes the expected literal and not the encoder's output. A mistake
// made alike in both directions therefore cannot hide.
TEST_P(StoredValueTest, IsStoredAsTypedTextAndReadBackUnchanged) {
    const StoredCase& c = GetParam();
    EXPECT_EQ(encodeStoredValue(c.value), c.stored);
    auto back = decodeStoredValue(c.stored);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->type, c.value.type);
    EXPECT_EQ(back->data, c.value.data);
}

// The bytes of a dword are little-endian: 40 E2 01 00 is 0x0001E240, or 123456. A dword of two
// bytes has no such number and falls back to hex. The text "-hex:" stays readable, because the
// type ends at the first colon and "string:-hex:" cannot be taken for "string-hex:".
INSTANTIATE_TEST_SUITE_P(
    Values, StoredValueTest,
    testing::Values(
        StoredCase{"login", value(RegistryType::String, {'a', '@', 'b', '.', 's', 'e'}),
                   "string:a@b.se"},
        // Windows-1252 "ö" (0xF6) is kept as UTF-8 in the page's storage.
        StoredCase{"swedish", value(RegistryType::String, {'g', 0xF6, 'k'}), "string:g\xC3\xB6k"},
        StoredCase{"emptyString", value(RegistryType::String, {}), "string:"},
        StoredCase{"time", value(RegistryType::Dword, {0x40, 0xE2, 0x01, 0x00}), "dword:123456"},
        StoredCase{"largestTime", value(RegistryType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}),
                   "dword:4294967295"},
        StoredCase{"identity", value(RegistryType::Binary, {0x00, 0x9F, 0xA0, 0xFF}),
                   "binary:009fa0ff"},
        // What the readable forms cannot carry keeps its bytes and its type.
        StoredCase{"shortDword", value(RegistryType::Dword, {0x01, 0x02}), "dword-hex:0102"},
        StoredCase{"undefinedByte", value(RegistryType::String, {'a', 0x81}), "string-hex:6181"},
        StoredCase{"hexLookingText", value(RegistryType::String, {'-', 'h', 'e', 'x', ':'}),
                   "string:-hex:"}),
    [](const auto& info) { return std::string(info.param.name); });

// A number must be digits to the end and fit 32 bits, so 4294967296 is one too many. Hex needs two
// digits per byte, and a readable string must be valid UTF-8.
TEST(StoredValue, TextsOfNoKnownFormAreRefused) {
    for (const char* text :
         {"", "time", "dword:", "dword:12x", "dword:-1", "dword:4294967296", "binary:0",
          "binary:zz", "string:\xFF", "text:abc", "dword-hex:1", "string-hex:g0"}) {
        EXPECT_FALSE(decodeStoredValue(text).has_value()) << text;
    }
}

// An escape already present, such as "%41", is neither decoded nor escaped again. Bytes above 0x7F
// are escaped one by one as they stand, so 0xE9 becomes "%E9" without passing through UTF-8.
TEST(CanonicalWebUrl, EscapesWhatAnAddressMustNotCarryAndKeepsTheRest) {
    struct Case {
        const char* url;
        const char* canonical;
    } cases[] = {
        {"http://redirect.zentivo.example/redirect.asp?gameid=38&button=tarvo",
         "http://redirect.zentivo.example/redirect.asp?gameid=38&button=tarvo"},
        {"http://host/a b?x=\"<y>\"", "http://host/a%20b?x=%22%3Cy%3E%22"},
        {"http://host/\x01\x7F\xE9", "http://host/%01%7F%E9"},
        {"https://host:8080/p?q=%41", "https://host:8080/p?q=%41"},
    };
    for (const Case& c : cases) {
        auto canonical = canonicalWebUrl(c.url);
        ASSERT_TRUE(canonical.has_value()) << c.url;
        EXPECT_EQ(*canonical, c.canonical);
    }
}

// Both a host and one of the two web schemes are required; a path after an empty host is not
// enough.
TEST(CanonicalWebUrl, RefusesWhatIsNoWebAddress) {
    for (const char* url : {"", "http://", "http:///path", "javascript:alert(1)",
                            "file:///etc/passwd", "ftp://host/"}) {
        EXPECT_FALSE(canonicalWebUrl(url).has_value()) << url;
    }
}

TEST(JsonText, QuotesEscapesAndConvertsToUtf8) {
    EXPECT_EQ(jsonText("Registrera din po\xE4ng (120)"), "\"Registrera din po\xC3\xA4ng (120)\"");
    EXPECT_EQ(jsonText("a\"b\\c\r\nd\te\x01"), "\"a\\\"b\\\\c\\r\\nd\\te\\u0001\"");
}

// Fields not named keep their defaults, which is why items are enabled in the output without being
// set so here. The popup is copied into the menu, so its own entries have to be added before that.
// Separators and plain items still carry an "items" array, an empty one.
TEST(MenuJson, CarriesEveryItemWithItsState) {
    Menu menu;
    MenuItem game{.id = 0, .text = "Spel", .popup = true};
    game.items.push_back({.id = 40001, .text = "Nytt spel (F1)"});
    game.items.push_back({.separator = true});
    game.items.push_back({.id = 40032, .text = "P\xE5", .checked = true});
    menu.items.push_back(game);
    menu.items.push_back({.id = 65535, .text = " ", .enabled = false});
    EXPECT_EQ(menuJson(menu),
              "[{\"text\":\"Spel\",\"id\":0,\"enabled\":true,\"checked\":false,\"popup\":true,"
              "\"separator\":false,\"items\":["
              "{\"text\":\"Nytt spel (F1)\",\"id\":40001,\"enabled\":true,\"checked\":false,"
              "\"popup\":false,\"separator\":false,\"items\":[]},"
              "{\"text\":\"\",\"id\":0,\"enabled\":true,\"checked\":false,\"popup\":false,"
              "\"separator\":true,\"items\":[]},"
              "{\"text\":\"P\xC3\xA5\",\"id\":40032,\"enabled\":true,\"checked\":true,"
              "\"popup\":false,\"separator\":false,\"items\":[]}]},"
              "{\"text\":\" \",\"id\":65535,\"enabled\":false,\"checked\":false,\"popup\":false,"
              "\"separator\":false,\"items\":[]}]");
}

// One character costs one question mark, however many bytes it has: the three bytes in "a?z" and
// the four before "!" each give a single mark.
TEST(PageText, BecomesWindows1252WithAQuestionMarkForWhatItCannotShow) {
    EXPECT_EQ(pageTextToWindows1252("k\xC3\xB6r \xE2\x82\xAC"), "k\xF6r \x80");
    EXPECT_EQ(pageTextToWindows1252("a\xE6\x97\xA5z"), "a?z");
    EXPECT_EQ(pageTextToWindows1252("\xF0\x9F\x9A\x97!"), "?!");
    // A broken sequence at the end costs only itself.
    EXPECT_EQ(pageTextToWindows1252("ok\xC3"), "ok?");
}

}  // namespace
}  // namespace quenby
