/*
 * Sends blocking HTTP requests and normalises URLs through libcurl functions bound at run time.
 * Both operations first go through library(), which tries the load at most once per transport and
 * gives null when it failed. A request then gathers an easy handle, a URL handle and a header
 * list, and runs the transfer, during which writeBody fills the response and checkQuitRequest may
 * stop it. Failures pass through fail or failCurl into the caller's TransportError. Unique_ptr
 * owners hold the handles, so an early return frees them.
 */
#include "platform/curl/curl_http_transport.h"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "platform/loader/shared_library.h"
#include "platform/quit_request.h"

namespace quenby {

// libcurl is loaded when the first request or link needs it: it and the
// two dozen libraries it needs would otherwise cost start-up about 10 ms
// before main.
struct CurlLibrary {
    // Each pointer takes its type from the libcurl header, so calls through it are checked like
    // direct ones. A function added here also needs its entry in the list of Library's
    // constructor, or it stays null.
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_global_cleanup) globalCleanup = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_url_strerror) urlStrerror = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The library with its process-wide state set up (torn down with it), or
// none when it cannot be loaded or set up; loaded on first use and kept.
class CurlHttpTransport::Library {
public:
    // The && matters: globalInit is called only once the names are bound, since it may still be
    // null otherwise. Either failure leaves ok_ false, and functions() then hands out null.
    explicit Library(const std::string& fileName) {
        CurlLibrary& c = functions_;
        bool bound = loadSharedLibrary(fileName.c_str(), {{c.globalInit, "curl_global_init"},
                                                          {c.globalCleanup, "curl_global_cleanup"},
                                                          {c.easyInit, "curl_easy_init"},
                                                          {c.easyCleanup, "curl_easy_cleanup"},
                                                          {c.easySetopt, "curl_easy_setopt"},
                                                          {c.easyPerform, "curl_easy_perform"},
                                                          {c.easyGetinfo, "curl_easy_getinfo"},
                                                          {c.easyStrerror, "curl_easy_strerror"},
                                                          {c.url, "curl_url"},
                                                          {c.urlCleanup, "curl_url_cleanup"},
                                                          {c.urlSet, "curl_url_set"},
                                                          {c.urlGet, "curl_url_get"},
                                                          {c.urlStrerror, "curl_url_strerror"},
                                                          {c.free, "curl_free"},
                                                          {c.slistAppend, "curl_slist_append"},
                                                          {c.slistFreeAll, "curl_slist_free_all"}});
        // curl_global_init counts its calls, so every loader may set it up.
        ok_ = bound && c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    // Cleanup balances a successful curl_global_init only; after a failed load the pointer may be
    // null.
    ~Library() {
        if (ok_) functions_.globalCleanup();
    }
    // A copy would run the global cleanup a second time for a single set-up.
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    const CurlLibrary* functions() const { return ok_ ? &functions_ : nullptr; }

private:
    CurlLibrary functions_;
    bool ok_ = false;
};

namespace {

// The deleter is a function pointer known only after loading, so each owner is built with the
// matching pointer from CurlLibrary. A null handle is never passed to it.
template <typename Handle, typename Free>
using Owned = std::unique_ptr<Handle, Free>;
using Easy = Owned<CURL, decltype(&curl_easy_cleanup)>;
using Url = Owned<CURLU, decltype(&curl_url_cleanup)>;
using HeaderList = Owned<curl_slist, decltype(&curl_slist_free_all)>;

// Collects the answer up to its limit; a longer answer stops the transfer.
struct BodySink {
    // Points at the response's own body, whose size doubles as the count of bytes received so far.
    std::string* body;
    std::size_t limit;
    bool truncated = false;
};

// Returning fewer bytes than were offered makes libcurl stop with CURLE_WRITE_ERROR. With a limit
// of 16383 and 16000 bytes held, a block of 1000 has room for 383: those are kept, truncated is
// set and 0 is returned. A block that fits exactly is not a truncation.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<BodySink*>(user);
    const std::size_t bytes = size * count;
    const std::size_t room = sink.limit - sink.body->size();
    if (bytes > room) {
        sink.body->append(data, room);
        sink.truncated = true;
        return 0;
    }
    sink.body->append(data, bytes);
    return bytes;
}

// The result is false in every case, so a caller can fill the error and return in one statement.
bool fail(TransportError& error, int code, std::string text) {
    error.code = code;
    error.text = std::move(text);
    return false;
}

// Prefers the text libcurl wrote for this transfer; a null or empty detail falls back to the
// general text for the code.
bool failCurl(const CurlLibrary& c, TransportError& error, CURLcode code, const char* detail) {
    return fail(error, int(code),
                detail != nullptr && detail[0] != '\0' ? std::string(detail)
                                                       : std::string(c.easyStrerror(code)));
}

// Called by libcurl while a transfer runs, at least about once a second
// even when nothing arrives: a quit request of the program ends it.
int checkQuitRequest(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, the same
    // code request gives when the quit came before the transfer.
    return quitRequested() ? 1 : 0;
}

// The request's URL assembled part by part, so that no part can reach into
// another.
Url requestUrl(const CurlLibrary& c, const HttpRequest& request, TransportError& error) {
    // The caller gets an empty handle on failure, with error already filled.
    Url url(c.url(), c.urlCleanup);
    if (!url) {
        failCurl(c, error, CURLE_OUT_OF_MEMORY, nullptr);
        return url;
    }
    std::string host(request.host);
    std::string port = std::to_string(request.port);
    std::string_view target = request.path.empty() ? std::string_view("/") : request.path;
    // Only the first "?" separates: "/a?b=c?d" gives the path "/a" and the query "b=c?d". Without
    // one, substr up to npos takes the whole target as the path.
    std::size_t question = target.find('?');
    std::string path(target.substr(0, question));
    std::string query =
        question == std::string_view::npos ? "" : std::string(target.substr(question + 1));
    // Flags of 0 leave out URL encoding, so escapes already in the path or query are not escaped
    // twice. Each later step runs only while rc is still OK, which keeps the first failure for the
    // report below.
    CURLUcode rc = c.urlSet(url.get(), CURLUPART_SCHEME, "http", 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_HOST, host.c_str(), 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_PORT, port.c_str(), 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_PATH, path.c_str(), 0);
    if (rc == CURLUE_OK && !query.empty()) {
        rc = c.urlSet(url.get(), CURLUPART_QUERY, query.c_str(), 0);
    }
    if (rc != CURLUE_OK) {
        // The URL API has its own error numbers; the code is mapped to a CURLcode like request's
        // other failures, while the text keeps the precise reason.
        fail(error, int(CURLE_URL_MALFORMAT), c.urlStrerror(rc));
        url.reset();
    }
    return url;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport(std::string libraryFile)
    : libraryFile_(std::move(libraryFile)) {}

// Defined here because unique_ptr needs the complete Library type to destroy it, and the header
// only declares that class.
CurlHttpTransport::~CurlHttpTransport() = default;

const CurlLibrary* CurlHttpTransport::library() {
    // A failed load is remembered too: the object stays, its functions() is null, and later calls
    // do not try again.
    if (!library_) library_ = std::make_unique<Library>(libraryFile_);
    return library_->functions();
}

bool CurlHttpTransport::available() {
    return library() != nullptr;
}

bool CurlHttpTransport::request(const HttpRequest& request, HttpResponse& response,
                                TransportError& error) {
    response = {};
    error = {};
    const CurlLibrary* loaded = library();
    if (!loaded) return fail(error, int(CURLE_FAILED_INIT), "cannot load " + libraryFile_);
    const CurlLibrary& c = *loaded;
    // A line break inside the line would start further headers or end the header block early.
    if (request.headerLine.find_first_of("\r\n") != std::string_view::npos) {
        return fail(error, int(CURLE_BAD_FUNCTION_ARGUMENT), "header line holds a line break");
    }
    if (quitRequested()) return failCurl(c, error, CURLE_ABORTED_BY_CALLBACK, nullptr);
    Easy easy(c.easyInit(), c.easyCleanup);
    if (!easy) return failCurl(c, error, CURLE_FAILED_INIT, nullptr);
    Url url = requestUrl(c, request, error);
    if (!url) return false;

    // No Expect: 100-continue: the body goes out with the request at once.
    HeaderList headers(c.slistAppend(nullptr, "Expect:"), c.slistFreeAll);
    if (headers && !request.headerLine.empty()) {
        // Appending to a non-empty list returns the same head, so headers goes on owning the whole
        // list. On null the old list is still intact and is freed by the reset, which leads to the
        // out-of-memory return below.
        curl_slist* longer = c.slistAppend(headers.get(), std::string(request.headerLine).c_str());
        if (longer == nullptr) headers.reset();
    }
    if (!headers) return failCurl(c, error, CURLE_OUT_OF_MEMORY, nullptr);

    // Starts empty, so failCurl can tell whether libcurl wrote a message.
    char detail[CURL_ERROR_SIZE] = {};
    BodySink sink{&response.body, request.maxResponseBytes};
    std::string verb(request.verb);
    std::string agent(request.userAgent);
    CURL* h = easy.get();
    c.easySetopt(h, CURLOPT_ERRORBUFFER, detail);
    // Keeps libcurl from using signals, which matters because HttpTransport::start runs this on
    // another thread.
    c.easySetopt(h, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(h, CURLOPT_CURLU, url.get());
    c.easySetopt(h, CURLOPT_PROTOCOLS_STR, "http");
    c.easySetopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    c.easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    c.easySetopt(h, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    c.easySetopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!agent.empty()) c.easySetopt(h, CURLOPT_USERAGENT, agent.c_str());
    c.easySetopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    c.easySetopt(h, CURLOPT_WRITEDATA, &sink);
    // Progress reporting is off by default, and checkQuitRequest would not be called without this.
    c.easySetopt(h, CURLOPT_NOPROGRESS, 0L);
    c.easySetopt(h, CURLOPT_XFERINFOFUNCTION, checkQuitRequest);
    if (verb == "GET") {
        c.easySetopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        // Verbs other than GET are sent as a POST with a body; CURLOPT_CUSTOMREQUEST only replaces
        // the word in the request line.
        if (verb != "POST") c.easySetopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        c.easySetopt(h, CURLOPT_POST, 1L);
        // The explicit length lets the body hold zero bytes and lack a terminator. libcurl does
        // not copy it, so it must stay in place until easyPerform returns.
        c.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        c.easySetopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }

    CURLcode rc = c.easyPerform(h);
    // A write error caused by writeBody reaching the limit counts as an answer, cut short; other
    // errors discard what had arrived.
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.truncated)) {
        response = {};
        return failCurl(c, error, rc, detail);
    }
    long status = 0;
    c.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = int(status);
    response.truncated = sink.truncated;
    return true;
}

std::string escapeUnsafeUrlBytes(std::string_view url) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    static constexpr std::string_view kUnsafe = "\"<>\\^`{|}";
    std::string out;
    out.reserve(url.size());
    for (char c : url) {
        // Unsigned, so that bytes above 127 compare and shift as 128 to 255. A space (0x20)
        // becomes "%20" and the byte 0xC3 becomes "%C3"; "%" itself passes, which keeps existing
        // escapes.
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || kUnsafe.find(c) != std::string_view::npos) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> CurlHttpTransport::canonicalize(std::string_view url,
                                                           TransportError& error) {
    error = {};
    const CurlLibrary* c = library();
    if (!c) {
        fail(error, int(CURLE_FAILED_INIT), "cannot load " + libraryFile_);
        return std::nullopt;
    }
    Url handle(c->url(), c->urlCleanup);
    if (!handle) {
        fail(error, int(CURLUE_OUT_OF_MEMORY), c->urlStrerror(CURLUE_OUT_OF_MEMORY));
        return std::nullopt;
    }
    // The URL API would write a space in the query as "+"; escaping first
    // gives "%20" everywhere, and the API then only parses and normalises
    // (lower-case scheme, no dot segments in the path).
    std::string escaped = escapeUnsafeUrlBytes(url);
    CURLUcode rc = c->urlSet(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_URLENCODE);
    // Stays null unless urlGet succeeds. The text is allocated by libcurl and must go back through
    // curl_free, hence the owner; the return copies it first.
    char* raw = nullptr;
    if (rc == CURLUE_OK) rc = c->urlGet(handle.get(), CURLUPART_URL, &raw, 0);
    Owned<char, decltype(&curl_free)> text(raw, c->free);
    if (rc != CURLUE_OK) {
        fail(error, int(rc), c->urlStrerror(rc));
        return std::nullopt;
    }
    return std::string(text.get());
}

HttpTransport& curlHttpTransport() {
    // Built on the first call; libcurl itself is loaded only when a request, canonicalize or
    // available needs it.
    static CurlHttpTransport instance;
    return instance;
}

}  // namespace quenby
