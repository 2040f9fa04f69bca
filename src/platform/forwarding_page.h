#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quenby {

// A local web page that only this user can read and that sends the browser
// on to an address. The browser is handed the page's path, so an address
// that carries a secret stands in no process's argument list or environment.
class ForwardingPage {
public:
    // Writes the page as a new file of mode 0600 into folder when that is a
    // private folder: an absolute path to a directory (not a link) of this
    // user that nobody else may enter. None when it is not, or the page cannot be written.
    static std::unique_ptr<ForwardingPage> create(const std::string& folder,
                                                  std::string_view address);
    // Removes the file.
    ~ForwardingPage();
    ForwardingPage(const ForwardingPage&) = delete;
    ForwardingPage& operator=(const ForwardingPage&) = delete;

    const std::string& path() const { return path_; }

private:
    explicit ForwardingPage(std::string path) : path_(std::move(path)) {}

    std::string path_;
};

// Whether folder is private in the sense of ForwardingPage::create.
bool isPrivateFolder(const std::string& folder);

// The page's HTML: an immediate refresh to the address, the same by script,
// and a link. Bytes that a URL must not hold as they stand (quotes, angle
// brackets, backslashes, spaces, control and non-ASCII bytes) go in as
// percent escapes, so the address cannot leave its attribute or string.
std::string forwardingPageText(std::string_view address);

}  // namespace quenby
