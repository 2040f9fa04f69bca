// Audio latency: from a sound buffer's play on the main thread to the block
// holding its first sample leaving the audio callback, against one device
// buffer: 1024 frames at 44.1 kHz, and the longest time the device really
// took between two blocks in the same run (its period, with the system's
// scheduling in it), which is what "the next buffer" can take. The real SDL device and our
// engine run on SDL's disk driver, which writes each block into a pipe right
// after the callback and then waits one block's time, as a sound card
// would; a reader thread stamps every block as it arrives. The buffer
// plays a constant level, so its first sample is the first non-zero one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/audio_engine.h"
#include "platform/sdl/sdl_audio_device.h"

namespace quenby {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double kBlockMs = 1000.0 * SdlAudioDevice::kBlockFrames / AudioEngine::kSampleRate;
constexpr std::size_t kBlockBytes = SdlAudioDevice::kBlockFrames * 2 * sizeof(float);

// Reads the disk driver's pipe and keeps the time at which the first
// non-zero block after each arming arrived.
class BlockWatcher {
public:
    explicit BlockWatcher(const std::string& fifo) {
        // Opening for reading first lets the driver's open for writing succeed.
        fd_ = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd_ >= 0) ::fcntl(fd_, F_SETFL, 0);
        thread_ = std::thread([this] { run(); });
    }
    ~BlockWatcher() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }

    bool ok() const { return fd_ >= 0; }
    void arm() {
        arrival_ = {};
        armed_ = true;
    }
    // The longest time between two blocks since the last reset.
    double longestPeriodMs() const { return double(longestPeriodUs_) / 1000.0; }
    void resetPeriod() { longestPeriodUs_ = 0; }
    // Waits up to a second for the armed block.
    bool wait(Clock::time_point& arrival) {
        auto end = Clock::now() + std::chrono::seconds(1);
        while (armed_ && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        arrival = arrival_;
        return !armed_;
    }

private:
    void run() {
        std::vector<char> block(kBlockBytes);
        std::size_t filled = 0;
        while (!stop_) {
            ssize_t n = ::read(fd_, block.data() + filled, block.size() - filled);
            if (n <= 0) {
                if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            filled += std::size_t(n);
            if (filled < block.size()) continue;
            filled = 0;
            auto now = Clock::now();
            if (last_ != Clock::time_point{}) {
                auto us =
                    std::chrono::duration_cast<std::chrono::microseconds>(now - last_).count();
                if (us > longestPeriodUs_) longestPeriodUs_ = us;
            }
            last_ = now;
            const auto* samples = reinterpret_cast<const float*>(block.data());
            bool sound = std::any_of(samples, samples + block.size() / sizeof(float),
                                     [](float s) { return s != 0.0f; });
            if (armed_ && sound) {
                arrival_ = now;
                armed_ = false;
            }
        }
    }

    int fd_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> armed_ = false;
    Clock::time_point arrival_{};
    Clock::time_point last_{};
    std::atomic<std::int64_t> longestPeriodUs_ = 0;
};

// A constant half-level tone of 10 ms, 16-bit mono at the engine's rate.
std::vector<std::uint8_t> toneSamples() {
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < 441; ++i) {
        std::int16_t value = 16000;
        bytes.push_back(std::uint8_t(value & 0xFF));
        bytes.push_back(std::uint8_t(value >> 8));
    }
    return bytes;
}

std::vector<double> measured;
double longestPeriodMs = -1;

void BM_PlayToFirstSampleInTheDeviceBuffer(benchmark::State& state) {
    const std::string fifo =
        (std::filesystem::temp_directory_path() / ("quenby-audio-" + std::to_string(::getpid())))
            .string();
    ::unlink(fifo.c_str());
    if (::mkfifo(fifo.c_str(), 0600) != 0) {
        state.SkipWithError("cannot make a pipe");
        return;
    }
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
    BlockWatcher watcher(fifo);
    auto device =
        watcher.ok() ? SdlAudioDevice::open(std::make_unique<AudioEngine>(nullptr)) : nullptr;
    if (!device) {
        state.SkipWithError("no disk audio device");
        ::unlink(fifo.c_str());
        return;
    }
    WaveFormat format{1, 1, AudioEngine::kSampleRate, 2 * AudioEngine::kSampleRate, 2, 16};
    std::vector<std::uint8_t> tone = toneSamples();
    auto buffer = device->createBuffer(format, tone);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> phase(0, 2 * int(kBlockMs * 1000));
    measured.clear();
    // The device's first blocks come as it starts; periods count from here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    watcher.resetPeriod();
    for (auto _ : state) {
        // A random moment in the device's cycle, after the last tone ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(30) +
                                    std::chrono::microseconds(phase(random)));
        watcher.arm();
        auto played = Clock::now();
        buffer->play();
        Clock::time_point arrival;
        if (!watcher.wait(arrival)) {
            state.SkipWithError("the tone never reached the device");
            break;
        }
        double ms = std::chrono::duration<double, std::milli>(arrival - played).count();
        measured.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    longestPeriodMs = watcher.longestPeriodMs();
    if (!measured.empty()) {
        state.counters["max_ms"] = *std::max_element(measured.begin(), measured.end());
        state.counters["block_ms"] = kBlockMs;
        state.counters["longest_period_ms"] = longestPeriodMs;
    }
    buffer.reset();
    device.reset();
    ::unlink(fifo.c_str());
}
BENCHMARK(BM_PlayToFirstSampleInTheDeviceBuffer)
    ->UseManualTime()
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quenby

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& m = quenby::measured;
    if (m.empty()) return 1;
    std::sort(m.begin(), m.end());
    double mean = 0;
    for (double v : m) mean += v / double(m.size());
    std::printf("\nplay to first sample in the device buffer, %zu plays at random moments\n",
                m.size());
    std::printf("  mean %.1f ms   median %.1f ms   max %.1f ms   one device buffer %.1f ms\n", mean,
                m[m.size() / 2], m.back(), quenby::kBlockMs);
    std::printf("RESULT audio_latency_max_ms %.2f\n", m.back());
    std::printf("RESULT audio_latency_mean_ms %.2f\n", mean);
    std::printf("RESULT audio_block_ms %.2f\n", quenby::kBlockMs);
    std::printf("RESULT audio_longest_period_ms %.2f\n", quenby::longestPeriodMs);
    return 0;
}
