#pragma once

// The platform's decoder of the picture kinds beside bitmap files: on the
// desktop, PNG through libpng, GIF through giflib and the others through
// SDL2_image, whose loaders are reached one way on each system; none yet in
// the browser.
// Private to platform/picture.

#include <cstdint>
#include <span>
#include <string>

#include "platform/picture/picture_header.h"
#include "platform/raster/bitmap.h"

struct SDL_RWops;
struct SDL_Surface;

namespace platform {

// Decodes `bytes`, whose header passed picture_header::check_header as
// `header`, into a bitmap of one of the header's sizes, alpha ignored.
// Raises RuntimeError(InvalidPicture) naming `name` when the decoder fails
// or gives another size; std::bad_alloc when memory runs out.
Bitmap decode_with_image_library(std::span<const std::uint8_t> bytes, const picture_header::Header& header,
                                 const std::string& name);

// Decodes the PNG file `bytes`, whose header claimed `size`, through libpng,
// alpha ignored; raises as decode_with_image_library does.
Bitmap decode_png(std::span<const std::uint8_t> bytes, const picture_header::Size& size, const std::string& name);

// Decodes the first image of the GIF file `bytes`, whose header passed the
// check as `header`, through giflib; raises as decode_with_image_library does.
Bitmap decode_gif(std::span<const std::uint8_t> bytes, const picture_header::Header& header, const std::string& name);

// SDL2_image's loader of one kind, never its guess at the kind, so that the
// decoder is the one whose header was checked.
using ImageLoader = SDL_Surface* (*)(SDL_RWops*);

// The loader of `kind`, one source file for each way of reaching SDL2_image:
// opened at run time on Linux (image_loader_dlopen.cpp), linked into the
// program on Windows (image_loader_linked.cpp). Null for the kinds that
// SDL2_image does not decode here (bitmap files, PNG and GIF); raises
// RuntimeError(InvalidPicture) naming `name` when the library cannot be had.
ImageLoader image_loader(picture_header::Kind kind, const std::string& name);

// Raises RuntimeError(InvalidPicture): "Cannot load picture "<name>": <fault>".
[[noreturn]] void refuse_picture(const std::string& name, const std::string& fault);

}  // namespace platform
