#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/raster/bitmap.h"

namespace platform {

// Decodes the bytes of a Windows bitmap file into a colour bitmap. `name` is
// how the file is named in an error message. Every failure raises
// RuntimeError(InvalidPicture) whose message names the file and says what is
// wrong with it; nothing is allocated beyond what the bytes could fill.
Bitmap decode_bitmap(std::span<const std::uint8_t> bytes, const std::string& name);

// Reads and decodes a bitmap file. A missing file raises FileNotFound, one
// that cannot be read PathFileAccess, a malformed one InvalidPicture; every
// message names the file.
Bitmap read_bitmap_file(const std::string& path);

}  // namespace platform
