#pragma once

#include <cstdint>

namespace platform {

// A colour as every interface of the runtime passes it: 0x00BBGGRR, red in
// the low byte. Bitmaps store their pixels in the window's order instead
// (pixel.h), and convert where a colour meets a pixel.
using Color = std::uint32_t;

inline constexpr Color kWhite = 0x00FFFFFF;
inline constexpr Color kBlack = 0x00000000;
// The classic desktop face colour of forms, picture boxes and buttons.
inline constexpr Color kButtonFace = 0x00C0C0C0;
inline constexpr Color kButtonShadow = 0x00808080;
inline constexpr Color kButtonDarkShadow = 0x00404040;
inline constexpr Color kButtonLight = 0x00DFDFDF;

// Only the low 24 bits of a colour are a colour; the high byte is kept zero.
inline constexpr Color kColorMask = 0x00FFFFFF;

// r + 256 g + 65536 b; each channel is taken modulo 256.
constexpr Color RGB(int r, int g, int b) {
    return static_cast<Color>(r & 0xFF) | (static_cast<Color>(g & 0xFF) << 8) |
           (static_cast<Color>(b & 0xFF) << 16);
}

constexpr int red_of(Color c) { return static_cast<int>(c & 0xFF); }
constexpr int green_of(Color c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blue_of(Color c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace platform
