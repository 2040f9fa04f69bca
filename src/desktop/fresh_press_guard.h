#pragma once

#include <QObject>
#include <cstdint>
#include <map>
#include <set>

class QWidget;

namespace quenby {

class Clock;

// While it lives, a dialog answers only fresh presses: a key that was
// already down when the guard was made (its repeats and its release) and
// every key press in the first half second do nothing, so a key hammered
// through the end of a game cannot answer the dialog. Mouse clicks are
// always deliberate and go through.
class FreshPressGuard : public QObject {
public:
    static constexpr std::uint32_t kQuietMs = 500;
    // A release and a press of one key closer than this are a repeat.
    static constexpr std::uint32_t kRepeatGapMs = 30;

    FreshPressGuard(QWidget& dialog, Clock& clock);
    ~FreshPressGuard() override;

    FreshPressGuard(const FreshPressGuard&) = delete;
    FreshPressGuard& operator=(const FreshPressGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inDialog(QObject* watched) const;

    QWidget& dialog_;
    Clock& clock_;
    std::uint32_t start_;
    // Keys pressed since the quiet time ended; only their repeats and
    // releases go through.
    std::set<int> freshKeys_;
    // When each key's last release that did nothing came.
    std::map<int, std::uint32_t> staleReleases_;
};

}  // namespace quenby
