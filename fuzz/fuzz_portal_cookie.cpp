// The portal's reading of a Cookie header: a value found is a piece of the
// header without a semicolon, a cookie put in front of any header is found
// as it was, and only a well-formed token is taken as a session.
#include <string>

#include "fuzz_support.h"
#include "portal/pages_session.h"

using namespace quenby::portal;
using quenby::fuzz::FieldReader;
using quenby::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FieldReader reader(data, size);
    const std::string name(reader.text());
    const std::string value(reader.text());
    const auto rest = reader.rest();
    const std::string_view header(reinterpret_cast<const char*>(rest.data()), rest.size());

    for (std::string_view wanted : {kSessionCookie, kLanguageCookie, std::string_view(name)}) {
        if (auto found = cookieValue(header, wanted)) {
            require(found->size() <= header.size());
            require(found->find(';') == std::string::npos);
            require(header.find(*found) != std::string_view::npos);
        }
    }
    if (auto token = cookieValue(header, kSessionCookie); token && isSessionToken(*token)) {
        require(token->size() == 64);
        require(sessionCookie(*token, 60, false).find(*token) != std::string::npos);
    }

    // A plain name and value in front come back exactly.
    auto plain = [](std::string_view text) {
        return !text.empty() && text.find_first_of(";= \t") == std::string_view::npos;
    };
    if (plain(name) && plain(value)) {
        const std::string full = name + "=" + value + "; " + std::string(header);
        require(cookieValue(full, name) == value);
    }
    return 0;
}
