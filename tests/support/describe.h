#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/core/color.h"
#include "platform/core/rect.h"
#include "platform/raster/bitmap.h"

// Words for test failure messages.
namespace test_support {

// A colour as 0x00BBGGRR.
inline std::string hex(platform::Color c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", c);
    return buf;
}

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
