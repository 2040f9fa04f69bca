#include "platform/curl/curl_http_transport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <memory>
#include <string>

namespace quenby {

namespace {

// libcurl is loaded when the first request or link needs it: it and the
// two dozen libraries it needs would otherwise cost start-up about 10 ms
// before main.
struct CurlLibrary {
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

template <typename Function>
bool bind(void* library, Function& function, const char* name) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

// The library with its process-wide state set up (torn down at exit), or
// null when it cannot be loaded or set up; loaded once, kept for the run.
class CurlGlobal {
public:
    CurlGlobal() {
        void* library = ::dlopen(QUENBY_CURL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        CurlLibrary& c = functions_;
        bool bound =
            library && bind(library, c.globalInit, "curl_global_init") &&
            bind(library, c.globalCleanup, "curl_global_cleanup") &&
            bind(library, c.easyInit, "curl_easy_init") &&
            bind(library, c.easyCleanup, "curl_easy_cleanup") &&
            bind(library, c.easySetopt, "curl_easy_setopt") &&
            bind(library, c.easyPerform, "curl_easy_perform") &&
            bind(library, c.easyGetinfo, "curl_easy_getinfo") &&
            bind(library, c.easyStrerror, "curl_easy_strerror") &&
            bind(library, c.url, "curl_url") && bind(library, c.urlCleanup, "curl_url_cleanup") &&
            bind(library, c.urlSet, "curl_url_set") && bind(library, c.urlGet, "curl_url_get") &&
            bind(library, c.urlStrerror, "curl_url_strerror") &&
            bind(library, c.free, "curl_free") &&
            bind(library, c.slistAppend, "curl_slist_append") &&
            bind(library, c.slistFreeAll, "curl_slist_free_all");
        ok_ = bound && c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    ~CurlGlobal() {
        if (ok_) functions_.globalCleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    const CurlLibrary* library() const { return ok_ ? &functions_ : nullptr; }

private:
    CurlLibrary functions_;
    bool ok_ = false;
};

const CurlLibrary* curl() {
    static CurlGlobal global;
    return global.library();
}

// Only reached once curl() has answered a library.
const CurlLibrary& loaded() {
    return *curl();
}

struct EasyDeleter {
    void operator()(CURL* handle) const { loaded().easyCleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { loaded().urlCleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { loaded().slistFreeAll(list); }
};
struct TextDeleter {
    void operator()(char* text) const { loaded().free(text); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;
using CurlText = std::unique_ptr<char, TextDeleter>;

// Collects the answer up to its limit; a longer answer stops the transfer.
struct BodySink {
    std::string* body;
    std::size_t limit;
    bool truncated = false;
};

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

bool fail(TransportError& error, int code, std::string text) {
    error.code = code;
    error.text = std::move(text);
    return false;
}

// libcurl's text for a code; without the library only the number.
std::string curlText(CURLcode code) {
    const CurlLibrary* c = curl();
    return c ? c->easyStrerror(code) : "libcurl error " + std::to_string(int(code));
}

bool failCurl(TransportError& error, CURLcode code, const char* detail) {
    return fail(error, int(code),
                detail != nullptr && detail[0] != '\0' ? std::string(detail) : curlText(code));
}

// The request's URL assembled part by part, so that no part can reach into
// another.
Url requestUrl(const HttpRequest& request, TransportError& error) {
    const CurlLibrary& c = loaded();
    Url url(c.url());
    if (!url) {
        fail(error, int(CURLE_OUT_OF_MEMORY), curlText(CURLE_OUT_OF_MEMORY));
        return nullptr;
    }
    std::string host(request.host);
    std::string port = std::to_string(request.port);
    std::string_view target = request.path.empty() ? std::string_view("/") : request.path;
    std::size_t question = target.find('?');
    std::string path(target.substr(0, question));
    std::string query =
        question == std::string_view::npos ? "" : std::string(target.substr(question + 1));
    CURLUcode rc = c.urlSet(url.get(), CURLUPART_SCHEME, "http", 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_HOST, host.c_str(), 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_PORT, port.c_str(), 0);
    if (rc == CURLUE_OK) rc = c.urlSet(url.get(), CURLUPART_PATH, path.c_str(), 0);
    if (rc == CURLUE_OK && !query.empty()) {
        rc = c.urlSet(url.get(), CURLUPART_QUERY, query.c_str(), 0);
    }
    if (rc != CURLUE_OK) {
        fail(error, int(CURLE_URL_MALFORMAT), c.urlStrerror(rc));
        return nullptr;
    }
    return url;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport() = default;

bool CurlHttpTransport::request(const HttpRequest& request, HttpResponse& response,
                                TransportError& error) {
    response = {};
    error = {};
    if (!curl()) return failCurl(error, CURLE_FAILED_INIT, nullptr);
    const CurlLibrary& c = loaded();
    if (request.headerLine.find_first_of("\r\n") != std::string_view::npos) {
        return fail(error, int(CURLE_BAD_FUNCTION_ARGUMENT), "header line holds a line break");
    }
    Easy easy(c.easyInit());
    if (!easy) return failCurl(error, CURLE_FAILED_INIT, nullptr);
    Url url = requestUrl(request, error);
    if (!url) return false;

    // No Expect: 100-continue: the body goes out with the request at once.
    HeaderList headers(c.slistAppend(nullptr, "Expect:"));
    if (headers && !request.headerLine.empty()) {
        curl_slist* longer = c.slistAppend(headers.get(), std::string(request.headerLine).c_str());
        if (longer == nullptr) headers.reset();
    }
    if (!headers) return failCurl(error, CURLE_OUT_OF_MEMORY, nullptr);

    char detail[CURL_ERROR_SIZE] = {};
    BodySink sink{&response.body, request.maxResponseBytes};
    std::string verb(request.verb);
    std::string agent(request.userAgent);
    CURL* h = easy.get();
    c.easySetopt(h, CURLOPT_ERRORBUFFER, detail);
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
    if (verb == "GET") {
        c.easySetopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (verb != "POST") c.easySetopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        c.easySetopt(h, CURLOPT_POST, 1L);
        c.easySetopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        c.easySetopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }

    CURLcode rc = c.easyPerform(h);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.truncated)) {
        response = {};
        return failCurl(error, rc, detail);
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
    const CurlLibrary* c = curl();
    if (!c) {
        fail(error, int(CURLE_FAILED_INIT), curlText(CURLE_FAILED_INIT));
        return std::nullopt;
    }
    Url handle(c->url());
    if (!handle) {
        fail(error, int(CURLUE_OUT_OF_MEMORY), c->urlStrerror(CURLUE_OUT_OF_MEMORY));
        return std::nullopt;
    }
    // The URL API would write a space in the query as "+"; escaping first
    // gives "%20" everywhere, and the API then only parses and normalises
    // (lower-case scheme, no dot segments in the path).
    std::string escaped = escapeUnsafeUrlBytes(url);
    CURLUcode rc = c->urlSet(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_URLENCODE);
    char* raw = nullptr;
    if (rc == CURLUE_OK) rc = c->urlGet(handle.get(), CURLUPART_URL, &raw, 0);
    CurlText text(raw);
    if (rc != CURLUE_OK) {
        fail(error, int(rc), c->urlStrerror(rc));
        return std::nullopt;
    }
    return std::string(text.get());
}

HttpTransport& curlHttpTransport() {
    static CurlHttpTransport instance;
    return instance;
}

}  // namespace quenby
