#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/pixel.h"
#include "platform/core/rect.h"

namespace platform {

enum class PixelFormat {
    Colour32,  // one 32-bit Pixel (0x00RRGGBB) a pixel
    Mono1,     // one bit a pixel: 1 is white, 0 is black
};

// A width x height grid of pixels. Colour pixels are stored as 32-bit
// Pixel values (0x00RRGGBB, see pixel.h), rows top to bottom, `width()`
// values a row; pixel(), set_pixel() and the fills speak in colours
// (0x00BBGGRR) and convert. Monochrome pixels are stored one byte a pixel
// holding 0 or 1, which keeps their kernels as plain as the colour ones; they
// still hold one bit of information.
class Bitmap {
public:
    // The largest side and area a bitmap may have; bigger requests are
    // refused before anything is allocated.
    static constexpr int kMaxSide = 32768;
    static constexpr std::int64_t kMaxPixels = std::int64_t{1} << 28;

    Bitmap() = default;
    // A new bitmap is black (all bits zero). Throws RuntimeError (out of
    // memory) when the size is negative or beyond the limits above.
    Bitmap(int width, int height, PixelFormat format = PixelFormat::Colour32);
    // A colour bitmap whose pixels are `pixels`, memory someone else owns:
    // width x height stored pixels, rows `width` pixels apart, left as they
    // are. The memory must outlive the bitmap. A copy of it owns its pixels.
    static Bitmap over(Pixel* pixels, int width, int height);

    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&&) noexcept = default;
    Bitmap& operator=(Bitmap&&) noexcept = default;

    // The memory the pixels are in when the bitmap was made over it, else null.
    const Pixel* borrowed() const { return borrowed_; }

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    bool is_mono() const { return format_ == PixelFormat::Mono1; }
    bool empty() const { return width_ == 0 || height_ == 0; }
    Rect bounds() const { return {0, 0, width_, height_}; }

    // Row access, in the stored order. Precondition: the format matches and
    // 0 <= y < height().
    Pixel* row32(int y) { return colour() + static_cast<std::size_t>(y) * width_; }
    const Pixel* row32(int y) const { return colour() + static_cast<std::size_t>(y) * width_; }
    std::uint8_t* row1(int y) { return mono_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint8_t* row1(int y) const { return mono_.data() + static_cast<std::size_t>(y) * width_; }

    // The pixel as a colour (a monochrome 1 reads as white, 0 as black), and
    // setting one from a colour (for monochrome, white sets 1, anything else 0).
    // Precondition: (x, y) inside the bitmap.
    Color pixel(int x, int y) const;
    void set_pixel(int x, int y, Color c);

    void fill(Color c);
    void fill_rect(Rect r, Color c);  // clipped to the bitmap

    // The same size, format and pixels, wherever they are stored.
    friend bool operator==(const Bitmap& a, const Bitmap& b);

private:
    Pixel* colour() { return borrowed_ ? borrowed_ : colour_.get(); }
    const Pixel* colour() const { return borrowed_ ? borrowed_ : colour_.get(); }

    // Gives back the memory of `count` colour pixels (bitmap.cpp), which
    // large bitmaps have in huge pages.
    struct FreePixels {
        std::size_t count;
        void operator()(Pixel* p) const noexcept;
    };
    // Memory for `count` colour pixels, all black.
    static std::unique_ptr<Pixel[], FreePixels> black_pixels(std::size_t count);

    int width_ = 0;
    int height_ = 0;
    PixelFormat format_ = PixelFormat::Colour32;
    std::unique_ptr<Pixel[], FreePixels> colour_;
    std::vector<std::uint8_t> mono_;
    Pixel* borrowed_ = nullptr;  // the pixels, when they are someone else's
};

}  // namespace platform
