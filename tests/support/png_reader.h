#pragma once

#include <string>

#include "platform/raster/bitmap.h"

namespace test_support {

// The PNG file at `path` as a colour bitmap (its alpha, if any, left out),
// decoded by libpng. Throws std::runtime_error with libpng's reason when it
// cannot be read.
platform::Bitmap read_png_bitmap(const std::string& path);

}  // namespace test_support
