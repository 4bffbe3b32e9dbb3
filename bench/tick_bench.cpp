// One tick of the program, against the same frame made with SDL2 surfaces:
// the box moving over a still world, and the world scrolling under a box
// that stands at the view's edge. A tick ends when its pixels are on the
// (in-memory) screen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <utility>

#include "bench/headless_program.h"
#include "bench/sdl_frame.h"
#include "platform/picture/picture_file.h"

namespace {

using bench::HeadlessProgram;
using bench::ProgramFiles;

// The box's left edge going to and fro across the view in 4-pixel steps, as
// a held arrow moves it, so that the ticks read fresh parts of the world.
class Sweep {
public:
    explicit Sweep(int last) : last_(last) {}
    int next() {
        if (x_ + step_ < 0 || x_ + step_ > last_) step_ = -step_;
        x_ += step_;
        return x_;
    }

private:
    int last_;
    int x_ = 0;
    int step_ = 4;
};

// The program on the sample world, started once for every benchmark.
HeadlessProgram& sample_program() {
    static ProgramFiles files;
    static HeadlessProgram program(files.path());
    return program;
}

// The program on a coordinate world of w x h. One is kept at a time: the
// largest worlds take a quarter of a gibibyte each.
HeadlessProgram& program_with_world(int w, int h) {
    static std::pair<int, int> size;
    static std::unique_ptr<ProgramFiles> files;
    static std::unique_ptr<HeadlessProgram> program;
    if (!program || size != std::pair{w, h}) {
        program.reset();
        files.reset();
        files = std::make_unique<ProgramFiles>(w, h);
        program = std::make_unique<HeadlessProgram>(files->path());
        size = {w, h};
    }
    return *program;
}

int last_box_x(const SceneState& s) { return static_cast<int>(s.ViewWidth - s.BoxWidth); }

void move_ticks(benchmark::State& state, HeadlessProgram& p) {
    SceneState& s = p.form.state_for_test();
    Sweep sweep(last_box_x(s));
    p.display.take_presented_pixels();
    for (auto _ : state) {
        s.BoxX = static_cast<float>(sweep.next());
        p.form.DrawVimo();
        p.present();
    }
    state.counters["presented_px"] = benchmark::Counter(static_cast<double>(p.display.take_presented_pixels()),
                                                        benchmark::Counter::kAvgIterations);
}

void BM_TickMove(benchmark::State& state) { move_ticks(state, sample_program()); }

// The box at the view's right edge and the world scrolling under it. A
// world narrower than the step wraps by whole worlds, so the offset stays
// small on the tiniest worlds too.
void scroll_ticks(benchmark::State& state, HeadlessProgram& p) {
    SceneState& s = p.form.state_for_test();
    s.BoxX = static_cast<float>(last_box_x(s));
    p.display.take_presented_pixels();
    for (auto _ : state) {
        s.OffsetX += 4;
        if (s.OffsetX > s.MapWidth) s.OffsetX = std::fmod(s.OffsetX, s.MapWidth);
        p.form.DrawWorld();
        p.form.DrawVimo();
        p.present();
    }
    state.counters["presented_px"] = benchmark::Counter(static_cast<double>(p.display.take_presented_pixels()),
                                                        benchmark::Counter::kAvgIterations);
}

void BM_TickScroll(benchmark::State& state) { scroll_ticks(state, sample_program()); }

// The SDL frame on the sample bitmaps, seen from where the program starts,
// in a window laid out as the program's is.
struct SdlScene {
    platform::Bitmap world = platform::read_bitmap_file(bench::sample_world_file());
    platform::Bitmap ship = platform::read_bitmap_file(bench::sample_ship_file());
    int view_w = 350;
    int view_h = 180;
    int box = ship.width() + 8;
    int offset_x = (world.width() - view_w) / 2;
    int offset_y = (world.height() - view_h) / 2;
    int box_y = (view_h - box) / 2;
    bench::SdlFrame frame{world, ship, KeyColor, view_w, view_h};
    bench::SdlFrame::Window window = window_of(sample_program());

    static bench::SdlFrame::Window window_of(HeadlessProgram& program) {
        const platform::WindowSpec& w = program.display.window();
        const platform::Rect view = program.form.picGameWindow.client_rect();
        const platform::Rect buffer = program.form.picSave.client_rect();
        return {w.width, w.height, view.x, view.y, buffer.x, buffer.y};
    }
};

SdlScene& sdl_scene() {
    static SdlScene scene;
    return scene;
}

// The frame alone: the box from the world, the sprite, the box into the view.
void BM_SdlMove(benchmark::State& state) {
    SdlScene& sc = sdl_scene();
    Sweep sweep(sc.view_w - sc.box);
    for (auto _ : state) sc.frame.move(sc.offset_x, sc.offset_y, sweep.next(), sc.box_y);
}

// The same frame doing all that the program's tick does: the buffer shown
// in the window, and the changed pixels brought to a screen surface.
void BM_SdlMoveShown(benchmark::State& state) {
    SdlScene& sc = sdl_scene();
    Sweep sweep(sc.view_w - sc.box);
    for (auto _ : state) {
        const int x = sweep.next();
        sc.frame.move(sc.offset_x, sc.offset_y, x, sc.box_y);
        sc.frame.show(sc.window, x, sc.box_y, false);
    }
}

void BM_SdlScroll(benchmark::State& state) {
    SdlScene& sc = sdl_scene();
    int offset_x = sc.offset_x;
    for (auto _ : state) {
        offset_x = (offset_x + 4) % sc.world.width();
        sc.frame.scroll(offset_x, sc.offset_y, sc.view_w - sc.box, sc.box_y);
    }
}

void BM_SdlScrollShown(benchmark::State& state) {
    SdlScene& sc = sdl_scene();
    int offset_x = sc.offset_x;
    for (auto _ : state) {
        offset_x = (offset_x + 4) % sc.world.width();
        sc.frame.scroll(offset_x, sc.offset_y, sc.view_w - sc.box, sc.box_y);
        sc.frame.show(sc.window, sc.view_w - sc.box, sc.box_y, true);
    }
}

void BM_TickMoveWorld(benchmark::State& state) {
    move_ticks(state, program_with_world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

BENCHMARK(BM_SdlMove);
BENCHMARK(BM_SdlMoveShown);
BENCHMARK(BM_TickMove);
BENCHMARK(BM_SdlScroll);
BENCHMARK(BM_SdlScrollShown);
BENCHMARK(BM_TickScroll);
void BM_TickScrollWorld(benchmark::State& state) {
    scroll_ticks(state, program_with_world(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
}

BENCHMARK(BM_TickMoveWorld)->ArgNames({"w", "h"})->Args({1002, 600})->Args({4096, 4096})->Args({8192, 8192});
// Worlds smaller than the box and the view are tiled into both.
BENCHMARK(BM_TickMoveWorld)->ArgNames({"w", "h"})->Args({1, 1})->Args({2, 2})->Args({3, 3})->Args({7, 5});
BENCHMARK(BM_TickScrollWorld)->ArgNames({"w", "h"})->Args({1, 1})->Args({2, 2})->Args({3, 3})->Args({7, 5})->Args({1002, 600});

}  // namespace
