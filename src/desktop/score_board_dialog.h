#pragma once

#include <QDialog>

#include "app/score_board_view.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace quenby {

// The high-scores dialog ("Topplista"): the view's rows in a table, the
// player's own line under it, the waiting or failure text, the retry button
// once a fetch failed and OK. A timer of the event loop asks the view how
// the request went, so the window never waits for the network.
class ScoreBoardDialog : public QDialog {
public:
    ScoreBoardDialog(QWidget* owner, ScoreBoardView& view);

    QLabel* statusLabel() const { return status_; }
    QPushButton* retryButton() const { return retry_; }
    QPushButton* okButton() const { return ok_; }
    // The table's texts, row by row (rank, name, score), the own line last.
    QStringList shownRows() const;

private:
    void refresh();

    ScoreBoardView& view_;
    QLabel* status_;
    QGridLayout* table_;
    QLabel* own_;
    QPushButton* retry_;
    QPushButton* ok_;
    QTimer* timer_;
};

}  // namespace quenby
