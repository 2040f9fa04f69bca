/*
 * Turns a settings write that could not be made into a sentence for the player. Both public
 * functions put the same reason into a different outer text. The reason is picked by outcome
 * first, then by whether a file is named, then by the errno value, with the system's own wording
 * as the last resort.
 */
#include "app/settings_trouble.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "ui/translator.h"
#include "ui/windows1252.h"

namespace quenby {

namespace {

// The text with its first "%s" replaced by value.
std::string fill(std::string_view text, std::string_view value) {
    std::string filled(text);
    // One placeholder is filled and a text without one comes back unchanged, so a translation
    // lacking "%s" loses the detail but still shows.
    if (std::size_t at = filled.find("%s"); at != std::string::npos) filled.replace(at, 2, value);
    return filled;
}

// A path as the program's texts spell it; a character the code page cannot
// show becomes '?'.
std::string pathText(const std::filesystem::path& path) {
    const std::string utf8 = path.string();
    if (auto text = utf8ToWindows1252(utf8)) return *text;
    std::string ascii;
    for (char c : utf8) ascii += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    return ascii;
}

// The translation key of why a system call failed, for the errors a player
// can do something about.
std::string_view failureKey(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "[settings_why_full]";
        case EROFS:
            return "[settings_why_read_only]";
        case EACCES:
        case EPERM:
            return "[settings_why_denied]";
        default:
            return {};
    }
}

std::string reason(const RegistryWrite& trouble, const Translator& translator) {
    const std::string file = pathText(trouble.file);
    auto text = [&](std::string_view key) { return fill(translator.translate(key), file); };
    using Outcome = RegistryWrite::Outcome;
    switch (trouble.outcome) {
        case Outcome::Busy:
            return text("[settings_why_busy]");
        case Outcome::NotAFile:
            return text("[settings_why_not_file]");
        case Outcome::Unreadable:
            return text("[settings_why_unreadable]");
        case Outcome::TooLarge:
            return text("[settings_why_too_large]");
        case Outcome::Stored:
        case Outcome::Failed:
            break;
    }
    // Stored and Failed get here. The empty path is handled first because the texts below name the
    // file.
    if (trouble.file.empty()) return translator.translate("[settings_why_no_key]");
    if (std::string_view key = failureKey(trouble.error); !key.empty()) return text(key);
    return file + ": " + std::strerror(trouble.error);
}

}  // namespace

std::string settingsUnsavedText(const RegistryWrite& trouble, const Translator& translator) {
    return fill(translator.translate("[settings_unsaved]"), reason(trouble, translator));
}

std::string settingsLostText(const RegistryWrite& trouble, const Translator& translator) {
    return fill(translator.translate("[settings_lost]"), reason(trouble, translator));
}

}  // namespace quenby
