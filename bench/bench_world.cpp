// One play-world tick (update with the collision pass) and one draw of a busy
// scene, against the budget of 0.5 ms for both; and the shifted-mask pixel
// test against a plain per-pixel reference on 40 × 40 sprites at horizontal
// offsets 0 to 15. Prints Google Benchmark's table and then a summary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/counter_display.h"
#include "engine/image_actor.h"
#include "engine/sprite.h"
#include "engine/text_box.h"
#include "engine/tile_map.h"
#include "engine/world.h"
#include "gfx/image_list.h"
#include "gfx/screen_surface.h"
#include "run_times.h"

namespace quenby::bench {
namespace {

constexpr double kBudgetSeconds = 0.0005;

// An opaque disc with a one-pixel anti-aliased rim on a transparent ground.
std::unique_ptr<Surface> disc(int size, std::uint32_t rgb) {
    auto s = std::make_unique<Surface>(size, size);
    float centre = (size - 1) / 2.0f, radius = size / 2.0f - 1.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float d = std::hypot(x - centre, y - centre);
            float cover = std::clamp(radius + 0.5f - d, 0.0f, 1.0f);
            s->setPixel(std::uint32_t(cover * 255.0f) << 24 | rgb, x, y);
        }
    }
    return s;
}

// A ring: its bounding box overlaps far more often than its pixels do.
std::unique_ptr<Surface> ring(int size, std::uint32_t rgb) {
    auto s = disc(size, rgb);
    float centre = (size - 1) / 2.0f, hole = size / 2.0f - 7.0f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (std::hypot(x - centre, y - centre) < hole) s->setPixel(0, x, y);
        }
    }
    return s;
}

// Walks back and forth inside a band of the map, like the game's movers.
class Wanderer : public Sprite {
public:
    Wanderer(ImageList& frames, float low, float high) : Sprite(frames), low_(low), high_(high) {}
    void think() override {
        Sprite::think();
        if (position().x < low_ || position().x > high_) velocity.x = -velocity.x;
        if (position().y < 20 || position().y > 280) velocity.y = -velocity.y;
    }

private:
    float low_, high_;
};

// The play world of a busy level: a 60 × 4 tile map, 60 sprites in the
// game's collision groups with its nine pairs (half of them asking for
// pixel collision), 60 sprites and 20 plain actors outside them, three text
// boxes, the score and three pieces of the head-up display: 148 actors.
struct Scene {
    ImageList tiles, movers, figures, font, digits, hud;
    World world;
    TileMap* map = nullptr;

    Scene() {
        std::mt19937 rng(38);
        for (int i = 0; i < 11; ++i) {
            auto tile = std::make_unique<Surface>(105, 75);
            tile->fill(0xFF000000u | std::uint32_t(0x203040 + i * 0x0A0A0A));
            tiles.append(std::move(tile));
        }
        for (int i = 0; i < 4; ++i) movers.append(disc(40, 0xC02020u + std::uint32_t(i)));
        for (int i = 0; i < 4; ++i) figures.append(ring(40, 0x20C020u + std::uint32_t(i)));
        font.append(disc(8, 0xFFFFFF));
        for (int d = 0; d < 10; ++d) digits.append(disc(10, 0xFFFF00));
        hud.append(disc(30, 0x8080FF));

        map = &world.createKept<TileMap>();
        map->setTiles(&tiles);
        map->resizeMap(60, 4);
        map->setViewSize(420, 300);
        map->setMargins(0);
        map->setOutsideValue(253);
        map->setPosition(0, 0, 10000);
        for (int c = 0; c < 60; ++c) {
            for (int r = 0; r < 4; ++r) map->setCell(int(rng() % 11), c, r);
        }

        // The game's pairs: (1, 6), (1, 11), (1, 12), (10, 6), (10, 11),
        // (3, 5), (3, 11), (3, 12), (4, 7).
        const int pairs[][2] = {{1, 6}, {1, 11}, {1, 12}, {10, 6}, {10, 11},
                                {3, 5}, {3, 11}, {3, 12}, {4, 7}};
        for (const auto& p : pairs) world.enableCollision(p[0], p[1]);
        // car, paper, paper ground box, can, girl, nerd, teacher, pick-up
        // zone, crossing obstacle, fixed obstacle: 60 in all.
        const int groups[][2] = {{1, 1},  {2, 3},  {10, 3}, {3, 2},   {4, 10},
                                 {5, 10}, {6, 10}, {7, 1},  {11, 10}, {12, 10}};
        std::uniform_real_distribution<float> x(20, 1100), y(20, 280), speed(-2, 2);
        int n = 0;
        for (const auto& g : groups) {
            for (int i = 0; i < g[1]; ++i, ++n) {
                ImageList& frames = n % 3 == 0 ? figures : movers;
                auto& s = world.create<Wanderer>(frames, 0.0f, 1200.0f);
                s.group = g[0];
                s.setReference(map);
                s.setPixelCollision(n % 2 == 0);
                float sy = y(rng);
                s.setPosition(x(rng), sy, -sy);
                s.velocity = {speed(rng), speed(rng) / 2, 0};
                s.setFrameDelay(3);
                s.setAnimating(true);
                if (g[0] == 1) map->follow = &s;
            }
        }
        for (int i = 0; i < 60; ++i) {  // bystanders and hearts
            auto& s = world.create<Wanderer>(i % 2 ? figures : movers, 0.0f, 1200.0f);
            s.group = i < 40 ? 13 : 8;
            s.setReference(map);
            float sy = y(rng);
            s.setPosition(x(rng), sy, -sy);
            s.velocity = {speed(rng) / 4, 0, 0};
            s.setAnimating(true);
        }
        for (int i = 0; i < 20; ++i) world.create<Actor>().group = 14;  // encounters
        for (int i = 0; i < 3; ++i) {
            auto& text = world.createKept<TextBox>();
            text.setFont(&font);
            text.resize(50, 2);
            text.setPosition(10, float(20 + 30 * i), -1000);
            text.write("level 3: nerdville high school  score 1207");
        }
        auto& score = world.createKept<CounterDisplay>(digits);
        score.spacing = 1;
        score.set(kCounterBias + 123456);
        score.setPosition(300, 5, -1000);
        for (int i = 0; i < 3; ++i) {
            auto& piece = world.createKept<ImageActor>(hud);
            piece.setPosition(float(40 + 120 * i), 285, -1000);
        }
        screen().resize(420, 300);
        for (int i = 0; i < 5; ++i) world.update();  // past the first, frozen update
        world.draw();
    }
};

Scene& scene() {
    static Scene instance;
    return instance;
}

void budget(benchmark::State& state) {
    state.counters["of_budget"] =
        benchmark::Counter(double(state.iterations()) * kBudgetSeconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlayTick(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) s.world.update();
    state.counters["actors"] = s.world.actors().count();
    budget(state);
}

void BM_PlayDraw(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.world.draw();
        benchmark::DoNotOptimize(screen().pixels.data());
    }
    budget(state);
}

void BM_PlayTickAndDraw(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.world.update();
        s.world.draw();
        benchmark::DoNotOptimize(screen().pixels.data());
    }
    budget(state);
}

// The plain pixel test: every overlapping pixel pair of the two frames.
bool perPixel(ImageActor& a, ImageActor& b) {
    a.updateBoxes();
    b.updateBoxes();
    const Box& fa = a.frameBox();
    const Box& fb = b.frameBox();
    const Surface& ia = *a.image();
    const Surface& ib = *b.image();
    for (int y = std::max(fa.top, fb.top); y <= std::min(fa.bottom, fb.bottom); ++y) {
        for (int x = std::max(fa.left, fb.left); x <= std::min(fa.right, fb.right); ++x) {
            if ((ia.pixel(x - fa.left, y - fa.top) >> 24) > Surface::kSolidAlpha &&
                (ib.pixel(x - fb.left, y - fb.top) >> 24) > Surface::kSolidAlpha) {
                return true;
            }
        }
    }
    return false;
}

// A 40 × 40 frame with a small disc in its middle, which fits in a ring's hole.
std::unique_ptr<Surface> core(int size, std::uint32_t rgb) {
    auto s = std::make_unique<Surface>(size, size);
    auto dot = disc(10, rgb);
    s->copyOpaque(*dot, (size - 10) / 2, (size - 10) / 2);
    return s;
}

ImageList& pixelFrames() {
    static ImageList frames;
    if (frames.empty()) {
        frames.append(ring(40, 0xFF0000));
        frames.append(core(40, 0x00FF00));
    }
    return frames;
}

// 40 × 40 sprites whose left edges differ by 0 to 15 columns. "rings": two
// rings at vertical offsets from full overlap to a last shared row, most of
// them touching early; "ring_core": a ring and a disc in its hole, mostly
// apart although their frames overlap, so every pixel pair must be looked at.
struct PixelCase {
    Sprite a, b;
    std::vector<std::pair<int, int>> offsets;
    int collisions = 0;
    bool agree = true;

    PixelCase(int otherFrame, std::vector<int> rows) : a(pixelFrames()), b(pixelFrames()) {
        a.setFrame(0);
        b.setFrame(otherFrame);
        a.setPixelCollision(true);
        b.setPixelCollision(true);
        a.setPosition(100, 100, 0);
        for (int dy : rows) {
            for (int dx = 0; dx <= 15; ++dx) offsets.push_back({dx, dy});
        }
        for (auto [dx, dy] : offsets) {
            b.setPosition(float(100 + dx), float(100 + dy), 0);
            bool mask = a.collidesWith(b);
            agree = agree && mask == perPixel(a, b);
            collisions += mask;
        }
    }
};

PixelCase& pixelCase(int set) {
    static PixelCase rings(0, {0, 9, 21, 33, 38});
    static PixelCase ringCore(1, {-4, -2, 0, 2, 4});
    return set == 0 ? rings : ringCore;
}

template <bool kMasks, int kSet>
void BM_PixelTest(benchmark::State& state) {
    PixelCase& c = pixelCase(kSet);
    if (!c.agree) {
        state.SkipWithError("the shifted masks and the per-pixel test disagree");
        return;
    }
    for (auto _ : state) {
        int hits = 0;
        for (auto [dx, dy] : c.offsets) {
            c.b.setPosition(float(100 + dx), float(100 + dy), 0);
            hits += kMasks ? c.a.collidesWith(c.b) : perPixel(c.a, c.b);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["tests"] = double(c.offsets.size());
    state.counters["colliding"] = c.collisions;
}

}  // namespace
}  // namespace quenby::bench

BENCHMARK(quenby::bench::BM_PlayTick)->Name("play/tick")->Unit(benchmark::kMicrosecond);
BENCHMARK(quenby::bench::BM_PlayDraw)->Name("play/draw")->Unit(benchmark::kMicrosecond);
BENCHMARK(quenby::bench::BM_PlayTickAndDraw)
    ->Name("play/tick_and_draw")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(quenby::bench::BM_PixelTest<true, 0>)->Name("pixel/rings/shifted_masks");
BENCHMARK(quenby::bench::BM_PixelTest<false, 0>)->Name("pixel/rings/per_pixel");
BENCHMARK(quenby::bench::BM_PixelTest<true, 1>)->Name("pixel/ring_core/shifted_masks");
BENCHMARK(quenby::bench::BM_PixelTest<false, 1>)->Name("pixel/ring_core/per_pixel");

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    quenby::bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto get = [&](const std::string& name) {
        double seconds = reporter.seconds(name);
        return seconds < 0 ? -1.0 : seconds * 1e9;
    };
    double tick = get("play/tick"), draw = get("play/draw"), both = get("play/tick_and_draw");
    std::printf("\nbusy play world (%d actors)\n", quenby::bench::scene().world.actors().count());
    std::printf(
        "  tick %8.1f us   draw %8.1f us   tick + draw %8.1f us   (budget 500 us: %.0f %%)\n",
        tick / 1e3, draw / 1e3, both / 1e3, both / 5e3);
    std::printf("  at 25 ticks per second: %.2f %% of one core\n", both * 25 / 1e7);
    bool agree = true;
    double allMasks = 0, allPlain = 0;
    const char* sets[] = {"rings", "ring_core"};
    std::printf("\npixel-exact test, 40 x 40 sprites at column offsets 0 to 15\n");
    for (int set = 0; set < 2; ++set) {
        const auto& c = quenby::bench::pixelCase(set);
        agree = agree && c.agree;
        std::string prefix = std::string("pixel/") + sets[set];
        double masks = get((prefix + "/shifted_masks").c_str());
        double plain = get((prefix + "/per_pixel").c_str());
        std::printf(
            "  %-9s %2zu placements, %2d colliding, answers %s: shifted masks %6.1f ns, "
            "per pixel %7.1f ns per test, per-pixel / masks = %.1f\n",
            sets[set], c.offsets.size(), c.collisions, c.agree ? "identical" : "DIFFERENT",
            masks / double(c.offsets.size()), plain / double(c.offsets.size()),
            masks > 0 ? plain / masks : -1.0);
        allMasks += masks;
        allPlain += plain;
    }
    std::printf("  both sets: per-pixel / masks = %.1f\n",
                allMasks > 0 ? allPlain / allMasks : -1.0);
    benchmark::Shutdown();
    return agree ? 0 : 1;
}
