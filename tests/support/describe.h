#pragma once

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/core/color.h"
#include "platform/core/pixel.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

// Words for test failure messages.
namespace test_support {

inline std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}
// A colour as 0x00BBGGRR.
inline std::string hex(platform::Color c) { return hex(platform::value_of(c)); }
// A stored pixel as 0x00RRGGBB.
inline std::string hex(platform::Pixel p) { return hex(platform::value_of(p)); }

inline std::string text(const platform::Rect& r) {
    std::ostringstream s;
    s << "{x " << r.x << ", y " << r.y << ", w " << r.w << ", h " << r.h << "}";
    return s.str();
}

// The first pixel where two bitmaps differ, in words, or "" when they are
// the same.
inline std::string difference(const platform::Bitmap& got, const platform::Bitmap& want) {
    if (got.width() != want.width() || got.height() != want.height()) return "the sizes differ";
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return "at (" + std::to_string(x) + ", " + std::to_string(y) + ") got " + hex(got.pixel(x, y)) +
                       ", expected " + hex(want.pixel(x, y));
    return "";
}

}  // namespace test_support

// Colours and pixels in failure messages and streams, as their numbers.
namespace platform {
inline std::ostream& operator<<(std::ostream& s, Color c) { return s << test_support::hex(c); }
inline std::ostream& operator<<(std::ostream& s, Pixel p) { return s << test_support::hex(p); }
}  // namespace platform
