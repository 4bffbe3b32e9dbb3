#pragma once

#include <cstdint>

#include "platform/core/color.h"

namespace platform {

// A colour pixel as bitmaps, device contexts and the form's frame store it:
// 0x00RRGGBB, blue in the low byte. That is the order of the window surface
// on X11 with a 24- or 32-bit visual, so bringing a frame to the screen is a
// plain row copy. Every interface where the program names a colour keeps
// Color's 0x00BBGGRR; pixel_of and color_of are the only crossing between the
// orders. Raster operations are bitwise and work on either order alike, so
// pixels have the bitwise operators and colours do not.
enum class Pixel : std::uint32_t {};

// The pixel's stored number, 0x00RRGGBB.
constexpr std::uint32_t value_of(Pixel p) { return static_cast<std::uint32_t>(p); }

constexpr Pixel operator&(Pixel a, Pixel b) { return Pixel{value_of(a) & value_of(b)}; }
constexpr Pixel operator|(Pixel a, Pixel b) { return Pixel{value_of(a) | value_of(b)}; }
constexpr Pixel operator^(Pixel a, Pixel b) { return Pixel{value_of(a) ^ value_of(b)}; }
constexpr Pixel operator~(Pixel a) { return Pixel{~value_of(a)}; }
constexpr Pixel& operator&=(Pixel& a, Pixel b) { return a = a & b; }

// The bits of a pixel that are colour; the high byte is unused.
inline constexpr Pixel kPixelMask{0x00FFFFFF};

// The stored pixel of a colour; the high byte becomes zero.
constexpr Pixel pixel_of(Color c) {
    const std::uint32_t v = value_of(c);
    return Pixel{((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)};
}

// The colour of a stored pixel; the high byte becomes zero.
constexpr Color color_of(Pixel p) {
    const std::uint32_t v = value_of(p);
    return Color{((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF)};
}

}  // namespace platform
