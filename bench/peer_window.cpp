// The start-up peer: the least a Qt Widgets program does to show a 420 × 300
// picture. It prints "first-frame NS" (the monotonic clock in nanoseconds)
// once the picture has been painted into an exposed window, as the game
// does, and ends there when QUENBY_FIRST_FRAME_EXIT is set, like the game;
// else it stays until it is closed.
#include <time.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

class PeerWindow : public QWidget {
public:
    PeerWindow() : picture_(420, 300, QImage::Format_RGB32) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(picture_.size());
        setWindowTitle("Peer window");
        for (int y = 0; y < picture_.height(); ++y) {
            auto* row = reinterpret_cast<std::uint32_t*>(picture_.scanLine(y));
            for (int x = 0; x < picture_.width(); ++x) {
                row[x] = 0xFF000000u | std::uint32_t(x * 255 / 420) << 16 |
                         std::uint32_t(y * 255 / 300) << 8 | 0x40u;
            }
        }
    }

    bool painted() const { return painted_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
        painted_ = true;
    }

private:
    QImage picture_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication toolkit(argc, argv);
    PeerWindow window;
    window.show();
    while (!window.painted() || !window.windowHandle() || !window.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("first-frame %lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    std::fflush(stdout);
    if (std::getenv("QUENBY_FIRST_FRAME_EXIT")) return 0;
    return toolkit.exec();
}
