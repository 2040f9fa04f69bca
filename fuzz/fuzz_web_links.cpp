// Web links built from arbitrary player input: the password page, sending
// the game and the personal page, through the real canonicaliser, as they
// reach the browser. Each must be a plain web URL whose query values decode
// back to exactly what was typed.
//
// Input: four fields, each a length byte and that many bytes: user name,
// password, sender, recipient.
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "net/computer_id.h"
#include "net/net_context.h"
#include "net/web_links.h"
#include "platform/curl/curl_http_transport.h"
#include "testing/fixed_guid_generator.h"
#include "testing/fixed_system_info.h"
#include "testing/memory_registry.h"
#include "testing/recording_url_opener.h"

using namespace quenby;
using quenby::fuzz::require;

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The query's names and decoded values; every "%" must start an escape of
// two upper-case hex digits.
Query decodeQuery(std::string_view url) {
    std::size_t question = url.find('?');
    require(question != std::string_view::npos);
    std::string_view rest = url.substr(question + 1);
    Query query;
    while (true) {
        std::string_view pair = rest.substr(0, rest.find('&'));
        std::size_t equals = pair.find('=');
        require(equals != std::string_view::npos);
        std::string value;
        std::string_view encoded = pair.substr(equals + 1);
        for (std::size_t i = 0; i < encoded.size(); ++i) {
            if (encoded[i] != '%') {
                value += encoded[i];
                continue;
            }
            int high = i + 1 < encoded.size() ? hexDigit(encoded[i + 1]) : -1;
            int low = i + 2 < encoded.size() ? hexDigit(encoded[i + 2]) : -1;
            require(high >= 0 && low >= 0);
            value += char(high << 4 | low);
            i += 2;
        }
        query.emplace_back(std::string(pair.substr(0, equals)), std::move(value));
        if (pair.size() == rest.size()) break;
        rest.remove_prefix(pair.size() + 1);
    }
    return query;
}

void checkOpened(const RecordingUrlOpener& urls, const std::string& built, const Query& expected) {
    // A forwarding page counts as the address it forwards to.
    std::vector<std::string> opened = urls.shownPages();
    if (built.size() > 16383) {
        require(opened.empty());
        return;
    }
    require(opened.size() == 1);
    require(isPlainWebUrl(opened[0]));
    // The opener is handed nothing a shell or a browser could read as more
    // than one URL: letters, digits, "-._~", "%" escapes and the fixed
    // ":/?=&" of the page and its query.
    require(opened[0].find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                        "0123456789-._~%:/?=&") == std::string::npos);
    require(opened[0].starts_with("http://portal.test/"));
    require(decodeQuery(opened[0]) == expected);
}

// A private runtime folder of the run's own, for the personal page.
const std::string& privateFolder() {
    static const std::string folder = [] {
        std::string pattern = "/tmp/quenby-fuzz-runtime-XXXXXX";
        return ::mkdtemp(pattern.data()) ? pattern : std::string();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FieldReader in(data, size);
    const std::string user(in.text());
    const std::string password(in.text());
    const std::string sender(in.text());
    const std::string recipient(in.text());

    static CurlHttpTransport transport;
    MemoryRegistry registry;
    FixedGuidGenerator guids({Guid{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                   0xBB, 0xCC, 0xDD, 0xEE, 0xFF}});
    ComputerId identity;
    FixedSystemInfo system;
    SteppingCalendarClock calendar(0, 1000);
    RecordingUrlOpener urls;
    NetContext net{
        NetSettings::defaults(), registry, guids, identity, system, calendar, urls, &transport};
    net.settings.portalHost = "portal.test";
    net.settings.runtimeFolder = privateFolder();
    WebLinks links(net);
    const std::string id = "33221100-5544-7766-8899-AABBCCDDEEFF";

    links.openPasswordPage(user);
    checkOpened(urls, passwordPageUrl(net.settings, user), {{"mail", user}});

    urls.calls.clear();
    links.sendGameToFriend(kGameId, sender, recipient);
    checkOpened(urls, sendGamePageUrl(net.settings, id, kGameId, sender, recipient),
                {{"computerid", id}, {"gameid", "38"}, {"from", sender}, {"to", recipient}});

    urls.calls.clear();
    links.openPersonalPage(kGameId, user, password);
    checkOpened(urls, personalPageUrl(net.settings, id, kGameId, user, password),
                {{"computerid", id},
                 {"gameid", "38"},
                 {"loginname", user},
                 {"loginpassword", password},
                 {"showable", "1"}});
    return 0;
}
