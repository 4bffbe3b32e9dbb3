#pragma once

#include <cstdint>
#include <span>

#include "platform/picture/bmp_header.h"
#include "platform/raster/bitmap.h"

// Our own decoding of 16- and 32-bit pixels whose channels the file places
// by colour masks, for the layouts SDL's decoder has no pixel format for: a
// red of 0xFF000000 and a green of 0x00000FF0, say, or alpha bit fields.
// Every channel that passed the header check (one unbroken run of bits)
// decodes; alpha is read past, as everywhere in this program.
//
// An n-bit channel value v becomes the 8-bit v * 255 / (2^n - 1), rounded
// down: 0 stays 0, the full value becomes 255, and an 8-bit channel is its
// own value. It is the rule of SDL's own conversion for the masks that SDL
// does decode (SDL_GetRGB), so a 16-bit file reads the same whichever
// decoder takes it, and the rule of Pillow's BMP decoder.
namespace platform::bmp {

// Decodes `rows` rows of pixel data, stored as the file stores them (each
// row padded to 4 bytes), that begin at the file's stored row `first_row`
// (0 is the first row in the file: the bottom one unless top-down), into
// their places in `to`. Preconditions: `layout` passed check_bmp_header with
// bit fields of 16 or 32 bits, `to` is as large as the picture, and `stored`
// holds the rows whole.
void decode_bit_field_rows(std::span<const std::uint8_t> stored, const Layout& layout, int first_row, int rows,
                           Bitmap& to);

}  // namespace platform::bmp
