#pragma once

#include <string>

#include "platform/raster/bitmap.h"

namespace platform {

// Writes the colour bitmap `bitmap` as a PNG file (8-bit RGB) in `folder`,
// named `stem`.png, or `stem`-2.png, `stem`-3.png and so on: the first of
// those names that no file has yet, so that it never writes over a file.
// Returns the path written. Raises RuntimeError(PathFileAccess), naming the
// file and the system's reason, when the file cannot be made or written; a
// file it began is removed again.
std::string save_new_png(const Bitmap& bitmap, const std::string& folder, const std::string& stem);

}  // namespace platform
