#pragma once

#include <cstdint>

// The handles by which the graphics device interface (gdi.h) names its
// device contexts and bitmaps: 32-bit values, as every argument and result
// of it is. Zero names nothing.
namespace platform::gdi {

using HDC = std::uint32_t;
using HBITMAP = std::uint32_t;
using HGDIOBJ = std::uint32_t;

}  // namespace platform::gdi
