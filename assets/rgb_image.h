#pragma once

#include <cstdint>
#include <vector>

namespace assets {

// One 24-bit colour, channels in the usual reading order.
struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The sprite's transparent key colour. The world must never contain it and
// the ship uses it for everything that is not ship.
inline constexpr Rgb kKeyBlue{0, 0, 255};
inline constexpr Rgb kPureWhite{255, 255, 255};
inline constexpr Rgb kPureBlack{0, 0, 0};

// A width x height picture, rows top to bottom, that the painters draw into.
class RgbImage {
public:
    // Precondition: width > 0 and height > 0.
    RgbImage(int width, int height, Rgb fill);

    int width() const { return width_; }
    int height() const { return height_; }

    // Precondition: 0 <= x < width(), 0 <= y < height().
    Rgb& at(int x, int y) { return pixels_[index(x, y)]; }
    const Rgb& at(int x, int y) const { return pixels_[index(x, y)]; }

private:
    std::size_t index(int x, int y) const;

    int width_;
    int height_;
    std::vector<Rgb> pixels_;
};

// The bytes of a Windows bitmap file holding `image`: a 14-byte file header,
// a 40-byte info header, no palette, 24 bits a pixel stored B, G, R, rows
// bottom-up, each row padded to a multiple of four bytes.
std::vector<std::uint8_t> encode_bmp24(const RgbImage& image);

}  // namespace assets
