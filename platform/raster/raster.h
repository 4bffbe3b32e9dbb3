#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

namespace platform {

// Raster-operation codes, as the system passes them through: each names how
// a source pixel p and a destination pixel d combine, bit by bit.
inline constexpr std::uint32_t SRCCOPY = 0x00CC0020;     // p
inline constexpr std::uint32_t SRCPAINT = 0x00EE0086;    // d OR p
inline constexpr std::uint32_t SRCAND = 0x008800C6;      // d AND p
inline constexpr std::uint32_t SRCINVERT = 0x00660046;   // d XOR p
inline constexpr std::uint32_t NOTSRCCOPY = 0x00330008;  // NOT p

// A raster operation that involves only source and destination. The five
// common ones have kernels of their own; any other of the sixteen binary
// combinations runs through a table-driven kernel.
class RasterOp {
public:
    enum class Kind { Copy, And, Or, Xor, NotCopy, Table };

    // The operation for a code, or nothing when the code is not one of the
    // sixteen that combine source and destination alone (a code that uses a
    // brush pattern, or has bits outside the operation byte and its low word).
    static std::optional<RasterOp> from_code(std::uint32_t code);

    static RasterOp copy() { return RasterOp(Kind::Copy, 0xCC); }

    Kind kind() const { return kind_; }
    // Result bit for source bit s and destination bit d: bit (s * 2 + d).
    std::uint8_t truth() const { return truth_; }
    // Applies the operation to one pair of values, for the table kernel and
    // for tests; `mask` holds the bits that are pixel.
    std::uint32_t apply(std::uint32_t s, std::uint32_t d, std::uint32_t mask) const;

private:
    RasterOp(Kind kind, std::uint8_t rop3);
    Kind kind_;
    std::uint8_t truth_;
};

// The colours that a transfer between colour and monochrome uses.
//   colour -> monochrome: a source pixel equal to `source_back` becomes 1
//   (white), every other pixel 0 (black);
//   monochrome -> colour: a 1 becomes `dest_back`, a 0 becomes `dest_text`.
struct ConversionColors {
    Color source_back = kWhite;
    Color dest_back = kWhite;
    Color dest_text = kBlack;
};

// The place of a transfer: a bitmap and the part of it that may be drawn on.
struct BlitTarget {
    Bitmap& bitmap;
    Rect clip;  // in the bitmap's pixels; intersected with its bounds
};

// Copies the block of `src` at `src_pos`, as large as `dst_rect`, to
// `dst_rect` of the target, combining each pixel with `op`. The destination
// is clipped to the clip and the target's bounds, and the source to its
// bitmap's bounds; clipping one side shifts the other, so every pixel that is
// drawn comes from exactly the source pixel it would have without clipping.
// Source and target may be the same bitmap, overlapping or not. Returns the
// rectangle of the target that was drawn (empty when nothing was).
Rect bit_blt(BlitTarget dst, Rect dst_rect, const Bitmap& src, Point src_pos, RasterOp op,
             const ConversionColors& colors = {});

// Whole pixels for a span that starts at `start` and is `length` long, with
// fractional coordinates: the span covers the pixels whose centres lie in
// [start, start + length). Returns the first pixel and the count.
struct PixelSpan {
    int first = 0;
    int count = 0;
};
PixelSpan span_by_centres(double start, double length);

// The source pixel that an unscaled copy reads for destination pixel `i`,
// where `shift` is the source position minus the destination position: the
// pixel that holds the point i + 0.5 + shift. The mapping depends on the
// shift alone, so pieces of one picture placed with the same fractional
// shift (a wrap-around seam, whose fraction may sit on either side) join
// without a gap, and a copy chained through a buffer lands where a direct
// copy would whenever one of the two shifts is a whole number of pixels.
int source_pixel(int i, double shift);

// A scaled copy, nearest pixel: destination pixel i of the span from x1 with
// width w1 (negative mirrors) reads the source at x2 + (i + 0.5 - x1) * w2 / w1,
// which must lie inside the source rectangle [x2, x2 + w2) and the bitmap.
struct ScaledCopy {
    double x1 = 0, y1 = 0, w1 = 0, h1 = 0;
    double x2 = 0, y2 = 0, w2 = 0, h2 = 0;
};
Rect stretch_blt(BlitTarget dst, const ScaledCopy& copy, const Bitmap& src, RasterOp op,
                 const ConversionColors& colors = {});

}  // namespace platform
