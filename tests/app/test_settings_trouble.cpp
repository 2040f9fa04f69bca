// What the player is told when the settings could not be saved, in both
// languages, for each reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/settings_trouble.h"
#include "platform/embedded_resources.h"
#include "platform/resources.h"
#include "ui/translator.h"
#include "ui/windows1252.h"

namespace quenby {
namespace {

using Outcome = RegistryWrite::Outcome;

std::string table(const char* name) {
    auto bytes = embeddedResources().find(ResourceType::RawData, name);
    if (!bytes) return {};
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

struct Case {
    RegistryWrite trouble;
    const char* swedish;
    const char* english;
};

TEST(SettingsTroubleText, SaysWhyInEachLanguage) {
    const Case cases[] = {
        {{Outcome::Busy, 0, "/c/k.lock"},
         "ett annat program håller låset /c/k.lock",
         "another program holds the lock /c/k.lock"},
        {{Outcome::NotAFile, 0, "/c/k.last-good"},
         "/c/k.last-good är ingen vanlig fil",
         "/c/k.last-good is not a regular file"},
        {{Outcome::Unreadable, EACCES, "/c/k"}, "/c/k kan inte läsas", "/c/k cannot be read"},
        {{Outcome::TooLarge, 0, "/c/k"},
         "/c/k skulle bli större än 1 MiB",
         "/c/k would grow past 1 MiB"},
        {{Outcome::Failed, ENOSPC, "/c/k"}, "disken för /c/k är full", "the disk of /c/k is full"},
        {{Outcome::Failed, EDQUOT, "/c/k"}, "disken för /c/k är full", "the disk of /c/k is full"},
        {{Outcome::Failed, EROFS, "/c"},
         "/c ligger på en skrivskyddad disk",
         "/c is on a read-only disk"},
        {{Outcome::Failed, EACCES, "/c"},
         "ingen behörighet att skriva /c",
         "no permission to write /c"},
        {{Outcome::Failed, EIO, "/c/k"}, "/c/k: Input/output error", "/c/k: Input/output error"},
        {{Outcome::Failed, 0, {}},
         "mappen för inställningarna kan inte skapas",
         "the settings folder cannot be made"},
        // A character the code page has, and one it has not.
        {{Outcome::Busy, 0, "/hem/åsa/k.lock"},
         "ett annat program håller låset /hem/åsa/k.lock",
         "another program holds the lock /hem/åsa/k.lock"},
        {{Outcome::Busy, 0, "/home/\xe2\x88\x9e/k.lock"},
         "ett annat program håller låset /home/???/k.lock",
         "another program holds the lock /home/???/k.lock"},
    };
    Translator swedish, english;
    swedish.loadTable(table("strings_sv"));
    english.loadTable(table("strings_en"));
    for (const Case& c : cases) {
        const std::string file = c.trouble.file.string();
        EXPECT_EQ(windows1252ToUtf8(settingsUnsavedText(c.trouble, swedish)),
                  "Inställningarna kunde inte sparas: " + std::string(c.swedish) + ".")
            << file;
        EXPECT_EQ(windows1252ToUtf8(settingsUnsavedText(c.trouble, english)),
                  "The settings could not be saved: " + std::string(c.english) + ".")
            << file;
        EXPECT_EQ(windows1252ToUtf8(settingsLostText(c.trouble, swedish)),
                  "Inställningarna kunde inte sparas: " + std::string(c.swedish) +
                      ". Ändringarna och speltiden från den här omgången gick förlorade.")
            << file;
        EXPECT_EQ(windows1252ToUtf8(settingsLostText(c.trouble, english)),
                  "The settings could not be saved: " + std::string(c.english) +
                      ". The changes and the play time of this run are lost.")
            << file;
    }
}

}  // namespace
}  // namespace quenby
