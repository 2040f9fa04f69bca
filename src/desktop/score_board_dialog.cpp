/*
 * Shows a ScoreBoardView in a dialog and keeps it up to date while a fetch runs. The constructor
 * and the retry button both start a fetch, draw the view and start the timer. Each tick polls the
 * view, redraws when poll() returns true and stops the timer once the state is no longer Fetching.
 * refresh() rebuilds the whole table from the view, so the dialog keeps no scores of its own.
 */
#include "desktop/score_board_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/qt/qt_text.h"
#include "ui/qt/zoomed_widgets.h"

namespace quenby {

namespace {

constexpr int kPollMs = 50;

// Plain text keeps Qt from reading a name as markup: "<b>x</b>" appears just as written. The label
// has no parent yet; the layout it is added to gives it one.
QLabel* cell(const QString& text, Qt::Alignment alignment, bool bold) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

}  // namespace

ScoreBoardDialog::ScoreBoardDialog(QWidget* owner, ScoreBoardView& view)
    : QDialog(owner),
      view_(view),
      status_(new QLabel(this)),
      table_(new QGridLayout),
      own_(new QLabel(this)),
      retry_(new QPushButton(this)),
      ok_(new QPushButton(this)),
      timer_(new QTimer(this)) {
    setWindowTitle(fromWindows1252(view_.title()));
    followOwnersScale(*this, owner);
    status_->setTextFormat(Qt::PlainText);
    own_->setTextFormat(Qt::PlainText);
    table_->setColumnStretch(1, 1);
    table_->setHorizontalSpacing(16);
    retry_->setText(fromWindows1252(view_.retryCaption()));
    ok_->setText(fromWindows1252(view_.closeCaption()));
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(retry_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(status_);
    layout->addLayout(table_);
    layout->addWidget(own_);
    layout->addLayout(buttons);
    setMinimumWidth(320);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(retry_, &QPushButton::clicked, this, [this] {
        view_.fetch();
        refresh();
        // Started without an interval, the timer keeps the one the constructor gave it.
        timer_->start();
    });
    connect(timer_, &QTimer::timeout, this, [this] {
        // The redraw comes before the state test, so the tick that ends the fetch still shows its
        // result.
        if (view_.poll()) refresh();
        if (view_.state() != ScoreBoardView::State::Fetching) timer_->stop();
    });
    view_.fetch();
    refresh();
    timer_->start(kPollMs);
}

void ScoreBoardDialog::refresh() {
    // takeAt() hands over the item but deletes neither it nor its widget, so both are deleted
    // here. It returns null once the table is empty, which ends the loop.
    while (QLayoutItem* item = table_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto& rows = view_.rows();
    for (int i = 0; i < int(rows.size()); ++i) {
        const ScoreBoardView::Row& row = rows[std::size_t(i)];
        // The player's row is recognised by its rank alone, compared as text, and set in bold.
        bool own = view_.ownRow() && view_.ownRow()->rank == row.rank;
        table_->addWidget(cell(QString::fromStdString(row.rank), Qt::AlignRight, own), i, 0);
        // Names are UTF-8, unlike the view's captions and status texts, which are Windows-1252.
        table_->addWidget(cell(QString::fromUtf8(row.name.c_str()), Qt::AlignLeft, own), i, 1);
        table_->addWidget(cell(QString::fromStdString(row.score), Qt::AlignRight, own), i, 2);
    }
    std::string status = view_.statusText();
    status_->setText(fromWindows1252(status));
    status_->setVisible(!status.empty());
    auto ownText = view_.ownText();
    QString own;
    if (ownText) {
        own = fromWindows1252(*ownText);
        // The row is appended only when there is one: the text "You" with rank 12, name Ada and
        // score 900 gives "You 12 Ada 900".
        if (const auto& row = view_.ownRow()) {
            own += " " + QString::fromStdString(row->rank) + " " +
                   QString::fromUtf8(row->name.c_str()) + " " + QString::fromStdString(row->score);
        }
    }
    own_->setText(own);
    own_->setVisible(ownText.has_value());
    retry_->setVisible(view_.canRetry());
    adjustSize();
}

QStringList ScoreBoardDialog::shownRows() const {
    QStringList rows;
    // A QGridLayout's row count does not shrink when items are taken out, so rows left empty by a
    // longer earlier table are skipped below.
    for (int r = 0; r < table_->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < 3; ++c) {
            QLayoutItem* item = table_->itemAtPosition(r, c);
            if (auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr) {
                cells << label->text();
            }
        }
        if (!cells.isEmpty()) rows << cells.join(' ');
    }
    // isVisibleTo() asks whether the line would show with the dialog, so this also works before
    // the dialog is on screen.
    if (own_->isVisibleTo(this)) rows << own_->text();
    return rows;
}

}  // namespace quenby
