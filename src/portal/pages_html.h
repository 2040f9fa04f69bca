#pragma once

#include <string>
#include <string_view>

namespace quenby::portal {

// Text as it may stand in HTML, both between tags and inside a quoted
// attribute value: & < > " ' as character references, control characters
// other than tab and line feed dropped, and every byte that is not part of
// well-formed UTF-8 as U+FFFD. Every value a page shows goes through here.
std::string escapeHtml(std::string_view text);

// True for a path of the portal ("/..." but not "//..."), a query of the
// page ("?...") or an http(s) address: the only targets a page links to.
bool isSafeHref(std::string_view href);

// Builds a page: text goes in escaped, markup only from literals of ours.
class Html {
public:
    // Markup written by the portal itself (never outside input).
    Html& tag(std::string_view markup) {
        out_ += markup;
        return *this;
    }
    Html& text(std::string_view value) {
        out_ += escapeHtml(value);
        return *this;
    }
    Html& number(long long value) {
        out_ += std::to_string(value);
        return *this;
    }
    // A link to a path of the portal or a configured http(s) address; any
    // other href (a script URL, another scheme) leaves the label unlinked.
    Html& link(std::string_view href, std::string_view label);
    const std::string& str() const { return out_; }

private:
    std::string out_;
};

}  // namespace quenby::portal
