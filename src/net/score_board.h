#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/net_settings.h"
#include "platform/http_transport.h"

namespace quenby {

// One line of the competition's high scores as the score server lists them.
struct ScoreBoardLine {
    std::int64_t rank = 0;
    std::string name;
    std::int64_t score = 0;
    bool operator==(const ScoreBoardLine&) const = default;
};

// The top of the all-time list and the player's own line, when the player
// has one.
struct ScoreBoard {
    std::vector<ScoreBoardLine> top;
    std::optional<ScoreBoardLine> own;
};

// The lines of the server's JSON answer: an array of objects with at least
// "rank", "name" and "score" (other members are skipped); none for anything
// else, and at most 100 lines.
std::optional<std::vector<ScoreBoardLine>> parseScoreBoard(std::string_view json);

// The two requests' paths: the top ten, and the player's own line.
std::string scoreBoardTopPath();
std::string scoreBoardOwnPath(std::string_view userName);

// Fetches the high scores from the score server without waiting for it (the
// transport's started requests): start it, then ask now and then whether it
// is done; each question carries the request on. Dropping it while it runs
// cancels it.
class ScoreBoardRequest {
public:
    enum class State { Running, Done, Failed };

    // The transport must live as long as the program (it is the program's).
    ScoreBoardRequest(HttpTransport& transport, const NetSettings& settings, std::string userName);
    ~ScoreBoardRequest();
    ScoreBoardRequest(const ScoreBoardRequest&) = delete;
    ScoreBoardRequest& operator=(const ScoreBoardRequest&) = delete;

    State state() const;
    // The board once Done.
    ScoreBoard board() const;

private:
    // Takes the running GET's end: the top, then the player's own line.
    void advance() const;

    HttpTransport& transport_;
    NetSettings settings_;
    std::string userName_;
    // The requests run as the board is asked for.
    mutable std::unique_ptr<PendingHttpRequest> fetch_;
    mutable State state_ = State::Running;
    mutable bool askedOwn_ = false;
    mutable ScoreBoard board_;
};

}  // namespace quenby
