// The raster-operation kernels through the upper blit, against memcpy of the
// same rows: the most a row copy can move on this machine.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "platform/raster/bitmap.h"
#include "platform/raster/raster.h"

namespace {

using platform::Bitmap;
using platform::Rect;

// A block of w x h pixels moved between two bitmaps `pitch` pixels wide. A
// block narrower than its bitmaps sits at odd places in both, so that its
// rows start at no particular alignment. `shift` widens the destination and
// moves the block in it by as many pixels, for the yardstick below.
struct Block {
    Bitmap src;
    Bitmap dst;
    platform::Point from;
    Rect to;

    Block(int w, int h, int pitch, int shift) : src(pitch, h + 8), dst(pitch + shift, h + 8) {
        const bool inside = w < pitch;
        from = inside ? platform::Point{3, 2} : platform::Point{0, 0};
        to = inside ? Rect{517 + shift, 5, w, h} : Rect{shift, 0, w, h};
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) src.row32(y)[x] = platform::pixel_of(platform::RGB(x, y, x ^ y));
        dst.fill(platform::RGB(0x5A, 0xA5, 0x3C));
    }
    std::int64_t bytes() const { return std::int64_t{to.w} * to.h * 4; }
};

Block make_block(const benchmark::State& state) {
    return Block(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), static_cast<int>(state.range(2)),
                 static_cast<int>(state.range(3)));
}

void BM_BitBlt(benchmark::State& state, std::uint32_t code) {
    Block b = make_block(state);
    const platform::RasterOp op = *platform::RasterOp::from_code(code);
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::bit_blt({b.dst, b.dst.bounds()}, b.to, b.src, b.from, op));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.bytes());
}

void BM_Memcpy(benchmark::State& state) {
    Block b = make_block(state);
    const auto row_bytes = static_cast<std::size_t>(b.to.w) * 4;
    for (auto _ : state) {
        for (int y = 0; y < b.to.h; ++y)
            std::memcpy(b.dst.row32(b.to.y + y) + b.to.x, b.src.row32(b.from.y + y) + b.from.x, row_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.bytes());
}

// Width, height, the width of the bitmaps the block lies in, and the shift
// of the destination (none: the transfers as the program makes them).
void shapes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"w", "h", "pitch", "shift"});
    b->Args({40, 40, 1001, 0});
    b->Args({350, 180, 350, 0});
    b->Args({1920, 1080, 1920, 0});
}

// memcpy also with the destination rows 16 pixels further into their pages:
// glibc moves long rows with `rep movsb`, which some processors run many
// times slower when source and destination start at the same page offset,
// as rows of two bitmaps of one width do. The faster of the two is the
// yardstick.
void memcpy_shapes(benchmark::internal::Benchmark* b) {
    shapes(b);
    b->Args({350, 180, 350, 16});
    b->Args({1920, 1080, 1920, 16});
}

BENCHMARK(BM_Memcpy)->Apply(memcpy_shapes);
BENCHMARK_CAPTURE(BM_BitBlt, SRCCOPY, platform::SRCCOPY)->Apply(shapes);
BENCHMARK_CAPTURE(BM_BitBlt, SRCAND, platform::SRCAND)->Apply(shapes);
BENCHMARK_CAPTURE(BM_BitBlt, SRCPAINT, platform::SRCPAINT)->Apply(shapes);
BENCHMARK_CAPTURE(BM_BitBlt, SRCINVERT, platform::SRCINVERT)->Apply(shapes);
BENCHMARK_CAPTURE(BM_BitBlt, NOTSRCCOPY, platform::NOTSRCCOPY)->Apply(shapes);

}  // namespace
