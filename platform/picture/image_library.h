#pragma once

// The platform's decoder of the picture kinds beside bitmap files, one
// source file for each platform: SDL2_image on the desktop, none yet in the
// browser. Private to platform/picture.

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture/picture_header.h"
#include "platform/raster/bitmap.h"

namespace platform {

// Decodes `bytes`, whose header passed picture_header::check_header as
// `header`, into a bitmap of one of the header's sizes, alpha ignored.
// Decodes the PNG file `bytes`, whose header claimed `size`, through libpng,
// alpha ignored; raises as decode_with_image_library does.
Bitmap decode_png(std::span<const std::uint8_t> bytes, const picture_header::Size& size, const std::string& name);

// Raises RuntimeError(InvalidPicture) naming `name` when the decoder fails
// or gives another size; std::bad_alloc when memory runs out.
Bitmap decode_with_image_library(std::span<const std::uint8_t> bytes, const picture_header::Header& header,
                                 const std::string& name);

// Decodes the PNG file `bytes`, whose header claimed `size`, through libpng,
// alpha ignored; raises as decode_with_image_library does.
Bitmap decode_png(std::span<const std::uint8_t> bytes, const picture_header::Size& size, const std::string& name);

// Raises RuntimeError(InvalidPicture): "Cannot load picture "<name>": <fault>".
[[noreturn]] void refuse_picture(const std::string& name, const std::string& fault);

}  // namespace platform
