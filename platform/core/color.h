#pragma once

#include <cstdint>

namespace platform {

// A colour as every interface of the runtime passes it: 0x00BBGGRR, red in
// the low byte. Bitmaps store their pixels in the window's order instead
// (Pixel, pixel.h); the two are distinct types, and convert only through
// pixel_of and color_of where a colour meets a pixel. Color{0x00FF0000} is
// the colour of that number, pure blue.
enum class Color : std::uint32_t {};

// The colour's number, 0x00BBGGRR.
constexpr std::uint32_t value_of(Color c) { return static_cast<std::uint32_t>(c); }

inline constexpr Color kWhite{0x00FFFFFF};
inline constexpr Color kBlack{0x00000000};
// The classic desktop face colour of forms, picture boxes and buttons.
inline constexpr Color kButtonFace{0x00C0C0C0};
inline constexpr Color kButtonShadow{0x00808080};
inline constexpr Color kButtonDarkShadow{0x00404040};
inline constexpr Color kButtonLight{0x00DFDFDF};

// Only the low 24 bits of a colour are a colour; this is the colour with its
// high byte made zero, as the runtime keeps every colour it is given.
constexpr Color rgb_part(Color c) { return Color{value_of(c) & 0x00FFFFFF}; }

// r + 256 g + 65536 b; each channel is taken modulo 256.
constexpr Color RGB(int r, int g, int b) {
    return Color{static_cast<std::uint32_t>(r & 0xFF) | (static_cast<std::uint32_t>(g & 0xFF) << 8) |
                 (static_cast<std::uint32_t>(b & 0xFF) << 16)};
}

constexpr int red_of(Color c) { return static_cast<int>(value_of(c) & 0xFF); }
constexpr int green_of(Color c) { return static_cast<int>((value_of(c) >> 8) & 0xFF); }
constexpr int blue_of(Color c) { return static_cast<int>((value_of(c) >> 16) & 0xFF); }

}  // namespace platform
