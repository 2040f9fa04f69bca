#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/score_board.h"

namespace quenby {

struct NetContext;
class Translator;

// The contents of the high-scores dialog ("Topplista"), which the front end
// renders: a line for each of the top ten and the player's own line, fetched
// off the main thread; while the request runs a waiting text, and when the
// server cannot be reached a failure text and the retry caption on the
// button that fetches again. The front end calls poll now and then while the
// dialog is open. Captions are the string table's texts (Windows-1252); the
// names are UTF-8 as the server sends them.
class ScoreBoardView {
public:
    enum class State { Fetching, Shown, Failed };

    struct Row {
        std::string rank;
        std::string name;
        std::string score;
    };

    ScoreBoardView(NetContext& net, const Translator& translator, std::string userName);
    ~ScoreBoardView();
    ScoreBoardView(const ScoreBoardView&) = delete;
    ScoreBoardView& operator=(const ScoreBoardView&) = delete;

    // Starts a request (again); the view shows the waiting text until it ends.
    void fetch();
    // Takes the request's end when it came; true when what the view shows
    // changed since the last call.
    bool poll();

    State state() const { return state_; }
    const std::string& title() const;
    // The waiting text, the failure text, "no scores yet" or empty.
    std::string statusText() const;
    const std::vector<Row>& rows() const { return rows_; }
    // The player's line ("Your place:" and the row), or a text saying the
    // player is not on the list; none without a login.
    std::optional<std::string> ownText() const;
    const std::optional<Row>& ownRow() const { return own_; }
    // The fetch button's caption ("[reg_again_btn]"), offered once a fetch
    // failed.
    const std::string& retryCaption() const;
    bool canRetry() const { return state_ == State::Failed; }
    const std::string& closeCaption() const;

private:
    static Row rowOf(const ScoreBoardLine& line);

    NetContext& net_;
    const Translator& translator_;
    std::string userName_;
    std::unique_ptr<ScoreBoardRequest> request_;
    State state_ = State::Fetching;
    std::vector<Row> rows_;
    std::optional<Row> own_;
};

}  // namespace quenby
