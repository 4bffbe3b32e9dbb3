#include "platform/raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// The row kernels. Each combines n pixels of one source row into one
// destination row; `mask` holds the bits of a pixel (24 for colour, 1 for
// monochrome) so that NOT and the table never set bits outside it. The rows
// never overlap: overlapping transfers go through a copy first.
template <typename T>
using RowKernel = void (*)(T* __restrict d, const T* __restrict s, int n, T mask, std::uint8_t truth);

template <typename T>
void row_copy(T* __restrict d, const T* __restrict s, int n, T, std::uint8_t) {
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(T));
}
template <typename T>
void row_and(T* __restrict d, const T* __restrict s, int n, T, std::uint8_t) {
    for (int i = 0; i < n; ++i) d[i] &= s[i];
}
template <typename T>
void row_or(T* __restrict d, const T* __restrict s, int n, T, std::uint8_t) {
    for (int i = 0; i < n; ++i) d[i] |= s[i];
}
template <typename T>
void row_xor(T* __restrict d, const T* __restrict s, int n, T, std::uint8_t) {
    for (int i = 0; i < n; ++i) d[i] ^= s[i];
}
template <typename T>
void row_not_copy(T* __restrict d, const T* __restrict s, int n, T mask, std::uint8_t) {
    for (int i = 0; i < n; ++i) d[i] = static_cast<T>(~s[i] & mask);
}
template <typename T>
void row_table(T* __restrict d, const T* __restrict s, int n, T mask, std::uint8_t truth) {
    const T m0 = (truth & 1) ? mask : 0;  // s = 0, d = 0
    const T m1 = (truth & 2) ? mask : 0;  // s = 0, d = 1
    const T m2 = (truth & 4) ? mask : 0;  // s = 1, d = 0
    const T m3 = (truth & 8) ? mask : 0;  // s = 1, d = 1
    for (int i = 0; i < n; ++i) {
        const T sv = s[i];
        const T dv = d[i];
        d[i] = static_cast<T>(((~sv & ~dv & m0) | (~sv & dv & m1) | (sv & ~dv & m2) | (sv & dv & m3)) & mask);
    }
}

template <typename T>
RowKernel<T> kernel_for(RasterOp::Kind kind) {
    switch (kind) {
        case RasterOp::Kind::Copy: return row_copy<T>;
        case RasterOp::Kind::And: return row_and<T>;
        case RasterOp::Kind::Or: return row_or<T>;
        case RasterOp::Kind::Xor: return row_xor<T>;
        case RasterOp::Kind::NotCopy: return row_not_copy<T>;
        case RasterOp::Kind::Table: break;
    }
    return row_table<T>;
}

// Source rows as the destination's format sees them. A source of the other
// format is converted one row at a time into a scratch row.
void to_mono(std::uint8_t* out, const std::uint32_t* in, int n, Color back) {
    const Color key = back & kColorMask;
    for (int i = 0; i < n; ++i) out[i] = (in[i] & kColorMask) == key ? 1 : 0;
}
void to_colour(std::uint32_t* out, const std::uint8_t* in, int n, Color back, Color text) {
    const Color one = back & kColorMask;
    const Color zero = text & kColorMask;
    for (int i = 0; i < n; ++i) out[i] = in[i] ? one : zero;
}

// The lower transfer: both rectangles are valid and inside their bitmaps,
// and the rows of source and destination do not overlap.
void lower_blit(Bitmap& dst, Rect d, const Bitmap& src, Point s, RasterOp op, const ConversionColors& colors) {
    if (dst.is_mono()) {
        const RowKernel<std::uint8_t> k = kernel_for<std::uint8_t>(op.kind());
        std::vector<std::uint8_t> scratch(src.is_mono() ? 0 : static_cast<std::size_t>(d.w));
        for (int y = 0; y < d.h; ++y) {
            const std::uint8_t* row;
            if (src.is_mono()) {
                row = src.row1(s.y + y) + s.x;
            } else {
                to_mono(scratch.data(), src.row32(s.y + y) + s.x, d.w, colors.source_back);
                row = scratch.data();
            }
            k(dst.row1(d.y + y) + d.x, row, d.w, 1, op.truth());
        }
        return;
    }
    const RowKernel<std::uint32_t> k = kernel_for<std::uint32_t>(op.kind());
    std::vector<std::uint32_t> scratch(src.is_mono() ? static_cast<std::size_t>(d.w) : 0);
    for (int y = 0; y < d.h; ++y) {
        const std::uint32_t* row;
        if (src.is_mono()) {
            to_colour(scratch.data(), src.row1(s.y + y) + s.x, d.w, colors.dest_back, colors.dest_text);
            row = scratch.data();
        } else {
            row = src.row32(s.y + y) + s.x;
        }
        k(dst.row32(d.y + y) + d.x, row, d.w, kColorMask, op.truth());
    }
}

// A copy of the block `r` of `bm`, for transfers within one bitmap.
Bitmap copy_block(const Bitmap& bm, Rect r) {
    Bitmap out(r.w, r.h, bm.format());
    lower_blit(out, out.bounds(), bm, {r.x, r.y}, RasterOp::copy(), {});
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
    std::uint32_t out = d;
    row_table<std::uint32_t>(&out, &s, 1, mask, truth_);
    return out;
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

    if (&src == &dst.bitmap && !s.intersected(d).is_empty()) {
        const Bitmap block = copy_block(src, s);
        lower_blit(dst.bitmap, d, block, {0, 0}, op, colors);
    } else {
        lower_blit(dst.bitmap, d, src, {s.x, s.y}, op, colors);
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
                lower_blit(dst.bitmap, run, gathered, {x, 0}, op, colors);
                drawn = drawn.united(run);
            }
            x = end;
        }
    }
    return drawn;
}

}  // namespace platform
