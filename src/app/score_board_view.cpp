/*
 * Turns one request for the score list into the rows and texts of a dialog, as a small state
 * machine. fetch clears the old result and starts the request; poll moves the state to Shown or
 * Failed and drops the request; the text methods only read the state. Before the first fetch the
 * waiting text already shows, but poll has nothing to look at.
 */
#include "app/score_board_view.h"

#include "net/net_context.h"
#include "ui/translator.h"

namespace quenby {

ScoreBoardView::ScoreBoardView(NetContext& net, const Translator& translator, std::string userName)
    : net_(net), translator_(translator), userName_(std::move(userName)) {}

ScoreBoardView::~ScoreBoardView() = default;

void ScoreBoardView::fetch() {
    state_ = State::Fetching;
    rows_.clear();
    own_.reset();
    // Without a transport the failure is immediate and poll will not report it, so the caller has
    // to look at the state after fetch.
    if (net_.transport == nullptr) {
        state_ = State::Failed;
        return;
    }
    request_ = std::make_unique<ScoreBoardRequest>(*net_.transport, net_.settings, userName_);
}

bool ScoreBoardView::poll() {
    if (state_ != State::Fetching || !request_) return false;
    switch (request_->state()) {
        case ScoreBoardRequest::State::Running:
            return false;
        case ScoreBoardRequest::State::Failed:
            state_ = State::Failed;
            break;
        case ScoreBoardRequest::State::Done: {
            ScoreBoard board = request_->board();
            for (const ScoreBoardLine& line : board.top) rows_.push_back(rowOf(line));
            if (board.own) own_ = rowOf(*board.own);
            state_ = State::Shown;
            break;
        }
    }
    // With the request gone and the state changed, the next poll returns false, so each end is
    // reported once.
    request_.reset();
    return true;
}

const std::string& ScoreBoardView::title() const {
    return translator_.translate("[scores_head]");
}

std::string ScoreBoardView::statusText() const {
    switch (state_) {
        case State::Fetching:
            return translator_.translate("[scores_fetching]");
        case State::Failed:
            return translator_.translate("[scores_failed]");
        case State::Shown:
            return rows_.empty() ? translator_.translate("[scores_empty]") : std::string();
    }
    return {};
}

std::optional<std::string> ScoreBoardView::ownText() const {
    if (state_ != State::Shown || userName_.empty()) return std::nullopt;
    if (!own_) return translator_.translate("[scores_not_listed]");
    return translator_.translate("[scores_own]");
}

const std::string& ScoreBoardView::retryCaption() const {
    return translator_.translate("[reg_again_btn]");
}

const std::string& ScoreBoardView::closeCaption() const {
    return translator_.translate("[ok]");
}

// Rank 3 with score 1200 becomes "3." and "1200"; the name goes through unchanged.
ScoreBoardView::Row ScoreBoardView::rowOf(const ScoreBoardLine& line) {
    return {std::to_string(line.rank) + ".", line.name, std::to_string(line.score)};
}

}  // namespace quenby
