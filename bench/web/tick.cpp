// The raster kernels and the program's tick built for the browser, timed
// under node: what the page's code costs, and what wasm SIMD changes in it
// (bench/web_cost.sh builds this both ways). Google Benchmark has no wasm
// build here, so each figure is the median of seven runs of a timed loop.
//
//   node web_tick_bench.js FOLDER     FOLDER holds the sample world.bmp and
//                                     ship01.bmp
//
// The page's caption face is not there, which the program says in one line;
// no tick draws a caption.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/frm_base.h"
#include "platform/display/headless_display.h"
#include "platform/forms/runtime.h"
#include "platform/raster/raster.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nanoseconds per call of `work`: the median of seven runs of `n` calls.
double ns_per_call(int n, const std::function<void()>& work) {
    std::vector<double> runs;
    for (int r = 0; r < 7; ++r) {
        const auto start = Clock::now();
        for (int i = 0; i < n; ++i) work();
        runs.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / n);
    }
    std::sort(runs.begin(), runs.end());
    return runs[3];
}

void kernels() {
    struct Op {
        const char* name;
        std::uint32_t code;
    };
    const Op ops[] = {{"SRCCOPY", 0x00CC0020}, {"SRCAND", 0x008800C6}, {"SRCPAINT", 0x00EE0086}};
    struct Size {
        int w, h, pitch;
    };
    for (const Size size : {Size{40, 40, 1001}, Size{350, 180, 350}}) {
        platform::Bitmap src(size.pitch, size.h + 8), dst(size.pitch, size.h + 8);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) src.row32(y)[x] = platform::pixel_of(platform::RGB(x, y, x ^ y));
        const platform::Rect to{size.w < size.pitch ? 517 : 0, 5, size.w, size.h};
        for (const Op& op : ops) {
            const platform::RasterOp rop = *platform::RasterOp::from_code(op.code);
            const double ns = ns_per_call(20000, [&] { platform::bit_blt({dst, dst.bounds()}, to, src, {3, 2}, rop); });
            std::printf("%-9s %3d x %-3d in %4d wide  %9.0f ns  %6.2f GB/s\n", op.name, size.w, size.h, size.pitch, ns,
                        4.0 * size.w * size.h / ns);
        }
    }
}

void ticks(const std::string& folder) {
    platform::HeadlessDisplay display{1280, 1024, platform::Insets{}};
    platform::Runtime runtime(display, folder);
    frmBase form(runtime);
    runtime.start(form);
    SceneState& s = form.state_for_test();
    const int last = static_cast<int>(s.ViewWidth - s.BoxWidth);
    int x = 0, step = 4;
    const double move = ns_per_call(20000, [&] {
        if (x + step < 0 || x + step > last) step = -step;
        x += step;
        s.BoxX = static_cast<float>(x);
        form.DrawVimo();
        runtime.process_pending(form);
    });
    s.BoxX = static_cast<float>(last);
    const double scroll = ns_per_call(2000, [&] {
        s.OffsetX += 4;
        if (s.OffsetX > s.MapWidth) s.OffsetX -= s.MapWidth;
        form.DrawWorld();
        form.DrawVimo();
        runtime.process_pending(form);
    });
    std::printf("tick, box moves        %9.0f ns\ntick, world scrolls    %9.0f ns\n", move, scroll);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: node web_tick_bench.js FOLDER\n");
        return 2;
    }
    try {
        kernels();
        ticks(argv[1]);
    } catch (const platform::RuntimeError& e) {
        std::fprintf(stderr, "%s\n", platform::failure_line("web_tick_bench", e).c_str());
        return 1;
    }
    return 0;
}
