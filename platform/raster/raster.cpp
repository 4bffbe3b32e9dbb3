#include "platform/raster/raster.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform {

namespace {

constexpr std::uint8_t kTruthCopy = 0xC;
constexpr std::uint8_t kTruthAnd = 0x8;
constexpr std::uint8_t kTruthOr = 0xE;
constexpr std::uint8_t kTruthXor = 0x6;
constexpr std::uint8_t kTruthNotCopy = 0x3;

RasterOp::Kind kind_for(std::uint8_t truth) {
    switch (truth) {
        case kTruthCopy: return RasterOp::Kind::Copy;
        case kTruthAnd: return RasterOp::Kind::And;
        case kTruthOr: return RasterOp::Kind::Or;
        case kTruthXor: return RasterOp::Kind::Xor;
        case kTruthNotCopy: return RasterOp::Kind::NotCopy;
        default: return RasterOp::Kind::Table;
    }
}

// The pixel operations of the kernels: each combines a destination value d
// with a source value s. `mask` holds the bits of a pixel (24 for colour, 1
// for monochrome), so that NOT and the table never set bits outside it.

// The copy keeps the source bits that its truth table turns into ones, which
// for a copy is all of them. Holding that as a value known only at run time
// keeps the copy a vector loop like the others: a plain assignment would
// become a memcpy call per row, which costs more than the short rows of a
// sprite box and, for long rows, takes a string-move path that some
// processors run at a tenth of the speed when both rows start at the same
// offset in their pages, as rows of bitmaps of equal width do.
template <typename T>
struct CopyPixels {
    CopyPixels(T, std::uint8_t truth) : ones((truth & 4) ? static_cast<T>(~T{}) : T{}) {}
    T operator()(T, T s) const { return s & ones; }
    T ones;
};
template <typename T>
struct AndPixels {
    AndPixels(T, std::uint8_t) {}
    T operator()(T d, T s) const { return d & s; }
};
template <typename T>
struct OrPixels {
    OrPixels(T, std::uint8_t) {}
    T operator()(T d, T s) const { return d | s; }
};
template <typename T>
struct XorPixels {
    XorPixels(T, std::uint8_t) {}
    T operator()(T d, T s) const { return d ^ s; }
};
template <typename T>
struct NotCopyPixels {
    NotCopyPixels(T m, std::uint8_t) : mask(m) {}
    T operator()(T, T s) const { return static_cast<T>(~s & mask); }
    T mask;
};
template <typename T>
struct TablePixels {
    TablePixels(T m, std::uint8_t truth)
        : mask(m),
          m0((truth & 1) ? m : T{}),  // s = 0, d = 0
          m1((truth & 2) ? m : T{}),  // s = 0, d = 1
          m2((truth & 4) ? m : T{}),  // s = 1, d = 0
          m3((truth & 8) ? m : T{}) {}  // s = 1, d = 1
    T operator()(T d, T s) const {
        return static_cast<T>(((~s & ~d & m0) | (~s & d & m1) | (s & ~d & m2) | (s & d & m3)) & mask);
    }
    T mask, m0, m1, m2, m3;
};

// One row: n pixels of a source row combined into a destination row. The
// rows never overlap (overlapping transfers go through a copy first), which
// `restrict` tells the compiler, so the loop vectorises without a run-time
// overlap test.
template <typename T, typename Op>
[[gnu::always_inline]] inline void combine_row(T* __restrict d, const T* __restrict s, int n, Op op) {
#pragma GCC unroll 4
    for (int i = 0; i < n; ++i) d[i] = op(d[i], s[i]);
}

// A block kernel: h rows of w pixels, rows `*_pitch` pixels apart. The
// kernel is chosen once per transfer; the loops are compiled twice, for the
// SSE2 that every x86-64 has and for AVX2, taken when the processor has it.
template <typename T>
using BlockKernel = void (*)(T* d, std::ptrdiff_t d_pitch, const T* s, std::ptrdiff_t s_pitch, int w, int h,
                             T mask, std::uint8_t truth);

template <typename T, template <typename> class Op>
[[gnu::always_inline]] inline void combine_block(T* d, std::ptrdiff_t d_pitch, const T* s, std::ptrdiff_t s_pitch,
                                                 int w, int h, T mask, std::uint8_t truth) {
    const Op<T> op(mask, truth);
    for (int y = 0; y < h; ++y, d += d_pitch, s += s_pitch) combine_row(d, s, w, op);
}

template <typename T, template <typename> class Op>
void block_baseline(T* d, std::ptrdiff_t d_pitch, const T* s, std::ptrdiff_t s_pitch, int w, int h, T mask,
                    std::uint8_t truth) {
    combine_block<T, Op>(d, d_pitch, s, s_pitch, w, h, mask, truth);
}

#if defined(__x86_64__) || defined(__i386__)
template <typename T, template <typename> class Op>
[[gnu::target("avx2")]] void block_avx2(T* d, std::ptrdiff_t d_pitch, const T* s, std::ptrdiff_t s_pitch, int w,
                                        int h, T mask, std::uint8_t truth) {
    combine_block<T, Op>(d, d_pitch, s, s_pitch, w, h, mask, truth);
}

bool has_avx2() {
    static const bool yes = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return yes;
}

template <typename T, template <typename> class Op>
BlockKernel<T> block_kernel() {
    return has_avx2() ? block_avx2<T, Op> : block_baseline<T, Op>;
}
#else
template <typename T, template <typename> class Op>
BlockKernel<T> block_kernel() {
    return block_baseline<T, Op>;
}
#endif

template <typename T>
BlockKernel<T> kernel_for(RasterOp::Kind kind) {
    switch (kind) {
        case RasterOp::Kind::Copy: return block_kernel<T, CopyPixels>();
        case RasterOp::Kind::And: return block_kernel<T, AndPixels>();
        case RasterOp::Kind::Or: return block_kernel<T, OrPixels>();
        case RasterOp::Kind::Xor: return block_kernel<T, XorPixels>();
        case RasterOp::Kind::NotCopy: return block_kernel<T, NotCopyPixels>();
        case RasterOp::Kind::Table: break;
    }
    return block_kernel<T, TablePixels>();
}

// The colours of a transfer between formats as stored pixels, converted
// once per transfer so that the row loops compare and store pixels alone.
struct ConversionPixels {
    explicit ConversionPixels(const ConversionColors& c)
        : source_back(pixel_of(c.source_back)), dest_back(pixel_of(c.dest_back)), dest_text(pixel_of(c.dest_text)) {}
    Pixel source_back;
    Pixel dest_back;
    Pixel dest_text;
};

// Source rows as the destination's format sees them. A source of the other
// format is converted one row at a time into a scratch row.
void to_mono(std::uint8_t* out, const Pixel* in, int n, Pixel back) {
    for (int i = 0; i < n; ++i) out[i] = (in[i] & kPixelMask) == back ? 1 : 0;
}
void to_colour(Pixel* out, const std::uint8_t* in, int n, Pixel one, Pixel zero) {
    for (int i = 0; i < n; ++i) out[i] = in[i] ? one : zero;
}

// The lower transfer: both rectangles are valid and inside their bitmaps,
// and the rows of source and destination do not overlap. Between formats,
// each source row is converted into a scratch row of the destination's
// format first.
void lower_blit(Bitmap& dst, Rect d, const Bitmap& src, Point s, RasterOp op, const ConversionPixels& colors) {
    const std::uint8_t truth = op.truth();
    if (dst.is_mono()) {
        const BlockKernel<std::uint8_t> k = kernel_for<std::uint8_t>(op.kind());
        std::uint8_t* to = dst.row1(d.y) + d.x;
        if (src.is_mono()) {
            k(to, dst.width(), src.row1(s.y) + s.x, src.width(), d.w, d.h, 1, truth);
            return;
        }
        std::vector<std::uint8_t> scratch(static_cast<std::size_t>(d.w));
        for (int y = 0; y < d.h; ++y, to += dst.width()) {
            to_mono(scratch.data(), src.row32(s.y + y) + s.x, d.w, colors.source_back);
            k(to, 0, scratch.data(), 0, d.w, 1, 1, truth);
        }
        return;
    }
    const BlockKernel<Pixel> k = kernel_for<Pixel>(op.kind());
    Pixel* to = dst.row32(d.y) + d.x;
    if (!src.is_mono()) {
        k(to, dst.width(), src.row32(s.y) + s.x, src.width(), d.w, d.h, kPixelMask, truth);
        return;
    }
    std::vector<Pixel> scratch(static_cast<std::size_t>(d.w));
    for (int y = 0; y < d.h; ++y, to += dst.width()) {
        to_colour(scratch.data(), src.row1(s.y + y) + s.x, d.w, colors.dest_back, colors.dest_text);
        k(to, 0, scratch.data(), 0, d.w, 1, kPixelMask, truth);
    }
}

// A copy of the block `r` of `bm`, for transfers within one bitmap.
Bitmap copy_block(const Bitmap& bm, Rect r) {
    Bitmap out(r.w, r.h, bm.format());
    lower_blit(out, out.bounds(), bm, {r.x, r.y}, RasterOp::copy(), ConversionPixels({}));
    return out;
}

// Coordinates far outside any bitmap are held to a range where sums of two
// of them cannot overflow an int; they still clip to nothing.
constexpr double kFar = 1 << 29;
double held(double v) { return std::clamp(v, -kFar, kFar); }

}  // namespace

RasterOp::RasterOp(Kind kind, std::uint8_t rop3) : kind_(kind), truth_(rop3 & 0xF) {}

std::optional<RasterOp> RasterOp::from_code(std::uint32_t code) {
    if ((code >> 24) != 0) return std::nullopt;
    const auto rop3 = static_cast<std::uint8_t>((code >> 16) & 0xFF);
    // An operation that ignores the brush has the same result for either
    // brush bit: its high nibble repeats its low one.
    if ((rop3 >> 4) != (rop3 & 0xF)) return std::nullopt;
    return RasterOp(kind_for(rop3 & 0xF), rop3);
}

std::uint32_t RasterOp::apply(std::uint32_t s, std::uint32_t d, std::uint32_t mask) const {
    return TablePixels<std::uint32_t>(mask, truth_)(d, s);
}

Rect bit_blt(BlitTarget dst, Rect dst_rect, const Bitmap& src, Point src_pos, RasterOp op,
             const ConversionColors& colors) {
    const Rect clip = dst.clip.intersected(dst.bitmap.bounds());
    Rect d = dst_rect.intersected(clip);
    if (d.is_empty()) return {};
    const Rect wanted{src_pos.x + (d.x - dst_rect.x), src_pos.y + (d.y - dst_rect.y), d.w, d.h};
    const Rect s = wanted.intersected(src.bounds());
    if (s.is_empty()) return {};
    d = {d.x + (s.x - wanted.x), d.y + (s.y - wanted.y), s.w, s.h};

    const ConversionPixels pixels(colors);
    if (&src == &dst.bitmap && !s.intersected(d).is_empty()) {
        const Bitmap block = copy_block(src, s);
        lower_blit(dst.bitmap, d, block, {0, 0}, op, pixels);
    } else {
        lower_blit(dst.bitmap, d, src, {s.x, s.y}, op, pixels);
    }
    return d;
}

PixelSpan span_by_centres(double start, double length) {
    double lo = start;
    double hi = start + length;
    if (hi < lo) std::swap(lo, hi);
    // Pixel i has its centre at i + 0.5; it is covered when lo <= i + 0.5 < hi.
    const double first = std::ceil(held(lo) - 0.5);
    const double end = std::ceil(held(hi) - 0.5);
    return {static_cast<int>(first), static_cast<int>(end - first)};
}

int source_pixel(int i, double shift) { return static_cast<int>(std::floor(i + 0.5 + held(shift))); }

Rect stretch_blt(BlitTarget dst, const ScaledCopy& c, const Bitmap& src, RasterOp op,
                 const ConversionColors& colors) {
    if (c.w1 == 0 || c.h1 == 0 || c.w2 == 0 || c.h2 == 0) return {};
    const PixelSpan xs = span_by_centres(c.x1, c.w1);
    const PixelSpan ys = span_by_centres(c.y1, c.h1);
    const Rect clip = dst.clip.intersected(dst.bitmap.bounds());
    const Rect d = Rect{xs.first, ys.first, xs.count, ys.count}.intersected(clip);
    if (d.is_empty()) return {};

    // Where each destination column and row reads; -1 where the point it
    // samples lies outside the source rectangle (as points, not by pixel
    // centres, so an unscaled copy reads what `source_pixel` names) or its
    // pixel outside the bitmap.
    auto map = [](int first, int n, double x1, double w1, double x2, double w2, int size) {
        std::vector<int> at(static_cast<std::size_t>(n));
        const double scale = w2 / w1;
        const double lo = std::min(x2, x2 + w2);
        const double hi = std::max(x2, x2 + w2);
        for (int i = 0; i < n; ++i) {
            const double p = x2 + (first + i + 0.5 - x1) * scale;
            const double v = std::floor(p);
            at[static_cast<std::size_t>(i)] = (p >= lo && p < hi && v >= 0 && v < size) ? static_cast<int>(v) : -1;
        }
        return at;
    };
    const std::vector<int> cols = map(d.x, d.w, c.x1, c.w1, c.x2, c.w2, src.width());
    const std::vector<int> rows = map(d.y, d.h, c.y1, c.h1, c.y2, c.h2, src.height());

    // Gather each destination row's source pixels into a row of the source's
    // format, then combine it with the ordinary kernels, so that scaling
    // shares the conversion and raster rules of every other transfer. Runs of
    // columns that read nothing are left alone.
    Bitmap gathered(d.w, 1, src.format());
    const ConversionPixels pixels(colors);
    Rect drawn;
    for (int y = 0; y < d.h; ++y) {
        const int sy = rows[static_cast<std::size_t>(y)];
        if (sy < 0) continue;
        for (int x = 0; x < d.w; ++x) {
            const int sx = cols[static_cast<std::size_t>(x)];
            if (sx < 0) continue;
            if (src.is_mono())
                gathered.row1(0)[x] = src.row1(sy)[sx];
            else
                gathered.row32(0)[x] = src.row32(sy)[sx];
        }
        int x = 0;
        while (x < d.w) {
            while (x < d.w && cols[static_cast<std::size_t>(x)] < 0) ++x;
            int end = x;
            while (end < d.w && cols[static_cast<std::size_t>(end)] >= 0) ++end;
            if (end > x) {
                const Rect run{d.x + x, d.y + y, end - x, 1};
                lower_blit(dst.bitmap, run, gathered, {x, 0}, op, pixels);
                drawn = drawn.united(run);
            }
            x = end;
        }
    }
    return drawn;
}

}  // namespace platform
