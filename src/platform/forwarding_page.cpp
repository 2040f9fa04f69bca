/*
 * Creates a short-lived HTML file that sends a browser on to an address, and deletes it when its
 * object is destroyed. Creation checks the folder through an open descriptor, makes a randomly
 * named file relative to that same descriptor, writes the page and removes the file again if
 * writing fails. The address is escaped first for URLs and then for HTML attributes, and the
 * working copies made here are wiped after use.
 */
#include "platform/forwarding_page.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/wipe.h"

namespace quenby {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now; false when close reported an error (the data may be lost).
    bool close() {
        int fd = fd_;
        // Forgets the descriptor first, so the destructor cannot close the same number again.
        fd_ = -1;
        return fd >= 0 && ::close(fd) == 0;
    }

private:
    int fd_;
};

// Judges the open descriptor, not a path that could change meanwhile. The mask 077 covers the
// group's and others' bits: 0700 passes, while 0750 leaves 050 and fails.
bool privateDirectory(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// A file name nobody can guess: "quenby-page-" and 16 random hex digits.
bool randomPageName(std::string& name) {
    unsigned char bytes[8];
    if (::getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) return false;
    name = "quenby-page-";
    for (unsigned char b : bytes) {
        name += kHex[b >> 4];
        name += kHex[b & 0x0F];
    }
    name += ".html";
    return true;
}

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        // An interrupted write is repeated; a partial one continues with the remaining bytes.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        text.remove_prefix(std::size_t(n));
    }
    return true;
}

bool safeInUrl(char c) {
    auto byte = static_cast<unsigned char>(c);
    // strchr would also match the terminating zero, but the range test has already ruled that byte
    // out.
    return byte > 0x20 && byte < 0x7F && std::strchr("\"<>\\^`{|}", c) == nullptr;
}

}  // namespace

bool isPrivateFolder(const std::string& folder) {
    if (folder.empty() || folder.front() != '/') return false;
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return privateDirectory(dir.get());
}

std::unique_ptr<ForwardingPage> ForwardingPage::create(const std::string& folder,
                                                       std::string_view address) {
    if (folder.empty() || folder.front() != '/') return nullptr;
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!privateDirectory(dir.get())) return nullptr;
    std::string name;
    if (!randomPageName(name)) return nullptr;
    // O_EXCL makes an existing file of that name a failure, so nothing is overwritten.
    Descriptor file(::openat(dir.get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0) return nullptr;
    std::string text = forwardingPageText(address);
    // The umask can take bits from the mode given to openat; fchmod sets exactly 0600.
    bool written = ::fchmod(file.get(), 0600) == 0 && writeAll(file.get(), text);
    wipe(text);
    // close() stands first so that it runs even after a failed write.
    if (!file.close() || !written) {
        ::unlinkat(dir.get(), name.c_str(), 0);
        return nullptr;
    }
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return std::unique_ptr<ForwardingPage>(new ForwardingPage(path + name));
}

ForwardingPage::~ForwardingPage() {
    ::unlink(path_.c_str());
}

std::string forwardingPageText(std::string_view address) {
    std::string url;
    for (char c : address) {
        if (safeInUrl(c)) {
            url += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            url += '%';
            url += kHex[byte >> 4];
            url += kHex[byte & 0x0F];
        }
    }
    // In the attributes "&" and "'" are written as references; the script's
    // double-quoted string can hold the URL as it is.
    std::string attribute;
    // Double quotes are already percent escapes here. For example, "a=1&b='x'" becomes
    // "a=1&amp;b=&#39;x&#39;".
    for (char c : url) {
        if (c == '&') {
            attribute += "&amp;";
        } else if (c == '\'') {
            attribute += "&#39;";
        } else {
            attribute += c;
        }
    }
    std::string page =
        "<!DOCTYPE html>\n"
        "<html><head><meta charset=\"utf-8\">\n"
        "<meta name=\"referrer\" content=\"no-referrer\">\n"
        "<meta http-equiv=\"refresh\" content=\"0; url=" +
        attribute +
        "\">\n"
        "<title>Quenby Cruise</title></head>\n"
        "<body><script>location.replace(\"" +
        url +
        "\");</script>\n"
        "<p><a href=\"" +
        attribute + "\">Vidare till din sida</a></p></body></html>\n";
    wipe(url);
    wipe(attribute);
    return page;
}

}  // namespace quenby
