// Surface::draw against SDL2's SDL_BlitSurface, pixman's OVER compositing and
// plain memcpy, on the same three workloads, plus the loading of ".ani"
// frames. Prints Google Benchmark's table and then a summary with ratios.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw_scenes.h"
#include "gfx/blend.h"
#include "gfx/data_stream.h"
#include "gfx/indexed_image.h"
#include "gfx/screen_surface.h"
#include "gfx/surface.h"
#include "writers/ani_writer.h"

namespace quenby::bench {
namespace {

const std::vector<Workload>& workloads() {
    static const std::vector<Workload> all = [] {
        std::vector<Workload> list;
        list.push_back(playFrame());
        list.push_back(halfAlphaPicture());
        list.push_back(spriteThousandTimes());
        return list;
    }();
    return all;
}

// The destination of every contender: 420 × 300 pixels at the start of one
// 2 MB huge page where the system grants one, so that all of them write to
// the same physically contiguous memory and no run depends on how the pages
// of a fresh buffer happen to fall into the caches.
std::uint32_t* screenMemory() {
    constexpr size_t kHugePage = 2 << 20;
    static std::uint32_t* memory = [] {
        void* p = std::aligned_alloc(kHugePage, kHugePage);
        if (p) madvise(p, kHugePage, MADV_HUGEPAGE);
        return static_cast<std::uint32_t*>(p);
    }();
    return memory;
}

// A surface over screenMemory() showing the tiled background.
void borrowScreen(Surface& screen) {
    screen.pixels.borrow(screenMemory(), kScreenWidth, kScreenHeight);
    paintBackground(screen);
}

void finishFrame(const void* pixels) {
    benchmark::DoNotOptimize(pixels);
    benchmark::ClobberMemory();
}

void runOurs(benchmark::State& state, const Workload& workload, BlendPath path) {
    BlendPath previous = blendPath();
    setBlendPath(path);
    Surface screen(0, 0);
    borrowScreen(screen);
    for (auto _ : state) {
        for (const Placement& p : workload.draws) screen.draw(*workload.images[p.image], p.x, p.y);
        finishFrame(screen.pixels.data());
    }
    setBlendPath(previous);
}

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// An ARGB8888 copy of a surface; blended when it has transparency, else
// copied as SDL's blitters do best.
SdlSurface toSdl(const Surface& s, bool rle) {
    SdlSurface out(
        SDL_CreateRGBSurfaceWithFormat(0, s.width(), s.height(), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return out;
    for (int y = 0; y < s.height(); ++y) {
        std::memcpy(static_cast<std::uint8_t*>(out->pixels) + y * out->pitch, s.pixels.row(y),
                    size_t(s.width()) * 4);
    }
    SDL_SetSurfaceBlendMode(out.get(),
                            s.hasTransparency ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetSurfaceRLE(out.get(), rle ? 1 : 0);
    return out;
}

void runSdl(benchmark::State& state, const Workload& workload, bool rle) {
    Surface background(0, 0);
    borrowScreen(background);
    SdlSurface screen(SDL_CreateRGBSurfaceWithFormatFrom(screenMemory(), kScreenWidth,
                                                         kScreenHeight, 32, kScreenWidth * 4,
                                                         SDL_PIXELFORMAT_ARGB8888));
    std::vector<SdlSurface> images;
    for (const auto& image : workload.images) images.push_back(toSdl(*image, rle));
    if (!screen || images.size() != workload.images.size() || !images.back()) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    auto frame = [&] {
        for (const Placement& p : workload.draws) {
            SDL_Surface* src = images[p.image].get();
            SDL_Rect where{p.x, p.y, src->w, src->h};
            SDL_BlitSurface(src, nullptr, screen.get(), &where);
        }
    };
    frame();  // encodes the RLE surfaces outside the timing
    for (auto _ : state) {
        frame();
        finishFrame(screen->pixels);
    }
}

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Pixman's input: premultiplied a8r8g8b8, or x8r8g8b8 for an opaque image,
// which lets pixman reduce OVER to a copy.
struct PixmanSource {
    std::vector<std::uint32_t> pixels;
    PixmanImage image;
};

PixmanSource toPixman(const Surface& s) {
    PixmanSource out;
    out.pixels.resize(size_t(s.pixels.count()));
    for (int i = 0; i < s.pixels.count(); ++i) {
        std::uint32_t p = s.pixels.data()[i];
        std::uint32_t a = p >> 24;
        auto scale = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
        out.pixels[i] = s.hasTransparency ? (a << 24 | scale(16) | scale(8) | scale(0)) : p;
    }
    pixman_format_code_t format = s.hasTransparency ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    out.image.reset(
        pixman_image_create_bits(format, s.width(), s.height(), out.pixels.data(), s.width() * 4));
    return out;
}

void runPixman(benchmark::State& state, const Workload& workload) {
    Surface screenPixels(0, 0);
    borrowScreen(screenPixels);
    PixmanImage screen(pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenWidth, kScreenHeight,
                                                screenMemory(), kScreenWidth * 4));
    std::vector<PixmanSource> images;
    for (const auto& image : workload.images) images.push_back(toPixman(*image));
    for (auto _ : state) {
        for (const Placement& p : workload.draws) {
            const Surface& s = *workload.images[p.image];
            pixman_image_composite32(PIXMAN_OP_OVER, images[p.image].image.get(), nullptr,
                                     screen.get(), 0, 0, 0, 0, p.x, p.y, s.width(), s.height());
        }
        finishFrame(screenPixels.pixels.data());
    }
}

// The opaque limit: one memcpy per visible row of every draw.
void runMemcpy(benchmark::State& state, const Workload& workload) {
    struct Copy {
        const std::uint32_t* from;
        std::uint32_t* to;
        size_t bytes;
    };
    Surface screen(0, 0);
    borrowScreen(screen);
    std::vector<Copy> copies;
    for (const Placement& p : workload.draws) {
        const Surface& s = *workload.images[p.image];
        ClipResult c = screen.clip(s, p.x, p.y);
        if (c.empty() || c.srcX1 <= c.srcX0) continue;
        for (int r = 0; r < c.srcY1 - c.srcY0; ++r) {
            copies.push_back({s.pixels.data() + c.srcOffset + r * s.width() + c.srcX0,
                              screen.pixels.data() + c.dstOffset + r * kScreenWidth + c.srcX0,
                              size_t(c.srcX1 - c.srcX0) * 4});
        }
    }
    for (auto _ : state) {
        for (const Copy& copy : copies) std::memcpy(copy.to, copy.from, copy.bytes);
        finishFrame(screen.pixels.data());
    }
}

// About 1 MB of ".ani" files of 16 sprite frames each: palette pixel art on
// transparent ground, shaped like the blobs of the drawing workloads.
const std::vector<std::vector<std::uint8_t>>& aniFiles() {
    static const auto files = [] {
        constexpr size_t kTotal = 1 << 20;
        std::mt19937 rng(4);
        std::uniform_int_distribution<int> width(16, 90), height(16, 75);
        std::vector<std::vector<std::uint8_t>> made;
        size_t total = 0;
        while (total < kTotal) {
            std::vector<AniFrame> frames;
            for (int f = 0; f < 16; ++f) {
                int w = width(rng), h = height(rng);
                auto shape = makeBlobSprite(w, h, rng);
                AniFrame frame{w, h, std::vector<std::uint8_t>(size_t(w) * h)};
                int base = int(rng() % 200);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // Flat bands of colour with a little shading noise.
                        int index = base + (x / 6 + y / 4) % 5 + (rng() % 8 == 0 ? 20 : 0);
                        bool inside = (shape->pixel(x, y) >> 24) >= 0x80;
                        frame.indices[size_t(y) * w + x] =
                            inside ? std::uint8_t(index) : kTransparentIndex;
                    }
                }
                frames.push_back(std::move(frame));
            }
            made.push_back(writeAni(frames));
            total += made.back().size();
        }
        return made;
    }();
    return files;
}

size_t aniBytes() {
    size_t bytes = 0;
    for (const auto& file : aniFiles()) bytes += file.size();
    return bytes;
}

// Loads every frame of the files as an image list does: decode, convert
// through the palette, and optionally build masks and run list.
void runLoadAni(benchmark::State& state, bool derived) {
    PaletteColours colours;
    std::mt19937 rng(5);
    for (std::uint32_t& c : colours) c = 0xFF000000 | (std::uint32_t(rng()) & 0xFFFFFF);
    screen().setPalette(colours);
    for (auto _ : state) {
        for (const auto& file : aniFiles()) {
            DataStream stream;
            stream.borrow(file.data(), std::uint32_t(file.size()));
            int n = stream.readU16BE();
            for (int i = 0; i < n; ++i) {
                Surface frame;
                if (!frame.loadFrame(stream)) {
                    state.SkipWithError("frame did not decode");
                    return;
                }
                if (derived) {
                    frame.buildMasks();
                    frame.buildRuns();
                }
                benchmark::DoNotOptimize(frame.pixels.data());
            }
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(aniBytes()));
}

// Google Benchmark's console table, keeping the fastest and the median
// repetition of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration) {
                // A single repetition is its own fastest and median.
                fastest.try_emplace(name, run.GetAdjustedRealTime());
                median.try_emplace(name, run.GetAdjustedRealTime());
            } else if (run.aggregate_name == "min") {
                fastest[name] = run.GetAdjustedRealTime();
            } else if (run.aggregate_name == "median") {
                median[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> fastest;
    std::map<std::string, double> median;
};

std::string key(const Workload& workload, const std::string& who) {
    return workload.name + "/" + who;
}

double smallest(const std::vector<double>& times) {
    return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}

template <typename... Args>
void add(const std::string& name, Args&&... args) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->ComputeStatistics("min", smallest);
}

void registerAll() {
    for (const Workload& w : workloads()) {
        add(key(w, "ours"), runOurs, std::cref(w), blendPath());
        for (BlendPath path : {BlendPath::Scalar, BlendPath::Sse2, BlendPath::Avx2}) {
            if (!blendPathSupported(path)) continue;
            add(key(w, std::string("ours_") + blendPathName(path)), runOurs, std::cref(w), path);
        }
        add(key(w, "sdl_rle"), runSdl, std::cref(w), true);
        add(key(w, "sdl"), runSdl, std::cref(w), false);
        add(key(w, "pixman"), runPixman, std::cref(w));
        add(key(w, "memcpy"), runMemcpy, std::cref(w));
    }
    add("load_ani/decode", runLoadAni, false);
    add("load_ani/decode_masks_runs", runLoadAni, true);
}

double lookUp(const std::map<std::string, double>& times, const std::string& name) {
    auto found = times.find(name);
    return found == times.end() ? -1.0 : found->second;
}

// Ours over the faster of SDL (with or without RLE) and pixman; −1 when
// something is missing.
double ratioToBestPeer(const std::map<std::string, double>& times, const Workload& w) {
    double best = -1;
    for (const char* peer : {"sdl_rle", "sdl", "pixman"}) {
        double t = lookUp(times, key(w, peer));
        if (t > 0 && (best < 0 || t < best)) best = t;
    }
    double ours = lookUp(times, key(w, "ours"));
    return best > 0 && ours > 0 ? ours / best : -1.0;
}

void printSummary(const SummaryReporter& reporter) {
    const auto& t = reporter.fastest;
    std::printf(
        "\nns per frame, fastest repetition (\"ours\" runs the %s path, chosen for this "
        "processor)\n",
        blendPathName(blendPath()));
    std::printf("%-13s %9s %9s %9s %9s %9s %9s %9s %9s %10s %10s\n", "workload", "ours", "scalar",
                "sse2", "avx2", "sdl_rle", "sdl", "pixman", "memcpy", "ours/peer", "(median)");
    for (const Workload& w : workloads()) {
        std::printf("%-13s", w.name.c_str());
        for (const char* who : {"ours", "ours_scalar", "ours_sse2", "ours_avx2", "sdl_rle", "sdl",
                                "pixman", "memcpy"}) {
            std::printf(" %9.0f", lookUp(t, key(w, who)));
        }
        std::printf(" %10.2f %10.2f\n", ratioToBestPeer(t, w), ratioToBestPeer(reporter.median, w));
    }
    std::printf(
        "ours/peer: our draw over the faster peer, below 1 when ours is faster; by the "
        "fastest and by the median repetitions. -1: not measured.\n");
    std::printf("\nsprite pixels drawn (opaque / transparent / partial)\n");
    for (const Workload& w : workloads()) {
        PixelMix mix = mixOf(w);
        std::printf("%-13s %5.1f %% / %5.1f %% / %5.1f %%\n", w.name.c_str(), 100 * mix.opaque,
                    100 * mix.transparent, 100 * mix.partial);
    }
    std::printf("\nloading %.2f MB of \".ani\" frames, fastest repetition\n", aniBytes() / 1e6);
    for (const char* name : {"load_ani/decode", "load_ani/decode_masks_runs"}) {
        double ns = lookUp(t, name);
        std::printf("%-27s %8.1f MB/s\n", name, ns > 0 ? aniBytes() / ns * 1e3 : -1.0);
    }
}

}  // namespace
}  // namespace quenby::bench

int main(int argc, char** argv) {
    // The speed of a shared machine drifts, so every contender runs many short
    // repetitions in random order and the summary takes the fastest one.
    // Flags given on the command line come later and win.
    std::vector<char*> args{argv[0]};
    std::string defaults[] = {
        "--benchmark_repetitions=30", "--benchmark_enable_random_interleaving=true",
        "--benchmark_min_time=0.01", "--benchmark_report_aggregates_only=true"};
    for (std::string& flag : defaults) args.push_back(flag.data());
    args.insert(args.end(), argv + 1, argv + argc);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // Surfaces and blits need no SDL subsystem, so SDL_Init is not called.
    quenby::bench::registerAll();
    quenby::bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    quenby::bench::printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
