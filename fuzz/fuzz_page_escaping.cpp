// The pages' escaping: whatever text a page shows comes out as well-formed
// UTF-8 without markup characters or control characters, and a link's
// target is either a safe one or no link at all.
#include <string>

#include "fuzz_support.h"
#include "portal/pages_html.h"

using namespace quenby::portal;
using quenby::fuzz::FieldReader;
using quenby::fuzz::require;

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool wellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the sequence length. A stray continuation byte (0x80 to
        // 0xBF) or anything from 0xF8 up gives 0 and is refused below.
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        // Checking the end here keeps the reads of text[i + k] inside the view when a sequence is
        // cut short.
        if (length == 0 || i + length > text.size()) return false;
        // The shift leaves only the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to
        // 4. E2 82 AC starts as 0x2, becomes 0x82, then 0x20AC.
        std::uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            point = (point << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes. C0 AF decodes to 0x2F,
        // below 0x80, so it is refused as overlong.
        static constexpr std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < kLeast[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

void requireEscaped(std::string_view out) {
    require(wellFormedUtf8(out));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        require(c != '<' && c != '>' && c != '"' && c != '\'');
        require(c >= 0x20 || c == '\t' || c == '\n');
        require(c != 0x7F);
        // Every & starts one of the five character references.
        if (c == '&') {
            // The view runs to the end of the text, so a reference cut off there fails too.
            const std::string_view at = out.substr(i);
            require(at.starts_with("&amp;") || at.starts_with("&lt;") || at.starts_with("&gt;") ||
                    at.starts_with("&quot;") || at.starts_with("&#39;"));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FieldReader reader(data, size);
    const std::string href(reader.text());
    const auto rest = reader.rest();
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

    const std::string escaped = escapeHtml(text);
    requireEscaped(escaped);

    Html page;
    page.link(href, text);
    const std::string& markup = page.str();
    if (isSafeHref(href)) {
        require(markup.rfind("<a href=\"", 0) == 0);
        require(markup.find(escaped) != std::string::npos);
        require(markup.size() >= escaped.size() + 13);
        // Browsers read a target starting with two slashes as another host, so isSafeHref must not
        // accept one.
        require(href.rfind("//", 0) != 0);
        requireEscaped(escapeHtml(href));
    } else {
        // A refused target must leave exactly the escaped text, with no anchor around it.
        require(markup == escaped);
    }
    return 0;
}
