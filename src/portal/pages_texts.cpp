/*
 * Holds the wording of the pages and their mails in Swedish and English, and picks between the two
 * for a request. chooseLanguage weighs an explicit choice first, then the Accept-Language header,
 * and falls back to Swedish; the result goes to pageTexts, which hands out the matching constant
 * table. Texts with a {} are patterns, completed with one value by fill. The tables are built at
 * compile time and do not change, so there is no shared state and no order of calls beyond
 * choosing before fetching.
 */
#include "portal/pages_texts.h"

#include <cctype>
#include <optional>

namespace quenby::portal {

namespace {

// The initializers must stand in the order the struct declares its fields, and a field left out
// here compiles without an error, so a new text has to be added to both tables by hand. A pattern
// has one {} at most, since fill replaces just the first. The wording also makes promises:
// reminderMailed and resetBody say that the link lasts one hour and works once, so a change to the
// life of reset links means changing both texts in both languages. otherLanguage is written in the
// language it leads to, not in the table's own.
constexpr PageTexts kSwedish{
    .htmlLang = "sv",
    .siteName = "Quenby Cruise (Tarvo Edition)",
    .otherLanguage = "In English",
    .navAllTime = "Topplista genom tiderna",
    .navPeriod = "Pågående tävling",
    .navPersonal = "Min sida",

    .allTimeTitle = "Topplista genom tiderna",
    .periodTitle = "Topplista: {}",
    .noPeriod = "Ingen tävlingsperiod pågår just nu.",
    .rankColumn = "Plats",
    .nameColumn = "Namn",
    .scoreColumn = "Poäng",
    .dateColumn = "Datum",
    .provedMark = "bevisad",
    .provedOnlyLink = "Visa bara bevisade resultat",
    .allScoresLink = "Visa alla resultat",
    .provedNote = "Bevisad: servern har spelat om spelet och det nådde exakt den poängen.",
    .noScores = "Inga resultat ännu.",
    .maskedNote = "Spelare som inte valt att visas med namn står med dold adress.",

    .personalTitle = "Min sida",
    .signedInAs = "Inloggad som {}",
    .bestScore = "Bästa resultat",
    .rankLine = "Plats {} i topplistan",
    .unranked = "Inte med i topplistan ännu.",
    .historyTitle = "Registrerade resultat",
    .statusColumn = "Status",
    .statusRanked = "Godkänt",
    .statusReview = "Granskas",
    .statusRejected = "Ej godkänt",
    .noHistory = "Du har inte registrerat något resultat ännu.",
    .signOut = "Logga ut",
    .signInTitle = "Logga in",
    .signInButton = "Logga in",
    .loginFailed = "Fel e-postadress eller lösenord.",
    .forgotPassword = "Glömt lösenordet?",
    .createAccount = "Skapa ett konto",
    .unconfirmed = "Bekräfta först din adress med länken i mejlet vi skickade.",

    .emailLabel = "E-postadress",
    .passwordLabel = "Lösenord",
    .passwordAgainLabel = "Lösenord igen",
    .passwordRule = "Lösenordet ska ha {} tecken.",

    .versionTitle = "Ny version",
    .versionBody =
        "Det finns en nyare version av spelet (version {}). Ladda ner den och "
        "registrera dina poäng med den.",
    .downloadLink = "Ladda ner spelet",

    .helpTitle = "Spelet når inte Internet",
    .helpIntro =
        "Spelet använder biblioteket libcurl för att registrera poäng. Installera det "
        "med datorns pakethanterare:",
    .helpDebian = "Debian, Ubuntu, Mint:",
    .helpFedora = "Fedora:",
    .helpArch = "Arch Linux:",
    .helpSuse = "openSUSE:",
    .helpAfter = "Starta sedan om spelet och registrera igen.",

    .notFoundTitle = "Sidan finns inte",
    .notFoundBody = "Den här sidan finns inte. Gå till topplistan.",
    .formRefusedTitle = "Formuläret togs inte emot",
    .formRefused =
        "Formuläret kom inte från den här webbplatsens sida, eller så var sidan för "
        "gammal. Ingenting har ändrats.",
    .formAgain = "Öppna formuläret igen",

    .accountTitle = "Skapa konto",
    .accountButton = "Skapa konto",
    .accountMailed =
        "Vi har skickat ett mejl till {}. Klicka på länken i det för att "
        "bekräfta ditt konto.",
    .badAddress = "Skriv en giltig e-postadress.",
    .passwordsDiffer = "Lösenorden är inte lika.",
    .passwordLength = "Lösenordet ska ha {} tecken.",
    .confirmedTitle = "Kontot är bekräftat",
    .confirmedBody = "Nu kan du registrera dina poäng från spelet.",
    .linkInvalid = "Länken gäller inte längre. Be om en ny.",

    .reminderTitle = "Glömt lösenord",
    .reminderIntro = "Vi mejlar en länk där du kan välja ett nytt lösenord.",
    .reminderButton = "Skicka länk",
    .reminderMailed =
        "Om adressen hör till ett konto har vi skickat en länk till den. "
        "Länken gäller i en timme och kan användas en gång.",
    .resetTitle = "Nytt lösenord",
    .resetButton = "Byt lösenord",
    .resetDone = "Lösenordet är bytt. Registrera dina poäng från spelet med det nya.",

    .sendTitle = "Skicka spelet till en vän",
    .sendQuestion = "Skicka en länk till spelet till {}?",
    .sendFrom = "Mejlet säger att det är från {}.",
    .sendButton = "Skicka",
    .sendDone = "Vi har skickat spelet till {}.",
    .sendLimited = "Det har skickats för många mejl i dag. Försök igen i morgon.",
    .sendBadRequest = "Adresserna är inte giltiga e-postadresser.",
    .sendFailed = "Mejlet kunde inte skickas just nu.",

    .tryLater = "Något gick fel. Försök igen om en stund.",

    .confirmSubject = "Bekräfta ditt konto för Quenby Cruise",
    .confirmBody =
        "Hej!\n\nNågon, förhoppningsvis du, har skapat ett konto för Quenby Cruise "
        "(Tarvo Edition) med den här adressen. Bekräfta det med länken:\n\n{}\n\n"
        "Har du inte skapat något konto kan du strunta i det här mejlet.\n",
    .resetSubject = "Nytt lösenord för Quenby Cruise",
    .resetBody =
        "Hej!\n\nVälj ett nytt lösenord med länken nedan. Den gäller i en timme och "
        "kan användas en gång:\n\n{}\n\nHar du inte bett om det här kan du strunta i "
        "mejlet; ditt lösenord är oförändrat.\n",
    .gameSubject = "Ett tips om spelet Quenby Cruise",
    .gameBody =
        "Hej!\n\nDu har fått ett tips om spelet Quenby Cruise (Tarvo Edition). "
        "Ladda ner det här:\n\n{}\n",
    .gameSenderLine = "Tipset kommer från {}.\n",
    .mailFooter =
        "\n-- \nDet här mejlet skickades av tävlingsportalen för Quenby Cruise. "
        "Svar på det läses inte.\n",
};

// The same fields carry a {} here as in kSwedish, and that must stay so: a value passed for a
// pattern without one is dropped silently, while a {} in a text that is not filled would be shown
// to the reader. The place of the {} in the sentence may differ. The "-- " line with its trailing
// space in mailFooter is the usual mark by which mail programs recognise a signature, so the space
// has to stay.
constexpr PageTexts kEnglish{
    .htmlLang = "en",
    .siteName = "Quenby Cruise (Tarvo Edition)",
    .otherLanguage = "På svenska",
    .navAllTime = "All-time high scores",
    .navPeriod = "Current competition",
    .navPersonal = "My page",

    .allTimeTitle = "All-time high scores",
    .periodTitle = "High scores: {}",
    .noPeriod = "No competition period is running at the moment.",
    .rankColumn = "Rank",
    .nameColumn = "Name",
    .scoreColumn = "Score",
    .dateColumn = "Date",
    .provedMark = "proved",
    .provedOnlyLink = "Show proved scores only",
    .allScoresLink = "Show all scores",
    .provedNote = "Proved: the server played the game again and it reached exactly that score.",
    .noScores = "No scores yet.",
    .maskedNote =
        "Players who have not chosen to be shown by name are listed with a hidden "
        "address.",

    .personalTitle = "My page",
    .signedInAs = "Signed in as {}",
    .bestScore = "Best score",
    .rankLine = "Rank {} on the high scores",
    .unranked = "Not on the high scores yet.",
    .historyTitle = "Registered scores",
    .statusColumn = "Status",
    .statusRanked = "Accepted",
    .statusReview = "Under review",
    .statusRejected = "Not accepted",
    .noHistory = "You have not registered a score yet.",
    .signOut = "Sign out",
    .signInTitle = "Sign in",
    .signInButton = "Sign in",
    .loginFailed = "Wrong e-mail address or password.",
    .forgotPassword = "Forgotten your password?",
    .createAccount = "Create an account",
    .unconfirmed = "First confirm your address with the link in the mail we sent you.",

    .emailLabel = "E-mail address",
    .passwordLabel = "Password",
    .passwordAgainLabel = "Password again",
    .passwordRule = "The password has {} characters.",

    .versionTitle = "New version",
    .versionBody =
        "A newer version of the game is out (version {}). Download it and register "
        "your scores with it.",
    .downloadLink = "Download the game",

    .helpTitle = "The game cannot reach the Internet",
    .helpIntro =
        "The game registers scores with the libcurl library. Install it with your "
        "system's package manager:",
    .helpDebian = "Debian, Ubuntu, Mint:",
    .helpFedora = "Fedora:",
    .helpArch = "Arch Linux:",
    .helpSuse = "openSUSE:",
    .helpAfter = "Then start the game again and register once more.",

    .notFoundTitle = "Page not found",
    .notFoundBody = "This page does not exist. Go to the high scores.",
    .formRefusedTitle = "Form not accepted",
    .formRefused =
        "The form did not come from this site's page, or the page was too old. "
        "Nothing was changed.",
    .formAgain = "Open the form again",

    .accountTitle = "Create an account",
    .accountButton = "Create account",
    .accountMailed = "We have sent a mail to {}. Click the link in it to confirm your account.",
    .badAddress = "Enter a valid e-mail address.",
    .passwordsDiffer = "The passwords differ.",
    .passwordLength = "The password must have {} characters.",
    .confirmedTitle = "Your account is confirmed",
    .confirmedBody = "You can now register your scores from the game.",
    .linkInvalid = "This link is no longer valid. Ask for a new one.",

    .reminderTitle = "Forgotten password",
    .reminderIntro = "We mail you a link where you can choose a new password.",
    .reminderButton = "Send link",
    .reminderMailed =
        "If the address belongs to an account, we have sent a link to it. The "
        "link is valid for one hour and works once.",
    .resetTitle = "New password",
    .resetButton = "Change password",
    .resetDone = "Your password is changed. Register your scores from the game with the new one.",

    .sendTitle = "Send the game to a friend",
    .sendQuestion = "Send a link to the game to {}?",
    .sendFrom = "The mail says it is from {}.",
    .sendButton = "Send",
    .sendDone = "We have sent the game to {}.",
    .sendLimited = "Too many mails have been sent today. Please try again tomorrow.",
    .sendBadRequest = "The addresses are not valid e-mail addresses.",
    .sendFailed = "The mail could not be sent just now.",

    .tryLater = "Something went wrong. Please try again in a while.",

    .confirmSubject = "Confirm your Quenby Cruise account",
    .confirmBody =
        "Hello!\n\nSomeone, hopefully you, has created a Quenby Cruise (Tarvo Edition) "
        "account with this address. Confirm it with this link:\n\n{}\n\n"
        "If you did not create an account, you can ignore this mail.\n",
    .resetSubject = "New password for Quenby Cruise",
    .resetBody =
        "Hello!\n\nChoose a new password with the link below. It is valid for one hour "
        "and works once:\n\n{}\n\nIf you did not ask for this, ignore this mail; your "
        "password is unchanged.\n",
    .gameSubject = "A tip about the game Quenby Cruise",
    .gameBody =
        "Hello!\n\nYou have been sent a tip about the game Quenby Cruise (Tarvo "
        "Edition). Download it here:\n\n{}\n",
    .gameSenderLine = "The tip comes from {}.\n",
    .mailFooter =
        "\n-- \nThis mail was sent by the Quenby Cruise competition portal. Replies "
        "are not read.\n",
};

// Used for comparing language tags, which are ASCII. The cast matters because std::tolower is
// undefined for a negative char, which a byte above 127 can be.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Takes tabs as well as spaces, since a header may have either around its separators. The result
// is a view into the caller's text and lives no longer than that text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A quality value "q=0.8" in thousandths; 1000 without one, -1 when malformed.
int quality(std::string_view parameters) {
    // The caller passes what follows the first semicolon of an entry, so " q=0.8" arrives with its
    // space.
    parameters = trim(parameters);
    if (parameters.empty()) return 1000;
    // A parameter other than q counts as no quality at all, even when a q comes after it:
    // "level=1;q=0.5" gives 1000.
    if (!parameters.starts_with("q=") && !parameters.starts_with("Q=")) return 1000;
    std::string_view value = parameters.substr(2);
    // The whole part is a single digit, 0 or 1, and this check also makes value[0] readable below.
    if (value.empty() || (value[0] != '0' && value[0] != '1')) return -1;
    int result = (value[0] - '0') * 1000;
    if (value.size() > 1) {
        // Five characters are a digit, the point and three decimals, the finest step that
        // thousandths can hold. Anything longer is malformed, including a further parameter, as in
        // "0.8;x=1".
        if (value[1] != '.' || value.size() > 5) return -1;
        int scale = 100;
        for (char c : value.substr(2)) {
            if (c < '0' || c > '9') return -1;
            // Each decimal adds a tenth of the weight before it: "0.875" gives 0 + 800 + 70 + 5 =
            // 875. A bare "1." has no decimals to add and stays at 1000.
            result += (c - '0') * scale;
            scale /= 10;
        }
    }
    // The first digit may be 1 with decimals after it, so "1.5" reaches 1500 here and is turned
    // down, while "1.000" passes.
    return result > 1000 ? -1 : result;
}

// Looks just at the part before the first hyphen, in any case, so "sv-SE" and "SV" are both
// Swedish. With no hyphen find gives npos and substr keeps the whole tag. An empty tag, "*" and
// other languages give nullopt.
std::optional<Language> languageOfTag(std::string_view tag) {
    std::string primary = lower(tag.substr(0, tag.find('-')));
    if (primary == "sv") return Language::Swedish;
    if (primary == "en") return Language::English;
    return std::nullopt;
}

}  // namespace

// The same two codes that languageCookie writes and that chooseLanguage accepts as a choice, so a
// language survives the round trip through the cookie. A value other than English gives "sv", in
// step with pageTexts.
std::string_view languageCode(Language language) {
    return language == Language::English ? "en" : "sv";
}

Language chooseLanguage(std::string_view acceptLanguage, std::string_view choice) {
    // The size test makes the choice a bare code: "en" or "EN" settles the matter without a look
    // at the header, but "en-GB" or an empty choice falls through to it.
    if (auto chosen = languageOfTag(choice); chosen && choice.size() == 2) return *chosen;
    std::optional<Language> best;
    // Starting at 0 with a strict comparison below means that an entry with q=0, which refuses a
    // language, and a malformed one at -1 cannot win.
    int bestQuality = 0;
    // At most 32 entries are weighed, so a huge header costs nothing.
    for (int entries = 0; !acceptLanguage.empty() && entries < 32; ++entries) {
        std::size_t comma = acceptLanguage.find(',');
        std::string_view entry = acceptLanguage.substr(0, comma);
        // The rest is cut off before the entry is examined, so the loop moves on whatever the
        // entry holds. The last entry needs its own case: npos + 1 wraps to 0, and the same text
        // would be weighed again until the limit.
        acceptLanguage =
            comma == std::string_view::npos ? std::string_view() : acceptLanguage.substr(comma + 1);
        std::size_t semicolon = entry.find(';');
        std::string_view tag = trim(entry.substr(0, semicolon));
        // An entry without parameters has full weight, so "sv" equals "sv;q=1".
        int q = semicolon == std::string_view::npos ? 1000 : quality(entry.substr(semicolon + 1));
        auto language = languageOfTag(tag);
        // On equal quality the earlier entry stays. For "de, en;q=0.8, sv;q=0.5" the German entry
        // is skipped in spite of its 1000, English sets 800 and Swedish at 500 does not beat it.
        if (language && q > bestQuality) {
            best = language;
            bestQuality = q;
        }
    }
    // Reached without a winner when the header is empty, names neither language or refuses them.
    // Refusing Swedish alone still ends here, as in "sv;q=0, de".
    return best.value_or(Language::Swedish);
}

// Puts value in place of the first {} and returns a new string; a pattern without one comes back
// unchanged. The value is copied as it stands and not searched again, so a {} inside it is left
// alone. With "Rank {} on the high scores" and "3", at is 5 and the result is "Rank 3 on the high
// scores".
std::string fill(std::string_view pattern, std::string_view value) {
    std::size_t at = pattern.find("{}");
    if (at == std::string_view::npos) return std::string(pattern);
    std::string out(pattern.substr(0, at));
    out += value;
    // Skips the two characters of the {}; when it ends the pattern, at + 2 equals the size and
    // substr gives an empty view.
    out += pattern.substr(at + 2);
    return out;
}

// The reference is to a constant that lives as long as the program, so callers may keep it. A
// further language needs a case here, in languageCode and in languageOfTag, or it would be served
// in Swedish.
const PageTexts& pageTexts(Language language) {
    return language == Language::English ? kEnglish : kSwedish;
}

}  // namespace quenby::portal
