/*
 * Fetches the score list in up to two GETs: the top lines first, then, when a user name is given,
 * that user's own line. ScoreBoardRequest moves on only inside state(), so the caller has to keep
 * polling it until it is no longer running. Each answer goes through parseScoreBoard, where
 * readLine takes objects from a JsonReader that walks the text with a single position. A failed
 * read may leave that position midway, so one bad line gives up the whole list.
 */
#include "net/score_board.h"

#include "net/http_client.h"
#include "net/web_links.h"

namespace quenby {

namespace {

constexpr std::size_t kMaxLines = 100;
constexpr int kMaxDepth = 16;
constexpr int kTopCount = 10;

// Reads the few JSON forms the list needs; every read fails softly.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    bool atEnd() {
        space();
        return at_ == text_.size();
    }
    // Consumes c only when it comes next after white space; otherwise just the white space is
    // gone, and the caller can try another character.
    bool take(char c) {
        space();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Returns the text between the quotes with its escapes decoded; bytes from 0x80 up are copied
    // as they are. None when the closing quote is missing.
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (at_ < text_.size()) {
            char c = text_[at_++];
            if (c == '"') return out;
            // Without the cast, a signed char would make bytes from 0x80 up negative, and accented
            // letters would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return std::nullopt;
            char e = text_[at_++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u':
                    if (!unicodeEscape(out)) return std::nullopt;
                    break;
                default:
                    return std::nullopt;
            }
        }
        return std::nullopt;
    }
    // A whole number (a fraction or exponent makes it none).
    std::optional<std::int64_t> integer() {
        space();
        bool negative = at_ < text_.size() && text_[at_] == '-';
        if (negative) ++at_;
        std::size_t start = at_;
        std::int64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            // Eighteen digits always fit in 64 bits, so neither the sum nor the negation can
            // overflow; a nineteenth digit, leading zeros included, gives none.
            if (at_ - start >= 18) return std::nullopt;
            value = value * 10 + (text_[at_++] - '0');
        }
        // Catches a lone "-" as well as text that has no digit at all.
        if (at_ == start) return std::nullopt;
        // Otherwise "12.5" would be read as 12, with ".5" left in the text.
        if (at_ < text_.size() &&
            std::string_view(".eE").find(text_[at_]) != std::string_view::npos) {
            return std::nullopt;
        }
        return negative ? -value : value;
    }
    bool skipValue(int depth = 0) {
        // Bounds the recursion through skipContainer, so that deep nesting cannot use up the
        // stack. The skipped value itself has depth 0; one 17 levels below it is refused.
        if (depth > kMaxDepth) return false;
        space();
        if (at_ >= text_.size()) return false;
        char c = text_[at_];
        if (c == '"') return string().has_value();
        if (c == '{' || c == '[') return skipContainer(depth);
        // Only the beginning is compared: in "truex" the "x" remains, and the caller's next take
        // fails on it.
        for (std::string_view word : {"true", "false", "null"}) {
            if (text_.substr(at_, word.size()) == word) {
                at_ += word.size();
                return true;
            }
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            ++at_;
            // Passes over the run of number characters without checking its form, since the value
            // is dropped.
            while (at_ < text_.size() &&
                   std::string_view("0123456789.eE+-").find(text_[at_]) != std::string_view::npos) {
                ++at_;
            }
            return true;
        }
        return false;
    }

private:
    void space() {
        while (at_ < text_.size() &&
               std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
            ++at_;
        }
    }
    bool skipContainer(int depth) {
        char close = text_[at_] == '{' ? '}' : ']';
        bool object = close == '}';
        ++at_;
        // The loop below demands at least one value, so an empty container has to be handled
        // first. For the same reason "[1,]" fails.
        if (take(close)) return true;
        do {
            if (object && (!string() || !take(':'))) return false;
            if (!skipValue(depth + 1)) return false;
        } while (take(','));
        return take(close);
    }
    std::optional<std::uint32_t> hex4() {
        // Checked once here, so the loop can read four characters without testing for the end.
        if (at_ + 4 > text_.size()) return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text_[at_++];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return std::nullopt;
            value = value * 16 + std::uint32_t(digit);
        }
        return value;
    }
    bool unicodeEscape(std::string& out) {
        auto unit = hex4();
        if (!unit) return false;
        std::uint32_t code = *unit;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // The first half of a surrogate pair means nothing alone, so the second escape must
            // follow at once.
            if (text_.substr(at_, 2) != "\\u") return false;
            at_ += 2;
            auto low = hex4();
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return false;
            // Each half brings ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (*low - 0xDC00);
        } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return false;
        }
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            // The upper bits go into the lead byte, the lower six into the next: 0xE5 becomes C3
            // A5.
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }

    // Only a view: the text must outlive the reader.
    std::string_view text_;
    std::size_t at_ = 0;
};

// Takes the members in any order and skips unknown ones, so the server may add fields. When a key
// is repeated, the last value stays.
std::optional<ScoreBoardLine> readLine(JsonReader& json) {
    if (!json.take('{')) return std::nullopt;
    ScoreBoardLine line;
    // These tell a missing member from one whose value is 0 or an empty string.
    bool rank = false, name = false, score = false;
    if (!json.take('}')) {
        do {
            auto key = json.string();
            if (!key || !json.take(':')) return std::nullopt;
            if (*key == "rank") {
                auto value = json.integer();
                if (!value) return std::nullopt;
                line.rank = *value;
                rank = true;
            } else if (*key == "score") {
                auto value = json.integer();
                if (!value) return std::nullopt;
                line.score = *value;
                score = true;
            } else if (*key == "name") {
                auto value = json.string();
                if (!value) return std::nullopt;
                line.name = std::move(*value);
                name = true;
            } else if (!json.skipValue()) {
                return std::nullopt;
            }
        } while (json.take(','));
        if (!json.take('}')) return std::nullopt;
    }
    if (!rank || !name || !score) return std::nullopt;
    return line;
}

// One GET of the list, started.
std::unique_ptr<PendingHttpRequest> startFetch(HttpTransport& transport,
                                               const NetSettings& settings,
                                               const std::string& path) {
    HttpRequest request;
    request.verb = "GET";
    request.host = settings.scoreServer.host;
    request.port = settings.scoreServer.port;
    request.path = path;
    request.userAgent = HttpClient::kUserAgent;
    request.connectTimeoutMs = settings.connectTimeoutMs;
    request.totalTimeoutMs = settings.requestTimeoutMs;
    return transport.start(request);
}

// The list of an ended GET; none when no answer or no list came.
std::optional<std::vector<ScoreBoardLine>> linesOf(const PendingHttpRequest& fetch) {
    const HttpResponse& response = fetch.response();
    // A cut list is refused outright, as its end is missing.
    if (response.status != 200 || response.truncated) return std::nullopt;
    return parseScoreBoard(response.body);
}

}  // namespace

std::optional<std::vector<ScoreBoardLine>> parseScoreBoard(std::string_view json) {
    JsonReader reader(json);
    std::vector<ScoreBoardLine> lines;
    // An empty array gives an empty list, not none, so callers can tell "no scores" from a
    // failure.
    if (!reader.take('[')) return std::nullopt;
    if (!reader.take(']')) {
        do {
            auto line = readLine(reader);
            // The hundredth line still passes; a further one refuses the whole list instead of
            // shortening it.
            if (!line || lines.size() >= kMaxLines) return std::nullopt;
            lines.push_back(std::move(*line));
        } while (reader.take(','));
        if (!reader.take(']')) return std::nullopt;
    }
    // Anything but white space after the closing bracket spoils the answer.
    if (!reader.atEnd()) return std::nullopt;
    return lines;
}

std::string scoreBoardTopPath() {
    return "/api/leaderboard?period=all&top=" + std::to_string(kTopCount);
}

std::string scoreBoardOwnPath(std::string_view userName) {
    // Encoded, so that a character such as "&" in the name does not end the parameter.
    return "/api/leaderboard?period=all&around=" + percentEncode(userName) + "&span=0";
}

ScoreBoardRequest::ScoreBoardRequest(HttpTransport& transport, const NetSettings& settings,
                                     std::string userName)
    : transport_(transport), settings_(settings), userName_(std::move(userName)) {
    // Nothing is sent in this case and fetch_ stays null; state() then never calls advance, which
    // would dereference it.
    if (!settings_.scoreServerUsable || !transport_.available()) {
        state_ = State::Failed;
        return;
    }
    fetch_ = startFetch(transport_, settings_, scoreBoardTopPath());
}

ScoreBoardRequest::~ScoreBoardRequest() = default;

// Although const, this changes the request's progress, so calls from several threads must not
// overlap.
ScoreBoardRequest::State ScoreBoardRequest::state() const {
    if (state_ == State::Running) advance();
    return state_;
}

void ScoreBoardRequest::advance() const {
    const PendingHttpRequest::State fetched = fetch_->state();
    if (fetched == PendingHttpRequest::State::Running) return;
    // parseScoreBoard copies the names into strings of its own, so the lines stay valid when the
    // fetch is released below.
    auto lines = fetched == PendingHttpRequest::State::Answered ? linesOf(*fetch_) : std::nullopt;
    fetch_.reset();
    // This holds for the second GET too: the request then fails as a whole, although board_
    // already has the top lines.
    if (!lines) {
        state_ = State::Failed;
        return;
    }
    // askedOwn_ tells which of the two answers this is. It is set even without a user name, where
    // the first answer already completes the board.
    if (!askedOwn_) {
        board_.top = std::move(*lines);
        askedOwn_ = true;
        if (!userName_.empty()) {
            fetch_ = startFetch(transport_, settings_, scoreBoardOwnPath(userName_));
            return;
        }
    } else if (!lines->empty()) {
        // An empty second list is no failure: own stays untouched and the request still ends as
        // Done.
        board_.own = lines->front();
    }
    state_ = State::Done;
}

// Returns a copy of what has arrived so far; it is complete only once state() has returned Done.
ScoreBoard ScoreBoardRequest::board() const {
    return board_;
}

}  // namespace quenby
