#pragma once

#include <cstdio>
#include <sstream>
#include <string>

#include "platform/core/color.h"
#include "platform/core/rect.h"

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

}  // namespace test_support
