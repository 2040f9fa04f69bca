#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace quenby {

// The window manager's close (the title bar's close box, Alt+F4) does not
// close the window itself: it goes to the program as its "Avsluta", which
// asks first during a game. A close the program makes itself, and the end
// on a signal, close at once.
class CloseBox : public QObject {
public:
    CloseBox(QWidget& window, std::function<void()> closeAsked);
    ~CloseBox() override;

    CloseBox(const CloseBox&) = delete;
    CloseBox& operator=(const CloseBox&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    std::function<void()> closeAsked_;
};

}  // namespace quenby
