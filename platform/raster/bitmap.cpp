/*
 * Stores pixels either as 32-bit values or as monochrome bytes, and converts colours on the way in
 * and out. Colour pixels are owned or borrowed, a difference that colour() hides from the row
 * access. Only the fills clip; pixel() and set_pixel() index the row directly.
 */
#include "platform/raster/bitmap.h"

#include <algorithm>

#include "platform/core/error.h"
#include "platform/raster/pixel_memory.h"

namespace platform {

// free_pixels may choose how to release a block by its size, so `count` must be the one
// black_pixels allocated.
void Bitmap::FreePixels::operator()(Pixel* p) const noexcept { free_pixels(p, count * sizeof(Pixel)); }

std::unique_ptr<Pixel[], Bitmap::FreePixels> Bitmap::black_pixels(std::size_t count) {
    if (count == 0) return nullptr;
    std::unique_ptr<Pixel[], FreePixels> p(static_cast<Pixel*>(allocate_pixels(count * sizeof(Pixel))),
                                           FreePixels{count});
    // The allocation comes back uninitialised.
    std::fill_n(p.get(), count, Pixel{});
    return p;
}

Bitmap::Bitmap(int width, int height, PixelFormat format) : format_(format) {
    // The area is multiplied in 64 bits. 32768 x 8192 is exactly kMaxPixels and passes; 32768 x
    // 8193 is refused.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide ||
        std::int64_t{width} * height > kMaxPixels)
        raise(ErrorNumber::OutOfMemory,
              "Out of memory: a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels is beyond what this program handles");
    const auto n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (format == PixelFormat::Mono1)
        mono_.assign(n, 0);
    else
        colour_ = black_pixels(n);
    width_ = width;
    height_ = height;
}

Bitmap Bitmap::over(Pixel* pixels, int width, int height) {
    Bitmap b;
    b.width_ = width;
    b.height_ = height;
    b.borrowed_ = pixels;
    return b;
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_), height_(other.height_), format_(other.format_), mono_(other.mono_) {
    if (other.is_mono()) return;
    // The leading size_t keeps the whole product out of int arithmetic.
    const std::size_t n = std::size_t{1} * width_ * height_;
    colour_ = black_pixels(n);
    // Reads through colour(), so a borrowed source is copied into owned memory; `borrowed_` stays
    // null here.
    std::copy_n(other.colour(), n, colour_.get());
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    // The copy is complete before the move, so a failed allocation leaves this bitmap unchanged. A
    // bitmap over borrowed memory lets go of it instead of writing into it.
    if (this != &other) *this = Bitmap(other);
    return *this;
}

bool operator==(const Bitmap& a, const Bitmap& b) {
    if (a.width_ != b.width_ || a.height_ != b.height_ || a.format_ != b.format_) return false;
    if (a.is_mono()) return a.mono_ == b.mono_;
    const std::size_t n = std::size_t{1} * a.width_ * a.height_;
    return std::equal(a.colour(), a.colour() + n, b.colour());
}

Color Bitmap::pixel(int x, int y) const {
    if (is_mono()) return row1(y)[x] ? kWhite : kBlack;
    return color_of(row32(y)[x]);
}

void Bitmap::set_pixel(int x, int y, Color c) {
    if (is_mono())
        row1(y)[x] = rgb_part(c) == kWhite ? 1 : 0;
    else
        row32(y)[x] = pixel_of(c);
}

void Bitmap::fill(Color c) { fill_rect(bounds(), c); }

void Bitmap::fill_rect(Rect r, Color c) {
    // Clipping first keeps the row pointers below in range.
    r = r.intersected(bounds());
    if (r.is_empty()) return;
    const std::uint8_t bit = rgb_part(c) == kWhite ? 1 : 0;
    const Pixel p = pixel_of(c);
    for (int y = r.y; y < r.bottom(); ++y) {
        if (is_mono())
            std::fill_n(row1(y) + r.x, r.w, bit);
        else
            std::fill_n(row32(y) + r.x, r.w, p);
    }
}

}  // namespace platform
