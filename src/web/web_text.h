#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "ui/menu.h"

namespace quenby {

// The texts that pass between the program and the page: stored settings,
// web addresses, JSON for the page's menu and dialogs, and the player's
// input. Plain functions, so that they are tested natively too.

// The text stored for a value, and the value read back from such a text;
// none for a text that is not one of the three forms.
std::string encodeStoredValue(const RegistryValue& value);
std::optional<RegistryValue> decodeStoredValue(std::string_view text);

// The percent-escaped form of a URL: bytes below 0x21, above 0x7E and the
// characters '"', '<', '>', '\\', '^', '`', '{', '|', '}' written as %XX.
// None for a URL without "http://" or "https://" and a host.
std::optional<std::string> canonicalWebUrl(std::string_view url);

// JSON text of a Windows-1252 text (as UTF-8, quoted and escaped).
std::string jsonText(std::string_view windows1252);
// JSON text of a UTF-8 text (quoted and escaped).
std::string jsonUtf8Text(std::string_view utf8);
// A menu as JSON: [{"text", "id", "enabled", "checked", "popup", "separator",
// "items"}].
std::string menuJson(const Menu& menu);
// UTF-8 from the page as Windows-1252; a character the code page cannot
// show becomes "?".
std::string pageTextToWindows1252(std::string_view utf8);

}  // namespace quenby
