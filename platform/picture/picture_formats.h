#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/raster/bitmap.h"

namespace platform {

// Decodes the bytes of a picture file of any kind this program reads: a
// Windows bitmap file through decode_bitmap, a PNG, JPEG, GIF (its first
// frame), ICO, CUR, WebP, TIFF, QOI, PNM, PCX or IFF ILBM file through the
// platform's image library, each behind the check of its header
// (picture_header.h). A picture's alpha, where it has one, is ignored: every
// pixel keeps its colour. Failures raise RuntimeError(InvalidPicture) or
// OutOfMemory whose one-line message names the file, as decode_bitmap's do.
Bitmap decode_picture(std::span<const std::uint8_t> bytes, const std::string& name);

// Reads and decodes a picture file of any of those kinds; a missing file
// raises FileNotFound, one that cannot be read PathFileAccess, as
// read_bitmap_file does. A bitmap file is read by read_bitmap_file itself.
Bitmap read_picture_file(const std::string& path);

}  // namespace platform
