#pragma once

#include <cstdint>

#include "platform/core/color.h"

namespace platform {

// A colour pixel as bitmaps, device contexts and the form's frame store it:
// 0x00RRGGBB, blue in the low byte. That is the order of the window surface
// on X11 with a 24- or 32-bit visual, so bringing a frame to the screen is a
// plain row copy. Every interface where the program names a colour keeps
// Color's 0x00BBGGRR; these two functions are the only crossing between the
// orders. Raster operations are bitwise and work on either order alike.
using Pixel = std::uint32_t;

// The stored pixel of a colour; the high byte becomes zero.
constexpr Pixel pixel_of(Color c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The colour of a stored pixel; the high byte becomes zero.
constexpr Color color_of(Pixel p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

}  // namespace platform
