// Surface::draw against SDL2's SDL_BlitSurface, pixman's OVER compositing and
// plain memcpy, on the same three workloads, plus the loading of ".ani"
// frames. Prints Google Benchmark's table, then a summary with the ratios
// measured in alternating rounds.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "draw_scenes.h"
#include "gfx/blend.h"
#include "gfx/data_stream.h"
#include "gfx/indexed_image.h"
#include "gfx/screen_surface.h"
#include "gfx/surface.h"
#include "run_times.h"
#include "writers/ani_writer.h"

namespace quenby::bench {
namespace {

// The list is built on the first call and stays unchanged afterwards. Contenders and registered
// benchmarks keep references into it, so adding or removing entries later would leave those
// references dangling.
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
    // 2 << 20 is 2,097,152 bytes, and the 420 × 300 screen takes 504,000 of them. Using the same
    // number for size and alignment meets aligned_alloc's rule that the size be a multiple of the
    // alignment.
    constexpr size_t kHugePage = 2 << 20;
    static std::uint32_t* memory = [] {
        void* p = std::aligned_alloc(kHugePage, kHugePage);
        if (!p) std::abort();
        // The advice comes before the first write, since pages are assigned when first touched,
        // which paintBackground does below. The result is ignored on purpose: without a huge page
        // the memory still works, only on ordinary pages.
        madvise(p, kHugePage, MADV_HUGEPAGE);
        auto* pixels = static_cast<std::uint32_t*>(p);
        // This surface is just a temporary view for painting the background. It dies with the
        // lambda while the pixels live on, so the memory has to be borrowed here, not handed over.
        Surface screen(0, 0);
        screen.pixels.borrow(pixels, kScreenWidth, kScreenHeight);
        paintBackground(screen);
        return pixels;
    }();
    return memory;
}

// One way of drawing a workload's frame onto screenMemory().
class Contender {
public:
    // Contenders are deleted through unique_ptr<Contender>, so the destructor must be virtual for
    // their images to be released.
    virtual ~Contender() = default;
    // Callers ask this before the first drawFrame(). A contender whose library objects could not
    // be made, or whose blend path the processor lacks, answers false and must not draw.
    virtual bool ready() const { return true; }
    virtual void drawFrame() = 0;
};

// Draws through Surface::draw with one fixed blend path. The path is a program-wide setting, so
// whoever runs these contenders has to save it beforehand and put it back afterwards.
class Ours : public Contender {
public:
    Ours(const Workload& workload, BlendPath path) : workload_(workload), path_(path) {
        screen_.pixels.borrow(screenMemory(), kScreenWidth, kScreenHeight);
    }
    bool ready() const override { return blendPathSupported(path_); }
    void drawFrame() override {
        // Set again for every frame, because compare() alternates several instances with different
        // paths and the previous one leaves its own path behind.
        setBlendPath(path_);
        for (const Placement& p : workload_.draws) {
            screen_.draw(*workload_.images[p.image], p.x, p.y);
        }
    }

private:
    // Held by reference, so the workload must outlive the contender; the entries of workloads()
    // do.
    const Workload& workload_;
    BlendPath path_;
    Surface screen_{0, 0};
};

struct SdlSurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;

// An ARGB8888 copy of a surface; blended when it has transparency, else
// copied, which is what SDL's blitters do best.
SdlSurface toSdl(const Surface& s, bool rle) {
    SdlSurface out(
        SDL_CreateRGBSurfaceWithFormat(0, s.width(), s.height(), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!out) return out;
    // Copied row by row because SDL chooses the pitch, which may be larger than width × 4. A
    // single memcpy of the whole picture would then shear it.
    for (int y = 0; y < s.height(); ++y) {
        std::memcpy(static_cast<std::uint8_t*>(out->pixels) + y * out->pitch, s.pixels.row(y),
                    size_t(s.width()) * 4);
    }
    SDL_SetSurfaceBlendMode(out.get(),
                            s.hasTransparency ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    // This only requests RLE. SDL does the encoding at a later blit, which is why the constructor
    // of Sdl draws one frame in advance.
    SDL_SetSurfaceRLE(out.get(), rle ? 1 : 0);
    return out;
}

class Sdl : public Contender {
public:
    Sdl(const Workload& workload, bool rle) : workload_(workload) {
        // SDL wraps the shared memory without owning it: freeing this surface leaves the pixels in
        // place for the other contenders.
        screen_.reset(SDL_CreateRGBSurfaceWithFormatFrom(screenMemory(), kScreenWidth,
                                                         kScreenHeight, 32, kScreenWidth * 4,
                                                         SDL_PIXELFORMAT_ARGB8888));
        for (const auto& image : workload.images) images_.push_back(toSdl(*image, rle));
        // The first blit encodes the RLE surfaces.
        if (ready()) drawFrame();
    }
    bool ready() const override {
        return screen_ && std::all_of(images_.begin(), images_.end(),
                                      [](const SdlSurface& s) { return s != nullptr; });
    }
    void drawFrame() override {
        for (const Placement& p : workload_.draws) {
            SDL_Surface* src = images_[p.image].get();
            // Made anew for each draw, because SDL_BlitSurface writes the clipped rectangle back
            // into it. Only x and y matter on input; the size comes from the source.
            SDL_Rect where{p.x, p.y, src->w, src->h};
            SDL_BlitSurface(src, nullptr, screen_.get(), &where);
        }
    }

private:
    const Workload& workload_;
    SdlSurface screen_;
    std::vector<SdlSurface> images_;
};

struct PixmanImageDeleter {
    // Drops the one reference that creation gave, which frees the image but not the pixels, since
    // those were supplied by the caller.
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

// Pixman's input, made once: premultiplied a8r8g8b8, or x8r8g8b8 for an
// opaque image, which lets pixman reduce OVER to a copy.
struct PixmanSource {
    // The image points into this vector, so the vector must not be resized once the image exists.
    // Moving the whole struct is fine, as a moved vector keeps its heap buffer. Declared before
    // the image, it is also destroyed after it.
    std::vector<std::uint32_t> pixels;
    PixmanImage image;
};

PixmanSource toPixman(const Surface& s) {
    PixmanSource out;
    out.pixels.resize(size_t(s.pixels.count()));
    for (int i = 0; i < s.pixels.count(); ++i) {
        std::uint32_t p = s.pixels.data()[i];
        std::uint32_t a = p >> 24;
        // Multiplies one colour channel by alpha, rounds to nearest and shifts it back into place.
        // For 0x80FF4000 alpha is 128: red gives (255 × 128 + 127) / 255 = 128, green (64 × 128 +
        // 127) / 255 = 32 and blue 0, so the pixel becomes 0x80802000.
        auto scale = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
        out.pixels[i] = s.hasTransparency ? (a << 24 | scale(16) | scale(8) | scale(0)) : p;
    }
    // Must agree with the conversion above: a8r8g8b8 is read as premultiplied, while x8r8g8b8
    // ignores the top byte, so opaque pixels could be passed on unchanged.
    pixman_format_code_t format = s.hasTransparency ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8;
    out.image.reset(
        pixman_image_create_bits(format, s.width(), s.height(), out.pixels.data(), s.width() * 4));
    return out;
}

class Pixman : public Contender {
public:
    explicit Pixman(const Workload& workload) : workload_(workload) {
        screen_.reset(pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenWidth, kScreenHeight,
                                               screenMemory(), kScreenWidth * 4));
        // Kept in the order of workload.images, so that a placement's image index finds both the
        // pixman image and the surface that gives its size.
        for (const auto& image : workload.images) images_.push_back(toPixman(*image));
    }
    bool ready() const override {
        return screen_ && std::all_of(images_.begin(), images_.end(),
                                      [](const PixmanSource& s) { return s.image != nullptr; });
    }
    void drawFrame() override {
        for (const Placement& p : workload_.draws) {
            const Surface& s = *workload_.images[p.image];
            pixman_image_composite32(PIXMAN_OP_OVER, images_[p.image].image.get(), nullptr,
                                     screen_.get(), 0, 0, 0, 0, p.x, p.y, s.width(), s.height());
        }
    }

private:
    const Workload& workload_;
    PixmanImage screen_;
    std::vector<PixmanSource> images_;
};

// The opaque limit: one memcpy per visible row of every draw.
class Memcpy : public Contender {
public:
    // Does all clipping in advance and stores plain copy jobs, so that drawFrame() measures
    // nothing but memory traffic. Transparent pixels are copied too, so the picture differs from
    // the other contenders'; only its cost is of interest.
    explicit Memcpy(const Workload& workload) {
        Surface screen(0, 0);
        screen.pixels.borrow(screenMemory(), kScreenWidth, kScreenHeight);
        for (const Placement& p : workload.draws) {
            const Surface& s = *workload.images[p.image];
            ClipResult c = screen.clip(s, p.x, p.y);
            // Skips draws with no visible columns as well as empty ones. Otherwise a negative
            // width would turn into an enormous byte count in the cast to size_t below.
            if (c.empty() || c.srcX1 <= c.srcX0) continue;
            for (int r = 0; r < c.srcY1 - c.srcY0; ++r) {
                // srcX0 is added on both sides: dstOffset stands for the place of the source's
                // column 0, even when that column is cut off. With 10 columns cut on the left,
                // reading and writing both start 10 pixels further on.
                copies_.push_back({s.pixels.data() + c.srcOffset + r * s.width() + c.srcX0,
                                   screenMemory() + c.dstOffset + r * kScreenWidth + c.srcX0,
                                   size_t(c.srcX1 - c.srcX0) * 4});
            }
        }
    }
    void drawFrame() override {
        for (const Copy& copy : copies_) std::memcpy(copy.to, copy.from, copy.bytes);
    }

private:
    // Raw pointers into the workload's surfaces and the shared screen, both of which have to stay
    // where they are while the jobs exist.
    struct Copy {
        const std::uint32_t* from;
        std::uint32_t* to;
        size_t bytes;
    };
    std::vector<Copy> copies_;
};

// These names are also the table's column heads, part of the benchmark names and the keys in
// compare()'s result. A new one needs its own branch in makeContender(), where any unmatched name
// becomes Memcpy.
const char* const kContenders[] = {"ours",    "ours_scalar", "ours_sse2", "ours_avx2",
                                   "sdl_rle", "sdl",         "pixman",    "memcpy"};

// "ours" is the path chosen for this processor.
std::unique_ptr<Contender> makeContender(const Workload& workload, const std::string& who) {
    // Read once, on the first call, which registerAll() makes before any contender of ours has
    // drawn. Later calls may come while another path is forced, and "ours" must not pick that one
    // up.
    static const BlendPath chosen = blendPath();
    if (who == "ours") return std::make_unique<Ours>(workload, chosen);
    if (who == "ours_scalar") return std::make_unique<Ours>(workload, BlendPath::Scalar);
    if (who == "ours_sse2") return std::make_unique<Ours>(workload, BlendPath::Sse2);
    if (who == "ours_avx2") return std::make_unique<Ours>(workload, BlendPath::Avx2);
    if (who == "sdl_rle") return std::make_unique<Sdl>(workload, true);
    if (who == "sdl") return std::make_unique<Sdl>(workload, false);
    if (who == "pixman") return std::make_unique<Pixman>(workload);
    return std::make_unique<Memcpy>(workload);
}

// Construction happens before the loop and so stays out of the timing, including image conversion
// and SDL's first blit. The early return needs no restoring of the path, because only drawing
// changes it.
void runContender(benchmark::State& state, const Workload& workload, const std::string& who) {
    BlendPath previous = blendPath();
    auto contender = makeContender(workload, who);
    if (!contender->ready()) {
        state.SkipWithError("not available here");
        return;
    }
    for (auto _ : state) {
        contender->drawFrame();
        // Nothing reads the screen afterwards, so these two calls make the compiler treat its
        // pixels as used and the frame's writes as necessary.
        benchmark::DoNotOptimize(screenMemory());
        benchmark::ClobberMemory();
    }
    setBlendPath(previous);
}

// About 1 MB of ".ani" files of 16 sprite frames each: palette pixel art on
// transparent ground, shaped like the blobs of the drawing workloads.
const std::vector<std::vector<std::uint8_t>>& aniFiles() {
    // Made once from a fixed seed, so every load benchmark and the summary work on the same files.
    // The total passes 1 MB by at most part of the last file.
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
                // At most 199, so the largest index is 199 + 4 + 20 = 223 and fits a byte. At x =
                // 13, y = 9 the band is (2 + 2) % 5 = 4, giving base + 4, or base + 24 on the one
                // pixel in eight that gets noise.
                int base = int(rng() % 200);
                for (int y = 0; y < h; ++y) {
                    for (int x = 0; x < w; ++x) {
                        // Flat bands of colour with a little shading noise.
                        int index = base + (x / 6 + y / 4) % 5 + (rng() % 8 == 0 ? 20 : 0);
                        // An indexed pixel is either a colour or transparent, so the blob's soft
                        // edge is cut at half alpha.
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

// The size of the encoded files, not of the decoded pixels; the MB/s figures are based on it.
size_t aniBytes() {
    size_t bytes = 0;
    for (const auto& file : aniFiles()) bytes += file.size();
    return bytes;
}

// Frames and pixels in the files, read from the frame headers.
std::pair<int, long> aniFramesAndPixels() {
    int frames = 0;
    long pixels = 0;
    for (const auto& file : aniFiles()) {
        DataStream stream;
        stream.borrow(file.data(), std::uint32_t(file.size()));
        for (int n = stream.readU16BE(); n > 0; --n) {
            IndexedImage frame;
            // Decoding also moves the stream to the next frame. After a failure that position is
            // unknown, so the rest of the file is left uncounted.
            if (!frame.decode(stream)) break;
            ++frames;
            pixels += long(frame.width()) * frame.height();
        }
    }
    return {frames, pixels};
}

// Loads every frame of the files as an image list does: decode, convert
// through the palette, and optionally build masks and run list.
void runLoadAni(benchmark::State& state, bool derived) {
    PaletteColours colours;
    std::mt19937 rng(5);
    // Alpha is forced to 255, so every palette colour is opaque.
    for (std::uint32_t& c : colours) c = 0xFF000000 | (std::uint32_t(rng()) & 0xFFFFFF);
    // loadFrame() receives only the stream, so the palette has to be set on the shared screen
    // before the loop.
    screen().setPalette(colours);
    aniFiles();  // made before the timing
    for (auto _ : state) {
        for (const auto& file : aniFiles()) {
            DataStream stream;
            stream.borrow(file.data(), std::uint32_t(file.size()));
            int n = stream.readU16BE();
            for (int i = 0; i < n; ++i) {
                // A new surface for each frame, so allocating and freeing its memory is part of
                // the measured time.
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

std::string key(const Workload& workload, const std::string& who) {
    return workload.name + "/" + who;
}

// Builds each contender once just to ask whether it is ready, then discards it. Those not
// available here get no benchmark at all.
void registerAll() {
    for (const Workload& w : workloads()) {
        for (const char* who : kContenders) {
            if (makeContender(w, who)->ready()) {
                // std::cref passes the workload itself instead of a copy; the name is copied into
                // a string of its own.
                benchmark::RegisterBenchmark(key(w, who).c_str(), runContender, std::cref(w),
                                             std::string(who));
            }
        }
    }
    // printSummary() looks these two results up by name, so the strings must match the ones there.
    benchmark::RegisterBenchmark("load_ani/decode", runLoadAni, false);
    benchmark::RegisterBenchmark("load_ani/decode_masks_runs", runLoadAni, true);
}

// Nanoseconds per frame; −1 stands for no measurement.
struct Timing {
    double fastest = -1;
    double median = -1;
};

// Times every contender on the workload in alternation, round after round,
// so that a drift of the machine's speed reaches all of them alike. In each
// round a contender draws one frame untimed, to have its own data back in
// the caches, and then a timed batch of about 0.2 ms.
std::map<std::string, Timing> compare(const Workload& workload) {
    using Clock = std::chrono::steady_clock;
    struct Entry {
        std::string who;
        std::unique_ptr<Contender> contender;
        int batch = 1;
        std::vector<double> perFrame;
    };
    std::vector<Entry> entries;
    for (const char* who : kContenders) {
        auto contender = makeContender(workload, who);
        if (contender->ready()) entries.push_back({who, std::move(contender), 1, {}});
    }
    for (Entry& e : entries) {
        auto start = Clock::now();
        e.contender->drawFrame();
        double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
        // One trial frame sets the batch size: at 50,000 ns a batch is 4 frames. A frame longer
        // than 200,000 ns would give 0, which is raised to 1, and the inner limit prevents a
        // division by zero.
        e.batch = std::max(1, int(200e3 / std::max(ns, 1.0)));
    }
    constexpr auto kBudget = std::chrono::milliseconds(1500);
    constexpr int kMinRounds = 10;
    auto begin = Clock::now();
    // Runs until both conditions are met: at least 10 rounds and at least 1.5 s. Slow workloads
    // therefore exceed the time, and fast ones get many more rounds.
    for (int round = 0; round < kMinRounds || Clock::now() - begin < kBudget; ++round) {
        for (Entry& e : entries) {
            e.contender->drawFrame();
            auto start = Clock::now();
            for (int i = 0; i < e.batch; ++i) e.contender->drawFrame();
            benchmark::ClobberMemory();
            double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            e.perFrame.push_back(ns / e.batch);
        }
    }
    std::map<std::string, Timing> result;
    for (Entry& e : entries) {
        // Sorting puts the fastest round first and the median in the middle. With an even count
        // the upper of the two middle values is taken: of 10 rounds, the sixth fastest.
        std::sort(e.perFrame.begin(), e.perFrame.end());
        result[e.who] = {e.perFrame.front(), e.perFrame[e.perFrame.size() / 2]};
    }
    return result;
}

// Ours over the faster of SDL (with or without RLE) and pixman; −1 when
// something is missing.
double ratioToBestPeer(const std::map<std::string, Timing>& times, double Timing::*which) {
    double best = -1;
    for (const char* peer : {"sdl_rle", "sdl", "pixman"}) {
        auto found = times.find(peer);
        if (found == times.end()) continue;
        double t = found->second.*which;
        if (best < 0 || t < best) best = t;
    }
    auto ours = times.find("ours");
    return best > 0 && ours != times.end() ? ours->second.*which / best : -1.0;
}

void printSummary(const RunTimes& reporter) {
    // Read before compare() runs, since its contenders change the path; the heading would
    // otherwise name whichever drew last.
    BlendPath previous = blendPath();
    std::printf(
        "\nns per frame, median of alternating rounds (\"ours\" runs the %s path, chosen "
        "for this processor)\n",
        blendPathName(previous));
    std::printf("%-13s", "workload");
    for (const char* who : kContenders) std::printf(" %11s", who);
    std::printf(" %9s %9s\n", "ours/peer", "(fastest)");
    for (const Workload& w : workloads()) {
        // Measures afresh instead of using the benchmark table, so the summary covers every
        // workload even when a command-line filter left some benchmarks out.
        auto times = compare(w);
        std::printf("%-13s", w.name.c_str());
        for (const char* who : kContenders) {
            auto found = times.find(who);
            std::printf(" %11.0f", found == times.end() ? -1.0 : found->second.median);
        }
        std::printf(" %9.2f %9.2f\n", ratioToBestPeer(times, &Timing::median),
                    ratioToBestPeer(times, &Timing::fastest));
    }
    setBlendPath(previous);
    std::printf(
        "ours/peer: our draw's time over the faster peer's (SDL with or without RLE, "
        "pixman); below 1 when ours is faster. By the median round and by the fastest. "
        "-1: not available.\n");
    std::printf("\nsprite pixels drawn (opaque / transparent / partial)\n");
    for (const Workload& w : workloads()) {
        PixelMix mix = mixOf(w);
        std::printf("%-13s %5.1f %% / %5.1f %% / %5.1f %%\n", w.name.c_str(), 100 * mix.opaque,
                    100 * mix.transparent, 100 * mix.partial);
    }
    auto [frames, pixels] = aniFramesAndPixels();
    std::printf("\nloading %.2f MB of \".ani\" files: %d frames, %.2f Mpixels\n", aniBytes() / 1e6,
                frames, pixels / 1e6);
    for (const char* name : {"load_ani/decode", "load_ani/decode_masks_runs"}) {
        // Time of one pass over all files, hence the division of the total bytes and pixels by it.
        // A negative value means there is no result, and the row is dropped.
        double seconds = reporter.seconds(name);
        if (seconds < 0) continue;
        std::printf("%-27s %8.1f MB/s %8.1f Mpixels/s\n", name, aniBytes() / seconds / 1e6,
                    pixels / seconds / 1e6);
    }
}

}  // namespace
}  // namespace quenby::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Surfaces and blits need no SDL subsystem, so SDL_Init is not called.
    quenby::bench::registerAll();
    // Passed to the run as its reporter and read by printSummary() afterwards, so the summary has
    // to come after the benchmarks.
    quenby::bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    quenby::bench::printSummary(reporter);
    benchmark::Shutdown();
    return 0;
}
