#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rgb_image.h"

namespace assets {

// One pixel of an icon: colour and opacity, 255 opaque.
struct Rgba {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 0;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// A square icon, rows top to bottom.
struct Icon {
    int side = 0;
    std::vector<Rgba> pixels;

    const Rgba& at(int x, int y) const { return pixels[static_cast<std::size_t>(y * side + x)]; }
};

// The sprite as an icon of `side` x `side` pixels: the key colour is
// transparent, and each icon pixel takes the sprite's pixels under it
// weighted by how much of it they cover, so a whole multiple of the
// sprite's size copies every pixel into a block, and any other size blends
// evenly. Colours are averaged by their opacity, so that no key blue bleeds
// into the edges. Precondition: the sprite is square.
Icon icon_from_sprite(const RgbImage& sprite, int side);

// The bytes of a PNG file holding `icon` (8-bit RGBA, no time stamp, so
// the same icon always gives the same bytes).
std::vector<std::uint8_t> encode_png(const Icon& icon);

// A C++ header that gives `icon` to the program as kWindowIconSide and
// kWindowIcon, pixels 0xAARRGGBB row by row.
std::string icon_header(const Icon& icon);

}  // namespace assets
