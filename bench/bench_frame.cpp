// The frame cost in the real window, on the Qt platform the environment
// names (offscreen, or xcb under Xvfb): one pass of the main loop (pump,
// the tick when one is due, draw, present, the command) on the title screen
// and while driving, against the budget of 1 ms; present alone, the copy to
// the window, for a changed and an unchanged frame; and the input latency
// from a key event reaching the window's queue to the tick that sees it,
// with the program's real clock, against one tick plus a pass: the tick as
// long as the loop really took between two ticks in that run (the system's
// scheduling is in it) and the 99th percentile of the title pass.
//
// The passes run on a clock that stands still while the code works, so the
// loop alternates as in the program between a pass that sleeps until the
// next tick and one that runs it, without the sleeping. Between two timed
// passes or presents the benchmark waits 2 ms, untimed, as the program
// waits between its passes: the display server then has shown the last
// frame, as it has in the program, instead of holding up the next one.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/settings.h"
#include "desktop/application.h"
#include "engine/input_devices.h"
#include "engine/keyboard_controller.h"
#include "engine/mouse_controller.h"
#include "engine/world.h"
#include "game/game.h"
#include "gfx/screen_surface.h"
#include "platform/embedded_resources.h"
#include "platform/key_state.h"
#include "platform/registry.h"
#include "platform/sound_device.h"
#include "run_times.h"
#include "testing/fake_clock.h"
#include "testing/memory_registry.h"
#include "ui/qt/main_window.h"
#include "ui/system.h"
#include "ui/translator.h"

namespace quenby {
namespace {

using Steady = std::chrono::steady_clock;

constexpr auto kGap = std::chrono::milliseconds(2);

double microseconds(Steady::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

// The CPU time of the calling thread.
double threadCpuUs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// The program on a clock of its own, with the program-wide devices.
struct FakeClockProgram {
    FakeClock clock{1000};
    MemoryRegistry registry;
    Settings settings{registry};
    Application application{theSystem(clock), settings};

    FakeClockProgram() {
        application.start();
        // No score prompt may stop a pass: every score stays below the best.
        application.program().state().bestScore.set(kCounterBias + 10000000);
        application.window()->activateWindow();
        for (int i = 0; i < 20; ++i) application.runPass();
    }
    Game& game() { return *application.game(); }
    bool driving() {
        return game().currentWorld() == &game().playWorld() && !game().playWorld().frozen() &&
               !game().levelEnding() && !game().gameOver;
    }
    // Space on the title screen, held for a few passes as a finger would.
    void startDriving() {
        for (int attempt = 0; attempt < 5 && !driving(); ++attempt) {
            if (game().gameOver) game().newGame();
            for (int i = 0; i < 4; ++i) application.runPass();
            keyTable().press(vk::kSpace);
            for (int i = 0; i < 6; ++i) application.runPass();
            keyTable().release(vk::kSpace);
            for (int i = 0; i < 200 && !driving(); ++i) application.runPass();
        }
    }
};

FakeClockProgram& program() {
    static FakeClockProgram instance;
    return instance;
}

// Wall time of each timed step, and the CPU time of all of them.
struct Timings {
    std::vector<double> wallUs;
    double cpuUs = 0;

    template <typename Step>
    void time(benchmark::State& state, Step step) {
        std::this_thread::sleep_for(kGap);
        double cpu = threadCpuUs();
        auto start = Steady::now();
        step();
        double us = microseconds(Steady::now() - start);
        cpuUs += threadCpuUs() - cpu;
        wallUs.push_back(us);
        state.SetIterationTime(us / 1e6);
    }
};

struct Figures {
    double meanUs = -1, p99Us = -1, maxUs = -1, cpuUs = -1;
};
Figures titleFigures, driveFigures, presentFigures;
double presentUnchangedUs = -1;

void report(benchmark::State& state, Timings& t, Figures& figures) {
    if (t.wallUs.empty()) return;
    std::vector<double>& w = t.wallUs;
    double sum = 0;
    for (double us : w) sum += us;
    std::sort(w.begin(), w.end());
    figures.meanUs = sum / double(w.size());
    figures.p99Us = w[std::min(w.size() - 1, w.size() * 99 / 100)];
    figures.maxUs = w.back();
    figures.cpuUs = t.cpuUs / double(w.size());
    state.counters["p99_us"] = figures.p99Us;
    state.counters["max_us"] = figures.maxUs;
    state.counters["cpu_us"] = figures.cpuUs;
}

void BM_PassTitle(benchmark::State& state) {
    FakeClockProgram& p = program();
    p.game().newGame();
    for (int i = 0; i < 4; ++i) p.application.runPass();
    Timings timings;
    for (auto _ : state) timings.time(state, [&] { p.application.runPass(); });
    report(state, timings, titleFigures);
}
BENCHMARK(BM_PassTitle)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Passes while the car drives; those of a crash pause, a level's end or a
// game over run untimed until the car drives again.
void BM_PassDriving(benchmark::State& state) {
    FakeClockProgram& p = program();
    p.startDriving();
    if (!p.driving()) {
        state.SkipWithError("the game did not start");
        return;
    }
    Timings timings;
    for (auto _ : state) {
        for (int i = 0; i < 400 && !p.driving(); ++i) {
            if (p.game().gameOver || p.game().levelEnding()) p.startDriving();
            p.application.runPass();
        }
        timings.time(state, [&] { p.application.runPass(); });
    }
    report(state, timings, driveFigures);
}
BENCHMARK(BM_PassDriving)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);

// Present of a frame that differs from the last one shown in one pixel.
void BM_PresentChangedFrame(benchmark::State& state) {
    FakeClockProgram& p = program();
    MainWindow& window = *p.application.window();
    std::uint32_t flip = 0;
    Timings timings;
    for (auto _ : state) {
        screen().setPixel(0xFF000000u | (flip++ & 0xFF), 5, 5);
        timings.time(state, [&] { window.present(); });
    }
    report(state, timings, presentFigures);
}
BENCHMARK(BM_PresentChangedFrame)->UseManualTime()->Iterations(1000)->Unit(benchmark::kMicrosecond);

// Present of a frame equal to the last one shown: only the comparison.
void BM_PresentUnchangedFrame(benchmark::State& state) {
    FakeClockProgram& p = program();
    MainWindow& window = *p.application.window();
    window.present();
    for (auto _ : state) window.present();
}
BENCHMARK(BM_PresentUnchangedFrame)->Unit(benchmark::kMicrosecond);

// The program's keyboard controller that notes the time of the poll that
// first sees a new press of Left after it was armed, and the longest time
// between two polls: the tick as the loop really runs it.
class TimedKeyboard : public KeyboardController {
public:
    TimedKeyboard() : KeyboardController(keyTable(), foregroundFlag()) {}
    void poll() override {
        KeyboardController::poll();
        auto now = Steady::now();
        if (last_ != Steady::time_point{}) {
            longestTickMs = std::max(
                longestTickMs, std::chrono::duration<double, std::milli>(now - last_).count());
        }
        last_ = now;
        if (armed_ && newDirX < 0) {
            seen_ = now;
            armed_ = false;
        }
    }
    double longestTickMs = 0;
    void arm() { armed_ = true; }
    bool armed() const { return armed_; }
    Steady::time_point seen() const { return seen_; }

private:
    std::atomic<bool> armed_ = false;
    Steady::time_point seen_{};
    Steady::time_point last_{};
};

std::vector<double> latencies;
double longestTickMs = -1;

// The program on its real clock; a helper thread posts Left presses to the
// window at random moments of the tick cycle while the main loop runs.
void measureInputLatency(int samples) {
    TimedKeyboard keys;
    MemoryRegistry registry;
    Settings settings{registry};
    System system = theSystem();
    Application application(
        System{LoopDevices{system.loop.clock, keys, system.loop.mouse, system.loop.screen},
               system.sound, system.translator, system.keys, system.keyInput, system.isForeground},
        settings);
    application.start();
    application.program().state().bestScore.set(kCounterBias + 10000000);
    MainWindow* window = application.window();
    window->activateWindow();
    // The first key event makes the toolkit's default keyboard device; that
    // must happen on the main thread, not on the helper's.
    QKeyEvent first(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
    std::thread helper([&] {
        std::mt19937 random(11);
        std::uniform_int_distribution<int> phase(0, 40000);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (int i = 0; i < samples; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60) +
                                        std::chrono::microseconds(phase(random)));
            keys.arm();
            auto posted = Steady::now();
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier));
            auto end = posted + std::chrono::seconds(1);
            while (keys.armed() && Steady::now() < end) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (!keys.armed()) {
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(keys.seen() - posted).count());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier));
        }
        QMetaObject::invokeMethod(
            window, [window] { window->requestQuit(); }, Qt::QueuedConnection);
    });
    while (!window->quitRequested()) application.runPass();
    helper.join();
    longestTickMs = keys.longestTickMs;
    application.shutdown();
}

}  // namespace
}  // namespace quenby

int main(int argc, char** argv) {
    using namespace quenby;
    QApplication toolkit(argc, argv);
    toolkit.setQuitOnLastWindowClosed(false);
    setModuleResources(&embeddedResources());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (double seconds = reporter.seconds("BM_PresentUnchangedFrame"); seconds >= 0) {
        presentUnchangedUs = seconds * 1e6;
    }
    benchmark::Shutdown();
    program().application.shutdown();
    measureInputLatency(40);

    const std::string platform = QGuiApplication::platformName().toStdString();
    const char* p = platform.c_str();
    std::printf("\non the %s platform, wall time (budget of a pass 1000 us)\n", p);
    std::printf("                   mean      99 %%   longest   CPU mean\n");
    const std::pair<const char*, const Figures*> rows[] = {{"title pass", &titleFigures},
                                                           {"driving pass", &driveFigures},
                                                           {"present", &presentFigures}};
    for (const auto& [name, f] : rows) {
        std::printf("  %-13s %7.1f   %7.1f   %7.1f   %7.1f us\n", name, f->meanUs, f->p99Us,
                    f->maxUs, f->cpuUs);
    }
    std::printf("  present of an unchanged frame %.1f us\n", presentUnchangedUs);
    std::printf("RESULT %s_pass_title_us %.1f\n", p, titleFigures.meanUs);
    std::printf("RESULT %s_pass_title_p99_us %.1f\n", p, titleFigures.p99Us);
    std::printf("RESULT %s_pass_title_max_us %.1f\n", p, titleFigures.maxUs);
    std::printf("RESULT %s_pass_drive_us %.1f\n", p, driveFigures.meanUs);
    std::printf("RESULT %s_pass_drive_p99_us %.1f\n", p, driveFigures.p99Us);
    std::printf("RESULT %s_pass_drive_max_us %.1f\n", p, driveFigures.maxUs);
    std::printf("RESULT %s_pass_drive_cpu_us %.1f\n", p, driveFigures.cpuUs);
    std::printf("RESULT %s_present_us %.1f\n", p, presentFigures.meanUs);
    std::printf("RESULT %s_present_p99_us %.1f\n", p, presentFigures.p99Us);
    std::printf("RESULT %s_present_cpu_us %.1f\n", p, presentFigures.cpuUs);
    std::printf("RESULT %s_present_unchanged_us %.1f\n", p, presentUnchangedUs);
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        double mean = 0;
        for (double v : latencies) mean += v / double(latencies.size());
        double limit = std::max(40.0, longestTickMs) + std::max(titleFigures.p99Us, 0.0) / 1000.0;
        std::printf("key event to the tick that sees it, %zu presses at random moments\n",
                    latencies.size());
        std::printf(
            "  mean %.1f ms   median %.1f ms   max %.1f ms   (the longest tick, %.1f ms, plus "
            "a title pass: %.1f ms)\n",
            mean, latencies[latencies.size() / 2], latencies.back(), longestTickMs, limit);
        std::printf("RESULT %s_input_latency_max_ms %.2f\n", p, latencies.back());
        std::printf("RESULT %s_input_latency_mean_ms %.2f\n", p, mean);
        std::printf("RESULT %s_input_latency_limit_ms %.2f\n", p, limit);
        std::printf("RESULT %s_longest_tick_ms %.2f\n", p, longestTickMs);
    }
    return 0;
}
