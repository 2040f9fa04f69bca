#include "platform/curl/curl_http_transport.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace quenby {

namespace {

// libcurl's process-wide state, set up before the first handle and torn
// down at exit.
class CurlGlobal {
public:
    CurlGlobal() : ok_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ok_) curl_global_cleanup();
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

    bool ok() const { return ok_; }

private:
    bool ok_;
};

bool curlReady() {
    static CurlGlobal global;
    return global.ok();
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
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

bool failCurl(TransportError& error, CURLcode code, const char* detail) {
    return fail(error, int(code),
                detail != nullptr && detail[0] != '\0' ? detail : curl_easy_strerror(code));
}

// The request's URL assembled part by part, so that no part can reach into
// another.
Url requestUrl(const HttpRequest& request, TransportError& error) {
    Url url(curl_url());
    if (!url) {
        fail(error, int(CURLE_OUT_OF_MEMORY), curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        return nullptr;
    }
    std::string host(request.host);
    std::string port = std::to_string(request.port);
    std::string_view target = request.path.empty() ? std::string_view("/") : request.path;
    std::size_t question = target.find('?');
    std::string path(target.substr(0, question));
    std::string query =
        question == std::string_view::npos ? "" : std::string(target.substr(question + 1));
    CURLUcode rc = curl_url_set(url.get(), CURLUPART_SCHEME, "http", 0);
    if (rc == CURLUE_OK) rc = curl_url_set(url.get(), CURLUPART_HOST, host.c_str(), 0);
    if (rc == CURLUE_OK) rc = curl_url_set(url.get(), CURLUPART_PORT, port.c_str(), 0);
    if (rc == CURLUE_OK) rc = curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0);
    if (rc == CURLUE_OK && !query.empty()) {
        rc = curl_url_set(url.get(), CURLUPART_QUERY, query.c_str(), 0);
    }
    if (rc != CURLUE_OK) {
        fail(error, int(CURLE_URL_MALFORMAT), curl_url_strerror(rc));
        return nullptr;
    }
    return url;
}

}  // namespace

CurlHttpTransport::CurlHttpTransport() {
    curlReady();
}

bool CurlHttpTransport::request(const HttpRequest& request, HttpResponse& response,
                                TransportError& error) {
    response = {};
    error = {};
    if (!curlReady()) return failCurl(error, CURLE_FAILED_INIT, nullptr);
    if (request.headerLine.find_first_of("\r\n") != std::string_view::npos) {
        return fail(error, int(CURLE_BAD_FUNCTION_ARGUMENT), "header line holds a line break");
    }
    Easy easy(curl_easy_init());
    if (!easy) return failCurl(error, CURLE_FAILED_INIT, nullptr);
    Url url = requestUrl(request, error);
    if (!url) return false;

    // No Expect: 100-continue: the body goes out with the request at once.
    HeaderList headers(curl_slist_append(nullptr, "Expect:"));
    if (headers && !request.headerLine.empty()) {
        curl_slist* longer =
            curl_slist_append(headers.get(), std::string(request.headerLine).c_str());
        if (longer == nullptr) headers.reset();
    }
    if (!headers) return failCurl(error, CURLE_OUT_OF_MEMORY, nullptr);

    char detail[CURL_ERROR_SIZE] = {};
    BodySink sink{&response.body, request.maxResponseBytes};
    std::string verb(request.verb);
    std::string agent(request.userAgent);
    CURL* h = easy.get();
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CURLU, url.get());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (!agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (verb == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (verb != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
    }

    CURLcode rc = curl_easy_perform(h);
    if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && sink.truncated)) {
        response = {};
        return failCurl(error, rc, detail);
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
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
    Url handle(curl_url());
    if (!handle) {
        fail(error, int(CURLUE_OUT_OF_MEMORY), curl_url_strerror(CURLUE_OUT_OF_MEMORY));
        return std::nullopt;
    }
    // The URL API would write a space in the query as "+"; escaping first
    // gives "%20" everywhere, and the API then only parses and normalises
    // (lower-case scheme, no dot segments in the path).
    std::string escaped = escapeUnsafeUrlBytes(url);
    CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, escaped.c_str(), CURLU_URLENCODE);
    char* raw = nullptr;
    if (rc == CURLUE_OK) rc = curl_url_get(handle.get(), CURLUPART_URL, &raw, 0);
    CurlText text(raw);
    if (rc != CURLUE_OK) {
        fail(error, int(rc), curl_url_strerror(rc));
        return std::nullopt;
    }
    return std::string(text.get());
}

HttpTransport& curlHttpTransport() {
    static CurlHttpTransport instance;
    return instance;
}

}  // namespace quenby
