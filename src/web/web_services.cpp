/*
 * Provides the program's platform services out of what a browser offers: the clock, a registry
 * kept in localStorage, links opened in tabs, HTTP through fetch, and random bytes. The EM_JS
 * functions at the top do the browser's part and hand strings back in malloc'd memory, which the
 * C++ callers free. Waiting and non-waiting HTTP requests share PendingFetch, which starts a fetch
 * when constructed and learns of its end only by being polled.
 */
#include "web/web_services.h"

#include <emscripten.h>

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <system_error>

#include "web/web_text.h"

namespace quenby {

namespace {

// The JavaScript side of these calls is the page's own (web/page.js), or
// the browser's where it needs nothing of ours.

// JavaScript of the page, laid out as JavaScript.
// clang-format off
EM_JS(double, webNowMs, (), { return performance.now(); });

// Returns a copy the caller must free, or 0 when there is no such item. The size counts UTF-8
// bytes plus the terminating zero, not JavaScript characters.
EM_JS(char*, storageGet, (const char* name), {
    let text = null;
    try {
        // Touching localStorage can itself throw when the browser denies storage; that counts as a
        // missing item.
        text = window.localStorage.getItem(UTF8ToString(name));
    } catch (e) {
        text = null;
    }
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
});

EM_JS(int, storageSet, (const char* name, const char* text), {
    try {
        // setItem throws when the storage is full or denied; the caller then gets 0 and the old
        // item stays.
        window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
        return 1;
    } catch (e) {
        return 0;
    }
});

EM_JS(int, openInNewTab, (const char* url), {
    // With "noopener" the browser returns null even when the tab opened, so
    // only a thrown error counts as a failure.
    try {
        window.open(UTF8ToString(url), "_blank", "noopener");
        return 1;
    } catch (e) {
        return 0;
    }
});

// A request that runs while the module goes on: fetchStart sends it and
// returns its number; fetchPoll answers 0 while it runs, 1 with the answer
// (status, a malloc'd body of up to maxBytes, its length, whether it was
// cut) and 2 with the reason of a refused request in errorText, and then
// forgets it; fetchDrop cancels it.
EM_JS(int, fetchStart,
      (const char* url, const char* verb, const char* headerLine, const char* body, int bodyLength,
       int timeoutMs),
      {
          const fetches = Module.quenbyFetches || (Module.quenbyFetches = { next : 1, all : new Map() });
          const headers = {};
          const line = UTF8ToString(headerLine);
          const colon = line.indexOf(":");
          if (colon > 0) headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
          const method = UTF8ToString(verb);
          const controller = new AbortController();
          const init = {method, headers, mode : "cors", credentials : "omit", cache : "no-store",
                        signal : controller.signal};
          if (method !== "GET" && method !== "HEAD") init.body = HEAPU8.slice(body, body + bodyLength);
          const id = fetches.next++;
          const entry = { controller, done : false };
          fetches.all.set(id, entry);
          const timer = setTimeout(() => controller.abort(), timeoutMs);
          fetch(UTF8ToString(url), init)
              .then(async (answer) => {
                  const bytes = new Uint8Array(await answer.arrayBuffer());
                  Object.assign(entry, { done : true, status : answer.status, bytes });
              })
              .catch((e) => Object.assign(entry, { done : true, error : String(e && e.message ? e.message : e) }))
              .finally(() => clearTimeout(timer));
          return id;
      });

// An id that is not in the map answers 2 without writing errorText, so the caller's pointer must
// start as null. The body is cut only after it has arrived whole: with maxBytes 1000, a body of
// 1500 bytes gives 1000 bytes and truncated 1. It has no terminating zero, so responseLength is
// its only measure.
EM_JS(int, fetchPoll, (int id, int maxBytes, int* status, char** responseBody, int* responseLength,
                       int* truncated, char** errorText),
      {
          const entry = Module.quenbyFetches && Module.quenbyFetches.all.get(id);
          if (!entry) return 2;
          if (!entry.done) return 0;
          Module.quenbyFetches.all.delete(id);
          if (entry.error !== undefined) {
              const size = lengthBytesUTF8(entry.error) + 1;
              const out = _malloc(size);
              stringToUTF8(entry.error, out, size);
              HEAPU32[errorText >> 2] = out;
              return 2;
          }
          const kept = Math.min(entry.bytes.length, maxBytes);
          const out = _malloc(kept + 1);
          HEAPU8.set(entry.bytes.subarray(0, kept), out);
          HEAP32[status >> 2] = entry.status;
          HEAP32[responseLength >> 2] = kept;
          HEAP32[truncated >> 2] = entry.bytes.length > maxBytes ? 1 : 0;
          HEAPU32[responseBody >> 2] = out;
          return 1;
      });

// The entry leaves the map before the abort, so the error the abort causes ends up in an object
// nobody can poll any more. An id already collected is ignored.
EM_JS(void, fetchDrop, (int id), {
    const entry = Module.quenbyFetches && Module.quenbyFetches.all.get(id);
    if (!entry) return;
    Module.quenbyFetches.all.delete(id);
    entry.controller.abort();
});
// clang-format on

std::string storageItemName(const std::string& file, std::string_view valueName) {
    return file + "/" + std::string(valueName);
}

// One registry key, which is no more than a name prefix: each value is a localStorage item of its
// own. Nothing is cached, so a query sees what the storage holds at that moment.
class LocalStorageKey : public RegistryKey {
public:
    explicit LocalStorageKey(std::string file) : file_(std::move(file)) {}

    // Missing, undecodable and too large all look the same to the caller: no value. The limit
    // applies to the decoded data, not to the length of the stored text.
    std::optional<RegistryValue> query(std::string_view name, std::size_t maxBytes) override {
        char* text = storageGet(storageItemName(file_, name).c_str());
        if (!text) return std::nullopt;
        std::optional<RegistryValue> value = decodeStoredValue(text);
        std::free(text);
        if (!value || value->data.size() > maxBytes) return std::nullopt;
        return value;
    }

    // The page's script runs on one thread, so nothing comes between the
    // read and the write.
    RegistryWrite update(std::string_view name, const RegistryChange& change) override {
        // Read without a size limit, so that the change is given the present value however large
        // it is, or nullopt when there is none.
        RegistryValue value = change(query(name, SIZE_MAX));
        if (storageSet(storageItemName(file_, name).c_str(), encodeStoredValue(value).c_str())) {
            return {};
        }
        return RegistryWrite{RegistryWrite::Outcome::Failed, 0, {}};
    }

private:
    std::string file_;
};

// The URL fetch takes for a request to the host and port.
std::string requestUrl(const HttpRequest& request) {
    // Port 80 is left out as the default of http, while 8080 adds ":8080" after the host. The path
    // is appended as it stands and has to bring its own leading slash.
    std::string url = "http://" + std::string(request.host);
    if (request.port != 80) url += ":" + std::to_string(request.port);
    return url + std::string(request.path);
}

// Moves once from Running to Answered or Failed, and only inside state(): response() and error()
// are filled by the call that sees the end. It cannot be copied, because two objects would then
// poll and drop the same id.
class PendingFetch : public PendingHttpRequest {
public:
    // fetchStart copies the strings and the body before it returns, so neither the temporaries
    // here nor the request need to outlive the constructor.
    explicit PendingFetch(const HttpRequest& request)
        : id_(fetchStart(requestUrl(request).c_str(), std::string(request.verb).c_str(),
                         std::string(request.headerLine).c_str(), request.body.data(),
                         int(request.body.size()), int(request.totalTimeoutMs))),
          maxBytes_(int(request.maxResponseBytes)) {}
    ~PendingFetch() override {
        // Once finished, the fetch has already been forgotten by fetchPoll; only a running one is
        // left to cancel.
        if (state_ == State::Running) fetchDrop(id_);
    }
    PendingFetch(const PendingFetch&) = delete;
    PendingFetch& operator=(const PendingFetch&) = delete;

    State state() override {
        // A finished state is final. Polling again would find the id gone and turn an answer into
        // a failure.
        if (state_ != State::Running) return state_;
        int status = 0, length = 0, truncated = 0;
        char* answer = nullptr;
        char* reason = nullptr;
        switch (fetchPoll(id_, maxBytes_, &status, &answer, &length, &truncated, &reason)) {
            case 0:
                return state_;
            case 1:
                response_.status = status;
                // Assigned by length because a body may contain zero bytes.
                response_.body.assign(answer, std::size_t(length));
                response_.truncated = truncated != 0;
                std::free(answer);
                state_ = State::Answered;
                break;
            default:
                // Covers a request that got no answer, such as a network error or the timeout's
                // abort. An HTTP status like 404 is still an answer and takes the branch above.
                error_.code = 1;
                error_.text = reason ? reason : "request failed";
                std::free(reason);
                state_ = State::Failed;
                break;
        }
        return state_;
    }
    const HttpResponse& response() const override { return response_; }
    const TransportError& error() const override { return error_; }

private:
    int id_;
    int maxBytes_;
    State state_ = State::Running;
    HttpResponse response_;
    TransportError error_;
};

}  // namespace

std::uint32_t WebClock::nowMs() {
    // Goes through 64 bits so that the count wraps after 2^32 ms (about 49.7 days) instead of
    // overflowing the conversion from double: 4294967301 ms gives 5.
    return std::uint32_t(std::uint64_t(webNowMs()));
}

std::unique_ptr<RegistryKey> LocalStorageRegistry::createKey(std::string_view path) {
    auto file = registryKeyFile(path);
    if (!file) return nullptr;
    // generic_string writes forward slashes, the same separator storageItemName puts before the
    // value's name.
    return std::make_unique<LocalStorageKey>(file->generic_string());
}

// The result is known at once here, but is kept under a number so that callers can ask for it
// later through outcome.
UrlOpener::Launch WebUrlOpener::remember(bool succeeded) {
    const Launch launch = next_++;
    outcomes_[launch] = succeeded;
    return launch;
}

UrlOpener::Launch WebUrlOpener::openUrl(std::string_view target) {
    return remember(openInNewTab(std::string(target).c_str()) != 0);
}

UrlOpener::Launch WebUrlOpener::runProgram(std::string_view, std::string_view) {
    // A page cannot start programs, so this is noted as a failed launch, which the caller learns
    // from outcome like any other.
    return remember(false);
}

UrlOpener::Outcome WebUrlOpener::outcome(Launch launch) {
    auto found = outcomes_.find(launch);
    if (found == outcomes_.end()) return Outcome::Failed;
    const bool succeeded = found->second;
    // Each outcome is handed out once and then forgotten; asking again for the same launch gives
    // Failed, as for an unknown number.
    outcomes_.erase(found);
    return succeeded ? Outcome::Succeeded : Outcome::Failed;
}

bool FetchHttpTransport::request(const HttpRequest& request, HttpResponse& response,
                                 TransportError& error) {
    // The started request, waited for with the browser going on.
    PendingFetch fetch(request);
    // The sleep is what lets the request finish: fetch's promises are settled by the browser's
    // event loop, which a plain busy loop would never let run. Only one of "response" and "error"
    // is written, depending on the end.
    PendingHttpRequest::State state;
    while ((state = fetch.state()) == PendingHttpRequest::State::Running) emscripten_sleep(5);
    if (state == PendingHttpRequest::State::Failed) {
        error = fetch.error();
        return false;
    }
    response = fetch.response();
    return true;
}

// The request is already under way when this returns. The caller owns it, and destroying it while
// it runs cancels it.
std::unique_ptr<PendingHttpRequest> FetchHttpTransport::start(const HttpRequest& request) {
    return std::make_unique<PendingFetch>(request);
}

std::optional<std::string> FetchHttpTransport::canonicalize(std::string_view url,
                                                            TransportError& error) {
    // "error" is written only when the address is refused; on success it keeps what it held.
    auto canonical = canonicalWebUrl(url);
    if (!canonical) {
        error.code = 3;
        error.text = "not a web address";
    }
    return canonical;
}

std::filesystem::path WebSystemInfo::executablePath() {
    std::error_code error;
    const std::filesystem::path path(kWebModulePath);
    // The overload with an error code does not throw; a missing file or a failed look-up gives an
    // empty path.
    if (!std::filesystem::is_regular_file(path, error)) return {};
    return path;
}

WebSystemInfo& webSystemInfo() {
    static WebSystemInfo instance;
    return instance;
}

}  // namespace quenby

// The C library of the browser build has getentropy (the browser's
// crypto.getRandomValues) but no getrandom, which the GUID generator calls.
extern "C" ssize_t getrandom(void* buffer, std::size_t length, unsigned int) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::size_t done = 0; done < length;) {
        // getentropy refuses more than 256 bytes at a time, so a request for 600 is filled as 256,
        // 256 and 88.
        const std::size_t chunk = std::min<std::size_t>(length - done, 256);
        // On failure the buffer may be partly filled, so after -1 none of it should be used.
        if (getentropy(bytes + done, chunk) != 0) return -1;
        done += chunk;
    }
    return ssize_t(length);
}
