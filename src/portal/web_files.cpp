/*
 * Serves static files over GET from a configured folder. The route handler cuts off the prefix,
 * has webFile turn the rest into a real path inside the root, checks the size, reads the whole
 * file into the body and picks the content type by extension. A path webFile turns down and a file
 * that is too large get the same 404; a file that cannot be opened gives 500.
 */
#include "portal/web_files.h"

#include <fstream>
#include <iterator>

namespace quenby::portal {

namespace {

constexpr std::string_view kPrefix = "/play/";
// 256 MiB (268,435,456 bytes); it bounds the body, which is held in memory whole.
constexpr std::uintmax_t kMaxFileBytes = 256u << 20;

std::string_view contentType(const std::filesystem::path& file) {
    struct Kind {
        std::string_view extension;
        std::string_view type;
    };
    static constexpr Kind kKinds[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json"},
        {".wasm", "application/wasm"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/vnd.microsoft.icon"},
        {".txt", "text/plain; charset=utf-8"},
    };
    std::string extension = file.extension().string();
    // The match is exact and on the last extension alone: "a.HTML" and "a.js.map" both fall
    // through to the generic type.
    for (const Kind& kind : kKinds) {
        if (kind.extension == extension) return kind.type;
    }
    return "application/octet-stream";
}

}  // namespace

std::optional<std::filesystem::path> webFile(const std::filesystem::path& root,
                                             std::string_view relative) {
    if (relative.empty()) relative = "index.html";
    std::filesystem::path wanted;
    for (std::string_view rest = relative; !rest.empty();) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        // An empty part turns down "a//b" and a leading slash; the dot test covers "." and ".." as
        // well as hidden names. "a/" passes as "a" and fails later if that is a folder.
        if (part.empty() || part.front() == '.' || part.find('\\') != std::string_view::npos ||
            part.find('\0') != std::string_view::npos) {
            return std::nullopt;
        }
        wanted /= std::string(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    std::error_code error;
    // Both paths are made canonical, so links are resolved before they are compared; canonical
    // also fails for a file that does not exist.
    std::filesystem::path base = std::filesystem::canonical(root, error);
    if (error) return std::nullopt;
    std::filesystem::path file = std::filesystem::canonical(base / wanted, error);
    if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
    // A link may point anywhere: what it reaches must still be under root.
    auto [end, ignored] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // Compared part by part: under root /srv/web, /srv/web2/a stops at "web", though it would
    // match as a text prefix.
    if (end != base.end()) return std::nullopt;
    return file;
}

void addWebFileRoutes(Router& router, PortalServices& services) {
    if (services.config.webRoot.empty()) return;
    std::filesystem::path root = services.config.webRoot;
    router.addPrefix("GET", std::string(kPrefix), [root](const Request& request) {
        Response response;
        auto file = webFile(root, std::string_view(request.path).substr(kPrefix.size()));
        std::error_code error;
        if (!file || std::filesystem::file_size(*file, error) > kMaxFileBytes || error) {
            response.status = 404;
            response.body = "not found\n";
            return response;
        }
        std::ifstream in(*file, std::ios::binary);
        response.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            response.status = 500;
            response.body = "cannot read the file\n";
            return response;
        }
        response.contentType = std::string(contentType(*file));
        // Keeps browsers to the declared type instead of guessing one from the content.
        response.headers.emplace_back("X-Content-Type-Options", "nosniff");
        return response;
    });
}

}  // namespace quenby::portal
